#pragma once
// The fs scope: which paths the file commands may touch, and the folder each allowed path is
// opened from. A path is normalised first (".." taken away as text), then its links are
// resolved, and the result is matched; the file commands then open that result relative to
// the matching scope folder without following links out of it (platform/files.h).
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace mirelo::shell {

// Absolute (relative paths are taken against `cwd`), with ".", ".." and repeated separators
// removed and every symbolic link resolved; for a path that does not exist yet, the deepest
// existing ancestor is resolved and the rest appended. Fails on a link loop.
Result<std::string> resolve_real_path(const std::string& path, const std::string& cwd = {});

// Why the system would refuse `path` for its length (the whole path, or one name in it), or
// nullopt when it is within the limits. Checked before any other work on a path, which grows
// with its length.
std::optional<std::string> path_too_long(const std::string& path);

// Lexical normalisation only (no file system access): "/a//b/./c/../d" -> "/a/b/d".
std::string normalize_lexically(const std::string& path);

struct PathPattern {
  enum class Kind { Self, Children, Descendants };  // "X", "X/*", "X/**"
  std::string base;                                 // "$NAME..." or an absolute path
  Kind kind = Kind::Self;
};
// "$APPCACHE/**" -> {"$APPCACHE", Descendants}. Other glob characters are taken literally.
PathPattern parse_path_pattern(const std::string& pattern);

// Maps "$APPCACHE" and the other names to a folder; nullopt for an unknown name.
using FolderVariables = std::function<std::optional<std::string>(const std::string& name)>;

// Where an allowed path is opened from: a scope folder (absolute, links resolved) and the
// plain names below it ("prints/a.pdf"; never empty, no "." or "..").
struct ScopedPath {
  std::string folder;
  std::string relative;
  std::string full() const { return folder == "/" ? "/" + relative : folder + "/" + relative; }
};

// What a command does to its path; the install folder is never changed through the scope.
enum class Access {
  Read,
  Change,  // write, create, truncate, make a folder: not in a protected folder
  Take,    // remove or rename: not a protected folder, nothing in it, no folder around it
};

// The built-in patterns plus what the user picks or drops during the run. Safe to use from
// any thread.
class FsScope {
 public:
  FsScope(std::vector<std::string> patterns, FolderVariables variables);

  // Where `path` is opened from when the scope allows it for `access`, else the
  // "forbidden path: " rejection naming `path` as given.
  Result<ScopedPath> locate(const std::string& path, Access access = Access::Read) const;
  // The resolved path when allowed (locate's full path).
  Result<std::string> check(const std::string& path, Access access = Access::Read) const;
  bool allows(const std::string& path, Access access = Access::Read) const {
    return check(path, access).ok();
  }

  void allow_file(const std::string& path);
  // The folder itself and its direct contents, or everything below it when recursive.
  void allow_directory(const std::string& path, bool recursive);

  // A folder (with its contents) or a file the scope never lets change, whatever pattern
  // covers it: the program's own install folder or files.
  void protect(const std::string& folder);
  // Whether `real` (absolute, links resolved) may not be touched for `access`.
  bool protected_for(const std::string& real, Access access) const;

 private:
  std::optional<std::string> resolve_base(const std::string& base) const;
  std::optional<ScopedPath> match(const std::string& real) const;

  mutable std::mutex mu_;
  std::vector<PathPattern> patterns_;
  std::vector<std::string> protected_;
  FolderVariables variables_;
};

}  // namespace mirelo::shell
