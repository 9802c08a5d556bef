#pragma once
#include <memory>

#include "shell/acl.h"
#include "shell/plugins/command_plugin.h"

namespace mirelo::shell::plugins {

// What the user picked joins the fs scope for the rest of the run: files as themselves, a
// folder with its direct contents (everything below it when `recursive`).
void remember_picked(FsScope& scope, const std::vector<std::string>& paths, bool directory,
                     bool recursive);

// Dropped "file:" URIs join the scope: a file as itself, a folder with everything below it.
// Other URIs are ignored.
void remember_dropped(FsScope& scope, const std::vector<std::string>& uris);

// Watches drops onto the web view of `window` (a GtkWindow*) and remembers them.
void watch_drops(void* window, std::shared_ptr<FsScope> scope);

// "plugin:dialog|…": GTK's native file chooser for `save` and `open`.
class DialogPlugin : public CommandPlugin {
 public:
  explicit DialogPlugin(std::shared_ptr<FsScope> scope);
  void start(HostServices& host) override;

 private:
  void show(Invocation& call, bool save);

  std::shared_ptr<FsScope> scope_;
  HostServices* host_ = nullptr;
};

}  // namespace mirelo::shell::plugins
