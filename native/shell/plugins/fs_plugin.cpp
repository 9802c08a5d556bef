/*
 * Carries out the page's file commands on paths that the scope allows. A call enters through
 * handle, which queues it on the worker threads under its path, or runs it in the caller when
 * there are none. The command registered in the constructor turns the path into a Target with
 * open_target, reaches the entry through its parent folder or by opening it, and works on
 * descriptors from there on. The order matters: the scope is asked before a folder is opened, and
 * for changes the real location is checked again after opening.
 */
#include "shell/plugins/fs_plugin.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/json_depth.h"
#include "platform/files.h"

namespace mirelo::shell::plugins {
namespace {

namespace pf = mirelo::platform;

// The root folder already ends in a slash: join("/", "a") gives "/a" and not "//a", while
// join("/home", "a") gives "/home/a".
std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Builds the answer that stat and lstat share. Numbers are widened to long long because the width
// and sign of struct stat's fields depend on the platform. readonly looks at the owner's write bit
// alone, so mode 0444 gives true and 0644 gives false.
Json stat_json(const struct stat& st) {
  // Whole milliseconds since the epoch, the rest cut off: tv_sec 12 and tv_nsec 345678901 give
  // 12000 + 345 = 12345.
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

// Raw-body calls carry their arguments in headers: `path` URI-encoded, `options` JSON text.
struct RawTarget {
  std::string path;
  Json options;
};
// The path is required. Absent, empty or null options become an empty object, so the caller can
// look up keys without testing for null first.
Result<RawTarget> raw_target(const Invocation& call) {
  auto p = call.headers.find("path");
  if (p == call.headers.end() || p->second.empty()) return make_error("missing `path` header");
  // "a%20b" becomes "a b"; a broken escape such as "%zz" gives null. g_autofree releases the
  // string on return, after RawTarget has copied it.
  g_autofree char* decoded = g_uri_unescape_string(p->second.c_str(), nullptr);
  if (!decoded) return make_error("invalid `path` header: not URI-encoded text");
  RawTarget t{decoded, Json::object()};
  if (t.path.find('\0') != std::string::npos) return make_error("invalid `path` header");
  auto o = call.headers.find("options");
  if (o != call.headers.end() && !o->second.empty()) {
    // Must come before the parse: afterwards the nested value would already have been built.
    if (!json_depth_within(o->second)) return make_error("invalid `options` header: " + json_too_deep());
    // With exceptions turned off, the parser returns a discarded value on bad text instead of
    // throwing, so that state is tested before the type is.
    t.options = Json::parse(o->second, nullptr, false);
    if (t.options.is_discarded()) return make_error("invalid `options` header: not JSON");
    if (t.options.is_null()) t.options = Json::object();
    if (!t.options.is_object()) return make_error("invalid `options` header: not an object");
  }
  return t;
}

// A string gives its UTF-8 bytes, an array one byte per element. Null, which the write command
// passes when the call has no content argument, ends in the "missing `data`" error, while an empty
// string or array is valid and gives no bytes.
Result<Bytes> json_bytes(const Json& data) {
  if (data.is_string()) {
    auto s = data.get<std::string>();
    return Bytes(s.begin(), s.end());
  }
  if (!data.is_array()) return make_error("missing `data`");
  Bytes out;
  out.reserve(data.size());
  for (const auto& v : data) {
    // The integer test comes first, because get<long long> would quietly turn 65.5 into 65.
    // Unsigned values too big for long long become negative in the conversion and are refused just
    // like -1.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 255)
      return make_error("`data` must hold bytes");
    out.push_back(static_cast<std::uint8_t>(v.get<long long>()));
  }
  return out;
}

// Reads a whole regular file from an open descriptor, at most kMaxReadBytes.
Result<Bytes> read_regular(int fd, const std::string& given) {
  struct stat st {};
  // Type and size come from the open descriptor and not from the path, so they describe the very
  // file that is read, even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return make_error(os_error(errno));
  if (!S_ISREG(st.st_mode)) return make_error(not_a_regular_file(given));
  if (static_cast<unsigned long long>(st.st_size) > kMaxReadBytes)
    return make_error(file_too_large(given, static_cast<unsigned long long>(st.st_size)));
  // Opened without blocking so a pipe swapped in cannot stall; a regular file reads the same.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  Bytes out;
  // Only a first guess for the buffer: the file can grow or shrink during the read, so the loop
  // goes on to the end of file whatever this size was.
  out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal came before any data did; nothing is lost, so the read is tried again.
      if (errno == EINTR) continue;
      return make_error(os_error(errno));
    }
    if (n == 0) break;
    // Tested again for each block, as a file that passed the size test may have grown since. It
    // comes before the insert, so out stays within the limit: 268435456 bytes pass, one more is
    // refused.
    if (out.size() + static_cast<std::size_t>(n) > kMaxReadBytes)
      return make_error(file_too_large(given, out.size() + static_cast<std::size_t>(n)));
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

}  // namespace

std::string not_a_regular_file(const std::string& path) { return "not a regular file: " + path; }

std::string file_too_large(const std::string& path, unsigned long long size) {
  return "file too large to read: " + path + " holds " + std::to_string(size) +
         " bytes, more than the " + std::to_string(kMaxReadBytes) + " a read may load";
}

Status write_file_atomically(const std::string& path, const Bytes& bytes, bool append, bool create,
                             int mode) {
  auto slash = path.find_last_of('/');
  // "a.txt" has no folder and "/tmp/" has no name, so both give EINVAL. For "/a.txt" the slash is
  // at 0 and the folder must be given as "/", since substr would give an empty string.
  if (slash == std::string::npos || slash + 1 == path.size()) return make_error(os_error(EINVAL));
  auto dir = pf::open_folder(slash == 0 ? "/" : path.substr(0, slash));
  if (!dir) return make_error(os_error(dir.error));
  pf::ReplaceOptions o;
  o.append = append;
  o.create = create;
  // A negative mode leaves the default of ReplaceOptions in force; 0 is a real mode and is passed
  // on.
  if (mode >= 0) o.mode = static_cast<unsigned>(mode);
  int e = pf::replace_file(dir.fd.get(), path.substr(slash + 1), bytes.data(), bytes.size(), o);
  if (e == pf::kNotRegularFile) return make_error(not_a_regular_file(path));
  if (e) return make_error(os_error(e));
  return ok_status();
}

// Runs the same checks as a command and gives back the full path. The scope folder has to exist,
// because open_target opens it; that descriptor is closed on return, so the answer is just a name.
Result<std::string> FsPlugin::target(const std::string& path, const Json& base_dir) const {
  auto t = open_target(path, base_dir, Access::Read);
  if (!t) return make_error(t.error());
  return t.value().where.full();
}

// Works in three steps: make a full path, let the scope find the folder that allows it, open that
// folder. Later lookups start from the open descriptor, so swapping the folder's path for a link
// afterwards does not change where they land. A forbidden path is reported as the page gave it,
// not as it was resolved.
Result<FsPlugin::Target> FsPlugin::open_target(const std::string& path, const Json& base_dir, Access access,
                                               bool make_folder) const {
  if (path.empty()) return make_error(forbidden_path(path));
  std::string full = path;
  if (base_dir.is_number_integer()) {
    // The base must be known even when an absolute path does not use it. With the base
    // "/home/u/data", "a/b" becomes "/home/u/data/a/b", while "/tmp/x" stays as it is.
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
  if (auto why = path_too_long(full)) return make_error(*why);
  auto where = scope_->locate(full, access);
  if (!where) return make_error(forbidden_path(path));
  auto folder = pf::open_folder(where.value().folder);
  // ENOENT alone leads to making the folder, and by now the scope has allowed the path. Other
  // errors go back to the caller.
  if (!folder && folder.error == ENOENT && make_folder) {
    // The scope's own folder (the cache folder on a first run): the host named it.
    if (int e = pf::make_folders(where.value().folder)) return make_error(os_error(e));
    folder = pf::open_folder(where.value().folder);
  }
  if (!folder) return make_error(os_error(folder.error));
  return Target{path, std::move(where).value(), std::move(folder.fd)};
}

// EXDEV and ELOOP get the same wording as a path the scope refuses. kNotRegularFile has its own
// message and so must be sorted out before the rest goes to os_error.
std::string FsPlugin::failure(const Target& t, int err) const {
  if (err == EXDEV || err == ELOOP) return forbidden_path(t.given);
  if (err == pf::kNotRegularFile) return not_a_regular_file(t.given);
  return os_error(err);
}

// Opens the folder that holds the entry and leaves the entry as a name, for work that creates,
// replaces, renames or removes it. `relative` is a parameter of its own so that mkdir can pass
// shorter prefixes of the path.
Result<pf::Parent> FsPlugin::open_parent(const Target& t, const std::string& relative, Access access) const {
  auto p = pf::open_parent_beneath(t.folder.get(), relative);
  if (p.error) return make_error(failure(t, p.error));
  if (access != Access::Read) {
    // Where the folder really is now, whatever links led to it.
    std::string real = pf::descriptor_path(p.fd.get());
    // The scope judged the path as text, but a link inside the allowed folder can lead to a
    // protected place, so the real folder plus the name is checked again. If the real location
    // cannot be told, the change is refused.
    if (real.empty() || real[0] != '/' || scope_->protected_for(join(real, p.name), access))
      return make_error(forbidden_path(t.given));
  }
  return p;
}

// Opens the entry itself, so the second check is on the real path of the opened file. That check
// comes after the open: flags must not change anything by themselves, as O_TRUNC would empty a
// file that is then refused.
Result<pf::UniqueFd> FsPlugin::open_file(const Target& t, int flags, Access access) const {
  auto o = pf::open_beneath(t.folder.get(), t.where.relative, flags);
  if (!o) return make_error(failure(t, o.error));
  if (access != Access::Read) {
    std::string real = pf::descriptor_path(o.fd.get());
    if (real.empty() || real[0] != '/' || scope_->protected_for(real, access))
      return make_error(forbidden_path(t.given));
  }
  return std::move(o.fd);
}

namespace {

// Writes a streamed body's parts where they belong as they arrive, each sent on to the disk at
// once so that little is left to flush when the last part is in. An errno, or `error` set when
// the body itself failed.
int write_parts(BodyStream& stream, int fd, std::uint64_t base, std::string& error) {
  // Each part carries its own offset, counted from where the body starts in the file. With base
  // 100, a part at offset 65536 is written at 65636.
  for (;;) {
    BodyStream::Part p;
    switch (stream.next(p, kPartWait)) {
      case BodyStream::Next::Part: {
        // The part is acknowledged after the write, so success is reported just for bytes that
        // write_at accepted. On failure `error` stays empty, which tells the caller that the file
        // failed and not the body.
        if (int e = pf::write_at(fd, p.bytes.data(), p.bytes.size(), base + p.offset)) {
          const std::string why = "IPC failure: the file could not be written";
          if (p.ack) p.ack(&why);
          return e;
        }
        pf::start_writeback(fd, base + p.offset, p.bytes.size());
        if (p.ack) p.ack(nullptr);
        break;
      }
      case BodyStream::Next::End:
        return 0;
      case BodyStream::Next::Timeout:
        // The timeout becomes a failure of the stream first, so that the shared lines below can
        // take their text from stream.error().
        stream.fail(parts_stopped_arriving());
        [[fallthrough]];
      case BodyStream::Next::Failed:
        error = stream.error();
        return EIO;
    }
  }
}

// The path a call is about, as the page wrote it: calls on the same path keep their order.
std::string path_key(const Invocation& call) {
  // For calls with two paths the source is the key: `oldPath` for rename, `fromPath` for
  // copy_file. An empty key makes the call wait for no path.
  if (call.is_raw()) {
    auto it = call.headers.find("path");
    return it == call.headers.end() ? std::string() : it->second;
  }
  const Json& args = args_of(call);
  for (const char* key : {"path", "oldPath", "fromPath"})
    if (auto p = string_arg(args, key)) return *p;
  return {};
}

}  // namespace

void FsPlugin::handle(Invocation call) {
  if (!workers_) return CommandPlugin::handle(std::move(call));
  // Taken before the call is moved away on the next line.
  std::string key = path_key(call);
  // std::function needs a callable that can be copied, so the call sits behind a shared_ptr and
  // copying the lambda copies the pointer alone.
  auto shared = std::make_shared<Invocation>(std::move(call));
  workers_->post([this, shared] { CommandPlugin::handle(std::move(*shared)); }, std::move(key));
}

// A handler given to `on` answers through call.reply itself; one given to `on_sync` returns its
// result. Shared steps are lambdas captured by copy, because the constructor's locals are gone by
// the time a command runs.
FsPlugin::FsPlugin(std::shared_ptr<FsScope> scope, KnownFolders folders, bool background)
    : CommandPlugin("fs"),
      scope_(std::move(scope)),
      folders_(std::move(folders)),
      workers_(background ? std::make_unique<FsWorkers>() : nullptr) {
  // Missing options and a missing key both give null, which open_target reads as no base folder.
  // Commands with two paths pass other keys, one for each path.
  auto base_of = [](const Json& options, const char* key = "baseDir") -> Json {
    if (!options.is_object()) return nullptr;
    auto it = options.find(key);
    return it == options.end() ? Json(nullptr) : *it;
  };
  // Most commands take {path, options {baseDir, …}}.
  auto path_target = [this, base_of](const Invocation& call, Access access,
                                     bool make_folder = false) -> Result<Target> {
    const Json& args = args_of(call);
    auto p = string_arg(args, "path");
    if (!p) return make_error("missing `path`");
    return open_target(*p, base_of(object_arg(args, "options")), access, make_folder);
  };

  on_sync("mkdir", [this, path_target](const Invocation& call) -> Result<Json> {
    const Json& options = object_arg(args_of(call), "options");
    const bool recursive = bool_arg(options, "recursive");
    auto t = path_target(call, Access::Change, recursive);
    if (!t) return make_error(t.error());
    // Keeps the nine permission bits: 493, which is 0755, passes unchanged, 01777 becomes 0777,
    // and no mode means 0777.
    const auto mode = static_cast<unsigned>(int_arg(options, "mode").value_or(0777)) & 0777;
    const std::string& rel = t.value().where.relative;
    // Each missing folder on the way is made in turn, each below the one before it.
    std::size_t from = recursive ? 0 : rel.size();
    for (;;) {
      std::size_t end = rel.find('/', from);
      if (end == std::string::npos) end = rel.size();
      // Opened anew for each prefix, so the protected check covers each level that is made and not
      // just the last.
      auto parent = open_parent(t.value(), rel.substr(0, end), Access::Change);
      if (!parent) return make_error(parent.error());
      int e = pf::make_folder(parent.value().fd.get(), parent.value().name, mode);
      if (e == EEXIST && recursive) {
        // There already: fine when it is a folder, or a link to one that stays in the scope.
        auto there = pf::open_beneath(t.value().folder.get(), rel.substr(0, end), O_PATH | O_DIRECTORY);
        e = there ? 0 : there.error;
      }
      if (e) return make_error(failure(t.value(), e));
      if (end == rel.size()) break;
      from = end + 1;
    }
    return Json(nullptr);
  });

  // Takes path, options and content from a streamed body, a raw body or JSON arguments, which then
  // share the way through scope, parent folder and replacement. `data` points into the call or at
  // json_data, so both must outlive the write. `replaced` belongs to the caller, who decides when
  // it is closed.
  auto write = [this, base_of](const Invocation& call, pf::UniqueFd& replaced) -> Result<Json> {
    std::string path;
    Json options = Json::object();
    Bytes json_data;
    const Bytes* data = call.bytes();
    BodyStream* stream = call.stream();
    if (data || stream) {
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
      // `data` wins when both names are present.
      if (it == args.end()) it = args.find("contents");
      auto bytes = json_bytes(it == args.end() ? Json(nullptr) : *it);
      if (!bytes) return make_error(bytes.error());
      json_data = std::move(bytes).value();
      data = &json_data;
    }
    auto t = open_target(path, base_of(options), Access::Change);
    if (!t) return make_error(t.error());
    auto parent = open_parent(t.value(), t.value().where.relative, Access::Change);
    if (!parent) return make_error(parent.error());
    pf::ReplaceOptions o;
    o.append = bool_arg(options, "append");
    o.create = bool_arg(options, "create", true);
    o.create_new = bool_arg(options, "createNew");
    // Only permission bits reach the file, and the umask still applies.
    if (auto mode = int_arg(options, "mode")) o.mode = static_cast<unsigned>(*mode) & 0777;
    o.replaced = &replaced;
    if (stream) {
      std::string stream_error;
      int e = pf::replace_file_with(
          parent.value().fd.get(), parent.value().name,
          [&](int fd, std::uint64_t base) { return write_parts(*stream, fd, base, stream_error); }, o);
      // Tested before e, since a failed body also comes back from write_parts as EIO, and the page
      // is to get the reason instead of the bare code.
      if (!stream_error.empty()) return make_error(stream_error);
      if (e) {
        stream->fail("IPC failure: the file could not be written");
        return make_error(failure(t.value(), e));
      }
      return Json(nullptr);
    }
    int e = pf::replace_file(parent.value().fd.get(), parent.value().name, data->data(), data->size(), o);
    if (e) return make_error(failure(t.value(), e));
    return Json(nullptr);
  };
  // Registered with `on`, because the reply has to go out while `replaced` is still alive.
  auto write_then_free = [write](Invocation& call) {
    pf::UniqueFd replaced;  // closed after the answer: the page need not wait for the old blocks to go
    auto result = write(call, replaced);
    if (result.ok()) {
      call.reply->resolve(std::move(result).value());
    } else {
      // Parts still on their way are answered before the page hears of the failure.
      if (BodyStream* stream = call.stream()) stream->fail(result.error());
      call.reply->reject(result.error());
    }
  };
  on("write_file", write_then_free);
  on("write_text_file", write_then_free);

  // Both read commands answer with raw bytes; the text variant neither checks nor converts the
  // encoding.
  auto read = [this, path_target](Invocation& call) {
    auto t = path_target(call, Access::Read);
    if (!t) return call.reply->reject(t.error());
    // O_NONBLOCK lets the open return at once on a pipe without a writer; read_regular then
    // refuses it by its type.
    auto fd = open_file(t.value(), O_RDONLY | O_NONBLOCK, Access::Read);
    if (!fd) return call.reply->reject(fd.error());
    auto bytes = read_regular(fd.value().get(), t.value().given);
    if (!bytes) return call.reply->reject(bytes.error());
    call.reply->resolve_bytes(std::move(bytes).value());
  };
  on("read_file", read);
  on("read_text_file", read);

  on_sync("exists", [this, path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call, Access::Read);
    if (!t) return make_error(t.error());
    auto parent = pf::open_parent_beneath(t.value().folder.get(), t.value().where.relative);
    // With a folder on the way missing, or a file in its place, the entry cannot be there: that is
    // an answer and not an error.
    if (parent.error == ENOENT || parent.error == ENOTDIR) return Json(false);
    if (parent.error) return make_error(failure(t.value(), parent.error));
    struct stat st {};
    return Json(pf::stat_entry(parent.fd.get(), parent.name, st) == 0);
  });

  on_sync("remove", [this, path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call, Access::Take);
    if (!t) return make_error(t.error());
    // Removal acts on a name in a folder, so the parent is opened and not the entry, and its real
    // place is checked for the same Access::Take.
    auto parent = open_parent(t.value(), t.value().where.relative, Access::Take);
    if (!parent) return make_error(parent.error());
    const bool recursive = bool_arg(object_arg(args_of(call), "options"), "recursive");
    if (int e = pf::remove_entry(parent.value().fd.get(), parent.value().name, recursive))
      return make_error(failure(t.value(), e));
    return Json(nullptr);
  });

