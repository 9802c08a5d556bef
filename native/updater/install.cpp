#include "updater/install.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

namespace mirelo::updater {
namespace {

constexpr std::size_t kBlock = 512;
constexpr std::uint64_t kMaxUnpacked = 4ULL << 30;  // all files of a package together
constexpr std::size_t kMaxFiles = 256;
constexpr std::size_t kMaxManifest = 64u << 10;

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

std::string random_name(const char* prefix) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%08x%08x", prefix, g_random_int(), g_random_int());
  return buf;
}

bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The gzip stream of a descriptor, inflated on demand.
class Inflater {
 public:
  explicit Inflater(int fd) : fd_(fd) {
    std::memset(&zs_, 0, sizeof zs_);
    ok_ = inflateInit2(&zs_, 16 + MAX_WBITS) == Z_OK;
  }
  ~Inflater() {
    if (ok_) inflateEnd(&zs_);
  }

  // Exactly n bytes, or an error when the stream is damaged or ends first.
  Status read(char* out, std::size_t n) {
    if (!ok_) return make_error("the package could not be unpacked: cannot start zlib");
    zs_.next_out = reinterpret_cast<Bytef*>(out);
    zs_.avail_out = static_cast<uInt>(n);
    while (zs_.avail_out > 0) {
      if (ended_) return make_error("the package could not be unpacked: it ends too early");
      if (zs_.avail_in == 0) {
        ssize_t got;
        do got = ::read(fd_, in_, sizeof in_);
        while (got < 0 && errno == EINTR);
        if (got < 0) return make_error("the package could not be read: " + os_error_text(errno));
        if (got == 0) return make_error("the package could not be unpacked: it ends too early");
        zs_.next_in = in_;
        zs_.avail_in = static_cast<uInt>(got);
      }
      int rc = inflate(&zs_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) ended_ = true;
      else if (rc != Z_OK) return make_error("the package could not be unpacked: it is not a valid .tar.gz");
    }
    return ok_status();
  }

 private:
  int fd_;
  z_stream zs_;
  bool ok_ = false;
  bool ended_ = false;
  Bytef in_[64 * 1024];
};

std::optional<std::uint64_t> octal(const char* field, std::size_t len) {
  std::size_t i = 0;
  while (i < len && (field[i] == ' ' || field[i] == '\0')) ++i;
  if (i < len && (static_cast<unsigned char>(field[i]) & 0x80)) return std::nullopt;  // base-256: too big
  std::uint64_t v = 0;
  bool any = false;
  for (; i < len && field[i] >= '0' && field[i] <= '7'; ++i) {
    v = v * 8 + static_cast<std::uint64_t>(field[i] - '0');
    any = true;
  }
  for (; i < len; ++i)
    if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
  if (!any) return std::nullopt;
  return v;
}

std::string field_text(const char* field, std::size_t len) { return std::string(field, strnlen(field, len)); }

bool plain_name(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\0') == std::string::npos &&
         n.find('\n') == std::string::npos;
}

// A file written for the update; `temp` is its name while it has one before it is in place.
struct FreshFile {
  std::string temp;
  OwnedFd fd;
};

// A file of the package, written and not yet in place.
struct Staged {
  std::string name;  // in the install folder
  FreshFile file;
  mode_t mode = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string old_link;  // a second name of the file it replaces, to put it back
  bool had_old = false;
  bool placed = false;
};

class Stage {
 public:
  explicit Stage(int dir) : dir_(dir) {}
  ~Stage() {
    if (committed_) return;
    // Put back what was replaced, newest first; remove every fresh file.
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      if (it->placed) {
        if (!it->old_link.empty()) ::renameat(dir_, it->old_link.c_str(), dir_, it->name.c_str());
        else if (!it->had_old) ::unlinkat(dir_, it->name.c_str(), 0);
      } else {
        if (!it->file.temp.empty()) ::unlinkat(dir_, it->file.temp.c_str(), 0);
        if (!it->old_link.empty()) ::unlinkat(dir_, it->old_link.c_str(), 0);
      }
    }
  }
  std::vector<Staged>& files() { return files_; }
  void commit() {
    committed_ = true;
    for (auto& f : files_)
      if (!f.old_link.empty()) ::unlinkat(dir_, f.old_link.c_str(), 0);
  }

