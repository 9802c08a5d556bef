#pragma once
// Helpers of the Windows test program. The shared fakes and temporary folders of support.h
// are used as they are; mingw-w64 lacks only mkdtemp, which is made here from the CRT.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <direct.h>
#include <io.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline char* mkdtemp(char* pattern) {
  if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0) return nullptr;
  return _mkdir(pattern) == 0 ? pattern : nullptr;
}

#include "support.h"

namespace mirelo::testing {

inline std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

inline std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// A path as UTF-8 (fs::path::string() would use the ANSI code page).
inline std::string utf8(const fs::path& path) { return utf8(path.wstring()); }
inline fs::path path_of(const std::string& utf8_text) { return fs::path(wide(utf8_text)); }

// Sets a variable of this process's environment, which the children inherit.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::string& value) : name_(name) {
    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    if (n > 0 && n < 32768) old_ = std::wstring(buffer, n);
    SetEnvironmentVariableW(name, wide(value).c_str());
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

inline fs::path test_program_dir() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  return fs::path(std::wstring(buffer, n)).parent_path();
}

// The probe built beside this program; powershell.exe there is a copy of it.
inline fs::path win_probe() { return test_program_dir() / L"argv_probe.exe"; }

// What the probe got: the command line as Windows handed it over, then its arguments.
struct ProbeRecord {
  std::string line;
  std::vector<std::string> args;
};

inline std::optional<ProbeRecord> probe_record(const std::string& records) {
  auto parts = split_records(records);
  if (parts.empty()) return std::nullopt;
  ProbeRecord r{parts.front(), {}};
  r.args.assign(parts.begin() + 1, parts.end());
  return r;
}

inline std::optional<ProbeRecord> probe_record(const fs::path& file) {
  if (!fs::exists(file)) return std::nullopt;
  return probe_record(read_file(file));
}

// The arguments after the program's name as CommandLineToArgvW splits the line: the shell's
// parser, which programs not built on the C runtime's own use.
inline std::vector<std::string> shell_split(const std::string& line) {
  int n = 0;
  LPWSTR* parts = CommandLineToArgvW(wide(line).c_str(), &n);
  std::vector<std::string> out;
  if (!parts) return out;
  for (int i = 1; i < n; ++i) out.push_back(utf8(std::wstring(parts[i])));
  LocalFree(parts);
  return out;
}

// The Unix path Wine keeps a Windows path at; none outside Wine.
inline std::optional<std::string> wine_unix_path(const fs::path& path) {
  using Fn = char*(CDECL*)(LPCWSTR);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return std::nullopt;
  char* unix_name = fn(path.wstring().c_str());
  if (!unix_name) return std::nullopt;
  std::string out(unix_name);
  HeapFree(GetProcessHeap(), 0, unix_name);
  return out;
}

// N of a text that ends in "(os error N)"; -1 without one.
inline int os_error_code(const std::string& text) {
  const std::string mark = "(os error ";
  const auto at = text.rfind(mark);
  if (at == std::string::npos || text.empty() || text.back() != ')') return -1;
  return std::atoi(text.c_str() + at + mark.size());
}

inline std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace mirelo::testing
