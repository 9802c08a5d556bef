#pragma once
#include <memory>
#include <string>
#include <vector>

#include "shell/plugins/command_plugin.h"
#include "shell/plugins/updater_plugin.h"

namespace mirelo::shell::plugins {

struct AppFacts {
  std::string name;        // "禾页"
  std::string version;     // "0.2.0"
  std::string identifier;  // "dore.mirelo.app"
};
AppFacts built_in_app_facts();

// "plugin:app|…": the application's identity.
class AppPlugin : public CommandPlugin {
 public:
  explicit AppPlugin(AppFacts facts);
};

// "plugin:process|exit" {code} and "plugin:process|restart".
class ProcessPlugin : public CommandPlugin {
 public:
  ProcessPlugin();
  void start(HostServices& host) override { host_ = &host; }

 private:
  HostServices* host_ = nullptr;
};

// "plugin:window|…": only `title` is answered; the rest are not supported.
class WindowPlugin : public CommandPlugin {
 public:
  WindowPlugin();
  void start(HostServices& host) override { host_ = &host; }

 private:
  HostServices* host_ = nullptr;
};

// The core groups whose granted commands the page never calls.
std::vector<std::unique_ptr<Plugin>> unsupported_core_plugins();

}  // namespace mirelo::shell::plugins
