// The confined file calls on Windows. Every name is opened from the handle of the folder that
// holds it (NtCreateFile with a root directory), never by a whole path, and a reparse point
// (symbolic link, junction, mount point) is opened as itself and refused. A link the system
// follows anyway (Wine follows the Unix links of its drives) is caught by the handle's final
// path: what was opened must sit directly in the folder it was opened from.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winternl.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/files.h"

extern "C" NTSYSAPI ULONG NTAPI RtlNtStatusToDosError(NTSTATUS status);

namespace mirelo::platform {
namespace {

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

int errno_of_win32(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

int errno_of_status(NTSTATUS s) {
  // Two answers the Win32 table folds into others.
  if (s == static_cast<NTSTATUS>(0xC00000BAL)) return EISDIR;   // STATUS_FILE_IS_A_DIRECTORY
  if (s == static_cast<NTSTATUS>(0xC0000103L)) return ENOTDIR;  // STATUS_NOT_A_DIRECTORY
  return errno_of_win32(RtlNtStatusToDosError(s));
}

int last_errno() { return errno_of_win32(GetLastError()); }

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Wraps a handle as a descriptor; the descriptor owns it from then on.
int fd_of(HANDLE h) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_NOINHERIT);
  if (fd < 0) CloseHandle(h);
  return fd;
}

Opened fail(int err) { return Opened{UniqueFd(), err}; }

// The path the system gives for a handle, without the "\\?\" it starts with.
std::wstring final_path(HANDLE h) {
  std::wstring buf(512, L'\0');
  for (int i = 0; i < 4; ++i) {
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + buf.substr(7);
      if (buf.rfind(L"\\\\?\\", 0) == 0) return buf.substr(4);
      return buf;
    }
    buf.resize(n + 1);
  }
  return {};
}

bool same_path(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The folder a final path sits in ("C:\a\b" → "C:\a").
std::wstring folder_of(const std::wstring& path) {
  auto slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return {};
  return path.substr(0, slash);
}

bool reserved_device(std::wstring base) {
  // "CON", "nul.txt", "COM1 .log": the part before the first dot, trailing spaces dropped.
  base = base.substr(0, base.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (auto& c : base) c = static_cast<wchar_t>(std::towupper(c));
  static const wchar_t* fixed[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (auto* f : fixed)
    if (base == f) return true;
  if (base.size() == 4 && (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0)) {
    wchar_t d = base[3];
    return (d >= L'0' && d <= L'9') || d == L'\u00B9' || d == L'\u00B2' || d == L'\u00B3';
  }
  return false;
}

// One name of a confined path. Windows would read a ':' as a stream or a drive, a '\' as a
// separator, drop trailing dots and spaces (so "a." names "a"), and give device names to any
// folder: none of these names one file of this folder, so all are refused.
bool plain_name(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name) {
    if (c < 0x20 || c == L':' || c == L'\\' || c == L'/' || c == L'<' || c == L'>' || c == L'"' || c == L'|' ||
        c == L'?' || c == L'*')
      return false;
  }
  return !reserved_device(name);
}

bool split_plain(const std::string& relative, std::vector<std::wstring>& parts) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return false;
  std::size_t i = 0;
  while (i <= relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string::npos) j = relative.size();
    std::wstring part = widen(relative.substr(i, j - i));
    if (!plain_name(part)) return false;
    parts.push_back(std::move(part));
    i = j + 1;
  }
  return !parts.empty();
}

struct NtOpen {
  HANDLE h = nullptr;
  int error = 0;
};

