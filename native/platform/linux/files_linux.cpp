/*
 * Opens paths below an already open folder and creates, replaces, lists and removes single names
 * inside such a folder. A caller typically opens a base folder, resolves a relative path to a
 * parent descriptor and a last name, and passes both to the single-name calls, so that renaming a
 * folder on the way cannot redirect the work. Two process-wide flags choose between the kernel's
 * confined lookup and a walk that opens one component at a time. Descriptors sit in owning
 * wrappers, which close them on early returns.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <vector>
#include <string>

#include "platform/files.h"

namespace mirelo::platform {
namespace {

std::atomic<bool> force_walk{false};
// Set when the kernel answers ENOSYS and never cleared, so later opens go straight to the walk.
std::atomic<bool> openat2_missing{false};

Opened fail(int err) { return Opened{UniqueFd(), err}; }

// Gives an empty string on failure. A result that fills the whole buffer counts as a failure too,
// because readlink cuts long targets short without saying so.
std::string read_link(const std::string& path) {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

// Plain names only: a ".." or an absolute path is refused before the kernel sees it.
bool plain_relative(const std::string& relative) {
  if (relative.empty() || relative.front() == '/') return false;
  std::size_t i = 0;
  // The bound is <= so that a trailing slash is caught: for "a/" the second round starts at 2,
  // equal to the size, and finds an empty part. For "a/b" the last round ends with i at 4 and the
  // loop stops.
  while (i <= relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string::npos) j = relative.size();
    std::string part = relative.substr(i, j - i);
    if (part.empty() || part == "." || part == "..") return false;
    i = j + 1;
  }
  // The system calls take C strings, so an embedded zero would make the kernel open a shorter path
  // than the one checked here.
  return relative.find('\0') == std::string::npos;
}

// O_NOFOLLOW meeting a link says ELOOP, or ENOTDIR with O_DIRECTORY: both mean "a link".
int link_error(int at, const std::string& name, int err) {
  if (err != ENOTDIR && err != ELOOP) return err;
  struct stat st {};
  if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return EXDEV;
  return err;
}

// For "a/b/c.pdf" this opens a, then b inside it, then c.pdf inside b with the caller's flags. It
// relies on plain_relative having passed: a ".." is not a link, so O_NOFOLLOW would not stop it.
Opened walk_without_links(int dir, const std::string& relative, int flags, unsigned mode) {
  UniqueFd cur;
  int at = dir;
  std::size_t i = 0;
  for (;;) {
    std::size_t j = relative.find('/', i);
    if (j == std::string::npos) {
      int fd = ::openat(at, relative.c_str() + i, flags | O_CLOEXEC | O_NOFOLLOW, mode);
      if (fd < 0) return fail(link_error(at, relative.substr(i), errno));
      return Opened{UniqueFd(fd), 0};
    }
    std::string part = relative.substr(i, j - i);
    // O_PATH is enough for a folder that only serves as the start of the next lookup, and it does
    // not need read permission on it.
    int fd = ::openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(link_error(at, part, errno));
    // Closes the previous folder only now that the next one is open. The caller's own descriptor
    // is never closed, since cur starts empty.
    cur.reset(fd);
    at = cur.get();
    i = j + 1;
  }
}

}  // namespace

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Opened open_folder(const std::string& absolute) {
  if (absolute.empty() || absolute.front() != '/') return fail(EINVAL);
  int fd = ::open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  return Opened{UniqueFd(fd), 0};
}

Opened open_beneath(int dir, const std::string& relative, int flags, unsigned mode) {
  // Checked before either lookup, so both refuse the same malformed paths with the same error.
  if (!plain_relative(relative)) return fail(EXDEV);
  if (!force_walk && !openat2_missing) {
    struct open_how how {};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int tries = 0;; ++tries) {
      long fd = ::syscall(SYS_openat2, dir, relative.c_str(), &how, sizeof how);
      if (fd >= 0) return Opened{UniqueFd(static_cast<int>(fd)), 0};
      // EAGAIN: a rename elsewhere raced the lookup; try again a few times.
      if ((errno == EINTR || errno == EAGAIN) && tries < 32) continue;
      if (errno != ENOSYS) return fail(errno);
      openat2_missing = true;  // an older kernel or a filter that hides the call
      break;
    }
  }
  return walk_without_links(dir, relative, flags, mode);
}

void use_component_walk_for_tests(bool on) { force_walk = on; }

// An error other than a missing path leaves the kind at Missing with the error set, so callers
// must check the error before they trust the kind.
PathEntry look_at(const std::string& absolute) {
  PathEntry e;
  struct stat st {};
  if (::lstat(absolute.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) e.error = errno;
    return e;
  }
  if (!S_ISLNK(st.st_mode)) {
    e.kind = PathEntry::Kind::Other;
    return e;
  }
  e.kind = PathEntry::Kind::Link;
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink(absolute.c_str(), buf.data(), buf.size());
  if (n < 0) {
    e.error = errno;
  } else {
    buf.resize(static_cast<std::size_t>(n));
    e.target = std::move(buf);
  }
  return e;
}

// PATH_MAX counts the terminating zero and NAME_MAX does not, hence the single subtraction.
PathLimits path_limits() { return {PATH_MAX - 1, NAME_MAX}; }

std::string current_folder() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) return buf;
  return "/";
}

std::string descriptor_path(int fd) { return read_link("/proc/self/fd/" + std::to_string(fd)); }

std::string executable_path() { return read_link("/proc/self/exe"); }

}  // namespace mirelo::platform

// ---- single-name operations inside an open folder ----

namespace mirelo::platform {
namespace {

// A write may take only part of the data; the loop goes on from where it stopped.
int write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int copy_into(int from, int to) {
  std::vector<std::uint8_t> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(from, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (int e = write_all(to, buf.data(), static_cast<std::size_t>(n))) return e;
  }
}

// Names are collected before anything is removed, because deleting entries while readdir is under
// way can disturb the listing. The first failure ends the removal, and what was already deleted
// stays deleted.
int remove_contents(int dir) {
  // closedir also closes the descriptor the stream was made from, so the stream gets a duplicate
  // and the caller's stays usable.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(::dup(dir)), ::closedir);
  if (!d) return errno;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d.get())) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  for (const auto& n : names)
    if (int e = remove_entry(dir, n, true)) return e;
  return 0;
}

}  // namespace

Parent open_parent_beneath(int dir, const std::string& relative) {
  Parent p;
  auto slash = relative.find_last_of('/');
  if (slash == std::string::npos) {
    p.name = relative;
    // With no slash the parent is the given folder itself. It is duplicated so that the result
    // owns its descriptor in both branches.
    int fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) p.error = errno;
    p.fd.reset(fd);
  } else {
    p.name = relative.substr(slash + 1);
    Opened o = open_beneath(dir, relative.substr(0, slash), O_RDONLY | O_DIRECTORY);
    p.fd = std::move(o.fd);
    p.error = o.error;
  }
  // The last name never passes through open_beneath here, so it needs its own check: "a/.." would
  // otherwise name something outside a.
  if (!p.error && (p.name.empty() || p.name == "." || p.name == "..")) {
    p.fd.reset();
    p.error = EXDEV;
  }
  return p;
}

int stat_entry(int parent, const std::string& name, struct stat& st) {
  return ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int make_folder(int parent, const std::string& name, unsigned mode) {
  return ::mkdirat(parent, name.c_str(), static_cast<mode_t>(mode & 0777)) == 0 ? 0 : errno;
}

// Without recursive, a folder that still has entries fails with the kernel's error from the final
// unlinkat.
int remove_entry(int parent, const std::string& name, bool recursive) {
  struct stat st {};
  if (int e = stat_entry(parent, name, st)) return e;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0 ? 0 : errno;
  if (recursive) {
    // O_NOFOLLOW covers a folder swapped for a link after the stat above: the open fails instead
    // of emptying the link's target.
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    UniqueFd dir(fd);
    if (int e = remove_contents(dir.get())) return e;
  }
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// An existing file at the target name is replaced, as renameat does.
int rename_entry(int from_parent, const std::string& from, int to_parent, const std::string& to) {
  return ::renameat(from_parent, from.c_str(), to_parent, to.c_str()) == 0 ? 0 : errno;
}

// Writes at explicit positions and leaves the descriptor's own file position alone, unlike
// write_all.
int write_at(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

void start_writeback(int fd, std::uint64_t offset, std::uint64_t size) {
  // Only a hint: where the file system cannot, the flush at the end does it all.
  (void)::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(size), SYNC_FILE_RANGE_WRITE);
}

int replace_file(int parent, const std::string& name, const std::uint8_t* data, std::size_t size,
                 const ReplaceOptions& options) {
  return replace_file_with(
      parent, name, [&](int fd, std::uint64_t) { return write_all(fd, data, size); }, options);
}

// The order is what makes this all or nothing: fill the temporary file, set its permissions, flush
// it, close it, then rename. Until the rename succeeds, the old file stays in place under its
// name.
int replace_file_with(int parent, const std::string& name, const FileFill& fill, const ReplaceOptions& options) {
  struct stat old {};
  int se = stat_entry(parent, name, old);
  if (se != 0 && se != ENOENT) return se;
  const bool exists = se == 0;
  if (exists && S_ISDIR(old.st_mode)) return EISDIR;
  if (exists && !S_ISREG(old.st_mode)) return kNotRegularFile;
  if (exists && options.create_new) return EEXIST;
  if (!exists && !options.create) return ENOENT;

  // ".mirelo-" and 12 random characters: any name up to the 255-byte limit still fits beside it.
  UniqueFd tmp;
  std::string tmp_name;
  const unsigned mode = options.mode & 0777;
  // O_EXCL makes a name that is already taken fail with EEXIST, and only that error earns another
  // random name, up to 16 in all.
  for (int tries = 0; !tmp && tries < 16; ++tries) {
    unsigned char raw[6] = {};
    if (::getrandom(raw, sizeof raw, 0) != sizeof raw) return EAGAIN;
    tmp_name = ".mirelo-";
    for (unsigned char c : raw) {
      tmp_name += "0123456789abcdef"[c >> 4];
      tmp_name += "0123456789abcdef"[c & 15];
    }
    int fd = ::openat(parent, tmp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      static_cast<mode_t>(exists ? 0600 : mode));
    if (fd >= 0) {
      tmp.reset(fd);
    } else if (errno != EEXIST) {
      return errno;
    }
  }
  if (!tmp) return EEXIST;
  // Removes the temporary file on each early return below. It refers to tmp_name, so that string
  // must stay unchanged from here on.
  struct Cleanup {
    int parent;
    const std::string& name;
    bool armed = true;
    ~Cleanup() {
      if (armed) ::unlinkat(parent, name.c_str(), 0);
    }
  } cleanup{parent, tmp_name};

  if (options.append && exists) {
    // The name may have changed since the first stat. O_NONBLOCK keeps the open from hanging on a
    // pipe, and the fstat then checks the file actually opened.
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    UniqueFd src(fd);
    struct stat now {};
    if (::fstat(src.get(), &now) != 0) return errno;
    if (!S_ISREG(now.st_mode)) return kNotRegularFile;
    if (int e = copy_into(src.get(), tmp.get())) return e;
  }
  std::uint64_t base = 0;
  if (options.append && exists) {
    // The copy left the position at the end of the kept content. With 10 old bytes the base is 10,
    // and fill must write from there.
    off_t end = ::lseek(tmp.get(), 0, SEEK_CUR);
    if (end < 0) return errno;
    base = static_cast<std::uint64_t>(end);
  }
  if (int e = fill(tmp.get(), base)) return e;
  // A replaced file keeps its permission bits, never its set-id bits.
  if (exists && ::fchmod(tmp.get(), old.st_mode & 0777) != 0) return errno;
  if (::fsync(tmp.get()) != 0) return errno;
  // Closing can report a late write error, so it is checked before the rename. The descriptor is
  // released first, or the wrapper would close it a second time.
  if (::close(tmp.release()) != 0) return errno;
  // A descriptor on the old file keeps its blocks past the rename until it is closed.
  UniqueFd old_file(exists && options.replaced
                        ? ::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
                        : -1);
  if (::renameat(parent, tmp_name.c_str(), parent, name.c_str()) != 0) return errno;
  cleanup.armed = false;
  if (options.replaced) *options.replaced = std::move(old_file);
  return 0;
}

// Entries are added to what out already holds, in the order the system returns them.
int list_folder(int dir, std::vector<Entry>& out) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(::dup(dir)), ::closedir);
  if (!d) return errno;
  while (dirent* e = ::readdir(d.get())) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    Entry entry{n, {}};
    if (stat_entry(dir, n, entry.st) != 0) continue;  // gone meanwhile
    out.push_back(std::move(entry));
  }
  return 0;
}

// For "/a/b" this creates "/a", then "/a/b". EEXIST is accepted at each step even if a file holds
// the name, so the stat at the end decides whether a folder is really there; it follows links, so
// a link to a folder counts.
int make_folders(const std::string& absolute, unsigned mode) {
  if (absolute.empty() || absolute.front() != '/') return EINVAL;
  std::size_t i = 1;
  for (;;) {
    std::size_t j = absolute.find('/', i);
    std::string prefix = absolute.substr(0, j);
    if (::mkdir(prefix.c_str(), static_cast<mode_t>(mode & 0777)) != 0 && errno != EEXIST) return errno;
    if (j == std::string::npos) break;
    i = j + 1;
  }
  struct stat st {};
  if (::stat(absolute.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace mirelo::platform