  auto two_paths = [this, base_of](const Invocation& call, const char* from_key, const char* to_key,
                                   const char* from_base, const char* to_base, Access from_access)
      -> Result<std::pair<Target, Target>> {
    const Json& args = args_of(call);
    const Json& options = object_arg(args, "options");
    auto from = string_arg(args, from_key);
    auto to = string_arg(args, to_key);
    // With neither path given the error names from_key; with just the first given it names to_key.
    if (!from || !to) return make_error(std::string("missing `") + (from ? to_key : from_key) + "`");
    auto f = open_target(*from, base_of(options, from_base), from_access);
    if (!f) return make_error(f.error());
    auto t = open_target(*to, base_of(options, to_base), Access::Take);
    if (!t) return make_error(t.error());
    return std::make_pair(std::move(f).value(), std::move(t).value());
  };
  on_sync("rename", [this, two_paths](const Invocation& call) -> Result<Json> {
    auto p = two_paths(call, "oldPath", "newPath", "oldPathBaseDir", "newPathBaseDir", Access::Take);
    if (!p) return make_error(p.error());
    // Both parents are opened and checked before the rename, so a refusal on either side leaves
    // the files as they were. from and to refer into p, which must live as long as they are used.
    auto& [from, to] = p.value();
    auto fp = open_parent(from, from.where.relative, Access::Take);
    if (!fp) return make_error(fp.error());
    auto tp = open_parent(to, to.where.relative, Access::Take);
    if (!tp) return make_error(tp.error());
    if (int e = pf::rename_entry(fp.value().fd.get(), fp.value().name, tp.value().fd.get(), tp.value().name))
      return make_error(os_error(e));
    return Json(nullptr);
  });
  on_sync("copy_file", [this, two_paths](const Invocation& call) -> Result<Json> {
    auto p = two_paths(call, "fromPath", "toPath", "fromPathBaseDir", "toPathBaseDir", Access::Read);
    if (!p) return make_error(p.error());
    auto& [from, to] = p.value();
    auto fd = open_file(from, O_RDONLY | O_NONBLOCK, Access::Read);
    if (!fd) return make_error(fd.error());
    // The source is read in full before the target's folder is opened, so an unreadable or
    // oversized source leaves the target untouched. The price is memory, up to 256 MiB for one
    // call.
    auto bytes = read_regular(fd.value().get(), from.given);
    if (!bytes) return make_error(bytes.error());
    auto tp = open_parent(to, to.where.relative, Access::Change);
    if (!tp) return make_error(tp.error());
    // Default options are passed, so the source's permission bits are not handed on.
    int e = pf::replace_file(tp.value().fd.get(), tp.value().name, bytes.value().data(), bytes.value().size(), {});
    if (e) return make_error(failure(to, e));
    return Json(nullptr);
  });

