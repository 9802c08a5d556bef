/*
 * Takes a request of the IPC scheme on the main thread, checks its caller, has its body read on a
 * worker thread and routes the resulting call. Each call gets a place in the arrived queue before
 * its body is read, and route_ready works only from the front, so calls are routed in arrival
 * order however long their bodies take. Parts that share a stream id meet in one BodyStream, and
 * only the part at offset 0 takes a place in the queue. The queue and the stream table are touched
 * on the main thread alone; workers fill a Pending or a BodyStream and then hop back.
 */
#include "shell/ipc/ipc_scheme.h"

#include <sodium.h>

#include <deque>
#include <exception>
#include <map>
#include <set>
#include <thread>

#include "shell/ipc/ipc_body.h"
#include "shell/ipc/ipc_request.h"
#include "shell/app/main_thread.h"
#include "shell/ipc/scheme_answer.h"

namespace mirelo::shell {

namespace {

// 24 random bytes become 48 hex digits, and the extra char holds the terminating zero.
std::string random_token() {
  unsigned char raw[24];
  randombytes_buf(raw, sizeof raw);
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

// The pointer looks into the map, so it is valid only while that header stays in place.
const char* header_or_null(const Headers& headers, const char* name) {
  auto it = headers.find(name);
  return it == headers.end() ? nullptr : it->second.c_str();
}

// Runs `work` on a worker thread, then `done` on the main thread; `in` (WebKit's, made on the
// main thread) is released there.
void run_in_thread(GInputStream* in, std::function<void()> work, std::function<void()> done) {
  struct Job {
    GInputStream* in;
    std::function<void()> work, done;
  };
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        auto* j = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
        if (j->in) g_object_unref(j->in);
        j->in = nullptr;
        if (j->done) j->done();
      },
      nullptr);
  g_task_set_task_data(task, new Job{in, std::move(work), std::move(done)},
                       [](gpointer d) { delete static_cast<Job*>(d); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer d, GCancellable*) {
    auto* j = static_cast<Job*>(d);
    j->work();
    g_task_return_boolean(t, TRUE);
  });
  // The running task holds a reference of its own, so this only gives up the creator's.
  g_object_unref(task);
}

// One call from its arrival until it is routed.
struct Pending {
  GObjectPtr<WebKitURISchemeRequest> request;
  // Set on the main thread once `parsed` is final; until then another thread may still be writing
  // `parsed`, so route_ready must not read it.
  bool ready = false;
  IpcParse parsed;
};

}  // namespace

// A body coming in parts: made by whichever part comes first, the call's part or another.
struct StreamEntry {
  std::shared_ptr<BodyStream> stream;
  std::string path;  // the command every part names
  bool head = false;  // the call's own part has come
  gint64 since = 0;   // monotonic µs
};

struct IpcScheme::State : std::enable_shared_from_this<IpcScheme::State> {
  Router& router;
  std::string window_label;
  std::function<WebKitWebView*()> view;
  std::string token = random_token();
  std::deque<std::shared_ptr<Pending>> arrived;
  std::map<std::string, StreamEntry> streams;
  // Streams lately done with: parts still coming for them are refused at once.
  std::set<std::string> ended;
  std::deque<std::string> ended_order;
  guint sweep_source = 0;

  // The set answers lookups and the queue remembers age: the 257th id pushes out the oldest. An id
  // already present returns early, so it never stands in the queue twice.
  void mark_ended(const std::string& id) {
    if (!ended.insert(id).second) return;
    ended_order.push_back(id);
    if (ended_order.size() > 256) {
      ended.erase(ended_order.front());
      ended_order.pop_front();
    }
  }

  State(Router& r, std::string label, std::function<WebKitWebView*()> v)
      : router(r), window_label(std::move(label)), view(std::move(v)) {}

  ~State() {
    if (sweep_source) g_source_remove(sweep_source);
  }

