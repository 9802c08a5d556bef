// Wiring of the system-facing command bodies.
#include "native_commands.h"

namespace mirelo::native {

namespace {
Error not_built(const char* command) { return make_error(std::string(command) + " is not built yet"); }
}  // namespace

Result<std::string> print_pdf(const std::string&, const std::optional<std::string>&) {
  return not_built("print_pdf");
}

Result<std::string> print_pdf_native_dialog(const std::string&) { return not_built("print_pdf_native_dialog"); }

Result<std::string> open_pdf_external(const std::string&) { return not_built("open_pdf_external"); }

Result<nlohmann::ordered_json> list_printers() { return not_built("list_printers"); }

Result<std::string> get_device_id(const AppInfo&) { return not_built("get_device_id"); }

Result<nlohmann::ordered_json> get_device_info(const AppInfo&) { return not_built("get_device_info"); }

}  // namespace mirelo::native
