/*
 * Answers the small core commands: fixed application facts, exit and restart, and the window
 * title. Constructors register the handlers and start stores the host later; process and window
 * handlers read host_ when called, so a call before start is rejected. Their work is posted
 * through run_on_main with the host pointer captured, so the host must outlive it.
 */
#include "shell/plugins/core_plugins.h"

#include <gtk/gtk.h>

#include <future>

#include "shell/plugins/known_folders.h"

#ifndef MIRELO_VERSION
#define MIRELO_VERSION "0.2.0"
#endif

namespace mirelo::shell::plugins {

AppFacts built_in_app_facts() { return AppFacts{"禾页", MIRELO_VERSION, kAppIdentifier}; }

AppPlugin::AppPlugin(AppFacts facts) : CommandPlugin("app") {
  on_sync("version", [v = facts.version](const Invocation&) -> Result<Json> { return Json(v); });
  on_sync("name", [n = facts.name](const Invocation&) -> Result<Json> { return Json(n); });
  on_sync("identifier",
          [id = facts.identifier](const Invocation&) -> Result<Json> { return Json(id); });
  // The shell is this program's own, so it carries the same version.
  on_sync("shell_version",
          [v = facts.version](const Invocation&) -> Result<Json> { return Json(v); });
  on_sync("supports_multiple_windows",
          [](const Invocation&) -> Result<Json> { return Json(false); });
  on_sync("bundle_type", [](const Invocation&) -> Result<Json> { return Json(nullptr); });
}

ProcessPlugin::ProcessPlugin() : CommandPlugin("process") {
  on("exit", [this](Invocation& call) {
    if (!host_) return call.reply->reject("the process service is not running");
    // A missing or non-integer code means 0: {"code": 3} exits with 3, {"code": "3"} with 0.
    int code = static_cast<int>(int_arg(args_of(call), "code").value_or(0));
    // Answered before the exit is queued, so the reply does not depend on a program that is
    // ending.
    call.reply->resolve(nullptr);
    HostServices* host = host_;
    host->run_on_main([host, code] { host->exit(code); });
  });
  on("restart", [this](Invocation& call) {
    if (!host_) return call.reply->reject("the process service is not running");
    call.reply->resolve(nullptr);
    HostServices* host = host_;
    host->run_on_main([host] { host->restart(); });
  });
}

WindowPlugin::WindowPlugin() : CommandPlugin("window") {
  on("title", [this](Invocation& call) {
    if (!host_) return call.reply->reject("no window");
    auto reply = call.reply;
    HostServices* host = host_;
    host->run_on_main([host, reply] {
      auto* w = static_cast<GtkWindow*>(host->main_window());
      // No window or an untitled one gives an empty string, not an error.
      const char* title = w ? gtk_window_get_title(w) : nullptr;
      reply->resolve(Json(title ? title : ""));
    });
  });
}

std::vector<std::unique_ptr<Plugin>> unsupported_core_plugins() {
  std::vector<std::unique_ptr<Plugin>> out;
  // None of these has a handler, so each call ends in the rejection of CommandPlugin::handle, for
  // instance "plugin:tray|new is not supported by this shell".
  for (const char* group : {"event", "webview", "menu", "tray", "image", "resources"})
    out.push_back(std::make_unique<UnsupportedPlugin>(group));
  return out;
}

}  // namespace mirelo::shell::plugins
