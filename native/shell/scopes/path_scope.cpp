/*
 * Resolves paths on disk and decides whether they fall under a set of folder patterns.
 * FsScope::locate makes a path absolute, folds it as text, resolves its links, then tries the
 * patterns and lastly the protected folders; check gives the same answer as a single path. Pattern
 * bases and protected folders pass through resolve_real_path too, so both sides compare as plain
 * text. Patterns and protected folders can be added later, so mu_ guards both lists.
 */
#include "shell/scopes/path_scope.h"

#include <cstring>
#include <deque>

#include "platform/files.h"
#include "shell/scopes/acl.h"

namespace mirelo::shell {

namespace {

std::vector<std::string> split_components(const std::string& path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string parent_of(const std::string& abs) {
  auto pos = abs.find_last_of('/');
  if (pos == 0 || pos == std::string::npos) return "/";
  return abs.substr(0, pos);
}

std::string child_of(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string current_dir() { return platform::current_folder(); }

}  // namespace

// The whole path and each name between slashes have separate limits; a length equal to the limit
// still passes.
std::optional<std::string> path_too_long(const std::string& path) {
  const auto limits = platform::path_limits();
  if (path.size() > limits.path)
    return "path too long: " + std::to_string(path.size()) + " bytes, the system takes at most " +
           std::to_string(limits.path);
  for (std::size_t i = 0; i < path.size();) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    if (end - i > limits.name)
      return "path too long: a name of " + std::to_string(end - i) + " bytes, the system takes at most " +
             std::to_string(limits.name);
    i = end + 1;
  }
  return std::nullopt;
}

// Works on the text alone, without looking at the disk: "/a/./b/../c" becomes "/a/c". At the root
// a ".." is dropped, while a relative path keeps its leading ones, so "../../x" stays as it is.
std::string normalize_lexically(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> out;
  for (auto& c : split_components(path)) {
    if (c == ".") continue;
    if (c == "..") {
      if (!out.empty() && out.back() != "..")
        out.pop_back();
      else if (!absolute)
        out.push_back(c);
      continue;
    }
    out.push_back(c);
  }
  std::string s = absolute ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i) s += '/';
    s += out[i];
  }
  if (s.empty()) s = ".";
  return s;
}

Result<std::string> resolve_real_path(const std::string& path, const std::string& cwd) {
  if (path.empty()) return make_error("empty path");
  if (path.find('\0') != std::string::npos) return make_error("invalid path");
  std::string full = path;
  if (path[0] != '/') full = (cwd.empty() ? current_dir() : cwd) + "/" + path;
  if (auto why = path_too_long(full)) return make_error(*why);

  std::deque<std::string> todo;
  for (auto& c : split_components(full)) todo.push_back(std::move(c));
  std::string cur = "/";
  bool missing = false;  // once a component does not exist, the rest cannot be links
  int links = 0;
  while (!todo.empty()) {
    std::string c = std::move(todo.front());
    todo.pop_front();
    if (c == ".") continue;
    if (c == "..") {
      // cur is already resolved here, so ".." after a link leads to the parent of the link's
      // target, not of the link.
      cur = parent_of(cur);
      continue;
    }
    std::string next = child_of(cur, c);
    if (missing) {
      cur = next;
      continue;
    }
    auto entry = platform::look_at(next);
    if (entry.error) return make_error(std::strerror(entry.error));
    if (entry.kind == platform::PathEntry::Kind::Missing) {
      missing = true;
      cur = next;
      continue;
    }
    if (entry.kind == platform::PathEntry::Kind::Other) {
      cur = next;
      continue;
    }
    // The count covers the whole walk, so links that point at each other end in an error at the
    // 41st instead of looping.
    if (++links > 40) return make_error("too many levels of symbolic links");
    const std::string& target = entry.target;
    auto parts = split_components(target);
    todo.insert(todo.begin(), parts.begin(), parts.end());
    if (!target.empty() && target[0] == '/') cur = "/";
  }
  return cur;
}

PathPattern parse_path_pattern(const std::string& pattern) {
  auto ends_with = [&](const char* s) {
    std::size_t n = std::strlen(s);
    return pattern.size() >= n && pattern.compare(pattern.size() - n, n, s) == 0;
  };
  if (ends_with("/**")) return {pattern.substr(0, pattern.size() - 3), PathPattern::Kind::Descendants};
  if (ends_with("/*")) return {pattern.substr(0, pattern.size() - 2), PathPattern::Kind::Children};
  return {pattern, PathPattern::Kind::Self};
}

FsScope::FsScope(std::vector<std::string> patterns, FolderVariables variables)
    : variables_(std::move(variables)) {
  for (auto& p : patterns) patterns_.push_back(parse_path_pattern(p));
}

