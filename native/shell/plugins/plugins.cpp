#include "shell/plugins/plugins.h"

#include "shell/plugins/core_plugins.h"
#include "shell/plugins/dialog_plugin.h"
#include "shell/plugins/fs_plugin.h"
#include "shell/plugins/http_plugin.h"
#include "shell/plugins/opener_plugin.h"
#include "shell/plugins/path_plugin.h"

namespace mirelo::shell::plugins {

std::shared_ptr<FsScope> make_fs_scope(const KnownFolders& folders) {
  auto scope = std::make_shared<FsScope>(config::global_scopes().at("fs").allow,
                                         [folders](const std::string& name) { return folders.variable(name); });
  // Unpacked below a scoped folder (the downloads, the temp folder), the program itself must
  // stay out of the page's reach.
  if (auto install = folders.resolve(static_cast<int>(BaseDirectory::Executable))) scope->protect(*install);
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
