/*
 * Builds the plugin services and the command check from the built-in tables. make_plugins first
 * makes the file scope, with the program's own files already protected in it, and then hands that
 * one scope to both the fs and the dialog plugin. A path picked in a dialog thereby becomes usable
 * by the fs commands. The URL scopes of the opener and http plugins are built separately, each
 * from its own table entry.
 */
#include "shell/plugins/plugins.h"

#include "platform/files.h"
#include "platform/system.h"

#include "shell/plugins/core_plugins.h"
#include "shell/plugins/dialog_plugin.h"
#include "shell/plugins/fs_plugin.h"
#include "shell/plugins/http_plugin.h"
#include "shell/plugins/opener_plugin.h"
#include "shell/plugins/path_plugin.h"

namespace mirelo::shell::plugins {

namespace {

// The character after the prefix must be '/', so "/a/bc" is not below "/a/b". "/" needs its own
// case because it already ends in the separator.
bool same_or_below(const std::string& p, const std::string& folder) {
  return p == folder || (p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0 &&
                         (folder == "/" || p[folder.size()] == '/'));
}

// Unpacked below a scoped folder (the downloads, the temp folder), the program must stay out of
// the page's reach: its whole folder. Placed straight into such a folder (or above one), only the
// program's own files, so the user's files beside it stay theirs.
void protect_install(FsScope& scope, const KnownFolders& folders) {
  auto install = folders.resolve(static_cast<int>(BaseDirectory::Executable));
  if (!install) return;
  // Both sides are compared as real paths, so a folder reached through a link still counts as the
  // place it leads to.
  auto real_install = resolve_real_path(*install);
  if (!real_install) return;
  bool shared = false;
  for (const char* name : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG", "$TEMP",
                           "$DOWNLOAD", "$DOCUMENT", "$DESKTOP"}) {
    auto folder = folders.variable(name);
    auto real = folder ? resolve_real_path(*folder) : Result<std::string>(make_error("none"));
    // The test asks whether a scoped folder lies at or below the install folder, not the reverse.
    // With $TEMP at "/t", an install in "/t/app" is not shared and is protected whole; an install
    // in "/t" is shared.
    if (real && same_or_below(real.value(), real_install.value())) shared = true;
  }
  if (!shared) return scope.protect(*install);
  const std::string exe = platform::executable_path();
  // The name is cut with its leading slash, so it can be appended to the folder directly.
  if (!exe.empty()) scope.protect(*install + exe.substr(exe.find_last_of('/')));
  scope.protect(*install + "/" + platform::make_platform().viewer_file_name);
}

}  // namespace

std::shared_ptr<FsScope> make_fs_scope(const KnownFolders& folders) {
  // The lookup holds its own copy of the folders, so the scope does not depend on the caller's
  // object staying alive. at() throws if the table has no "fs" entry.
  auto scope = std::make_shared<FsScope>(config::global_scopes().at("fs").allow,
                                         [folders](const std::string& name) { return folders.variable(name); });
  protect_install(*scope, folders);
  return scope;
}

PluginSet make_plugins(const KnownFolders& folders) {
  PluginSet set;
  set.fs_scope = make_fs_scope(folders);
  auto& p = set.plugins;
  p.push_back(std::make_unique<OpenerPlugin>(UrlScope(config::global_scopes().at("opener").allow)));
  p.push_back(std::make_unique<FsPlugin>(set.fs_scope, folders));
  p.push_back(std::make_unique<ProcessPlugin>());
  p.push_back(std::make_unique<UpdaterPlugin>());
  p.push_back(std::make_unique<DialogPlugin>(set.fs_scope));
  // Every http grant carries the same command scope.
  p.push_back(std::make_unique<HttpPlugin>(UrlScope(config::command_scopes().at("http:allow-urls").allow)));
  p.push_back(std::make_unique<AppPlugin>(built_in_app_facts()));
  p.push_back(std::make_unique<PathPlugin>(folders));
  p.push_back(std::make_unique<WindowPlugin>());
  for (auto& extra : unsupported_core_plugins()) p.push_back(std::move(extra));
  return set;
}

AccessCheck make_access_check() {
  return [](const std::string& command, const CallerContext& caller) {
    return check_command(config::grant_table(), command, caller);
  };
}

}  // namespace mirelo::shell::plugins