  // Forgets streams that are done with, and gives up on parts whose call never came.
  void sweep() {
    const gint64 now = g_get_monotonic_time();
    for (auto it = streams.begin(); it != streams.end();) {
      StreamEntry& e = it->second;
      // Counted from the first part and not renewed by later ones: 20000 ms is 20,000,000 µs. Once
      // the call's part has come, this limit no longer applies and the reader's own wait takes
      // over.
      if (!e.head && now - e.since > std::chrono::duration_cast<std::chrono::microseconds>(kPartWait).count())
        e.stream->fail("invalid IPC call: body stream " + it->first + " has no call");
      // Complete means every byte was added, so no further part could fit. The entry can go while
      // a command is still taking parts, since the command shares ownership of the stream.
      if (e.stream->failed() || (e.head && e.stream->complete())) {
        mark_ended(it->first);
        it = streams.erase(it);
      } else {
        ++it;
      }
    }
    if (!streams.empty() && !sweep_source) {
      // The timer holds a weak pointer so that it does not keep the state alive.
      std::weak_ptr<State>* weak = new std::weak_ptr<State>(shared_from_this());
      sweep_source = g_timeout_add_seconds_full(
          G_PRIORITY_DEFAULT, 5,
          [](gpointer d) -> gboolean {
            auto self = static_cast<std::weak_ptr<State>*>(d)->lock();
            if (!self) return G_SOURCE_REMOVE;
            // The timer fires once. Clearing the id first lets the sweep below arm a new one if
            // streams remain.
            self->sweep_source = 0;
            self->sweep();
            return G_SOURCE_REMOVE;
          },
          weak, [](gpointer d) { delete static_cast<std::weak_ptr<State>*>(d); });
    }
  }

  void handle_part(WebKitURISchemeRequest* request, const std::string& method, const std::string& path,
                   Headers headers, BodyPlan plan, GInputStream* in);

