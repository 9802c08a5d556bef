#pragma once
// The permission tables compiled into the host: which plugin commands window "main" may call and
// which URLs and paths those commands may touch. Nothing here changes at run time; the paths a
// user picks or drops are added to the live fs scope by the shell (native/shell/scopes/acl.h).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirelo::config {

struct Grant {
  std::string window_pattern;  // label pattern of the windows it applies to
  bool own_page_only = true;   // only the application's own page, never a remote origin
  std::optional<std::string> scope_key;  // key into command_scopes(), when the grant carries one
};

// Command name "plugin:<group>|<command>" -> its grants, in table order.
using GrantTable = std::map<std::string, std::vector<Grant>>;

// One scope: allowed patterns only (no scope has denied patterns).
struct Scope {
  std::string key;  // "url" or "path"
  std::vector<std::string> allow;
};

const GrantTable& grant_table();
std::size_t grant_count(const GrantTable& table);

// Scopes held by single grants, by their scope key.
const std::map<std::string, Scope>& command_scopes();
// Global scopes, by plugin group ("fs", "opener").
const std::map<std::string, Scope>& global_scopes();

// The service host the page talks to, "host[:port]" (a build setting).
const std::string& service_host();

}  // namespace mirelo::config
