// Wiring of the system-facing command bodies to this system's platform layer.
#include "native_commands.h"

#include "device/device.h"
#include "platform/system.h"
#include "printing/printing.h"

namespace mirelo::native {

namespace {

// Made on first use; the commands run one at a time on the main thread.
platform::Platform& system_layer() {
  static platform::Platform p = platform::make_platform();
  return p;
}

printing::Context printing_context() {
  auto& p = system_layer();
  return printing::Context{*p.runner, *p.folders, *p.launcher, *p.printers, p.viewer_file_name};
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
