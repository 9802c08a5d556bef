#pragma once
// The device identifier and the device record the page registers with the service.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/system.h"

namespace mirelo::device {

using LogSink = std::function<void(const std::string& line)>;
void stdout_log(const std::string& line);

struct Context {
  platform::MachineIdentity& identity;
  platform::Folders& folders;
  platform::SystemVersion& version;
  std::string platform_name;        // "windows", "linux"
  std::string fallback_os_version;  // "Windows", "Linux"
  LogSink log = stdout_log;
  std::string app_identifier = "dore.mirelo.app";  // names the configuration folder
};

struct DeviceInfo {
  std::string device_id;
  std::string platform;
  std::string os_version;
};
// Members in this order: device_id, platform, os_version.
nlohmann::ordered_json to_json(const DeviceInfo& info);

// First 32 lower-case hex digits of the SHA-256 of the text's bytes.
std::string hash_hex32(std::string_view text);

Result<std::string> resolve_device_id(Context& ctx);
inline Result<std::string> get_device_id(Context& ctx) { return resolve_device_id(ctx); }
Result<DeviceInfo> get_device_info(Context& ctx);

}  // namespace mirelo::device
