/*
 * Carries a Windows update from the first question to the started installer.
 * settings_for_this_program finds the folders, check_for_update asks the endpoints for an offer,
 * and download_and_start checks the offer's signed claims, streams the package to disk while
 * hashing it, verifies the hash, reads the file back and hands a command line to the given start
 * function. HTTP comes in through HttpClient, and its callbacks report why they stopped through
 * captured variables, which are examined once the transfer has ended. DownloadFile ties the file's
 * life to the outcome.
 */
#include "updater/windows/updater_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shlobj.h>

#include <array>
#include <cstring>

#include "updater/minisign.h"
#include "updater/signed_version.h"

#include "platform/windows/wide_text.h"

namespace mirelo::updater::windows {
namespace {

constexpr std::size_t kMaxAnswer = 1u << 20;      // the endpoint's JSON
constexpr std::size_t kProgressStep = 64u << 10;  // bytes gathered per progress event

using platform::windows::narrow;
using platform::windows::widen;

std::string os_error_text(DWORD code) {
  wchar_t* text = nullptr;
  // The system allocates the text, hence the cast of a pointer's address and the LocalFree.
  // Inserts are ignored because some system messages hold placeholders and no arguments are passed
  // for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string message = n > 0 && text ? narrow(std::wstring(text, n)) : std::string("system error");
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) message.pop_back();
  return message + " (os error " + std::to_string(code) + ")";
}

// Sole owner of a Windows handle; it cannot be copied, so a handle is closed once. Both null and
// INVALID_HANDLE_VALUE count as empty, since Windows calls differ in which one they return on
// failure.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void reset(HANDLE h) {
    reset();
    h_ = h;
  }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void reset() {
    if (valid()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

// The download's file, removed again unless the installer was started from it.
class DownloadFile {
 public:
  explicit DownloadFile(std::wstring path) : path_(std::move(path)) {}
  ~DownloadFile() {
    // Both handles must be closed before the delete, because they were opened without delete
    // sharing and would block it. The members' own destructors run only after this body, which is
    // too late.
    writer.reset();
    reader.reset();
    if (!keep_) DeleteFileW(path_.c_str());
  }
  const std::wstring& path() const { return path_; }
  // Called once the installer has started; on any earlier return the destructor deletes the file.
  void keep() { keep_ = true; }
  Handle writer, reader;

 private:
  std::wstring path_;
  bool keep_ = false;
};

Status make_folders(const std::wstring& dir) {
  // Starts at index 3 to step over a drive root such as "C:\", then makes each folder on the way
  // down: for "C:\a\b" first "C:\a", then the whole path, when no separator is left and i is npos.
  for (std::size_t i = dir.find_first_of(L"\\/", 3);; i = dir.find_first_of(L"\\/", i + 1)) {
    const std::wstring part = dir.substr(0, i);
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return make_error("cannot make the updater's work folder " + narrow(part) + ": " + os_error_text(GetLastError()));
    if (i == std::wstring::npos) break;
  }
  // "Already exists" is also the answer when a file has that name, so the result is looked at
  // again. For a junction or symbolic link the attributes describe the link itself, and it is
  // refused.
  const DWORD attributes = GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return make_error("the updater's work folder " + narrow(dir) + " is not a plain folder");
  return ok_status();
}

// Earlier downloads whose installers have ended; one still running keeps its file.
void remove_old_downloads(const std::wstring& dir) {
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW((dir + L"\\mirelo-update-*").c_str(), &found);
  // No match lands here as well, and there is nothing to remove.
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // A failed delete is ignored: a file still in use stays until a later update. This must run
    // before the new download is created, since that name fits the same pattern.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((dir + L"\\" + found.cFileName).c_str());
  } while (FindNextFileW(h, &found));
  FindClose(h);
}

// Joins the process id and a fine-grained counter, which tells processes and moments apart. If a
// name were taken all the same, CREATE_NEW in download_and_start would fail and not overwrite.
std::string random_hex() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08lx%016llx", GetCurrentProcessId(), static_cast<unsigned long long>(now.QuadPart));
  return buf;
}

