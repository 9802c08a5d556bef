#pragma once
// Text rules shared by every system: child output decoding and the system error form.
#include <string>
#include <string_view>
#include <system_error>

namespace mirelo::platform {

// UTF-8 with every invalid sequence replaced by U+FFFD, then trimmed of white space.
std::string decode_child_text(std::string_view bytes);
// Valid UTF-8 with invalid sequences replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// Trims Unicode white space (ASCII and the common Unicode spaces) at both ends.
std::string trim(std::string_view text);
bool is_valid_utf8(std::string_view bytes);

// "<message> (os error N)" for a system error code (errno here, GetLastError on Windows).
std::string os_error_text(int code);
// os_error_text of the calling thread's last system error (errno here, GetLastError on
// Windows), for failures the standard library reports without a code of the system's.
std::string last_os_error_text();
// os_error_text for a failure the standard library reported: its errno-style codes are the
// system's here, but not on Windows, where the system's last error tells instead.
std::string library_error_text(const std::error_code& ec);
inline std::string os_error_form(const std::string& message, int code) {
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace mirelo::platform