// Opens `name` in the folder `root`, a reparse point as itself.
NtOpen open_in(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options,
               ULONG attributes = FILE_ATTRIBUTE_NORMAL) {
  UNICODE_STRING us;
  us.Buffer = const_cast<wchar_t*>(name.c_str());
  us.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  us.MaximumLength = us.Length;
  OBJECT_ATTRIBUTES oa;
  InitializeObjectAttributes(&oa, &us, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  NTSTATUS s = NtCreateFile(&h, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &oa, &io, nullptr, attributes,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                            options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (s < 0) return NtOpen{nullptr, errno_of_status(s)};
  return NtOpen{h, 0};
}

// A handle just opened from `root` is a link, or was reached through one, unless it is no
// reparse point and sits directly in `root`.
bool same_object(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  if (!GetFileInformationByHandle(a, &x) || !GetFileInformationByHandle(b, &y)) return false;
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

bool escaped(HANDLE root, HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  // A folder's own ".." is the folder it really sits in, whatever its name says now (Wine
  // gives a final path from the name a handle was opened by, which a swap can make stale).
  // Windows itself takes no ".." from a handle; there the checks around this one hold.
  if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    NtOpen up = open_in(h, L"..", 0, FILE_OPEN, FILE_DIRECTORY_FILE);
    if (!up.error) {
      const bool same = same_object(up.h, root);
      CloseHandle(up.h);
      if (!same) return true;
    }
  }
  std::wstring here = final_path(h), there = final_path(root);
  return here.empty() || there.empty() || !same_path(folder_of(here), there);
}

NtOpen open_confined(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options) {
  NtOpen o = open_in(root, name, access, disposition, options);
  if (o.error) return o;
  if (escaped(root, o.h)) {
    CloseHandle(o.h);
    return NtOpen{nullptr, EXDEV};
  }
  return o;
}

std::atomic<unsigned> temp_counter{0};

}  // namespace

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) _close(fd_);
  fd_ = fd;
}

Opened open_folder(const std::string& absolute) {
  std::wstring w = widen(absolute);
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  // A drive's own path ("C:\..."); not a drive-relative "C:x" and not the device namespaces.
  const bool drive = w.size() >= 3 && std::iswalpha(w[0]) && w[1] == L':' && w[2] == L'\\';
  if (!drive) return fail(EINVAL);
  HANDLE h = CreateFileW(w.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(last_errno());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    return fail(ENOTDIR);
  }
  int fd = fd_of(h);
  return fd < 0 ? fail(EMFILE) : Opened{UniqueFd(fd), 0};
}

Opened open_beneath(int dir, const std::string& relative, int flags, unsigned) {
  std::vector<std::wstring> parts;
  if (!split_plain(relative, parts)) return fail(EXDEV);
  HANDLE at = handle_of(dir);
  if (at == INVALID_HANDLE_VALUE) return fail(EBADF);
  HANDLE cur = nullptr;
  auto close_cur = [&] {
    if (cur) CloseHandle(cur);
    cur = nullptr;
  };
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    NtOpen o = open_confined(at, parts[i], FILE_LIST_DIRECTORY | FILE_TRAVERSE, FILE_OPEN, FILE_DIRECTORY_FILE);
    close_cur();
    if (o.error) return fail(o.error);
    cur = o.h;
    at = cur;
  }
  const int mode = flags & (O_RDONLY | O_WRONLY | O_RDWR);
  ACCESS_MASK access = 0;
  if (!(flags & O_PATH)) {
    if (mode == O_RDONLY) access = GENERIC_READ;
    if (mode == O_WRONLY) access = GENERIC_WRITE;
    if (mode == O_RDWR) access = GENERIC_READ | GENERIC_WRITE;
    if (flags & O_APPEND) access = (access & ~GENERIC_WRITE) | FILE_APPEND_DATA;
  }
  ULONG options = (flags & O_DIRECTORY) ? FILE_DIRECTORY_FILE : 0;
  if (flags & O_DIRECTORY) access |= FILE_LIST_DIRECTORY | FILE_TRAVERSE;
  // Nothing is truncated or overwritten by the open itself: a link the system follows would
  // have its target emptied before the check could see it. A new file is made as new, an old
  // one opened as it is, checked, and only then cut.
  NtOpen o;
  if (flags & O_CREAT) {
    o = open_confined(at, parts.back(), access, FILE_CREATE, options);
    if (o.error == EEXIST && !(flags & O_EXCL)) o = open_confined(at, parts.back(), access, FILE_OPEN, options);
  } else {
    o = open_confined(at, parts.back(), access, FILE_OPEN, options);
  }
  close_cur();
  if (o.error) return fail(o.error);
  if ((flags & O_TRUNC) && !(flags & O_DIRECTORY)) {
    FILE_END_OF_FILE_INFO end{};
    if (!SetFileInformationByHandle(o.h, FileEndOfFileInfo, &end, sizeof end)) {
      int e = last_errno();
      CloseHandle(o.h);
      return fail(e);
    }
  }
  int fd = fd_of(o.h);
  return fd < 0 ? fail(EMFILE) : Opened{UniqueFd(fd), 0};
}

