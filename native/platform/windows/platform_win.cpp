// The Windows system: CreateProcessW, the registry, known folders and the shell's open action.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/text.h"
#include "platform/windows/commands.h"
#include "platform/windows/wide_text.h"

namespace mirelo::platform {

// FormatMessageW allocates the text itself, so it gets the address of the pointer, cast to the
// plain string type, and the result must go back through LocalFree. Inserts are ignored because
// some system messages hold placeholders such as %1 and there are no arguments here to fill them.
std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (n && buffer) {
    // System messages usually end in a line break, which has to go before the code is joined on.
    // The cast keeps the units as they are, since wchar_t is 16 bits wide on Windows.
    message = trim(windows::utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n)));
    LocalFree(buffer);
  } else {
    message = "Unknown error";
  }
  return os_error_form(message, code);
}

std::string last_os_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

// Only a system-category value is a Win32 code that FormatMessageW can look up. For other
// categories the calling thread's last error is used, so call this before another API call can
// change it.
std::string library_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category()) return os_error_text(ec.value());
  return last_os_error_text();
}

long process_id() { return static_cast<long>(GetCurrentProcessId()); }

namespace {

using windows::widen;

std::string last_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

// Sole owner of a kernel handle. Both null and INVALID_HANDLE_VALUE count as nothing to close,
// because CreateFileW reports failure with the latter and CreateThread with the former.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  ~Handle() { reset(); }
  void reset() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }
  HANDLE get() const { return h_; }
  // Lets an API store straight into the wrapper. Nothing held before is closed, so use it only
  // while the handle is empty.
  HANDLE* out() { return &h_; }

 private:
  HANDLE h_ = nullptr;
};

struct PipeReader {
  HANDLE pipe;
  std::string data;
};

// Has the signature of a thread procedure so that it can run on a thread or be called directly. It
// returns once every write end of the pipe is closed and the remaining data is read.
DWORD WINAPI read_pipe(LPVOID param) {
  auto* reader = static_cast<PipeReader*>(param);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(reader->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
    reader->data.append(buffer, got);
  return 0;
}

class WinProcessRunner final : public ProcessRunner {
 public:
  // A child that ends with a nonzero code is still a successful result; an error means the pipes
  // or the process could not be created.
  Result<ProcessResult> run(const Command& command) override {
    const std::wstring line = widen(windows::windows_command_line(command.program, command.args));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    Handle out_read, out_write, err_read, err_write, null_in;
    if (command.capture) {
      SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      if (!CreatePipe(out_read.out(), out_write.out(), &inherit, 0) ||
          !CreatePipe(err_read.out(), err_write.out(), &inherit, 0))
        return make_error(last_error_text());
      // The pipes were created with both ends inheritable, but the child needs just the write
      // ends. The read ends are taken back before it starts.
      SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
      SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
      *null_in.out() = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = null_in.get();
      startup.hStdOutput = out_write.get();
      startup.hStdError = err_write.get();
    } else {
      // The child gets the host's own three streams.
      startup.dwFlags = STARTF_USESTDHANDLES;
      // These belong to the host, so they stay out of the Handle wrapper, which would close them
      // on return.
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }

    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, so it gets a private, terminated copy.
    std::vector<wchar_t> mutable_line(line.begin(), line.end());
    mutable_line.push_back(L'\0');
    if (!CreateProcessW(nullptr, mutable_line.data(), nullptr, nullptr,
                        TRUE,
                        static_cast<DWORD>(command.creation_flags) | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &startup, &info))
      return make_error(last_error_text());
    Handle process(info.hProcess), thread(info.hThread);

    ProcessResult result;
    if (command.capture) {
      // Our copies of the write ends must close before reading starts; while they are open the
      // pipes never report their end and the reads below would hang.
      out_write.reset();
      err_write.reset();
      PipeReader err{err_read.get(), {}};
      // The two streams are drained at once: read one after the other, a child that fills the
      // second pipe would block while we wait on the first.
      Handle err_thread(CreateThread(nullptr, 0, read_pipe, &err, 0, nullptr));
      PipeReader out{out_read.get(), {}};
      read_pipe(&out);
      // The thread appends to err on this stack frame, so it must finish before the data is moved
      // out.
      if (err_thread.get()) WaitForSingleObject(err_thread.get(), INFINITE);
      else read_pipe(&err);
      result.out = std::move(out.data);
      result.err = std::move(err.data);
    }
    // Closed streams do not mean the process has ended, and asking too early would give
    // STILL_ACTIVE (259) as the exit code.
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
    if (GetExitCodeProcess(process.get(), &code)) result.exit_code = static_cast<int>(code);
    return result;
  }
};

class WinFolders final : public Folders {
 public:
  Result<fs::path> current_exe() override {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return make_error(last_error_text());
      // A path that does not fit is cut and the full buffer size returned, so only a smaller count
      // is complete. The buffer grows 260, 520, 1040 and so on.
      if (n < buffer.size()) return fs::path(std::wstring(buffer.data(), n));
      buffer.resize(buffer.size() * 2);
    }
  }

  Result<fs::path> app_config_dir(const std::string& identifier) override {
    PWSTR raw = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw)) || !raw) {
      // The shell's buffer is the caller's to free even when the call fails.
      if (raw) CoTaskMemFree(raw);
      return make_error("unknown path");
    }
    fs::path base{std::wstring(raw)};
    CoTaskMemFree(raw);
    return base / fs::path(widen(identifier));
  }
};

class RegistryIdentity final : public MachineIdentity {
 public:
  std::optional<std::string> machine_guid() override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
      return std::nullopt;
    // Closes the key on each return below.
    struct Close {
      HKEY k;
      ~Close() { RegCloseKey(k); }
    } close{key};
    DWORD type = 0, size = 0;
    // The first query asks only for the size in bytes; the second fills a buffer of that size with
    // room to spare.
    if (RegQueryValueExW(key, L"MachineGuid", nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    std::vector<BYTE> data(size + sizeof(wchar_t));
    if (RegQueryValueExW(key, L"MachineGuid", nullptr, &type, data.data(), &size) !=
        ERROR_SUCCESS)
      return std::nullopt;
    // Bytes become 16-bit units, an odd last byte being dropped: 36 characters stored with their
    // terminator are 74 bytes, so 37 units.
    std::u16string text(size / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(char16_t));
    return windows::decode_registry_string(type, text);
  }
};

// The shell's "open" action with the path as the file: it is never put on a command line.
class ShellLauncher final : public Launcher {
 public:
  Status open_with_default(const std::string& path) override {
    const std::wstring file = widen(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The call finishes its work before returning, so the calling thread need not keep a message
    // loop, and a failure comes back as an error instead of a dialog.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return make_error(last_error_text());
    return ok_status();
  }
};

}  // namespace

Platform make_platform() {
  Platform p;
  p.runner = std::make_unique<WinProcessRunner>();
  p.folders = std::make_unique<WinFolders>();
  p.identity = std::make_unique<RegistryIdentity>();
  p.launcher = std::make_unique<ShellLauncher>();
  // The printers and the version query are built on the runner, so it must be assigned first.
  p.printers = std::make_unique<windows::PowerShellPrinters>(*p.runner);
  p.version = std::make_unique<windows::CmdVersion>(*p.runner);
  p.name = "windows";
  p.fallback_os_version = "Windows";
  p.viewer_file_name = windows::kViewerFileName;
  return p;
}

}  // namespace mirelo::platform
