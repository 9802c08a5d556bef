// Wiring of the system-facing command bodies to this system's platform layer.
#include "native_commands.h"

#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "device/device.h"
#include "platform/system.h"
#include "printing/printing.h"

namespace mirelo::native {

namespace {

// Made on first use; the commands run on the main thread.
platform::Platform& system_layer() {
  static platform::Platform p = platform::make_platform();
  return p;
}

// Whether a window of the host is still shown.
bool host_window_shown() {
  GList* all = gtk_window_list_toplevels();
  bool shown = false;
  for (GList* l = all; l; l = l->next) shown = shown || gtk_widget_get_visible(GTK_WIDGET(l->data));
  g_list_free(all);
  return shown;
}

// The viewer's dialog stays open as long as the user likes. Meanwhile the viewer runs on a
// thread of its own and the main loop keeps turning, so the window stays live and a close acts
// at once: the command then stops waiting (answering as for a cancelled dialog), the program
// ends, and the viewer, which ends with the program that started it, goes too.
Result<platform::ProcessResult> run_viewer_beside_window(platform::ProcessRunner& runner,
                                                         const platform::Command& command) {
  if (gtk_main_level() == 0) return runner.run(command);  // no window loop to keep turning
  struct Outcome {
    std::mutex mu;
    bool done = false;
    std::optional<Result<platform::ProcessResult>> result;
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread([outcome, &runner, command] {
    auto r = runner.run(command);
    {
      std::lock_guard lock(outcome->mu);
      outcome->result.emplace(std::move(r));
      outcome->done = true;
    }
    g_main_context_wakeup(nullptr);
  }).detach();
  for (;;) {
    {
      std::lock_guard lock(outcome->mu);
      if (outcome->done) return std::move(*outcome->result);
    }
    if (!host_window_shown()) {
      printing::stdout_log("[print_pdf_native_dialog] window closed while the dialog was open; not waiting for it");
      platform::ProcessResult closed;
      closed.exit_code = printing::kViewerCancelledExitCode;
      return closed;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
}

printing::Context printing_context() {
  auto& p = system_layer();
  printing::Context ctx{*p.runner, *p.folders, *p.launcher, *p.printers, p.viewer_file_name};
  platform::ProcessRunner* runner = p.runner.get();
  ctx.run_viewer = [runner](const platform::Command& command) { return run_viewer_beside_window(*runner, command); };
  return ctx;
}

device::Context device_context(const AppInfo& app) {
  auto& p = system_layer();
  device::Context ctx{*p.identity, *p.folders, *p.version, p.name, p.fallback_os_version};
  if (!app.identifier.empty()) ctx.app_identifier = app.identifier;
  return ctx;
}

}  // namespace

Result<std::string> print_pdf(const std::string& path, const std::optional<std::string>& printer) {
  auto ctx = printing_context();
  return printing::print_pdf(ctx, path, printer);
}

Result<std::string> print_pdf_native_dialog(const std::string& path, const std::optional<std::string>& printer) {
  auto ctx = printing_context();
  return printing::print_pdf_native_dialog(ctx, path, printer);
}

Result<std::string> open_pdf_external(const std::string& path) {
  auto ctx = printing_context();
  return printing::open_pdf_external(ctx, path);
}

Result<nlohmann::ordered_json> list_printers() {
  auto ctx = printing_context();
  auto printers = printing::list_printers(ctx);
  if (!printers) return make_error(printers.error());
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& info : printers.value()) list.push_back(printing::to_json(info));
  return list;
}

Result<std::string> get_device_id(const AppInfo& app) {
  auto ctx = device_context(app);
  return device::get_device_id(ctx);
}

Result<nlohmann::ordered_json> get_device_info(const AppInfo& app) {
  auto ctx = device_context(app);
  auto info = device::get_device_info(ctx);
  if (!info) return make_error(info.error());
  return device::to_json(info.value());
}

}  // namespace mirelo::native
