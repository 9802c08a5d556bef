/*
 * Finds an identifier that stays the same between runs and builds the device record around it. The
 * machine's own value is preferred and only its hash is used; without one, an identifier is read
 * from a file in the configuration folder, or generated and stored there. The record adds the
 * platform name and a version line, and it fails only when the identifier does.
 */
#include "device/device.h"

#include <sodium.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "platform/text.h"

namespace mirelo::device {

namespace fs = std::filesystem;

void stdout_log(const std::string& line) { std::cout << line << '\n' << std::flush; }

// The ordered type keeps insertion order; a plain json object would sort the keys and put
// os_version before platform.
nlohmann::ordered_json to_json(const DeviceInfo& info) {
  nlohmann::ordered_json j;
  j["device_id"] = info.device_id;
  j["platform"] = info.platform;
  j["os_version"] = info.os_version;
  return j;
}

std::string hash_hex32(std::string_view text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Sixteen of the 32 digest bytes give two digits each, high half first, so 0xba becomes "ba".
  for (int i = 0; i < 16; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

namespace {

std::optional<std::string> read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // An empty file sets the fail bit on text, not on in, so it comes back as an empty string rather
  // than as nothing.
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string bytes = text.str();
  if (!platform::is_valid_utf8(bytes)) return std::nullopt;
  return bytes;
}

// The result is a hash of time, process id and user name, not a random number, so it differs only
// as far as those do. A USER that is missing or not UTF-8 counts as empty.
std::string generate_id() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  const char* user = std::getenv("USER");
  std::string user_text = user && platform::is_valid_utf8(user) ? user : "";
  const std::string seed = std::to_string(nanos > 0 ? nanos : 0) + "-" +
                           std::to_string(platform::process_id()) + "-" + user_text;
  const std::string h = hash_hex32(seed);
  return "qzf_" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" +
         h.substr(16, 4) + "-" + h.substr(20, 12);
}

std::string error_text(const std::error_code& ec) { return platform::library_error_text(ec); }

}  // namespace

Result<std::string> resolve_device_id(Context& ctx) {
  if (auto guid = ctx.identity.machine_guid()) {
    // Trimming keeps a trailing newline from changing the hash. A blank value falls through to the
    // file.
    const std::string trimmed = platform::trim(*guid);
    if (!trimmed.empty()) return "qz_" + hash_hex32(trimmed);
  }

  auto dir = ctx.folders.app_config_dir(ctx.app_identifier);
  if (!dir) return make_error("resolve app_config_dir failed: " + dir.error());
  const fs::path file = dir.value() / "device_id";

  if (auto text = read_text(file)) {
    const std::string trimmed = platform::trim(*text);
    // Text that is not blank is used as it stands, without checking its form. A blank or
    // unreadable file is replaced below.
    if (!trimmed.empty()) {
      ctx.log("[device] fallback_hit path=" + file.string());
      return trimmed;
    }
  }

  const std::string id = generate_id();
  std::error_code ec;
  // A folder that already exists is not an error here.
  fs::create_directories(dir.value(), ec);
  if (ec) return make_error("mkdir " + dir.value().string() + " failed: " + error_text(ec));
  {
    errno = 0;  // the stream keeps no error code; the failed open leaves the system's last error
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return make_error("write " + file.string() + " failed: " + platform::last_os_error_text());
    out << id;
    // Flushing now brings a write error, such as a full disk, to the check below; in the
    // destructor it would go unnoticed.
    out.flush();
    if (!out) return make_error("write " + file.string() + " failed: " + platform::last_os_error_text());
  }
  ctx.log("[device] fallback_generated id=" + id + " path=" + file.string());
  return id;
}

Result<DeviceInfo> get_device_info(Context& ctx) {
  auto id = resolve_device_id(ctx);
  if (!id) return make_error(id.error());
  auto line = ctx.version.version_line();
  // A missing version line is no failure; the fallback name takes its place.
  return DeviceInfo{std::move(id.value()), ctx.platform_name,
                    line ? std::move(*line) : ctx.fallback_os_version};
}

}  // namespace mirelo::device
