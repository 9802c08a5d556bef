#pragma once
// URL scopes: URLs are parsed and compared by scheme, host and port, never as plain text.
#include <optional>
#include <string>
#include <vector>

namespace mirelo::shell {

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