 private:
  int dir_;
  std::vector<Staged> files_;
  bool committed_ = false;
};

// A new file nobody but this descriptor can write: it has no write permission from the start,
// and where the file system allows it, it has no name until it is put in place (`temp` empty).
Result<FreshFile> fresh_file(int dir, mode_t mode) {
  int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 0555);
  if (fd >= 0) {
    OwnedFd owned(fd);
    if (::fchmod(fd, mode & 0555) != 0) return make_error("cannot write into the install folder: " + os_error_text(errno));
    return FreshFile{"", std::move(owned)};
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
    return make_error("cannot write into the install folder: " + os_error_text(errno));
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = random_name(".mirelo-new-");
    fd = ::openat(dir, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode & 0555);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return make_error("cannot write into the install folder: " + os_error_text(errno));
    OwnedFd owned(fd);
    if (::fchmod(fd, mode & 0555) != 0) return make_error("cannot write into the install folder: " + os_error_text(errno));
    return FreshFile{name, std::move(owned)};
  }
  return make_error("cannot write into the install folder: no free file name");
}

// Gives a file without a name one (a fresh one beside its final name), just before it is put in place.
Status name_fresh_file(int dir, FreshFile& f) {
  if (!f.temp.empty()) return ok_status();
  std::string self = "/proc/self/fd/" + std::to_string(f.fd.get());
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = random_name(".mirelo-new-");
    if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      f.temp = name;
      return ok_status();
    }
    if (errno != EEXIST) break;
  }
  return make_error("cannot write into the install folder: " + os_error_text(errno));
}

// Reads the package's entries into fresh files in the install folder.
Status unpack(int package_fd, int dir, Stage& stage) {
  Inflater z(package_fd);
  std::string top;
  std::set<std::string> names;
  std::uint64_t total = 0;
  char header[kBlock];
  const std::string layout = "the package must hold one top folder with the program's files directly in it";
  for (;;) {
    if (Status s = z.read(header, kBlock); !s) return s;
    if (std::all_of(header, header + kBlock, [](char c) { return c == 0; })) break;  // end of archive
    auto sum = octal(header + 148, 8);
    unsigned long computed = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
      computed += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    if (!sum || *sum != computed || std::memcmp(header + 257, "ustar", 5) != 0)
      return make_error("the package could not be unpacked: it is not a valid .tar.gz");
    auto size = octal(header + 124, 12);
    auto mode = octal(header + 100, 8);
    if (!size || !mode) return make_error("the package could not be unpacked: it is not a valid .tar.gz");
    std::string name = field_text(header, 100);
    // The POSIX form keeps the start of a long name in a prefix field.
    if (std::memcmp(header + 257, "ustar\0", 6) == 0) {
      std::string prefix = field_text(header + 345, 155);
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    char type = header[156];
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
    while (!name.empty() && name.back() == '/') name.pop_back();
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= name.size() && !name.empty();) {
      std::size_t end = name.find('/', start);
      if (end == std::string::npos) end = name.size();
      parts.push_back(name.substr(start, end - start));
      start = end + 1;
    }
    for (const auto& p : parts)
      if (!plain_name(p)) return make_error(layout + " (it holds \"" + name + "\")");
    const std::uint64_t padded = (*size + kBlock - 1) / kBlock * kBlock;

    if (type == '5') {
      if (parts.size() > 1) return make_error(layout + " (it holds the folder \"" + name + "\")");
      if (parts.size() == 1) {
        if (!top.empty() && top != parts[0]) return make_error(layout + " (it holds \"" + top + "\" and \"" + name + "\")");
        top = parts[0];
      }
      if (padded != 0) return make_error("the package could not be unpacked: it is not a valid .tar.gz");
      continue;
    }
    if (type != '0' && type != '\0') {
      return make_error("the package holds \"" + name + "\", which is not a plain file; an update installs only files");
    }
    if (parts.size() != 2) return make_error(layout + " (it holds \"" + name + "\")");
    if (!top.empty() && top != parts[0]) return make_error(layout + " (it holds \"" + top + "\" and \"" + name + "\")");
    top = parts[0];
    const std::string& file = parts[1];
    if (file == kManifestName || file.rfind(".mirelo-", 0) == 0)
      return make_error("the package holds \"" + name + "\", a name the updater keeps for itself");
    if (!names.insert(file).second) return make_error("the package holds \"" + name + "\" twice");
    if (names.size() > kMaxFiles) return make_error("the package holds more than " + std::to_string(kMaxFiles) + " files");
    total += *size;
    if (total > kMaxUnpacked) return make_error("the package unpacks to more than " + std::to_string(kMaxUnpacked) + " bytes");

    // Owner can always read; write permission is never given.
    mode_t m = (static_cast<mode_t>(*mode) & 0555) | 0400;
    auto made = fresh_file(dir, m);
    if (!made) return make_error(made.error());
    Staged staged;
    staged.name = file;
    staged.file = std::move(made.value());
    staged.mode = m;
    stage.files().push_back(std::move(staged));
    Staged& s = stage.files().back();
    std::vector<char> buf(64 * 1024);
    for (std::uint64_t left = padded; left > 0;) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size()));
      if (Status r = z.read(buf.data(), n); !r) return r;
      std::uint64_t done = padded - left;
      std::size_t keep = done >= *size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, *size - done));
      if (keep && !write_all(s.file.fd.get(), buf.data(), keep))
        return make_error("cannot write into the install folder: " + os_error_text(errno));
      left -= n;
    }
    if (::fsync(s.file.fd.get()) != 0) return make_error("cannot write into the install folder: " + os_error_text(errno));
    struct stat st {};
    if (::fstat(s.file.fd.get(), &st) != 0) return make_error("cannot write into the install folder: " + os_error_text(errno));
    s.dev = st.st_dev;
    s.ino = st.st_ino;
  }
  if (top.empty() || names.empty()) return make_error(layout);
  return ok_status();
}