void use_component_walk_for_tests(bool) {}  // there is only the one walk here

Parent open_parent_beneath(int dir, const std::string& relative) {
  Parent p;
  auto slash = relative.find_last_of('/');
  p.name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  if (!plain_name(widen(p.name))) {
    p.error = EXDEV;
    return p;
  }
  if (slash == std::string::npos) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle_of(dir), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      p.error = last_errno();
      return p;
    }
    int fd = fd_of(copy);
    if (fd < 0) p.error = EMFILE;
    p.fd.reset(fd);
    return p;
  }
  Opened o = open_beneath(dir, relative.substr(0, slash), O_RDONLY | O_DIRECTORY);
  p.fd = std::move(o.fd);
  p.error = o.error;
  return p;
}

namespace {

// Describes an open handle as stat would; a reparse point (or a name that led elsewhere) is a link.
void describe(HANDLE h, bool link, struct stat& st) {
  st = {};
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
  GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
  if (link) st.st_mode = S_IFLNK | 0777;
  else if (standard.Directory) st.st_mode = S_IFDIR | 0777;
  else st.st_mode = S_IFREG | ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666);
  st.st_size = static_cast<decltype(st.st_size)>(standard.EndOfFile.QuadPart);
  st.st_nlink = static_cast<decltype(st.st_nlink)>(standard.NumberOfLinks);
  // 100 ns ticks since 1601 → seconds since 1970.
  auto secs = [](LARGE_INTEGER t) { return static_cast<time_t>((t.QuadPart - 116444736000000000LL) / 10000000LL); };
  st.st_mtime = secs(basic.LastWriteTime);
  st.st_atime = secs(basic.LastAccessTime);
  st.st_ctime = secs(basic.ChangeTime);
}

int remove_handle(HANDLE h) {
  FILE_DISPOSITION_INFO d{};
  d.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d)) return last_errno();
  return 0;
}

// The rename goes to ntdll itself: it is the call that takes the target folder as a handle
// (Wine's SetFileInformationByHandle refuses a root directory).
struct RenameInformation {
  BOOLEAN replace_if_exists;
  HANDLE root_directory;
  ULONG file_name_length;
  WCHAR file_name[1];
};
constexpr int kFileRenameInformation = 10;

int rename_handle(HANDLE h, HANDLE to_parent, const std::wstring& to, bool replace) {
  std::vector<unsigned char> buf(sizeof(RenameInformation) + to.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<RenameInformation*>(buf.data());
  info->replace_if_exists = replace ? TRUE : FALSE;
  info->root_directory = to_parent;
  info->file_name_length = static_cast<ULONG>(to.size() * sizeof(wchar_t));
  std::copy(to.begin(), to.end(), info->file_name);
  IO_STATUS_BLOCK io{};
  NTSTATUS s = NtSetInformationFile(h, &io, info, static_cast<ULONG>(buf.size()),
                                    static_cast<FILE_INFORMATION_CLASS>(kFileRenameInformation));
  return s < 0 ? errno_of_status(s) : 0;
}

int write_all(HANDLE h, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size), n = 0;
    if (!WriteFile(h, data, chunk, &n, nullptr)) return last_errno();
    data += n;
    size -= n;
  }
  return 0;
}

