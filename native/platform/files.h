#pragma once
// File-system calls confined to one folder. The fs service reaches every file from an open
// handle on a folder it has checked, so a link or a folder swapped for a link later cannot take
// an operation outside that folder.
//
//   auto dir = platform::open_folder("/home/u/Downloads");
//   auto f = platform::open_beneath(dir.fd.get(), "sheets/a.pdf", O_RDONLY);
//   if (f.error == EXDEV) ...  // the path leads out of the folder
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Open flags and file kinds a system may lack; its backend gives them their meaning there.
#ifndef O_DIRECTORY
#define O_DIRECTORY 0x01000000
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0x02000000
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0x04000000
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0x08000000
#endif
#ifndef O_PATH
#define O_PATH 0x10000000
#endif
#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m) & S_IFMT) == S_IFLNK)
#endif

namespace mirelo::platform {

// Owns a file descriptor.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset(int fd = -1);

 private:
  int fd_;
};

// An open descriptor, or the errno of why there is none.
struct Opened {
  UniqueFd fd;
  int error = 0;
  explicit operator bool() const { return static_cast<bool>(fd); }
};

// Opens a folder the host itself named (a scope's own folder), following links. O_DIRECTORY.
Opened open_folder(const std::string& absolute);

// Opens `relative` below the folder `dir`. `relative` is a path of plain names ("a/b/c": no
// leading '/', no "." or ".."). Links are followed only while they stay below `dir`, and never
// links of the /proc kind; a path that would leave `dir` fails with EXDEV. Where the kernel
// cannot confine a lookup (no openat2), every component is opened with O_NOFOLLOW instead, so
// any link on the way fails with EXDEV. `flags` are open(2) flags; O_CLOEXEC is always added.
Opened open_beneath(int dir, const std::string& relative, int flags, unsigned mode = 0);

// The folder holding the last name of `relative` (opened below `dir` as open_beneath does) and
// that name. The single-name calls below act on the name inside that folder and never follow a
// link found there.
struct Parent {
  UniqueFd fd;
  std::string name;
  int error = 0;
};
Parent open_parent_beneath(int dir, const std::string& relative);

// These return 0 or an errno; kNotRegularFile where a file is expected and something else
// (a pipe, a device, a socket) is found.
inline constexpr int kNotRegularFile = -1;

int stat_entry(int parent, const std::string& name, struct stat& st);
int make_folder(int parent, const std::string& name, unsigned mode);
// A folder with everything in it when `recursive`; a link is removed, never followed.
int remove_entry(int parent, const std::string& name, bool recursive);
int rename_entry(int from_parent, const std::string& from, int to_parent, const std::string& to);

struct ReplaceOptions {
  bool append = false;      // keep the old content in front
  bool create = true;       // a missing file may be created
  bool create_new = false;  // the file must not exist yet
  unsigned mode = 0666;     // a new file's permission bits (the umask applies); a replaced file keeps its own
  // When set, receives the file that was replaced, still open: freeing a large file's blocks
  // takes a while, and so happens when the caller closes it (after answering), not in the rename.
  UniqueFd* replaced = nullptr;
};
// Writes the file complete or not at all: a temporary file beside it (its name short enough for
// any allowed name), flushed, then renamed over it.
int replace_file(int parent, const std::string& name, const std::uint8_t* data, std::size_t size,
                 const ReplaceOptions& options);

// Writes a temporary file's content: `base` is where it starts (past what `append` kept);
// returns 0 or an errno.
using FileFill = std::function<int(int fd, std::uint64_t base)>;
// replace_file with content written by `fill`, which may take its time (a body still arriving).
int replace_file_with(int parent, const std::string& name, const FileFill& fill, const ReplaceOptions& options);
// All of `data` at `offset` of an open file; 0 or an errno.
int write_at(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset);
// Starts writing a range of an open file to the disk without waiting, so that a flush later
// has less left to do.
void start_writeback(int fd, std::uint64_t offset, std::uint64_t size);

struct Entry {
  std::string name;
  struct stat st;
};
// The entries of an open folder (not "." and ".."), each described without following links.
int list_folder(int dir, std::vector<Entry>& out);

// Creates a folder the host itself named, with its missing parents.
int make_folders(const std::string& absolute, unsigned mode = 0777);

// Tests only: take the O_NOFOLLOW walk even where openat2 works.
void use_component_walk_for_tests(bool on);

// What an absolute path names, a link at its end not followed: for a link, where it points.
struct PathEntry {
  enum class Kind { Missing, Link, Other } kind = Kind::Missing;
  std::string target;  // a link's text
  int error = 0;       // why it could not be looked at (not ENOENT/ENOTDIR: those are Missing)
};
PathEntry look_at(const std::string& absolute);

// The longest path (in bytes, without the terminating zero) and the longest single name the
// system takes; a longer one fails with ENAMETOOLONG anyway, so it is refused before any work.
struct PathLimits {
  std::size_t path;
  std::size_t name;
};
PathLimits path_limits();

// The process's working folder ("/" when it has none).
std::string current_folder();

// The path the system gives for an open descriptor; empty when it has none.
std::string descriptor_path(int fd);

// The running executable's full path; empty when the system does not say.
std::string executable_path();

}  // namespace mirelo::platform
