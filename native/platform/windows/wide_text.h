/*
 * Converts strings between UTF-8 and UTF-16 by calling the Windows converter twice, first to
 * measure and then to fill a string of that size.
 */
#pragma once
// UTF-8 ⇄ UTF-16 for the Windows calls that take wide strings. Windows only.
#include <windows.h>

#include <string>

namespace mirelo::platform::windows {

inline std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  // The explicit byte count keeps embedded NULs and leaves a terminator out of n. Zero would be
  // rejected by the call, hence the early return.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

inline std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace mirelo::platform::windows
