#include "shell/plugins/fs_plugin.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace mirelo::shell::plugins {
namespace {

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

Status write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(os_error(errno));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return ok_status();
}

Status copy_into(int from, int to) {
  std::vector<std::uint8_t> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(from, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(os_error(errno));
    }
    if (n == 0) return ok_status();
    if (auto s = write_all(to, buf.data(), static_cast<std::size_t>(n)); !s) return s;
  }
}

Result<Bytes> read_whole(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return make_error(os_error(errno));
  Bytes out;
  std::uint8_t buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(os_error(errno));
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

Status remove_tree(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return make_error(os_error(errno));
  if (S_ISDIR(st.st_mode)) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) return make_error(os_error(errno));
    while (dirent* e = ::readdir(dir.get())) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (auto s = remove_tree(path + "/" + name); !s) return s;
    }
    if (::rmdir(path.c_str()) != 0) return make_error(os_error(errno));
    return ok_status();
  }
  if (::unlink(path.c_str()) != 0) return make_error(os_error(errno));
  return ok_status();
}

Json stat_json(const struct stat& st) {
  auto ms = [](const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  return Json{{"isFile", S_ISREG(st.st_mode)},
              {"isDirectory", S_ISDIR(st.st_mode)},
              {"isSymlink", S_ISLNK(st.st_mode)},
              {"size", static_cast<long long>(st.st_size)},
              {"mtime", ms(st.st_mtim)},
              {"atime", ms(st.st_atim)},
              {"birthtime", nullptr},
              {"readonly", (st.st_mode & S_IWUSR) == 0},
              {"fileAttributes", nullptr},
              {"dev", static_cast<long long>(st.st_dev)},
              {"ino", static_cast<long long>(st.st_ino)},
              {"mode", static_cast<long long>(st.st_mode)},
              {"nlink", static_cast<long long>(st.st_nlink)},
              {"uid", static_cast<long long>(st.st_uid)},
              {"gid", static_cast<long long>(st.st_gid)},
              {"rdev", static_cast<long long>(st.st_rdev)},
              {"blksize", static_cast<long long>(st.st_blksize)},
              {"blocks", static_cast<long long>(st.st_blocks)}};
}

int current_umask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return static_cast<int>(m);
}

// Raw-body calls carry their arguments in headers: `path` URI-encoded, `options` JSON text.
struct RawTarget {
  std::string path;
  Json options;
};
Result<RawTarget> raw_target(const Invocation& call) {
  auto p = call.headers.find("path");
  if (p == call.headers.end() || p->second.empty()) return make_error("missing `path` header");
  g_autofree char* decoded = g_uri_unescape_string(p->second.c_str(), nullptr);
  if (!decoded) return make_error("invalid `path` header: not URI-encoded text");
  RawTarget t{decoded, Json::object()};
  if (t.path.find('\0') != std::string::npos) return make_error("invalid `path` header");
  auto o = call.headers.find("options");
  if (o != call.headers.end() && !o->second.empty()) {
    t.options = Json::parse(o->second, nullptr, false);
    if (t.options.is_discarded()) return make_error("invalid `options` header: not JSON");
    if (t.options.is_null()) t.options = Json::object();
    if (!t.options.is_object()) return make_error("invalid `options` header: not an object");
  }
  return t;
}

Result<Bytes> json_bytes(const Json& data) {
  if (data.is_string()) {
    auto s = data.get<std::string>();
    return Bytes(s.begin(), s.end());
  }
  if (!data.is_array()) return make_error("missing `data`");
  Bytes out;
  out.reserve(data.size());
  for (const auto& v : data) {
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 255)
      return make_error("`data` must hold bytes");
    out.push_back(static_cast<std::uint8_t>(v.get<long long>()));
  }
  return out;
}

}  // namespace