// The package's file name: the one its signature names, else the URL's last part.
std::string package_file_name(const SignedRelease& release, const std::string& url) {
  if (!release.file.empty()) return release.file;
  std::string path = url.substr(0, url.find_first_of("?#"));
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

Result<UpdaterSettings> settings_for_this_program(const std::string& version, const std::string& endpoint,
                                                  const std::string& pubkey, InstallMode mode) {
  UpdaterSettings s;
  // An empty endpoint leaves the list empty, which check_for_update reports as not configured.
  if (!endpoint.empty()) s.endpoints.push_back(endpoint);
  s.pubkey = pubkey;
  s.current_version = version;
  s.mode = mode;
  std::wstring exe(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
  // A path that does not fit is cut off and the buffer's size returned, so a result that reaches
  // the size is a failure as well.
  if (n == 0 || n >= exe.size()) return make_error("cannot find this program's file: " + os_error_text(GetLastError()));
  exe.resize(n);
  // The update goes into the folder this program runs from.
  s.install_dir = narrow(exe.substr(0, exe.find_last_of(L"\\/")));
  PWSTR local = nullptr;
  // The returned path belongs to the caller and is released with CoTaskMemFree, on the failure
  // path too.
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) || !local) {
    if (local) CoTaskMemFree(local);
    return make_error("cannot find the local application-data folder");
  }
  s.work_dir = narrow(std::wstring(local) + L"\\dore.mirelo.app\\update");
  CoTaskMemFree(local);
  return s;
}

Status start_installer(const InstallerLaunch& launch) {
  std::wstring program = widen(launch.program);
  // CreateProcessW may write into its command line, so it gets a buffer of its own that can be
  // changed.
  std::wstring line = widen(launch.command_line);
  std::wstring folder = program.substr(0, program.find_last_of(L"\\/"));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                      folder.c_str(), &startup, &process))
    return make_error("cannot start the installer " + launch.program + ": " + os_error_text(GetLastError()));
  // Closing these handles does not end the installer; it only gives up the means to wait for it.
  // Success means that it started, not that it finished.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ok_status();
}

// Asks the endpoints in order and returns the first answer that can be read, even when it says
// there is no update: an empty optional is a success. When none can be read, the error is that of
// the last endpoint tried.
Result<std::optional<Offer>> check_for_update(const UpdaterSettings& settings, HttpClient& http) {
  if (settings.endpoints.empty()) return make_error("no update endpoint is configured");
  const std::string target_key = settings.target + "-" + settings.arch;
  std::string last_error;
  for (const auto& endpoint : settings.endpoints) {
    std::string body;
    bool too_big = false;
    HttpGet request;
    request.url = endpoint_url(endpoint, settings.target, settings.arch, settings.current_version);
    request.on_data = [&](const char* d, std::size_t n) {
      // Sets the flag and returns false in one step. A transfer stopped by a callback still gives
      // a status, so only the flag tells a cut-off answer from a complete one.
      if (body.size() + n > kMaxAnswer) return !(too_big = true);
      body.append(d, n);
      return true;
    };
    auto status = http.get(request);
    if (!status) {
      last_error = "update check failed: " + status.error();
      continue;
    }
    if (too_big) {
      last_error = "update check failed: the update endpoint's answer is too large";
      continue;
    }
    auto offer = parse_offer(status.value(), body, settings.current_version, target_key);
    if (!offer) {
      last_error = "update check failed: " + offer.error();
      continue;
    }
    return offer;
  }
  return make_error(last_error);
}