  on_sync("stat", [this, path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call, Access::Read);
    if (!t) return make_error(t.error());
    // O_PATH gives fstat a descriptor without opening the content, so read permission on the file
    // is not needed and a pipe does not block.
    auto fd = open_file(t.value(), O_PATH, Access::Read);
    if (!fd) return make_error(fd.error());
    struct stat st {};
    if (::fstat(fd.value().get(), &st) != 0) return make_error(os_error(errno));
    return stat_json(st);
  });
  on_sync("lstat", [this, path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call, Access::Read);
    if (!t) return make_error(t.error());
    auto parent = open_parent(t.value(), t.value().where.relative, Access::Read);
    if (!parent) return make_error(parent.error());
    struct stat st {};
    if (int e = pf::stat_entry(parent.value().fd.get(), parent.value().name, st)) return make_error(os_error(e));
    return stat_json(st);
  });

  on_sync("read_dir", [this, path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call, Access::Read);
    if (!t) return make_error(t.error());
    auto fd = open_file(t.value(), O_RDONLY | O_DIRECTORY, Access::Read);
    if (!fd) return make_error(fd.error());
    std::vector<pf::Entry> list;
    if (int e = pf::list_folder(fd.value().get(), list)) return make_error(os_error(e));
    Json entries = Json::array();
    // The three flags can be false together, for a pipe or a socket for example.
    for (const auto& e : list) {
      entries.push_back({{"name", e.name},
                         {"isDirectory", S_ISDIR(e.st.st_mode)},
                         {"isFile", S_ISREG(e.st.st_mode)},
                         {"isSymlink", S_ISLNK(e.st.st_mode)}});
    }
    return entries;
  });

  on_sync("truncate", [this, path_target](const Invocation& call) -> Result<Json> {
    auto t = path_target(call, Access::Change);
    if (!t) return make_error(t.error());
    // A missing `len` empties the file. A length beyond the current size grows it, and the added
    // part reads as zeros.
    long long len = int_arg(args_of(call), "len").value_or(0);
    if (len < 0) return make_error("invalid `len`");
    // Looked at before it is opened for writing: a pipe opened so would wait or fail.
    auto what = open_file(t.value(), O_PATH, Access::Change);
    if (!what) return make_error(what.error());
    struct stat st {};
    if (::fstat(what.value().get(), &st) != 0) return make_error(os_error(errno));
    if (!S_ISREG(st.st_mode)) return make_error(not_a_regular_file(t.value().given));
    // The entry may have been swapped since the look above, hence the second type check.
    // O_NONBLOCK keeps the open from waiting for a reader should it be a pipe by now.
    auto fd = open_file(t.value(), O_WRONLY | O_NONBLOCK, Access::Change);
    if (!fd) return make_error(fd.error());
    if (::fstat(fd.value().get(), &st) != 0) return make_error(os_error(errno));
    if (!S_ISREG(st.st_mode)) return make_error(not_a_regular_file(t.value().given));
    if (::ftruncate(fd.value().get(), static_cast<off_t>(len)) != 0) return make_error(os_error(errno));
    return Json(nullptr);
  });
}

}  // namespace mirelo::shell::plugins
