/*
 * Decides what a call from the page may reach, as a set of pure string and path checks. A call
 * first passes check_command, which weighs the command name against the grant table; plugins can
 * then put the paths and URLs they are given through FsScope and UrlScope. Both scopes reduce the
 * input to one canonical form before comparing, by walking symbolic links for paths and by
 * splitting into scheme, host and port for URLs, and refuse what cannot be reduced. Only FsScope
 * changes after construction, so its pattern list sits behind a mutex.
 */
#include "shell/acl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>

namespace mirelo::shell {

std::string command_not_allowed(const std::string& command) {
  return "Command " + command + " not allowed by ACL";
}
std::string url_not_allowed(const std::string& url) {
  return "url not allowed on the configured scope: " + url;
}
std::string forbidden_path(const std::string& path) { return "forbidden path: " + path; }
std::string not_allowed_to_open_url(const std::string& url) {
  return "Not allowed to open url " + url;
}
std::string not_allowed_to_open_path(const std::string& path) {
  return "Not allowed to open path " + path;
}

// A '*' first takes nothing and grows by one character on each mismatch. "a*c" on "abcbc": the
// star starts at index 1, the 'c' at index 2 matches but text is left over, so the star grows
// until the last 'c' ends both strings. '/' is not special, so a star crosses it.
bool glob_match(const std::string& pattern, const std::string& text) {
  // Iterative '*' matcher with one backtrack point.
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      // Retrying the latest star is enough: whatever an earlier star could take in addition, the
      // later one can take as well.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::string> check_command(const config::GrantTable& table,
                                         const std::string& command,
                                         const CallerContext& caller) {
  if (!caller.own_page) return command_not_allowed(command);
  // These pass on own_page alone; neither the table nor the window label is looked at.
  if (command.rfind("plugin:", 0) != 0) return std::nullopt;  // the program's own commands
  auto it = table.find(command);
  if (it == table.end()) return command_not_allowed(command);
  for (const auto& grant : it->second) {
    if (glob_match(grant.window_pattern, caller.window_label) &&
        (!grant.own_page_only || caller.own_page))
      return std::nullopt;
  }
  return command_not_allowed(command);
}

// ---- paths ----

namespace {

// Empty components vanish, so "/a//b/" gives "a", "b". The leading slash is lost too: callers must
// note for themselves whether the path was absolute.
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

// The parent of "/" is "/", so surplus ".." components cannot climb out of the root.
std::string parent_of(const std::string& abs) {
  auto pos = abs.find_last_of('/');
  if (pos == 0 || pos == std::string::npos) return "/";
  return abs.substr(0, pos);
}

std::string child_of(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string current_dir() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) return buf;
  return "/";
}

}  // namespace

std::string normalize_lexically(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> out;
  for (auto& c : split_components(path)) {
    if (c == ".") continue;
    // A ".." that has nothing to cancel is dropped at the root but kept in a relative path:
    // "/../a" becomes "/a", "../a" stays as it is, and "a/.." ends up empty and is returned as
    // ".".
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

// Walks the path one component at a time, so ".." applies to the place a link leads to. With /a/l
// linking to /x/y, "/a/l/../f" gives "/x/f", where normalize_lexically would give "/a/f".
Result<std::string> resolve_real_path(const std::string& path, const std::string& cwd) {
  if (path.empty()) return make_error("empty path");
  // The system calls below stop at a NUL, so they would look at a shorter path than the one
  // returned.
  if (path.find('\0') != std::string::npos) return make_error("invalid path");
  std::string full = path;
  if (path[0] != '/') full = (cwd.empty() ? current_dir() : cwd) + "/" + path;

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
      cur = parent_of(cur);
      continue;
    }
    std::string next = child_of(cur, c);
    if (missing) {
      cur = next;
      continue;
    }
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      // These two mean that nothing is there yet. Any other error, such as a folder that may not
      // be searched, leaves open whether the component is a link, so the whole path fails.
      if (errno != ENOENT && errno != ENOTDIR) return make_error(std::strerror(errno));
      missing = true;
      cur = next;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      cur = next;
      continue;
    }
    // Counts every link met along the path, not the depth of one chain; the 41st fails.
    if (++links > 40) return make_error("too many levels of symbolic links");
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
    if (n < 0) return make_error(std::strerror(errno));
    target.resize(static_cast<std::size_t>(n));
    auto parts = split_components(target);
    // The target's parts go ahead of what is left, so links inside the target are followed too.
    // cur still names the folder holding the link, which is where a relative target starts; an
    // absolute one restarts at the root.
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

// Runs anew for each check, so a folder or link that changes during the run is followed. The base
// needs the same link resolution as the checked path, or the two would not compare equal.
// "$APPCACHE/prints" looks up "$APPCACHE", dollar sign included, and appends "/prints".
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

// The result is the resolved path, while a rejection repeats the text the caller passed.
Result<std::string> FsScope::check(const std::string& path) const {
  auto real = resolve_real_path(path);
  if (!real) return make_error(forbidden_path(path));
  const std::string& p = real.value();
  // Held while variables_ runs inside resolve_base. The mutex is not recursive, so that callback
  // must not call back into this scope.
  std::lock_guard lock(mu_);
  for (const auto& pat : patterns_) {
    auto base = resolve_base(pat.base);
    if (!base) continue;
    const std::string& b = *base;
    // The closing slash keeps "/a/b" from covering "/a/bc".
    const std::string prefix = b == "/" ? "/" : b + "/";
    bool below = p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0;
    switch (pat.kind) {
      case PathPattern::Kind::Self:
        if (p == b) return p;
        break;
      case PathPattern::Kind::Children:
        // Another slash after the prefix means a deeper level: under "/a", "/a/b" passes and
        // "/a/b/c" does not.
        if (below && p.find('/', prefix.size()) == std::string::npos) return p;
        break;
      case PathPattern::Kind::Descendants:
        if (below) return p;
        break;
    }
  }
  return make_error(forbidden_path(path));
}

// The path is resolved once, when granted, and stored without parse_path_pattern, so a '*' in a
// file name stays literal. A path that cannot be resolved adds nothing and reports nothing.
void FsScope::allow_file(const std::string& path) {
  auto real = resolve_real_path(path);
  if (!real) return;
  std::lock_guard lock(mu_);
  patterns_.push_back({real.value(), PathPattern::Kind::Self});
}

void FsScope::allow_directory(const std::string& path, bool recursive) {
  auto real = resolve_real_path(path);
  if (!real) return;
  std::lock_guard lock(mu_);
  // Children and Descendants both exclude the folder itself, so it needs an entry of its own.
  patterns_.push_back({real.value(), PathPattern::Kind::Self});
  patterns_.push_back(
      {real.value(), recursive ? PathPattern::Kind::Descendants : PathPattern::Kind::Children});
}

// ---- URLs ----

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

int default_port(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool valid_host(const std::string& host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.back() != ']' || host.size() < 3) return false;
    return std::all_of(host.begin() + 1, host.end() - 1, [](unsigned char c) {
      return std::isxdigit(c) || c == ':' || c == '.';
    });
  }
  return std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_';
  });
}

}  // namespace