// Takes the steps in an order that matters: signed claims before any download, the hash before the
// file is opened again, and the second hash before the start. Each failure returns at once with
// its reason.
Status download_and_start(const UpdaterSettings& settings, const Offer& offer, HttpClient& http,
                          const DownloadEvents& events, const StartInstaller& start) {
  // Nothing is fetched before the key and the signature are known to be usable.
  auto key = parse_public_key(settings.pubkey);
  if (!key) return make_error("the updater's public key is not usable: " + key.error());
  auto sig = parse_signature(offer.signature);
  if (!sig) return make_error("the update's signature is not usable: " + sig.error());
  const std::string target = settings.target + "-" + settings.arch;
  // The offered version is only the endpoint's word: the signed one must match it and be newer.
  if (Status s = check_signed_release(key.value(), sig.value(), offer.version, settings.current_version, target); !s)
    return make_error("the update was refused: " + s.error());
  // value() can be relied on here because check_signed_release has already refused a comment that
  // names no version.
  const SignedRelease release = parse_trusted_comment(sig.value().trusted_comment).value();
  // The kind comes from the signed name, so the endpoint cannot have an .exe run as something else.
  auto kind = installer_kind(package_file_name(release, offer.url));
  if (!kind) return make_error("the update was refused: " + kind.error());
  if (settings.install_dir.empty()) return make_error("cannot install the update: the install folder is unknown");

  const std::wstring work = widen(settings.work_dir);
  if (Status s = make_folders(work); !s) return make_error("cannot install the update: " + s.error());
  remove_old_downloads(work);
  // From here on every early return removes the file. The extension follows the kind, not the URL.
  DownloadFile file(work + L"\\mirelo-update-" + widen(random_hex()) +
                    (kind.value() == InstallerKind::msi ? L".msi" : L".exe"));
  // No one else may open it while it is written.
  file.writer.reset(CreateFileW(file.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  if (!file.writer.valid())
    return make_error("cannot install the update: cannot write into " + settings.work_dir + ": " +
                      os_error_text(GetLastError()));

  Blake2b512 hash;
  std::uint64_t received = 0;
  std::size_t pending_progress = 0;
  // 0 means that on_head was never called; the status that get returns is used then.
  long head_status = 0;
  std::optional<std::uint64_t> announced;
  bool too_big = false;
  DWORD write_error = 0;
  const std::uint64_t cap = settings.max_package_bytes;
  HttpGet request;
  request.url = offer.url;
  // A large package on a slow line may take long, so the whole transfer has no time limit.
  request.timeout_seconds = 0;
  request.on_head = [&](long status, std::optional<std::uint64_t> length) {
    head_status = status;
    // Returning false looks like an ordinary end to get, so the status and the announced length
    // are checked again after it.
    if (status < 200 || status >= 300) return false;
    announced = length;
    if (length && *length > cap) return false;  // refused before any of the body is fetched
    if (events.started) events.started(length);
    return true;
  };
  request.on_data = [&](const char* d, std::size_t n) {
    // The announced length may be absent or wrong, so the cap is also held against what arrives.
    // With a cap of 100 and 90 received, a piece of 20 is refused whole, before any of it is
    // written.
    if (received + n > cap) return !(too_big = true);
    DWORD written = 0;
    if (!WriteFile(file.writer.get(), d, static_cast<DWORD>(n), &written, nullptr) || written != n) {
      write_error = GetLastError();
      return false;
    }
    // Hashed only after the full write, so the hash covers the bytes handed to the file.
    hash.update(reinterpret_cast<const std::uint8_t*>(d), n);
    received += n;
    pending_progress += n;
    // Small pieces are gathered into one event: at 16 KiB each, every fourth piece reports 65536
    // bytes.
    if (pending_progress >= kProgressStep) {
      if (events.progress) events.progress(pending_progress);
      pending_progress = 0;
    }
    return true;
  };
  auto status = http.get(request);
  if (!status) return make_error("download failed: " + status.error());
  if (head_status == 0) head_status = status.value();
  if (head_status < 200 || head_status >= 300)
    return make_error("download failed: the server answered HTTP " + std::to_string(head_status));
  if (announced && *announced > cap)
    return make_error("download failed: the package announces " + std::to_string(*announced) + " bytes, more than the " +
                      std::to_string(cap) + " allowed");
  if (too_big) return make_error("download failed: the package is larger than allowed");
  if (write_error != 0) return make_error("download failed: cannot write the package: " + os_error_text(write_error));
  // Reports the rest below one step, so the progress events add up to the bytes received before
  // finished is called.
  if (pending_progress > 0 && events.progress) events.progress(pending_progress);
  if (events.finished) events.finished();
  if (!FlushFileBuffers(file.writer.get()))
    return make_error("download failed: cannot write the package: " + os_error_text(GetLastError()));
  const auto digest = hash.finish();
  // The signature covers this digest, so the package's content is accepted or refused here.
  if (Status s = verify_digest(key.value(), sig.value(), digest); !s) return make_error("the update was refused: " + s.error());
  // The writer must be closed first: it shares the file with no one, so opening it again below
  // would fail.
  file.writer.reset();

  // From here until the installer has started, the file is open for reading and shared only
  // with readers: no one can change it, and what is started is what is hashed again here.
  file.reader.reset(CreateFileW(file.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.reader.valid())
    return make_error("cannot install the update: cannot read the package again: " + os_error_text(GetLastError()));
  // Between closing the writer and opening the reader nothing held the file, so its content is
  // hashed anew through the handle that now guards it.
  Blake2b512 again;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.reader.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
      return make_error("cannot install the update: cannot read the package again: " + os_error_text(GetLastError()));
    // A successful read of zero bytes is the end of the file.
    if (got == 0) break;
    again.update(reinterpret_cast<const std::uint8_t*>(buffer.data()), got);
  }
  if (again.finish() != digest) return make_error("the update was refused: the package changed after it was downloaded");

  wchar_t system_dir[MAX_PATH] = {0};
  const UINT system_len = GetSystemDirectoryW(system_dir, MAX_PATH);
  // GetSystemDirectoryW gives 0 on failure and the needed size when the buffer is too small.
  // Either way an empty folder is passed, which installer_launch refuses for an MSI and does not
  // use for NSIS.
  auto launch = installer_launch(kind.value(), settings.mode, narrow(file.path()), settings.install_dir,
                                 system_len > 0 && system_len < MAX_PATH ? narrow(system_dir) : std::string());
  if (!launch) return make_error("cannot install the update: " + launch.error());
  // The reader is still open during this call. If the start fails, the file is deleted on return.
  if (Status s = start(launch.value()); !s) return make_error("cannot install the update: " + s.error());
  // The running installer still needs its file; the next update removes it.
  file.keep();
  return ok_status();
}

}  // namespace mirelo::updater::windows
