#pragma once
// The permission check in front of every plugin call, and the scopes plugins match against.
// Scopes match what an operation will really touch: paths are made absolute, normalised and
// their symbolic links resolved; URLs are parsed and compared by scheme, host and port.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "config/permissions.h"
#include "shell/ipc.h"

namespace mirelo::shell {

// The rejection texts the page sees.
std::string command_not_allowed(const std::string& command);  // "Command {} not allowed by ACL"
std::string url_not_allowed(const std::string& url);
std::string forbidden_path(const std::string& path);
std::string not_allowed_to_open_url(const std::string& url);
std::string not_allowed_to_open_path(const std::string& path);

// Simple label glob: '*' matches any run of characters.
bool glob_match(const std::string& pattern, const std::string& text);

// Step 1 of a plugin call: nullopt when some grant of the command applies to the caller,
// otherwise the rejection text. A call that is not from our own page in a granted window is
// refused whatever the command.
std::optional<std::string> check_command(const config::GrantTable& table,
                                         const std::string& command, const CallerContext& caller);

// ---- paths ----

// Absolute (relative paths are taken against `cwd`), with ".", ".." and repeated separators
// removed and every symbolic link resolved; for a path that does not exist yet, the deepest
// existing ancestor is resolved and the rest appended. Fails on a link loop.
Result<std::string> resolve_real_path(const std::string& path, const std::string& cwd = {});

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

// The fs scope: the built-in patterns plus what the user picks or drops during the run.
// Safe to use from any thread.
class FsScope {
 public:
  FsScope(std::vector<std::string> patterns, FolderVariables variables);

  // The resolved path when allowed, else the "forbidden path: " rejection naming `path`.
  Result<std::string> check(const std::string& path) const;
  bool allows(const std::string& path) const { return check(path).ok(); }

  void allow_file(const std::string& path);
  // The folder itself and its direct contents, or everything below it when recursive.
  void allow_directory(const std::string& path, bool recursive);

 private:
  std::optional<std::string> resolve_base(const std::string& base) const;

  mutable std::mutex mu_;
  std::vector<PathPattern> patterns_;
  FolderVariables variables_;
};

// ---- URLs ----

struct ParsedUrl {
  std::string scheme;       // lower-case, without ':'
  bool has_authority = false;
  std::string userinfo;     // text before '@', if any
  bool has_userinfo = false;
  std::string host;         // lower-case; IPv6 keeps its brackets
  int port = -1;            // effective port (the scheme's default when not given), -1 if none
  std::string rest;         // path, query and fragment (or the opaque part for "mailto:")
};
// nullopt for text that is not a well-formed absolute URL (bad port, spaces, control
// characters, backslashes, odd host characters).
std::optional<ParsedUrl> parse_url(const std::string& url);

class UrlScope {
 public:
  explicit UrlScope(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}
  bool allows(const std::string& url) const;
  const std::vector<std::string>& patterns() const { return patterns_; }

 private:
  std::vector<std::string> patterns_;
};

}  // namespace mirelo::shell