  // Routes the calls whose bodies are in, up to the first one still being read.
  void route_ready() {
    // If the first call is still being read and the second is ready, both wait; when the first
    // becomes ready, one pass routes the two in order.
    while (!arrived.empty() && arrived.front()->ready) {
      std::shared_ptr<Pending> p = std::move(arrived.front());
      // Taken off the queue before routing, so a nested route_ready would not see the same call
      // again.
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
      // Callers that are not our own page were refused on arrival, hence the fixed true.
      call.caller = CallerContext{window_label, true};
      call.reply = make_scheme_reply(request);
      // The call is moved into the router, so a second handle is needed to answer if routing
      // throws.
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
  // Answered before the caller checks because a preflight does not carry the token itself.
  if (method == "OPTIONS") {
    finish_preflight(request, headers);
    return;
  }
  if (method != "POST") {
    // parse_ipc_call checks the method first, so this yields its 405 answer.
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
  BodyPlan plan = plan_body(headers);
  if (plan.status) {
    finish_text(request, plan.status, plan.error);
    return;
  }

  // Fetched only after the refusals above, so those have no stream to release. From here each path
  // must pass `in` to run_in_thread or unref it.
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  if (plan.part) {
    state_->handle_part(request, method, path, std::move(headers), std::move(plan), in);
    return;
  }
  auto pending = std::make_shared<Pending>();
  pending->request = GObjectPtr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  state_->arrived.push_back(pending);
  if (!in) {
    pending->parsed = parse_ipc_call(method, path, std::move(headers), std::string());
    pending->ready = true;
    state_->route_ready();
    return;
  }
  // The callback's copy keeps the state alive until the read is done, even if the IpcScheme is
  // destroyed meanwhile.
  auto state = state_;
  run_in_thread(
      in,
      [in, pending, plan = std::move(plan), method = std::move(method), path = std::move(path),
       headers = std::move(headers)]() mutable {
        try {
          BodyRead read = read_body(in, plan);
          if (read.status) {
            pending->parsed = IpcParse{std::nullopt, read.status, std::move(read.error)};
          } else {
            pending->parsed = parse_ipc_call(method, path, std::move(headers), std::move(read.body));
          }
        } catch (const std::exception& e) {  // no room for a large body, say: answer, never end the process
          pending->parsed = IpcParse{std::nullopt, 500, std::string("IPC failure: ") + e.what()};
        }
      },
      [state, pending] {
        pending->ready = true;
        state->route_ready();
      });
}

namespace {



}  // namespace

void IpcScheme::State::handle_part(WebKitURISchemeRequest* request, const std::string& method,
                                   const std::string& path, Headers headers, BodyPlan plan, GInputStream* in) {
  const StreamPart& part = *plan.part;
  // Without this, a late part would open a new stream under the old id and wait there for a call
  // that never comes.
  if (ended.count(part.id)) {
    if (in) g_object_unref(in);
    finish_text(request, 400, "invalid IPC call: body stream " + part.id + " has ended");
    return;
  }
  auto [it, made] = streams.try_emplace(part.id);
  StreamEntry& entry = it->second;
  if (made) {
    entry.stream = std::make_shared<BodyStream>(part.total);
    entry.path = path;
    entry.since = g_get_monotonic_time();
  } else {
    // A part that contradicts the others spoils the whole body: the call fails now rather
    // than waiting for bytes that will not come.
    std::string refused;
    if (entry.stream->total() != part.total || entry.path != path)
      refused = "invalid IPC call: the parts of body stream " + part.id + " disagree on their call";
    else if (part.head() && entry.head)
      refused = "invalid IPC call: body stream " + part.id + " already has its call";
    if (!refused.empty()) {
      if (in) g_object_unref(in);
      // Failing the stream answers the parts already waiting, and the sweep then records the id as
      // ended.
      entry.stream->fail(refused);
      finish_text(request, 400, refused);
      sweep();
      return;
    }
  }
  // Held separately because the entry may be erased while a worker is still filling the stream.
  std::shared_ptr<BodyStream> stream = entry.stream;
  auto self = shared_from_this();
  auto forget_if_done = [self] { self->sweep(); };

  if (!part.head()) {
    auto reply = make_scheme_reply(request);
    // A part's request stays open until its bytes are used, and is then answered with JSON null,
    // or with the reason they were not.
    BodyStream::Ack ack = [reply](const std::string* error) {
      if (error)
        reply->reject(*error);
      else
        reply->resolve(nullptr);
    };
    run_in_thread(in, [in, plan = std::move(plan), stream, ack] { read_part_into(in, plan, *stream, ack); },
                  forget_if_done);
    return;
  }

  // The call itself: routed in its turn among the other calls.
  entry.head = true;
  auto pending = std::make_shared<Pending>();
  pending->request = GObjectPtr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  arrived.push_back(pending);
  // Parsed with an empty body to check the command and headers right away; the real body is put in
  // below, as a stream or as gathered bytes.
  pending->parsed = parse_ipc_call(method, path, std::move(headers), Bytes{});
  if (!pending->parsed.call) {
    stream->fail(pending->parsed.error);
    if (in) g_object_unref(in);
    pending->ready = true;
    sweep();
    route_ready();
    return;
  }
  // Reading starts before routing so the command finds bytes on the way. No ack is passed, since
  // this request is answered by the command's own reply.
  run_in_thread(in, [in, plan, stream] { read_part_into(in, plan, *stream, nullptr); }, forget_if_done);
  if (router.takes_body_stream(pending->parsed.call->command)) {
    // Ties the stream to the call: when the call lets go of its body early, the stream fails and
    // later parts are refused.
    pending->parsed.call->body = std::make_shared<StreamedBody>(stream);
    pending->ready = true;
    route_ready();
    return;
  }
  // A command that wants its body whole gets it once every part is in. Gathering waits on parts
  // read by the shared task pool, so it has a thread of its own.
  std::thread([self, pending, stream] {
    // Blocks until all parts are in, one fails, or none comes for 20 seconds. Calls queued behind
    // this one wait as well. A failure leaves a status and text in `parsed`, which route_ready
    // sends.
    pending->parsed = gather(*stream, std::move(*pending->parsed.call));
    run_on_main_thread([self, pending] {
      pending->ready = true;
      self->sweep();
      self->route_ready();
    });
  }).detach();
}

}  // namespace mirelo::shell