// Runs again for each match, so variables and links count as they stand at that moment. The
// variable is looked up with its '$', and nullopt makes match skip the pattern.
std::optional<std::string> FsScope::resolve_base(const std::string& base) const {
  std::string path = base;
  if (!base.empty() && base[0] == '$') {
    auto slash = base.find('/');
    std::string name = base.substr(0, slash);
    auto folder = variables_ ? variables_(name) : std::nullopt;
    if (!folder || folder->empty() || (*folder)[0] != '/') return std::nullopt;
    path = *folder + (slash == std::string::npos ? "" : base.substr(slash));
  }
  if (path.empty() || path[0] != '/') return std::nullopt;
  auto real = resolve_real_path(path);
  if (!real) return std::nullopt;
  return real.value();
}

namespace {

bool strictly_below(const std::string& p, const std::string& folder) {
  // The closing slash keeps "/ab" from counting as below "/a".
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  return p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0;
}

// Whether `access` on `real` changes one of `folders`: anything in it, and for a remove or a
// rename also a folder that holds it.
bool touches(const std::vector<std::string>& folders, const std::string& real, Access access) {
  if (access == Access::Read) return false;
  for (const auto& folder : folders) {
    if (real == folder || strictly_below(real, folder)) return true;
    if (access == Access::Take && strictly_below(folder, real)) return true;
  }
  return false;
}

}  // namespace

// The caller holds mu_. The first pattern that fits decides how the path is split into folder and
// remainder.
std::optional<ScopedPath> FsScope::match(const std::string& p) const {
  for (const auto& pat : patterns_) {
    auto base = resolve_base(pat.base);
    if (!base) continue;
    const std::string& b = *base;
    // Index of the first character below the base: 3 for "/a", but 1 for the root, which already
    // ends in a slash.
    const std::size_t rest_at = b == "/" ? 1 : b.size() + 1;
    switch (pat.kind) {
      case PathPattern::Kind::Self:
        // The folder or file itself is opened from its parent.
        if (p == b && b != "/") return ScopedPath{parent_of(b), b.substr(b.find_last_of('/') + 1)};
        break;
      case PathPattern::Kind::Children:
        // With base "/a", "/a/x" gives "/a" and "x", while the second slash in "/a/x/y" rules it
        // out.
        if (strictly_below(p, b) && p.find('/', rest_at) == std::string::npos)
          return ScopedPath{b, p.substr(rest_at)};
        break;
      case PathPattern::Kind::Descendants:
        if (strictly_below(p, b)) return ScopedPath{b, p.substr(rest_at)};
        break;
    }
  }
  return std::nullopt;
}

Result<ScopedPath> FsScope::locate(const std::string& path, Access access) const {
  if (path.empty() || path.find('\0') != std::string::npos) return make_error(forbidden_path(path));
  // ".." is taken as text first, so a missing folder cannot hide a link behind it.
  const std::string full = path[0] == '/' ? path : current_dir() + "/" + path;
  if (auto why = path_too_long(full)) return make_error(*why);
  auto real = resolve_real_path(normalize_lexically(full));
  // A failed resolution gets the same text as a path outside the scope; only the length error
  // above keeps its own.
  if (!real) return make_error(forbidden_path(path));
  std::lock_guard lock(mu_);
  auto found = match(real.value());
  if (!found) return make_error(forbidden_path(path));
  if (touches(protected_, real.value(), access)) return make_error(forbidden_path(path));
  return *found;
}

Result<std::string> FsScope::check(const std::string& path, Access access) const {
  auto where = locate(path, access);
  if (!where) return make_error(where.error());
  return where.value().full();
}

// Expects a path that is already resolved, because it is compared as text with resolved folders.
bool FsScope::protected_for(const std::string& real, Access access) const {
  std::lock_guard lock(mu_);
  return touches(protected_, real, access);
}

void FsScope::protect(const std::string& folder) {
  auto real = resolve_real_path(folder);
  // With the root in the list, every write, removal or rename would be refused.
  if (!real || real.value() == "/") return;
  std::lock_guard lock(mu_);
  protected_.push_back(real.value());
}

void FsScope::allow_file(const std::string& path) {
  auto real = resolve_real_path(path);
  if (!real) return;
  std::lock_guard lock(mu_);
  // The pattern is built directly, not parsed, so a file name ending in '*' is taken literally.
  patterns_.push_back({real.value(), PathPattern::Kind::Self});
}

void FsScope::allow_directory(const std::string& path, bool recursive) {
  auto real = resolve_real_path(path);
  if (!real) return;
  std::lock_guard lock(mu_);
  // Children and Descendants leave out the folder itself, so it needs a Self pattern of its own.
  patterns_.push_back({real.value(), PathPattern::Kind::Self});
  patterns_.push_back(
      {real.value(), recursive ? PathPattern::Kind::Descendants : PathPattern::Kind::Children});
}

}  // namespace mirelo::shell
