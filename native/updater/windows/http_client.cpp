/*
 * Decides from a URL's text alone whether it may be fetched. url_allowed cuts out the scheme and
 * the host, lowercases both, and asks is_loopback_host only when the scheme is plain http; no name
 * is looked up.
 */
#include "updater/windows/http_client.h"

#include <algorithm>
#include <cctype>

namespace mirelo::updater::windows {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool is_loopback_host(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 1, digits = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 4 && digits > 0;
}

bool url_allowed(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return false;
  const std::string scheme = lower(url.substr(0, colon));
  const std::size_t start = colon + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const std::string authority = url.substr(start, end - start);
  // With an '@' the text before it is user data, not the host, and some parsers read a backslash
  // as a slash; the host judged here could then differ from the one contacted.
  if (authority.empty() || authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos)
    return false;
  std::string host = authority;
  // An IPv6 address has colons of its own, so its end is the bracket, not the last colon. The
  // brackets stay, as is_loopback_host compares with "[::1]".
  if (host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string::npos) return false;
    const std::string rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    host = host.substr(0, close + 1);
  } else if (const auto port = host.rfind(':'); port != std::string::npos) {
    host = host.substr(0, port);
  }
  host = lower(host);
  if (host.empty()) return false;
  return scheme == "https" || (scheme == "http" && is_loopback_host(host));
}

}  // namespace mirelo::updater::windows