Status write_file_atomically(const std::string& path, const Bytes& bytes, bool append, bool create,
                             int mode) {
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return make_error(os_error(EISDIR));
  if (!exists && !create) return make_error(os_error(ENOENT));
  auto slash = path.find_last_of('/');
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  std::string name = path.substr(slash + 1);
  std::string tmpl = dir + "/." + name + ".XXXXXX";
  Fd fd(::mkstemp(tmpl.data()));
  if (fd.get() < 0) return make_error(os_error(errno));
  struct Cleanup {
    std::string path;
    bool armed = true;
    ~Cleanup() {
      if (armed) ::unlink(path.c_str());
    }
  } cleanup{tmpl};

  if (append && exists) {
    Fd src(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (src.get() < 0) return make_error(os_error(errno));
    if (auto s = copy_into(src.get(), fd.get()); !s) return s;
  }
  if (auto s = write_all(fd.get(), bytes.data(), bytes.size()); !s) return s;
  // A replaced file keeps its permissions; a new one gets the usual 0666 less the umask.
  mode_t perm = exists ? (old.st_mode & 07777)
                       : static_cast<mode_t>((mode >= 0 ? mode : 0666) & ~current_umask());
  if (::fchmod(fd.get(), perm) != 0) return make_error(os_error(errno));
  if (::fsync(fd.get()) != 0) return make_error(os_error(errno));
  if (::close(fd.release()) != 0) return make_error(os_error(errno));
  if (::rename(tmpl.c_str(), path.c_str()) != 0) return make_error(os_error(errno));
  cleanup.armed = false;
  return ok_status();
}

Result<std::string> FsPlugin::target(const std::string& path, const Json& base_dir) const {
  if (path.empty()) return make_error(forbidden_path(path));
  std::string full = path;
  if (base_dir.is_number_integer()) {
    auto base = folders_.resolve(base_dir.get<int>());
    if (!base) return make_error("unknown path");
    if (path[0] != '/') full = *base + "/" + path;
  } else if (!base_dir.is_null()) {
    return make_error("invalid `baseDir`");
  } else if (path.rfind("file://", 0) == 0) {
    g_autofree char* local = g_filename_from_uri(path.c_str(), nullptr, nullptr);
    if (!local) return make_error(forbidden_path(path));
    full = local;
  }
  auto real = scope_->check(full);
  if (!real) return make_error(forbidden_path(path));
  return real.value();
}

void FsPlugin::handle(Invocation call) {
  if (!queue_) return CommandPlugin::handle(std::move(call));
  queue_->post([this, call = std::move(call)]() mutable { CommandPlugin::handle(std::move(call)); });
}

FsPlugin::FsPlugin(std::shared_ptr<FsScope> scope, KnownFolders folders, bool background)
    : CommandPlugin("fs"),
      scope_(std::move(scope)),
      folders_(std::move(folders)),
      queue_(background ? std::make_unique<WorkQueue>() : nullptr) {
  auto base_of = [](const Json& options, const char* key = "baseDir") -> Json {
    if (!options.is_object()) return nullptr;
    auto it = options.find(key);
    return it == options.end() ? Json(nullptr) : *it;
  };
  // Most commands take {path, options {baseDir, …}}.
  auto path_target = [this, base_of](const Invocation& call) -> Result<std::string> {
    const Json& args = args_of(call);
    auto p = string_arg(args, "path");
    if (!p) return make_error("missing `path`");
    return target(*p, base_of(object_arg(args, "options")));
  };

  on_sync("mkdir", [path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call);
    if (!t) return make_error(t.error());
    const Json& options = object_arg(args_of(call), "options");
    int mode = static_cast<int>(int_arg(options, "mode").value_or(0777));
    if (bool_arg(options, "recursive")) {
      if (g_mkdir_with_parents(t.value().c_str(), mode) != 0) return make_error(os_error(errno));
    } else if (::mkdir(t.value().c_str(), static_cast<mode_t>(mode)) != 0) {
      return make_error(os_error(errno));
    }
    return Json(nullptr);
  });

  auto write = [this, base_of](const Invocation& call) -> Result<Json> {
    std::string path;
    Json options = Json::object();
    Bytes json_data;
    const Bytes* data = call.bytes();
    if (data) {
      auto raw = raw_target(call);
      if (!raw) return make_error(raw.error());
      path = raw.value().path;
      options = raw.value().options;
    } else {
      const Json& args = args_of(call);
      auto p = string_arg(args, "path");
      if (!p) return make_error("missing `path`");
      path = *p;
      options = object_arg(args, "options");
      auto it = args.find("data");
      if (it == args.end()) it = args.find("contents");
      auto bytes = json_bytes(it == args.end() ? Json(nullptr) : *it);
      if (!bytes) return make_error(bytes.error());
      json_data = std::move(bytes).value();
      data = &json_data;
    }
    auto t = target(path, base_of(options));
    if (!t) return make_error(t.error());
    bool create = bool_arg(options, "create", true);
    if (bool_arg(options, "createNew") && ::access(t.value().c_str(), F_OK) == 0)
      return make_error(os_error(EEXIST));
    int mode = static_cast<int>(int_arg(options, "mode").value_or(-1));
    if (auto s = write_file_atomically(t.value(), *data, bool_arg(options, "append"), create, mode); !s)
      return make_error(s.error());
    return Json(nullptr);
  };
  on_sync("write_file", write);
  on_sync("write_text_file", write);

  auto read = [path_target](Invocation& call) {
    auto t = path_target(call);
    if (!t) return call.reply->reject(t.error());
    auto bytes = read_whole(t.value());
    if (!bytes) return call.reply->reject(bytes.error());
    call.reply->resolve_bytes(std::move(bytes).value());
  };
  on("read_file", read);
  on("read_text_file", read);

  on_sync("exists", [path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call);
    if (!t) return make_error(t.error());
    struct stat st {};
    return Json(::lstat(t.value().c_str(), &st) == 0);
  });

  on_sync("remove", [path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call);
    if (!t) return make_error(t.error());
    const Json& options = object_arg(args_of(call), "options");
    struct stat st {};
    if (::lstat(t.value().c_str(), &st) != 0) return make_error(os_error(errno));
    if (S_ISDIR(st.st_mode)) {
      if (bool_arg(options, "recursive")) {
        if (auto s = remove_tree(t.value()); !s) return make_error(s.error());
      } else if (::rmdir(t.value().c_str()) != 0) {
        return make_error(os_error(errno));
      }
    } else if (::unlink(t.value().c_str()) != 0) {
      return make_error(os_error(errno));
    }
    return Json(nullptr);
  });

  auto two_paths = [this, base_of](const Invocation& call, const char* from_key, const char* to_key,
                                   const char* from_base, const char* to_base)
      -> Result<std::pair<std::string, std::string>> {
    const Json& args = args_of(call);
    const Json& options = object_arg(args, "options");
    auto from = string_arg(args, from_key);
    auto to = string_arg(args, to_key);
    if (!from || !to) return make_error(std::string("missing `") + (from ? to_key : from_key) + "`");
    auto f = target(*from, base_of(options, from_base));
    if (!f) return make_error(f.error());
    auto t = target(*to, base_of(options, to_base));
    if (!t) return make_error(t.error());
    return std::make_pair(f.value(), t.value());
  };
  on_sync("rename", [two_paths](const Invocation& call) -> Result<Json> {
    auto p = two_paths(call, "oldPath", "newPath", "oldPathBaseDir", "newPathBaseDir");
    if (!p) return make_error(p.error());
    if (::rename(p.value().first.c_str(), p.value().second.c_str()) != 0)
      return make_error(os_error(errno));
    return Json(nullptr);
  });
  on_sync("copy_file", [two_paths](const Invocation& call) -> Result<Json> {
    auto p = two_paths(call, "fromPath", "toPath", "fromPathBaseDir", "toPathBaseDir");
    if (!p) return make_error(p.error());
    auto bytes = read_whole(p.value().first);
    if (!bytes) return make_error(bytes.error());
    if (auto s = write_file_atomically(p.value().second, bytes.value(), false, true, -1); !s)
      return make_error(s.error());
    return Json(nullptr);
  });

  auto stat_cmd = [path_target](bool follow) {
    return [path_target, follow](const Invocation& call) -> Result<Json> {
      auto t = path_target(call);
      if (!t) return make_error(t.error());
      struct stat st {};
      int rc = follow ? ::stat(t.value().c_str(), &st) : ::lstat(t.value().c_str(), &st);
      if (rc != 0) return make_error(os_error(errno));
      return stat_json(st);
    };
  };
  on_sync("stat", stat_cmd(true));
  // The scope check has resolved links already, so both describe what the path leads to.
  on_sync("lstat", stat_cmd(false));

  on_sync("read_dir", [path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call);
    if (!t) return make_error(t.error());
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(t.value().c_str()), ::closedir);
    if (!dir) return make_error(os_error(errno));
    Json entries = Json::array();
    while (dirent* e = ::readdir(dir.get())) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::lstat((t.value() + "/" + name).c_str(), &st) != 0) continue;
      entries.push_back({{"name", name},
                         {"isDirectory", S_ISDIR(st.st_mode)},
                         {"isFile", S_ISREG(st.st_mode)},
                         {"isSymlink", S_ISLNK(st.st_mode)}});
    }
    return entries;
  });

  on_sync("truncate", [path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call);
    if (!t) return make_error(t.error());
    long long len = int_arg(args_of(call), "len").value_or(0);
    if (len < 0) return make_error("invalid `len`");
    if (::truncate(t.value().c_str(), static_cast<off_t>(len)) != 0) return make_error(os_error(errno));
    return Json(nullptr);
  });
}

}  // namespace mirelo::shell::plugins
