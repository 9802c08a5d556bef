#pragma once
#include <functional>

#include "shell/scopes/acl.h"
#include "shell/plugins/command_plugin.h"

namespace mirelo::shell::plugins {

// Opens a URL with the desktop's default program.
using UrlLauncher = std::function<Status(const std::string& url)>;
UrlLauncher default_url_launcher();

// "plugin:opener|…": addresses inside the opener scope only; the scope holds no path, so
// opening or revealing a local path is refused. The shell's link script calls open_url.
class OpenerPlugin : public CommandPlugin {
 public:
  OpenerPlugin(UrlScope scope, UrlLauncher launcher = default_url_launcher());

 private:
  UrlScope scope_;
  UrlLauncher launcher_;
};

}  // namespace mirelo::shell::plugins
