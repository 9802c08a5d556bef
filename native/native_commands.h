#pragma once
// The bodies of the program's own commands that touch the system. The dispatcher reads the
// arguments and calls these; each gives its answer or one error text, passed to the page as is.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace mirelo::native {

// What the device commands get from the application itself.
struct AppInfo {
  std::string identifier;  // "dore.mirelo.app": names the configuration folder
  std::string product_name;
  std::string version;
};

// "submitted"
Result<std::string> print_pdf(const std::string& path, const std::optional<std::string>& printer);
// "printed"
Result<std::string> print_pdf_native_dialog(const std::string& path, const std::optional<std::string>& printer);
// "opened"
Result<std::string> open_pdf_external(const std::string& path);
// Array of {name, status, is_default}, members in that order.
Result<nlohmann::ordered_json> list_printers();
// The device identifier.
Result<std::string> get_device_id(const AppInfo& app);
// {device_id, platform, os_version}, members in that order.
Result<nlohmann::ordered_json> get_device_info(const AppInfo& app);

}  // namespace mirelo::native
