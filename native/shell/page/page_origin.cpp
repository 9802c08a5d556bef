/*
 * Tells our own origin apart by comparing text, without parsing the URI, so scheme and host must
 * match in exact case.
 */
#include "shell/page/page_origin.h"

#include "shell/app/application.h"

namespace mirelo::shell {

bool is_own_page_uri(std::string_view uri) {
  const std::string_view origin = kPageOrigin;
  if (uri.substr(0, origin.size()) != origin) return false;
  if (uri.size() == origin.size()) return true;
  char next = uri[origin.size()];
  // The prefix alone is not enough: a port goes on with ":" and a longer host name with a letter
  // or ".", so both fail here.
  return next == '/' || next == '?' || next == '#';
}

std::optional<PageRefusal> refuse_page_request(std::string_view method, std::string_view uri) {
  if (!is_own_page_uri(uri)) return PageRefusal{404, "not found"};
  // An empty method passes, as serve_page_request sends one when WebKit names none.
  if (!method.empty() && method != "GET" && method != "HEAD") return PageRefusal{405, "method not allowed"};
  return std::nullopt;
}

std::string own_origin_only(const std::string& script) {
  // The line breaks keep a trailing "//" comment in the script from swallowing the closing brace.
  return std::string("if (String(location.href).indexOf(\"") + kPageOrigin + "/\") === 0) {\n" + script + "\n}\n";
}

}  // namespace mirelo::shell
