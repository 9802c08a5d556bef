/*
 * Decides whether a page's command may run and words the refusals. check_command matches the
 * caller's window label against the command's grants with glob_match; an empty optional means
 * allowed, a string is the refusal.
 */
#include "shell/scopes/acl.h"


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

bool glob_match(const std::string& pattern, const std::string& text) {
  // Iterative '*' matcher with one backtrack point.
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      // On a mismatch the last '*' takes one more character and matching resumes behind it. "a*c"
      // on "abcc" pairs c with index 2, runs out of pattern, then retries from index 3 and
      // succeeds.
      ++t;
    } else if (star != std::string::npos) {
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
  // rfind from position 0 tests only the start, so a name with "plugin:" further in skips the
  // table.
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

}  // namespace mirelo::shell