int list_handle(HANDLE h, std::vector<std::wstring>& names) {
  std::vector<unsigned char> buf(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS cls = FileFullDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(h, cls, buf.data(), static_cast<DWORD>(buf.size()))) {
      DWORD e = GetLastError();
      if (e == ERROR_NO_MORE_FILES) return 0;
      return errno_of_win32(e);
    }
    cls = FileFullDirectoryInfo;
    auto* p = buf.data();
    for (;;) {
      auto* info = reinterpret_cast<FILE_FULL_DIR_INFO*>(p);
      std::wstring n(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (n != L"." && n != L"..") names.push_back(std::move(n));
      if (!info->NextEntryOffset) break;
      p += info->NextEntryOffset;
    }
  }
}

}  // namespace

int stat_entry(int parent, const std::string& name, struct stat& st) {
  std::wstring w = widen(name);
  if (!plain_name(w)) return EXDEV;
  HANDLE root = handle_of(parent);
  NtOpen o = open_in(root, w, 0, FILE_OPEN, 0);
  if (o.error) return o.error;
  describe(o.h, escaped(root, o.h), st);
  CloseHandle(o.h);
  return 0;
}

int make_folder(int parent, const std::string& name, unsigned) {
  std::wstring w = widen(name);
  if (!plain_name(w)) return EXDEV;
  NtOpen o = open_in(handle_of(parent), w, FILE_LIST_DIRECTORY, FILE_CREATE, FILE_DIRECTORY_FILE);
  if (o.error) return o.error;
  CloseHandle(o.h);
  return 0;
}

int remove_entry(int parent, const std::string& name, bool recursive) {
  std::wstring w = widen(name);
  if (!plain_name(w)) return EXDEV;
  HANDLE root = handle_of(parent);
  NtOpen o = open_in(root, w, DELETE | FILE_LIST_DIRECTORY, FILE_OPEN, 0);
  if (o.error) return o.error;
  struct stat st {};
  const bool link = escaped(root, o.h);
  describe(o.h, link, st);
  int e = 0;
  // A link goes as itself; only a real folder of this one is emptied first.
  if (!link && S_ISDIR(st.st_mode) && recursive) {
    int fd = fd_of(o.h);
    if (fd < 0) return EMFILE;
    UniqueFd dir(fd);
    std::vector<std::wstring> names;
    if ((e = list_handle(handle_of(fd), names))) return e;
    for (const auto& n : names)
      if ((e = remove_entry(fd, narrow(n), true))) return e;
    return remove_handle(handle_of(fd));
  }
  e = remove_handle(o.h);
  CloseHandle(o.h);
  return e;
}

int rename_entry(int from_parent, const std::string& from, int to_parent, const std::string& to) {
  std::wstring wf = widen(from), wt = widen(to);
  if (!plain_name(wf) || !plain_name(wt)) return EXDEV;
  NtOpen o = open_in(handle_of(from_parent), wf, DELETE, FILE_OPEN, 0);
  if (o.error) return o.error;
  int e = rename_handle(o.h, handle_of(to_parent), wt, true);
  CloseHandle(o.h);
  return e;
}

int write_at(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  HANDLE h = handle_of(fd);
  while (size > 0) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size), n = 0;
    if (!WriteFile(h, data, chunk, &n, &ov)) return last_errno();
    data += n;
    size -= n;
    offset += n;
  }
  return 0;
}

void start_writeback(int, std::uint64_t, std::uint64_t) {}  // the flush at the end does it all

int replace_file(int parent, const std::string& name, const std::uint8_t* data, std::size_t size,
                 const ReplaceOptions& options) {
  return replace_file_with(
      parent, name, [&](int fd, std::uint64_t) { return write_all(handle_of(fd), data, size); }, options);
}