std::string read_small(int dir, const char* name) {
  int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  OwnedFd owned(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxManifest)) return {};
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  ssize_t got = ::pread(fd, text.data(), text.size(), 0);
  if (got < 0) return {};
  text.resize(static_cast<std::size_t>(got));
  return text;
}

}  // namespace

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::vector<std::string> parse_manifest(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#' || !plain_name(line) || line == kManifestName) continue;
    out.push_back(line);
  }
  return out;
}

Result<OwnedFd> open_private_download(const std::string& dir) {
  if (dir.empty() || dir[0] != '/') return make_error("the updater's work folder is not an absolute path");
  // Every missing folder on the way is made private.
  for (std::size_t i = dir.find('/', 1);; i = dir.find('/', i + 1)) {
    std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return make_error("cannot make the updater's work folder " + part + ": " + os_error_text(errno));
    if (i == std::string::npos) break;
  }
  int dfd = ::open(dir.c_str(), O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return make_error("cannot open the updater's work folder " + dir + ": " + os_error_text(errno));
  OwnedFd folder(dfd);
  struct stat st {};
  if (::fstat(dfd, &st) != 0 || st.st_uid != ::geteuid())
    return make_error("the updater's work folder " + dir + " is not this user's");
  if ((st.st_mode & 077) != 0 && ::fchmod(dfd, 0700) != 0)
    return make_error("cannot make the updater's work folder " + dir + " private: " + os_error_text(errno));
  int fd = ::openat(dfd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0400);
  if (fd >= 0) return OwnedFd(fd);
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
    return make_error("cannot write into the updater's work folder " + dir + ": " + os_error_text(errno));
  // Without unnamed files: a name of its own, taken away at once; no one else may write it.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = random_name("download-");
    fd = ::openat(dfd, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0400);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    ::unlinkat(dfd, name.c_str(), 0);
    return OwnedFd(fd);
  }
  return make_error("cannot write into the updater's work folder " + dir + ": " + os_error_text(errno));
}

