/*
 * Builds the answers to scheme requests and hands them to WebKit on the main thread. SchemeReply
 * holds one request for a command that may end on another thread: its resolve and reject methods
 * meet in complete, which lets the first answer through, and post carries that to the main loop,
 * where finish writes status, headers and body. Code already on the main thread calls the finish
 * functions directly. Bodies travel as GBytes, and whoever takes one must release it or pass it
 * on.
 */
#include "shell/ipc/scheme_answer.h"

#include <atomic>

#include "shell/ipc/schemes.h"

namespace mirelo::shell {

namespace {

// Invalid UTF-8 in a string becomes the replacement character; the default handler would throw
// here instead.
std::string dump_json(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

class SchemeReply : public Reply {
 public:
  explicit SchemeReply(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~SchemeReply() override {
    // The exchange also claims the answer. If nobody answered, post takes over the reference held
    // in request_, so it must not be released here as well.
    if (!done_.exchange(true)) {
      post(request_, 500, "text/plain; charset=utf-8", bytes_of(std::string("the command ended without an answer")));
    } else {
      g_object_unref(request_);
    }
  }
  void resolve(Json value) override { complete(200, "application/json", bytes_of(dump_json(value))); }
  void resolve_bytes(Bytes bytes) override { complete(200, "application/octet-stream", bytes_of(std::move(bytes))); }
  void resolve_json_text(std::string text) override {
    // The text comes ready made, so it is only checked, not parsed and dumped again; bad text
    // turns into a 400.
    if (!Json::accept(text)) {
      reject("invalid JSON answer");
      return;
    }
    complete(200, "application/json", bytes_of(std::move(text)));
  }
  void reject(std::string error) override { complete(400, "text/plain; charset=utf-8", bytes_of(std::move(error))); }

 private:
  void complete(int status, const char* type, GBytes* body) {
    // The atomic exchange picks one winner when two threads answer at once. A late answer still
    // owns its body and has to free it.
    if (done_.exchange(true)) {
      g_bytes_unref(body);
      return;
    }
    // The extra reference goes to the job, so the request survives even if this reply is destroyed
    // before the main loop runs it.
    post(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request_)), status, type, body);
  }
  // Takes one reference of request and the body.
  static void post(WebKitURISchemeRequest* request, int status, const char* type, GBytes* body) {
    struct Job {
      WebKitURISchemeRequest* request;
      int status;
      const char* type;
      GBytes* body;
    };
    auto job = std::make_unique<Job>(Job{request, status, type, body});
    // Runs the job at once if the caller is on the main context's thread, otherwise queues it
    // there. The job's references are released in the destroy callback, not in the call itself.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* j = static_cast<Job*>(p);
          // finish consumes a body reference, so it gets its own; the job's is dropped on
          // destruction.
          finish(j->request, j->status, j->type, g_bytes_ref(j->body));
          return G_SOURCE_REMOVE;
        },
        job.release(),
        [](gpointer p) {
          std::unique_ptr<Job> j(static_cast<Job*>(p));
          g_bytes_unref(j->body);
          g_object_unref(j->request);
        });
  }
  WebKitURISchemeRequest* request_;
  std::atomic<bool> done_{false};
};

}  // namespace

GBytes* bytes_of(std::string s) {
  // The string object itself moves to the heap because a short string keeps its characters inside
  // the object; the data pointer must stay valid until GBytes calls the free function.
  auto holder = std::make_unique<std::string>(std::move(s));
  const char* data = holder->data();
  gsize size = holder->size();
  return g_bytes_new_with_free_func(
      data, size, [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); }, holder.release());
}

GBytes* bytes_of(Bytes v) {
  auto holder = std::make_unique<Bytes>(std::move(v));
  const auto* data = holder->data();
  gsize size = holder->size();
  return g_bytes_new_with_free_func(
      data, size, [](gpointer p) { std::unique_ptr<Bytes>(static_cast<Bytes*>(p)); }, holder.release());
}

void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
            const char* allow_headers) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  gsize size = g_bytes_get_size(body);
  // The memory stream holds its own reference to the bytes, so the caller's can go now.
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", kPageOrigin);
  soup_message_headers_replace(headers, "Content-Type", content_type);
  if (allow_headers) {
    soup_message_headers_replace(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
    soup_message_headers_replace(headers, "Access-Control-Allow-Headers", allow_headers);
    // Lets the page reuse the preflight answer for 600 seconds, ten minutes.
    soup_message_headers_replace(headers, "Access-Control-Max-Age", "600");
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_text(WebKitURISchemeRequest* request, int status, std::string text) {
  finish(request, status, "text/plain; charset=utf-8", bytes_of(std::move(text)));
}

void finish_preflight(WebKitURISchemeRequest* request, const Headers& headers) {
  // The lookup relies on the lower-case names that request_headers produces.
  auto asked = headers.find("access-control-request-headers");
  finish(request, 204, "text/plain", g_bytes_new(nullptr, 0),
         asked != headers.end() ? asked->second.c_str() : "content-type, x-mirelo-ipc-token");
}

std::shared_ptr<Reply> make_scheme_reply(WebKitURISchemeRequest* request) {
  return std::make_shared<SchemeReply>(request);
}

// If a name comes twice, the later value replaces the earlier one. A request without headers gives
// an empty map.
Headers request_headers(WebKitURISchemeRequest* request) {
  Headers headers;
  if (SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, soup);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&it, &name, &value)) headers[lower(name)] = value;
  }
  return headers;
}

}  // namespace mirelo::shell