int replace_file_with(int parent, const std::string& name, const FileFill& fill, const ReplaceOptions& options) {
  std::wstring target = widen(name);
  if (!plain_name(target)) return EXDEV;
  HANDLE root = handle_of(parent);
  struct stat old {};
  int se = stat_entry(parent, name, old);
  if (se != 0 && se != ENOENT) return se;
  const bool exists = se == 0;
  if (exists && S_ISDIR(old.st_mode)) return EISDIR;
  if (exists && !S_ISREG(old.st_mode)) return kNotRegularFile;
  if (exists && options.create_new) return EEXIST;
  if (!exists && !options.create) return ENOENT;

  NtOpen tmp;
  std::wstring tmp_name;
  for (int tries = 0; !tmp.h && tries < 16; ++tries) {
    wchar_t suffix[32];
    swprintf(suffix, 32, L"%08lx%04x", static_cast<unsigned long>(GetCurrentProcessId()),
             (temp_counter++ + static_cast<unsigned>(GetTickCount())) & 0xffffu);
    tmp_name = std::wstring(L".mirelo-") + suffix;
    tmp = open_in(root, tmp_name, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_CREATE, FILE_NON_DIRECTORY_FILE);
    if (tmp.error && tmp.error != EEXIST) return tmp.error;
  }
  if (!tmp.h) return EEXIST;
  int fd = fd_of(tmp.h);
  if (fd < 0) return EMFILE;
  UniqueFd file(fd);
  auto discard = [&](int e) {
    remove_handle(handle_of(file.get()));
    return e;
  };
  std::uint64_t base = 0;
  if (options.append && exists) {
    Opened src = open_beneath(parent, name, O_RDONLY);
    if (!src) return discard(src.error);
    std::vector<std::uint8_t> buf(1 << 16);
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(handle_of(src.fd.get()), buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr))
        return discard(last_errno());
      if (n == 0) break;
      if (int e = write_all(handle_of(file.get()), buf.data(), n)) return discard(e);
      base += n;
    }
  }
  if (int e = fill(file.get(), base)) return discard(e);
  if (!FlushFileBuffers(handle_of(file.get()))) return discard(last_errno());
  if (int e = rename_handle(handle_of(file.get()), root, target, true)) return discard(e);
  if (options.replaced) options.replaced->reset();  // the old file's blocks go with the rename here
  return 0;
}

int list_folder(int dir, std::vector<Entry>& out) {
  std::vector<std::wstring> names;
  if (int e = list_handle(handle_of(dir), names)) return e;
  for (const auto& n : names) {
    Entry entry{narrow(n), {}};
    if (stat_entry(dir, entry.name, entry.st) != 0) continue;  // gone meanwhile
    out.push_back(std::move(entry));
  }
  return 0;
}

int make_folders(const std::string& absolute, unsigned) {
  std::wstring w = widen(absolute);
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  if (w.size() < 3 || !std::iswalpha(w[0]) || w[1] != L':' || w[2] != L'\\') return EINVAL;
  std::size_t i = 3;
  for (;;) {
    std::size_t j = w.find(L'\\', i);
    std::wstring prefix = w.substr(0, j);
    if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return last_errno();
    if (j == std::wstring::npos || j + 1 >= w.size()) break;
    i = j + 1;
  }
  DWORD a = GetFileAttributesW(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return last_errno();
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

PathEntry look_at(const std::string& absolute) {
  PathEntry e;
  std::wstring w = widen(absolute);
  DWORD a = GetFileAttributesW(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) e.error = errno_of_win32(err);
    return e;
  }
  if (!(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
    e.kind = PathEntry::Kind::Other;
    return e;
  }
  e.kind = PathEntry::Kind::Link;
  // Where it leads: the followed open's own path.
  HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    e.error = last_errno();
    return e;
  }
  e.target = narrow(final_path(h));
  CloseHandle(h);
  return e;
}

std::string current_folder() {
  wchar_t buf[32768];
  DWORD n = GetCurrentDirectoryW(32768, buf);
  if (n == 0 || n >= 32768) return "C:\\";
  return narrow(std::wstring(buf, n));
}

std::string descriptor_path(int fd) {
  HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return {};
  return narrow(final_path(h));
}

std::string executable_path() {
  std::wstring buf(1024, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return narrow(buf.substr(0, n));
    if (buf.size() > 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

}  // namespace mirelo::platform
