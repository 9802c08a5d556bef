/*
 * Answers page requests in three steps: refuse bad ones at once, load the asset on a worker, then
 * finish the request back on the main thread. serve_page_request hands a PageJob to a GTask; the
 * worker fills in the job's result and on_page_served turns it into a 200, 404 or 500. The GTask
 * owns the job, while the request is kept alive by a reference that on_page_served gives back.
 */
#include "shell/page/asset_scheme.h"

#include <memory>
#include <optional>
#include <string>

#include "shell/page/page_origin.h"
#include "shell/ipc/scheme_answer.h"
#include "shell/ipc/schemes.h"

namespace mirelo::shell {

namespace {

// Used by two threads without a lock: the worker writes `served` before it returns the task, and
// the main thread reads it only afterwards.
struct PageJob {
  const config::EmbeddedAssets* assets;
  std::string uri;
  std::optional<config::ServedAsset> served;
};

// An asset with the page origin's CORS header and our content security policy, which WebKit
// takes from a custom scheme's answer as from an HTTP one (the page and each worker script).
void finish_asset(WebKitURISchemeRequest* request, const std::string& type, GBytes* body) {
  // The stream holds its own reference to the bytes, so the caller's one, which this function
  // takes over, can go once the size is read.
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  gsize size = g_bytes_get_size(body);
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", kPageOrigin);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  soup_message_headers_replace(headers, "Content-Security-Policy", config::content_security_policy().c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// GBytes that own the body; it is dropped (a large one's pages given back) once WebKit has
// read the answer and let its stream go.
GBytes* body_bytes(config::AssetBody body) {
  auto holder = std::make_unique<config::AssetBody>(std::move(body));
  // Taken after the move to the heap, since moving the body may change where its data sits.
  const auto* data = holder->data();
  gsize size = holder->size();
  return g_bytes_new_with_free_func(
      data, size, [](gpointer p) { std::unique_ptr<config::AssetBody>(static_cast<config::AssetBody*>(p)); },
      holder.release());
}

void on_page_served(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  auto* job = static_cast<PageJob*>(g_task_get_task_data(G_TASK(result)));
  if (!job->served) {
    finish_text(request, 404, "not found");
  } else if (!job->served->body) {
    finish_text(request, 500, "the embedded asset is broken: " + job->served->body.error());
  } else {
    std::string type = job->served->content_type;
    // Only text gets a charset: "text/html" becomes "text/html; charset=utf-8", "image/png" stays
    // as it is.
    if (type.rfind("text/", 0) == 0) type += "; charset=utf-8";
    finish_asset(request, type, body_bytes(std::move(job->served->body).value()));
  }
  g_object_unref(request);
}

}  // namespace

void serve_page_request(WebKitURISchemeRequest* request, const config::EmbeddedAssets* assets) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (auto refusal = refuse_page_request(method ? method : "", uri ? uri : "")) {
    finish_text(request, refusal->status, refusal->text);
    return;
  }
  auto job = std::make_unique<PageJob>(PageJob{assets, uri ? uri : "", std::nullopt});
  GTask* task = g_task_new(nullptr, nullptr, &on_page_served, g_object_ref(request));
  g_task_set_task_data(task, job.release(), [](gpointer p) { std::unique_ptr<PageJob>(static_cast<PageJob*>(p)); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* j = static_cast<PageJob*>(data);
    // The worker touches the job alone, not the WebKit request; an empty `served` means no asset
    // matched.
    j->served = config::serve_asset(*j->assets, j->uri);
    g_task_return_boolean(t, TRUE);
  });
  // The running task keeps its own reference until the callback is done.
  g_object_unref(task);
}

}  // namespace mirelo::shell
