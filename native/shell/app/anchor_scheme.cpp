/*
 * Answers a request with the length of its body in decimal, counted chunk by chunk through one
 * reused buffer, or 0 when there is no body.
 */
#include "shell/app/anchor_scheme.h"

#include <string>
#include <vector>

#include "shell/ipc/scheme_answer.h"

namespace mirelo::shell {

void answer_anchor_request(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::string(method) == "OPTIONS") {
    finish_preflight(request, request_headers(request));
    return;
  }
  unsigned long long total = 0;
  if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
    GObjectPtr<GInputStream> owned(in);
    // Static, so that later requests do not pay for a fresh 1 MiB allocation; the function must
    // therefore not run on two threads at once.
    static std::vector<char> scratch(1u << 20);
    for (;;) {
      g_autoptr(GError) error = nullptr;
      gssize n = g_input_stream_read(in, scratch.data(), scratch.size(), nullptr, &error);
      if (n < 0) {
        finish_text(request, 400, std::string("cannot read the body: ") + error->message);
        return;
      }
      if (n == 0) break;
      total += static_cast<unsigned long long>(n);
    }
  }
  finish(request, 200, "application/json", bytes_of(std::to_string(total)));
}

}  // namespace mirelo::shell
