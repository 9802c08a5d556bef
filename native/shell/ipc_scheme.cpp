/*
 * Takes page calls from WebKit to the router in order of arrival. handle answers preflights and
 * refusals at once; an accepted call joins the arrived queue, and its body is read and parsed on a
 * GTask worker. The task's callback returns to the main thread, stores the result, marks the call
 * ready and lets route_ready empty the front of the queue. The queue and the Pending entries are
 * touched only on the main thread, so they need no lock.
 */
#include "shell/ipc_scheme.h"

#include <sodium.h>

#include <deque>
#include <exception>

#include "shell/ipc_body.h"
#include "shell/ipc_request.h"
#include "shell/scheme_answer.h"

namespace mirelo::shell {

namespace {

// 24 random bytes become 48 hex digits, and the extra byte of the buffer holds the terminator.
std::string random_token() {
  unsigned char raw[24];
  randombytes_buf(raw, sizeof raw);
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

// The pointer is into the map, so it is valid only until headers is changed or moved.
const char* header_or_null(const Headers& headers, const char* name) {
  auto it = headers.find(name);
  return it == headers.end() ? nullptr : it->second.c_str();
}

// One call from its arrival until it is routed.
struct Pending {
  GObjectPtr<WebKitURISchemeRequest> request;
  bool ready = false;
  IpcParse parsed;
};

}  // namespace

// Each read in progress shares this state, so it can outlive the IpcScheme. The router is held by
// reference and must outlive them both.
struct IpcScheme::State {
  Router& router;
  std::string window_label;
  std::function<WebKitWebView*()> view;
  std::string token = random_token();
  std::deque<std::shared_ptr<Pending>> arrived;

  State(Router& r, std::string label, std::function<WebKitWebView*()> v)
      : router(r), window_label(std::move(label)), view(std::move(v)) {}

  // Routes the calls whose bodies are in, up to the first one still being read.
  void route_ready() {
    // If A, B and C arrive and B is read first, nothing is routed; once A is in, A and B go out
    // together and C waits for its own body.
    while (!arrived.empty() && arrived.front()->ready) {
      std::shared_ptr<Pending> p = std::move(arrived.front());
      // The entry leaves the queue before its command runs, so a call to route_ready from within
      // that command cannot meet it again.
      arrived.pop_front();
      WebKitURISchemeRequest* request = p->request.get();
      if (!p->parsed.call) {
        finish_text(request, p->parsed.status, p->parsed.error);
        continue;
      }
      Invocation call;
      call.command = std::move(p->parsed.call->command);
      call.body = std::move(p->parsed.call->body);
      call.headers = std::move(p->parsed.call->headers);
      call.caller = CallerContext{window_label, true};
      call.reply = make_scheme_reply(request);
      // call is moved into route, so the catch blocks need their own pointer. If the command
      // answered before it threw, this reject has no effect.
      auto reply = call.reply;
      try {
        router.route(std::move(call));
      } catch (const std::exception& e) {
        reply->reject(std::string("command failed: ") + e.what());
      } catch (...) {
        reply->reject("command failed");
      }
    }
  }
};

namespace {

// What the worker thread needs and gives back.
struct ReadJob {
  std::shared_ptr<IpcScheme::State> state;
  std::shared_ptr<Pending> pending;
  GInputStream* stream;  // released on the main thread, where WebKit made it
  BodyPlan plan;
  std::string method, path;
  Headers headers;
  IpcParse parsed;
};

}  // namespace

IpcScheme::IpcScheme(Router& router, std::string window_label, std::function<WebKitWebView*()> view)
    : state_(std::make_shared<State>(router, std::move(window_label), std::move(view))) {}

IpcScheme::~IpcScheme() = default;

const std::string& IpcScheme::token() const { return state_->token; }

void IpcScheme::handle(WebKitURISchemeRequest* request) {
  const char* m = webkit_uri_scheme_request_get_http_method(request);
  const char* p = webkit_uri_scheme_request_get_path(request);
  std::string method = m ? m : "";
  std::string path = p ? p : "";
  Headers headers = request_headers(request);
  // Must come before the token check: a browser's preflight names the headers it wants to send but
  // does not carry their values.
  if (method == "OPTIONS") {
    finish_preflight(request, headers);
    return;
  }
  if (method != "POST") {
    // Used only for its refusal: any method but POST fails its first check with 405.
    IpcParse refused = parse_ipc_call(method, path, {}, std::string());
    finish_text(request, refused.status, refused.error);
    return;
  }
  WebKitWebView* view = state_->view();
  CallerFacts facts;
  facts.from_our_view = view && webkit_uri_scheme_request_get_web_view(request) == view;
  facts.page_uri = view ? webkit_web_view_get_uri(view) : nullptr;
  facts.origin = header_or_null(headers, "origin");
  facts.token = header_or_null(headers, kIpcTokenHeader);
  if (auto why = refuse_call(facts, state_->token)) {
    finish_text(request, 403, "IPC call refused: " + *why);
    return;
  }
  // Judged from the headers alone, so a call refused here costs no read and takes no place in the
  // queue.
  BodyPlan plan = plan_body(headers);
  if (plan.status) {
    finish_text(request, plan.status, plan.error);
    return;
  }

  auto pending = std::make_shared<Pending>();
  pending->request = GObjectPtr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  // Queued before the read starts, since this fixes the call's place whatever its body size.
  state_->arrived.push_back(pending);
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  // With no body there is nothing to wait for, yet the call still queues behind earlier ones.
  if (!in) {
    pending->parsed = parse_ipc_call(method, path, std::move(headers), std::string());
    pending->ready = true;
    state_->route_ready();
    return;
  }
  auto job = std::make_unique<ReadJob>(
      ReadJob{state_, pending, in, std::move(plan), std::move(method), std::move(path), std::move(headers), {}});
  // GTask runs this callback in the main context that was current when the task was made, after
  // the worker has returned.
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        auto* j = static_cast<ReadJob*>(g_task_get_task_data(G_TASK(result)));
        g_object_unref(j->stream);
        j->stream = nullptr;
        j->pending->parsed = std::move(j->parsed);
        j->pending->ready = true;
        j->state->route_ready();
      },
      nullptr);
  g_task_set_task_data(task, job.release(), [](gpointer d) { std::unique_ptr<ReadJob>(static_cast<ReadJob*>(d)); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer d, GCancellable*) {
    auto* j = static_cast<ReadJob*>(d);
    try {
      BodyRead read = read_body(j->stream, j->plan);
      // parsed.call stays empty here, which makes route_ready send the status and text instead of
      // routing.
      if (read.status) {
        j->parsed.status = read.status;
        j->parsed.error = std::move(read.error);
      } else {
        j->parsed = parse_ipc_call(j->method, j->path, std::move(j->headers), std::move(read.body));
      }
    } catch (const std::exception& e) {  // no room for a large body, say: answer, never end the process
      j->parsed = IpcParse{std::nullopt, 500, std::string("IPC failure: ") + e.what()};
    }
    // Reached after a caught failure too. Without it the call would never become ready and would
    // hold up those behind it. The result itself travels in parsed, not in this boolean.
    g_task_return_boolean(t, TRUE);
  });
  // The running task keeps its own reference until the callback is done.
  g_object_unref(task);
}

}  // namespace mirelo::shell
