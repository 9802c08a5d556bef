#pragma once
#include <memory>

#include "shell/scopes/acl.h"
#include "shell/plugins/command_plugin.h"

namespace mirelo::shell::plugins {

// What the user picked joins the fs scope for the rest of the run: files as themselves, a
// folder with its direct contents (everything below it when `recursive`).
void remember_picked(FsScope& scope, const std::vector<std::string>& paths, bool directory,
                     bool recursive);

// Dropped "file:" URIs join the scope: a file as itself, a folder with everything below it.
// Other URIs are ignored.
void remember_dropped(FsScope& scope, const std::vector<std::string>& uris);

// Decides which drags widen the scope: only one the user started outside the web view (another
// program, the desktop) and completed by dropping onto it. A drag the page starts itself, or a
// drag that only passes over the view or is cancelled, adds nothing. `drag` identifies one drag
// (its GdkDragContext); the data of a drag may arrive before or after its drop.
class DropGate {
 public:
  // The drag's URIs arrived; `from_outside`: no widget of this program started the drag.
  // Answers the URIs to remember now (the drop came already), else none.
  std::vector<std::string> data_arrived(const void* drag, bool from_outside, std::vector<std::string> uris);
  // The user dropped: answers the URIs that arrived for it, if any, and the drag is then done.
  std::vector<std::string> dropped(const void* drag);
 private:
  void forget(const void* drag);
  struct Drag {
    const void* id = nullptr;
    bool from_outside = false;
    bool dropped = false;
    bool has_data = false;
    std::vector<std::string> uris;
  };
  Drag& find(const void* drag);
  std::vector<Drag> drags_;
};

// Watches drops onto the web view of `window` (a GtkWindow*) and remembers those the gate lets
// through.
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
