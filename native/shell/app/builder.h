#pragma once
// Assembles the application: plugins in registration order, the setup step, the program's own
// command handler and the permission check, then the configuration; build() makes the window.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "config/app_config.h"
#include "shell/ipc/ipc.h"
#include "shell/ipc/router.h"

namespace mirelo::shell {

class Application;

using SetupStep = std::function<Status(Application&)>;

struct ShellOptions {
  bool allow_automation = false;  // only the test build lets WebKitWebDriver drive the window
  bool exit_after_load = false;   // the start-up benchmark: quit once the first page has loaded
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupStep step);
  Builder& invoke_handler(CommandHandler handler);
  Builder& access_check(AccessCheck check);
  Builder& options(ShellOptions options);

  // Opens the window "main" and loads its page; fails when the display or web view cannot be set up.
  Result<std::unique_ptr<Application>> build(config::AppConfig config);

  const Router& router() const { return *router_; }

 private:
  std::unique_ptr<Router> router_ = std::make_unique<Router>();
  SetupStep setup_;
  ShellOptions options_;
};

class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop until the application ends; gives the exit code.
  virtual Result<int> run() = 0;
  virtual HostServices& services() = 0;
  virtual const config::AppConfig& config() const = 0;
};

}  // namespace mirelo::shell
