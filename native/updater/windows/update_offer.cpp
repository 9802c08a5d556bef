/*
 * Works out the URL an update check asks for, purely on text. endpoint_for_host settles the scheme
 * of the configured template, and endpoint_url then fills in the placeholders for a request.
 */
#include "updater/windows/update_offer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "updater/windows/http_client.h"

namespace mirelo::updater::windows {
namespace {

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains the searched text
  // cannot loop.
  for (std::size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
  return s;
}

// Works byte by byte, so a UTF-8 character becomes several escapes; a '+' in a version becomes
// %2B. The buffer holds the percent sign, two digits and the closing null.
std::string url_escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::string endpoint_for_host(const std::string& endpoint) {
  const std::string https = "https://";
  if (endpoint.rfind(https, 0) != 0) return endpoint;
  const std::size_t end = std::min(endpoint.find_first_of("/?#", https.size()), endpoint.size());
  std::string host = endpoint.substr(https.size(), end - https.size());
  // Without a port rfind gives npos and the whole host is kept. A bracketed address is cut at its
  // bracket instead, as it holds colons itself.
  if (host.rfind('[', 0) != 0) host = host.substr(0, host.rfind(':'));
  else host = host.substr(0, host.find(']') + 1);
  if (is_loopback_host(lower(host))) return "http://" + endpoint.substr(https.size());
  return endpoint;
}

std::string endpoint_url(const std::string& endpoint, const std::string& target, const std::string& arch,
                         const std::string& current_version) {
  // Braces in a value are escaped, so a filled-in value cannot form a placeholder for the next
  // replacement.
  std::string url = replace_all(endpoint, "{{target}}", url_escape(target));
  url = replace_all(url, "{{arch}}", url_escape(arch));
  return replace_all(url, "{{current_version}}", url_escape(current_version));
}

}  // namespace mirelo::updater::windows
