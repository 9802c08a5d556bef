#pragma once
// Assembles the plugin services and the permission check from the built-in tables.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/scopes/acl.h"
#include "shell/plugins/known_folders.h"

namespace mirelo::shell::plugins {

struct PluginSet {
  std::shared_ptr<FsScope> fs_scope;
  // In registration order: opener, fs, process, updater, dialog, http, then the core groups.
  std::vector<std::unique_ptr<Plugin>> plugins;
};

PluginSet make_plugins(const KnownFolders& folders);

// The fs scope of the built-in table over these folders.
std::shared_ptr<FsScope> make_fs_scope(const KnownFolders& folders);

// The check installed in front of every "plugin:" call.
using AccessCheck = std::function<std::optional<std::string>(const std::string&, const CallerContext&)>;
AccessCheck make_access_check();

}  // namespace mirelo::shell::plugins
