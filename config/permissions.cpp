/*
 * Expands fixed lists of command names into the grant table and builds the URL and path scopes
 * beside it. build_grants gives each command in kGranted one grant, then appends the unscoped
 * repeats from kRepeated. Grants of the "http" group carry a scope key that leads into
 * command_scopes(), while global_scopes() is keyed by plugin group. The public accessors build
 * their table on the first call and return the same object afterwards, so references and pointers
 * to it stay valid while the program runs.
 */
#include "config/permissions.h"

#include <initializer_list>

#ifndef MIRELO_SERVICE_HOST
// The same fallback stands in config/app_config.cpp. The two must agree, or the page's policy and
// the HTTP scope would name different hosts.
#define MIRELO_SERVICE_HOST "127.0.0.1:10003"
#endif

namespace mirelo::config {
namespace {

// Put on every grant built here; validate_config demands a window with this same label.
constexpr const char* kMainWindow = "main";
// Joins a grant to its scope: build_grants stores it as scope_key and build_command_scopes uses it
// as the map key, so both must take it from here.
constexpr const char* kHttpScope = "http:allow-urls";

// The initializer_list does not own its array. That array lives as long as kGranted because the
// table is brace-initialised at namespace scope; a GroupGrants filled by later assignment would be
// left dangling.
struct GroupGrants {
  const char* group;
  std::initializer_list<const char*> commands;
};

// Every granted command, by group. The names are what the page sends after "plugin:<group>|".
const GroupGrants kGranted[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     {"copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read",
      "read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "remove", "rename", "scope-app-index", "scope-app-recursive",
      "seek", "stat", "truncate", "unwatch", "watch", "write", "write_file", "write_text_file"}},
    {"http", {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"opener", {"open_path", "open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"process", {"exit", "restart"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "print", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
};

// Commands that several named permissions grant again; the extra grants carry no scope.
struct ExtraGrants {
  // The full table key, "plugin:<group>|<command>", unlike the bare names in GroupGrants.
  const char* command;
  // How many grants are added to the one from kGranted: 2 for mkdir makes three in all.
  int extra;
};
const ExtraGrants kRepeated[] = {
    {"plugin:dialog|save", 1},
    {"plugin:process|restart", 1},
    {"plugin:fs|exists", 1},
    {"plugin:fs|open", 1},
    {"plugin:fs|read_dir", 1},
    {"plugin:fs|read_file", 1},
    {"plugin:fs|read_text_file", 1},
    {"plugin:fs|read_text_file_lines", 1},
    {"plugin:fs|read_text_file_lines_next", 1},
    {"plugin:fs|write", 1},
    {"plugin:fs|write_file", 1},
    {"plugin:fs|mkdir", 2},
};

GrantTable build_grants() {
  GrantTable table;
  for (const auto& g : kGranted) {
    const std::string group = g.group;
    for (const char* cmd : g.commands) {
      Grant grant{kMainWindow, true, std::nullopt};
      // Only this group refers to a scope of its own; "fs" and "opener" have global scopes
      // instead.
      if (group == "http") grant.scope_key = kHttpScope;
      // Group "app" and command "version" become "plugin:app|version". The first use of a key
      // creates its empty list.
      table["plugin:" + group + "|" + cmd].push_back(grant);
    }
  }
  for (const auto& r : kRepeated) {
    // at() throws for a command that kGranted does not hold, where operator[] would quietly grant
    // it. The first loop must therefore have run.
    auto& grants = table.at(r.command);
    for (int i = 0; i < r.extra; ++i) grants.push_back(Grant{kMainWindow, true, std::nullopt});
  }
  return table;
}

// Both patterns pair with the two hosts in content_security_policy; a host added to one place
// needs adding to the other.
std::map<std::string, Scope> build_command_scopes() {
  return {{kHttpScope,
           Scope{"url", {"https://" + service_host() + "/*", "http://127.0.0.1:10003/*"}}}};
}

std::map<std::string, Scope> build_global_scopes() {
  Scope fs{"path", {}};
  for (const char* base : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) {
    fs.allow.push_back(base);
    fs.allow.push_back(std::string(base) + "/*");
  }
  // The application-folder block is granted by two named permissions, so it appears twice.
  const std::vector<std::string> block = fs.allow;
  // The source is a copy, because a vector must not insert a range of itself while it grows. Five
  // folders with two patterns each make 10 entries, doubled to 20, and the next loop brings them
  // to 25.
  fs.allow.insert(fs.allow.end(), block.begin(), block.end());
  for (const char* base : {"$APPCACHE", "$TEMP", "$DOWNLOAD", "$DOCUMENT", "$DESKTOP"})
    fs.allow.push_back(std::string(base) + "/**");
  Scope opener{"url", {"mailto:*", "tel:*", "http://*", "https://*"}};
  return {{"fs", fs}, {"opener", opener}};
}

}  // namespace

const std::string& service_host() {
  static const std::string host = MIRELO_SERVICE_HOST;
  return host;
}

// The first call builds the table and concurrent first calls wait for it. AppConfig keeps this
// object's address, so it has to be a static and not a fresh value.
const GrantTable& grant_table() {
  static const GrantTable table = build_grants();
  return table;
}

std::size_t grant_count(const GrantTable& table) {
  std::size_t n = 0;
  // Counts grants, not commands: "plugin:fs|mkdir" alone adds 3.
  for (const auto& [name, grants] : table) n += grants.size();
  return n;
}

const std::map<std::string, Scope>& command_scopes() {
  static const auto scopes = build_command_scopes();
  return scopes;
}

const std::map<std::string, Scope>& global_scopes() {
  static const auto scopes = build_global_scopes();
  return scopes;
}

}  // namespace mirelo::config
