#pragma once
// What belongs to the page's own origin ("mirelo://localhost", no user, no port): the only
// documents that get the host's scripts (with the per-run call token) and the only requests the
// asset handler answers. Kept out of GTK so it is unit-tested.
#include <optional>
#include <string>
#include <string_view>

namespace mirelo::shell {

// True for "mirelo://localhost" followed by nothing or by "/", "?" or "#".
bool is_own_page_uri(std::string_view uri);

struct PageRefusal {
  int status;
  std::string text;
};

// Why a request of the page scheme is not answered with an asset: another host, user or port
// of our scheme (404), or a method other than GET and HEAD (405). Nothing when it is served.
std::optional<PageRefusal> refuse_page_request(std::string_view method, std::string_view uri);

// The script wrapped so that it runs only in a document of our own origin. WebKit's match
// patterns ignore the port and the user, so the allow-list alone would let them in.
std::string own_origin_only(const std::string& script);

}  // namespace mirelo::shell