Result<InstalledProgram> install_package(int package_fd, const std::string& install_dir,
                                         const std::string& executable_name) {
  int dfd = ::open(install_dir.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  if (dfd < 0) return make_error("the install folder " + install_dir + " cannot be opened: " + os_error_text(errno));
  OwnedFd dir(dfd);
  if (::lseek(package_fd, 0, SEEK_SET) != 0) return make_error("the package could not be read: " + os_error_text(errno));

  Stage stage(dfd);
  if (Status s = unpack(package_fd, dfd, stage); !s) return make_error(s.error());
  Staged* program = nullptr;
  for (auto& f : stage.files())
    if (f.name == executable_name) program = &f;
  if (!program || (program->mode & 0100) == 0)
    return make_error("the package holds no program \"" + executable_name + "\"");

  // Until here nothing of the update has a name in the install folder (where unnamed files are
  // supported); from here each file gets one only for the moment of its rename into place.

  // Keep a second name of each file that is replaced, so a failure can put it back.
  for (auto& f : stage.files()) {
    struct stat st {};
    if (::fstatat(dfd, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode))
      return make_error("cannot install the update: " + install_dir + "/" + f.name + " is a folder");
    f.had_old = true;
    std::string link = random_name(".mirelo-old-");
    if (::linkat(dfd, f.name.c_str(), dfd, link.c_str(), 0) == 0) f.old_link = link;
  }
  for (auto& f : stage.files()) {
    if (Status s = name_fresh_file(dfd, f.file); !s) return make_error(s.error());
    if (::renameat(dfd, f.file.temp.c_str(), dfd, f.name.c_str()) != 0)
      return make_error("cannot put " + f.name + " in place in " + install_dir + ": " + os_error_text(errno));
    f.placed = true;
  }
  // Someone may have swapped a fresh file's name meanwhile: each name must hold what was written.
  for (const auto& f : stage.files()) {
    struct stat st {};
    if (::fstatat(dfd, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != f.dev || st.st_ino != f.ino)
      return make_error("the install folder " + install_dir + " was changed while the update was put in place");
  }
  // The program is started from this descriptor, so what runs is exactly what was unpacked
  // (and with its name in the install folder, where the new program finds its viewer).
  int rfd = ::openat(dfd, program->name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (rfd < 0) return make_error("cannot open the new program: " + os_error_text(errno));
  OwnedFd program_fd(rfd);
  struct stat pst {};
  if (::fstat(rfd, &pst) != 0 || pst.st_dev != program->dev || pst.st_ino != program->ino)
    return make_error("the install folder " + install_dir + " was changed while the update was put in place");
  for (auto& f : stage.files()) f.file.fd.reset();
  std::set<std::string> now;
  for (const auto& f : stage.files()) now.insert(f.name);
  std::vector<std::string> previous = parse_manifest(read_small(dfd, kManifestName));
  stage.commit();

  // Files of the previous install that this one no longer has; nothing else is removed.
  for (const auto& name : previous) {
    if (now.count(name)) continue;
    struct stat st {};
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dfd, name.c_str(), 0);
  }
  InstalledProgram out;
  std::string manifest = "# The files the last update installed here; the next one replaces or removes only these.\n";
  for (const auto& name : now) {
    manifest += name + "\n";
    out.files.push_back(name);
  }
  // Without it the next update only replaces files and removes none.
  if (auto m = fresh_file(dfd, 0444)) {
    FreshFile& f = m.value();
    bool written = write_all(f.fd.get(), manifest.data(), manifest.size()) && name_fresh_file(dfd, f).ok();
    if (!written || ::renameat(dfd, f.temp.c_str(), dfd, kManifestName) != 0) {
      if (!f.temp.empty()) ::unlinkat(dfd, f.temp.c_str(), 0);
    }
  }
  out.program = std::move(program_fd);
  return out;
}

}  // namespace mirelo::updater