std::optional<ParsedUrl> parse_url(const std::string& url) {
  // Browsers strip some of these characters and read '\\' as '/' in web URLs, so they could see
  // another host than this parser does.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  ParsedUrl u;
  u.scheme = lower(url.substr(0, colon));
  if (!std::isalpha(static_cast<unsigned char>(u.scheme[0]))) return std::nullopt;
  for (unsigned char c : u.scheme)
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  std::string after = url.substr(colon + 1);
  if (after.rfind("//", 0) != 0) {
    u.rest = after;
    return u;
  }
  u.has_authority = true;
  auto end = after.find_first_of("/?#", 2);
  std::string authority = after.substr(2, end == std::string::npos ? std::string::npos : end - 2);
  u.rest = end == std::string::npos ? "" : after.substr(end);
  auto at = authority.rfind('@');
  if (at != std::string::npos) {
    u.has_userinfo = true;
    u.userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }
  std::string port_text;
  // An IPv6 address has colons of its own, so the port is looked for only after the bracket.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    u.host = authority.substr(0, close + 1);
    std::string tail = authority.substr(close + 1);
    if (!tail.empty()) {
      if (tail[0] != ':') return std::nullopt;
      port_text = tail.substr(1);
    }
  } else {
    auto pc = authority.find(':');
    u.host = authority.substr(0, pc);
    if (pc != std::string::npos) port_text = authority.substr(pc + 1);
  }
  u.host = lower(u.host);
  if (!valid_host(u.host)) return std::nullopt;
  u.port = default_port(u.scheme);
  if (!port_text.empty()) {
    if (port_text.size() > 5 ||
        !std::all_of(port_text.begin(), port_text.end(),
                     [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    int port = std::stoi(port_text);
    if (port > 65535) return std::nullopt;
    u.port = port;
  }
  return u;
}

bool UrlScope::allows(const std::string& url) const {
  auto u = parse_url(url);
  if (!u) return false;
  for (const auto& pattern : patterns_) {
    auto colon = pattern.find(':');
    if (colon == std::string::npos) continue;
    if (lower(pattern.substr(0, colon)) != u->scheme) continue;
    std::string after = pattern.substr(colon + 1);
    if (after.rfind("//", 0) != 0) {
      // Opaque pattern such as "mailto:*".
      if (glob_match(after, u->has_authority ? url.substr(colon + 1) : u->rest)) return true;
      continue;
    }
    if (!u->has_authority || u->has_userinfo) continue;
    if (after == "//*") return true;  // any host of this scheme
    // The pattern's authority is literal; only its path may hold '*'.
    auto slash = after.find('/', 2);
    std::string pat_auth = after.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    std::string pat_path = slash == std::string::npos ? "/*" : after.substr(slash);
    // Sending the pattern's authority through the same parser gives both sides the same
    // lower-casing and default port. A '*' in it fails valid_host, so such a pattern matches
    // nothing.
    auto pu = parse_url(u->scheme + "://" + pat_auth + "/");
    if (!pu || pu->host != u->host || pu->port != u->port) continue;
    std::string path = u->rest.empty() ? "/" : u->rest;
    if (path[0] != '/') path = "/" + path;  // "?q" on an empty path
    if (glob_match(pat_path, path)) return true;
  }
  return false;
}

}  // namespace mirelo::shell
