/*
 * Splits a URL into scheme, authority and rest, and decides whether a list of patterns admits it.
 * The scope check parses the URL once, and a failed parse refuses it before a pattern is looked
 * at. A pattern's authority then goes through the same parser under the URL's scheme, so letter
 * case and default ports come out alike on both sides. Patterns are alternatives: the first match
 * allows, and an empty list allows nothing.
 */
#include "shell/scopes/url_scope.h"

#include <algorithm>
#include <cctype>

#include "shell/scopes/acl.h"

namespace mirelo::shell {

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
    // The size check refuses "[]", which has both brackets but no address.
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
    // Five digits at most keep std::stoi within int; "99999" still converts and then fails the
    // range check. A bare colon, as in "a.b:", leaves port_text empty and keeps the default port.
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
    auto pu = parse_url(u->scheme + "://" + pat_auth + "/");
    if (!pu || pu->host != u->host || pu->port != u->port) continue;
    std::string path = u->rest.empty() ? "/" : u->rest;
    if (path[0] != '/') path = "/" + path;  // "?q" on an empty path
    if (glob_match(pat_path, path)) return true;
  }
  return false;
}

}  // namespace mirelo::shell
