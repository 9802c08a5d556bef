#pragma once
// Installing a verified package on Linux.
//
// The package is downloaded into an unnamed file in a private folder (`open_private_download`),
// and the bytes read back from that same descriptor are the ones unpacked: no path the page can
// reach stands between the signature check and the new files. A package is a .tar.gz holding one
// top folder of regular files. Each file is written into a fresh file that nobody else can write
// (created without write permission) beside the old one in the install folder, then renamed over
// it; only the package's files are replaced, and only files the previous install listed in its
// manifest are removed, so whatever else lies in the folder stays as it was.
#include <string>
#include <vector>

#include "common/result.h"

namespace mirelo::updater {

// The list of installed files kept in the install folder.
inline constexpr const char* kManifestName = ".mirelo-files";

// An open descriptor that closes itself.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(OwnedFd&& o) noexcept : fd_(o.release()) {}
  OwnedFd& operator=(OwnedFd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.release();
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// A private folder `dir` (made 0700 where missing, refused when it is a link or not ours), and
// in it a file without a name that only this descriptor reaches, for the download.
Result<OwnedFd> open_private_download(const std::string& dir);

struct InstalledProgram {
  OwnedFd program;                  // read-only, the new program's file: start it from this
  std::vector<std::string> files;   // what the package put into the install folder
};

// Unpacks the package read from `package_fd` (from its start) into `install_dir`. The package
// must hold `executable_name` as an executable file. Whatever fails, the files that were there
// stay as they were.
Result<InstalledProgram> install_package(int package_fd, const std::string& install_dir,
                                         const std::string& executable_name);

// The file names a manifest lists (plain names only; anything else is ignored).
std::vector<std::string> parse_manifest(const std::string& text);

}  // namespace mirelo::updater
