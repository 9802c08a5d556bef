#include "updater/install.h"

#include <glib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace mirelo::updater {
namespace fs = std::filesystem;
namespace {

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

// Removes a folder on every path out unless released.
class TempFolder {
 public:
  explicit TempFolder(std::string path) : path_(std::move(path)) {}
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

Status unpack(const std::string& package, const std::string& into) {
  // An argument vector, never a command line; owners are not taken from the archive.
  const char* argv[] = {"tar", "-xzf", package.c_str(), "-C", into.c_str(), "--no-same-owner", nullptr};
  g_autofree char* err_text = nullptr;
  g_autoptr(GError) error = nullptr;
  int wait_status = 0;
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    &err_text, &wait_status, &error)) {
    return make_error(std::string("cannot run tar: ") + error->message);
  }
  if (!g_spawn_check_wait_status(wait_status, nullptr)) {
    std::string msg = err_text ? g_strstrip(err_text) : "";
    return make_error("the package could not be unpacked" + (msg.empty() ? std::string() : ": " + msg));
  }
  return ok_status();
}

}  // namespace

Result<std::string> make_sibling_dir(const std::string& dir, const std::string& tag) {
  fs::path p = fs::path(dir).lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  std::string tmpl = (p.parent_path() / ("." + p.filename().string() + "." + tag + "-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) {
    return make_error("cannot write beside " + p.string() + ": " + os_error_text(errno));
  }
  return tmpl;
}

Status install_package(const std::string& package, const std::string& install_dir,
                       const std::string& executable_name) {
  std::error_code ec;
  fs::path install = fs::path(install_dir).lexically_normal();
  if (install.filename().empty()) install = install.parent_path();
  if (!fs::is_directory(install, ec)) return make_error("the install folder " + install.string() + " does not exist");

  auto staged = make_sibling_dir(install.string(), "new");
  if (!staged) return make_error(staged.error());
  TempFolder stage(staged.value());
  if (Status s = unpack(package, stage.path()); !s) return s;

  fs::path exe = fs::path(stage.path()) / executable_name;
  struct stat st {};
  if (::lstat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(exe.c_str(), X_OK) != 0) {
    return make_error("the package holds no program \"" + executable_name + "\"");
  }
  // The new folder takes the old one's permissions (mkdtemp made it private).
  struct stat old {};
  if (::stat(install.c_str(), &old) == 0) ::chmod(stage.path().c_str(), old.st_mode & 07777);

  // One step where the file system allows it: the two folders trade places.
  if (::renameat2(AT_FDCWD, stage.path().c_str(), AT_FDCWD, install.c_str(), RENAME_EXCHANGE) == 0) {
    return ok_status();  // the stage now holds the old files and goes with it
  }
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) {
    return make_error("cannot put the update in place of " + install.string() + ": " + os_error_text(err));
  }
  // Otherwise move the old folder aside first, and back if the new one cannot follow.
  auto aside = make_sibling_dir(install.string(), "old");
  if (!aside) return make_error(aside.error());
  TempFolder old_copy(aside.value());
  fs::remove(old_copy.path(), ec);
  if (::rename(install.c_str(), old_copy.path().c_str()) != 0) {
    return make_error("cannot put the update in place of " + install.string() + ": " + os_error_text(errno));
  }
  if (::rename(stage.path().c_str(), install.c_str()) != 0) {
    err = errno;
    ::rename(old_copy.path().c_str(), install.c_str());
    return make_error("cannot put the update in place of " + install.string() + ": " + os_error_text(err));
  }
  return ok_status();
}

}  // namespace mirelo::updater
