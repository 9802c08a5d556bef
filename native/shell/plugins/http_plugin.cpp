/*
 * Fetches HTTP resources for the page with libcurl, on worker threads of its own. The fetch
 * command checks the URL, queues a Request and answers at once with its id; a worker runs it hop
 * by hop, while the page collects the head with fetch_send and the body in pieces with
 * fetch_read_body. Request carries data between the two sides under its mutex m, and the plugin's
 * mu_ guards the queue and the table of ids. Where both locks are needed mu_ is taken first, so
 * code that holds m must not call find or forget.
 */
#include "shell/plugins/http_plugin.h"

#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <deque>

namespace mirelo::shell::plugins {
namespace {

// on_body tests this before it adds a block, so the queue can go over it by part of one block.
constexpr std::size_t kMaxQueued = 4u << 20;  // body bytes held per request before curl waits
constexpr std::size_t kMaxReply = 1u << 20;   // body bytes in one fetch_read_body answer
constexpr long kMaxRedirects = 10;

// Fallback for status lines without a reason, as in HTTP/2. Unlisted codes give an empty text and
// not null, so the result can go straight into a std::string.
const char* reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

// Other 3xx codes, 300 and 304 among them, are handed to the page as answers.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Used for methods and header names: "X-Id" passes; "X Id", "X:Id" and an empty name do not. Line
// breaks are out too, so a name cannot end its line and start another header.
bool valid_token(const std::string& s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return c > 0x20 && c < 0x7f && std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
  });
}

// A line break would end the header early and let the rest pass as a further one; a NUL would cut
// the line where c_str() is used. An empty value is accepted.
bool valid_header_value(const std::string& s) {
  return std::none_of(s.begin(), s.end(),
                      [](unsigned char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::string trim(std::string s) {
  auto b = s.find_first_not_of(" \t\r\n");
  auto e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Built once, by the static in run(): C++ makes the other workers wait there until the first has
// finished curl_global_init.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

// One fetch from queueing to its end, shared through shared_ptr by the worker, the page's calls
// and the plugin's lists. The worker fills in head and body; a page's call that comes too early
// parks its reply here. Head, body and parked replies are guarded by m. cancelled is atomic
// because next_runnable and on_progress read it without that lock.
struct HttpPlugin::Request {
  long long rid = 0;
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<Bytes> body;
  // Borrowed from the plugin, whose destructor joins the workers before its members go.
  const UrlScope* scope = nullptr;
  HttpPlugin::Limits limits;
  std::string origin;  // scheme://host:port of the first hop: what the worker share counts

  std::mutex m;
  std::condition_variable cv;
  std::atomic<bool> cancelled{false};
  bool finished = false;  // the worker has returned

  // Response head.
  long status = 0;
  std::string status_text;
  Json response_headers = Json::array();
  bool head_ready = false;
  std::string head_error;  // the transfer failed before the head arrived
  std::shared_ptr<Reply> send_reply;

  // Body.
  std::deque<Bytes> chunks;
  std::size_t queued = 0;
  bool body_done = false;
  std::string body_error;
  std::shared_ptr<Reply> read_reply;
  bool end_delivered = false;  // the page has had the end of the body, or its error
  std::string blocked_url;  // a redirect target outside the scope
  bool reader_stalled = false;  // the page left a full buffer unread for the idle limit

  Json head_json() const {
    return Json{{"status", status},     {"statusText", status_text}, {"url", url},
                {"headers", response_headers}, {"rid", rid}};
  }

  // Called with m held: hand the head to a waiting fetch_send.
  void publish_head(CURL* curl) {
    // The head is published once; later calls from on_body and run() end here. If no fetch_send is
    // waiting, head_ready lets the next one take the head itself.
    if (head_ready) return;
    char* eff = nullptr;
    if (curl && curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff) url = eff;
    head_ready = true;
    if (send_reply) std::exchange(send_reply, nullptr)->resolve(head_json());
  }

  // Called with m held: answer a waiting body read when there is something to give.
  void serve_read() {
    // Queued bytes go before an error or the end, so the page gets what arrived even if the
    // transfer broke off later. The last byte of an answer says what it is: 0 follows data, a lone
    // 1 is the end of the body. With no read waiting, the data stays queued.
    if (!read_reply) return;
    if (!chunks.empty()) {
      // Hand over what has gathered, up to kMaxReply, so large bodies need few round trips.
      Bytes c = std::move(chunks.front());
      chunks.pop_front();
      // The first block goes out whatever its size. Blocks of 700000 and 400000 bytes need two
      // answers, as their sum of 1100000 is over 1048576.
      while (!chunks.empty() && c.size() + chunks.front().size() <= kMaxReply) {
        c.insert(c.end(), chunks.front().begin(), chunks.front().end());
        chunks.pop_front();
      }
      // Must come before the marker byte is added, which was not counted in queued.
      queued -= c.size();
      c.push_back(0);
      std::exchange(read_reply, nullptr)->resolve_bytes(std::move(c));
      cv.notify_all();
    } else if (!body_error.empty()) {
      end_delivered = true;
      std::exchange(read_reply, nullptr)->reject(body_error);
    } else if (body_done) {
      end_delivered = true;
      std::exchange(read_reply, nullptr)->resolve_bytes(Bytes{1});
    }
  }

  // Answers the parked replies at once, while the worker stops a little later: the notify wakes
  // on_body from its wait, and otherwise a curl callback sees the flag. A second call finds the
  // replies gone.
  void cancel() {
    std::lock_guard lock(m);
    cancelled = true;
    if (send_reply) std::exchange(send_reply, nullptr)->reject("request cancelled");
    if (read_reply) std::exchange(read_reply, nullptr)->reject("request cancelled");
    chunks.clear();
    queued = 0;
    cv.notify_all();
  }

  static size_t on_header(char* data, size_t size, size_t n, void* self) {
    // curl hands over one header line at a time, those of 1xx and redirect responses included. A
    // return value other than size * n makes it stop the transfer, which is what the 0 is for.
    auto* r = static_cast<Request*>(self);
    std::string line(data, size * n);
    if (r->cancelled) return 0;
    std::lock_guard lock(r->m);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new response (after a 1xx): start its head afresh.
      r->response_headers = Json::array();
      r->redirecting = false;
      // In "HTTP/1.1 404 Not Found" sp is 8 and sp2 is 12, giving 404 and "Not Found". "HTTP/2
      // 200" carries no reason, so reason_phrase supplies "OK".
      auto sp = line.find(' ');
      r->status = sp == std::string::npos ? 0 : std::strtol(line.c_str() + sp + 1, nullptr, 10);
      auto sp2 = sp == std::string::npos ? std::string::npos : line.find(' ', sp + 1);
      std::string reason = sp2 == std::string::npos ? "" : trim(line.substr(sp2 + 1));
      r->status_text = reason.empty() ? reason_phrase(r->status) : reason;
      return size * n;
    }
    std::string t = trim(line);
    // An empty line ends a head. After a 100 another head follows, so nothing is published; a 302
    // with a location sets redirecting; a 302 without one goes to the page just as a 200 does.
    if (t.empty()) {
      bool has_location = std::any_of(r->response_headers.begin(), r->response_headers.end(),
                                      [](const Json& h) { return h[0] == "location"; });
      bool final_head = r->status >= 200 && !(is_redirect(r->status) && has_location);
      if (r->status == 101) final_head = true;
      if (final_head) r->publish_head(r->curl);
      else if (r->status >= 200) r->redirecting = true;  // followed by run(), once its target is checked
      return size * n;
    }
    auto colon = t.find(':');
    if (colon != std::string::npos) {
      std::string name = t.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      r->response_headers.push_back(Json::array({name, trim(t.substr(colon + 1))}));
    }
    return size * n;
  }

  static size_t on_body(char* data, size_t size, size_t n, void* self) {
    auto* r = static_cast<Request*>(self);
    std::unique_lock lock(r->m);
    if (r->cancelled) return 0;
    if (r->redirecting) return size * n;  // a redirect's own body is not the answer
    r->publish_head(r->curl);
    // The page reads as the body comes; one that stops must not hold the worker for ever.
    if (!r->cv.wait_for(lock, std::chrono::seconds(r->limits.idle_seconds),
                        [r] { return r->cancelled || r->queued < kMaxQueued; })) {
      r->reader_stalled = true;
      return 0;
    }
    if (r->cancelled) return 0;
    // curl's buffer is valid just during the callback, so the bytes are copied.
    r->chunks.emplace_back(reinterpret_cast<std::uint8_t*>(data),
                           reinterpret_cast<std::uint8_t*>(data) + size * n);
    r->queued += size * n;
    r->serve_read();
    return size * n;
  }

  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // curl calls this from time to time even when no data moves, so a cancelled request ends
    // although the server is silent. A value other than 0 aborts the transfer.
    return static_cast<Request*>(self)->cancelled ? 1 : 0;
  }

  // Every request curl is about to send, redirects included, must lie in the scope.
  static int on_prereq(void* self, char*, char*, int, int) {
    auto* r = static_cast<Request*>(self);
    char* eff = nullptr;
    // Runs once the connection stands and before the request is sent, on the address curl itself
    // holds. An address that cannot be read counts as not allowed.
    if (curl_easy_getinfo(r->curl, CURLINFO_EFFECTIVE_URL, &eff) != CURLE_OK || !eff ||
        !r->scope->allows(eff)) {
      std::lock_guard lock(r->m);
      r->blocked_url = eff ? eff : "";
      return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
  }

  CURL* curl = nullptr;
  bool redirecting = false;  // the current response is a redirect that run() follows

  // The method and body of the next hop, as browsers do: 303 turns into GET (HEAD stays),
  // and so do 301 and 302 after a POST; 307 and 308 keep both.
  static void redirected(long status, std::string& method, const Bytes*& data) {
    // A PUT answered with 301 stays a PUT with its body; answered with 303 it becomes a GET
    // without one.
    bool to_get = (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
    if (to_get) {
      method = "GET";
      data = nullptr;
    }
  }

  static bool same_origin(const std::string& a, const std::string& b) {
    auto x = parse_url(a), y = parse_url(b);
    // A URL that cannot be parsed matches nothing, so run() then drops the credentials.
    return x && y && x->scheme == y->scheme && x->host == y->host && x->port == y->port;
  }

  // Runs on a worker, with one pass of the loop per hop on a single handle. The hop variables hold
  // what the next request sends, while method and body keep the page's values. m is not held
  // during curl_easy_perform, because the callbacks lock it themselves.
  void run() {
    static CurlGlobal global;
    std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> list(nullptr, curl_slist_free_all);
    char errbuf[CURL_ERROR_SIZE] = {0};
    // Reported as it stands if no handle can be made, since the loop is then skipped.
    CURLcode rc = CURLE_FAILED_INIT;
    std::string hop_url = url, hop_method = method;
    const Bytes* hop_body = body ? &*body : nullptr;
    bool send_authorization = true;
    for (long hop = 0; handle; ++hop) {
      curl = handle.get();
      CURL* h = curl;
      // Clears the last hop's options but keeps open connections for reuse. It has to come before
      // list.reset(), as the handle points at the old header list until then.
      curl_easy_reset(h);
      errbuf[0] = 0;
      curl_easy_setopt(h, CURLOPT_URL, hop_url.c_str());
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
      // Redirects are followed below, so that each target is checked before it is connected to.
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
      // Less than one byte a second for the idle limit: the server has stalled.
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.idle_seconds);
      curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
      curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
      curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Request::on_header);
      curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Request::on_body);
      curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Request::on_progress);
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
      curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Request::on_prereq);
      curl_easy_setopt(h, CURLOPT_PREREQDATA, this);
      list.reset();
      for (const auto& [name, value] : headers) {
        // Credentials do not follow a redirect to another origin.
        if (!send_authorization && (strcasecmp(name.c_str(), "authorization") == 0 ||
                                    strcasecmp(name.c_str(), "cookie") == 0))
          continue;
        // For an empty value curl expects "Name;", because "Name:" would suppress the header
        // instead of sending it empty.
        std::string line = name + (value.empty() ? ";" : ": " + value);
        list.reset(curl_slist_append(list.release(), line.c_str()));
      }
      // curl would otherwise add "Expect: 100-continue" to larger bodies.
      list.reset(curl_slist_append(list.release(), "Expect:"));
      curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
      // HEAD uses NOBODY so that curl does not wait for a body, and a POST with data gets its
      // method from POSTFIELDS below. Other cases name the method, a GET with a body included,
      // which POSTFIELDS would otherwise turn into a POST.
      if (hop_method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
      } else if (hop_method == "POST" && hop_body) {
        // Plain POST.
      } else if (hop_method != "GET" || hop_body) {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, hop_method.c_str());
      }
      if (hop_body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop_body->size()));
        // curl does not copy this data; hop_body points into the Request, which outlives the
        // transfer.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, hop_body->data());
      } else if (hop_method == "POST") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
      }
      rc = curl_easy_perform(h);
      if (rc == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t connected = 0;
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected);
        auto where = parse_url(hop_url);
        std::string host = where ? where->host + ":" + std::to_string(where->port) : hop_url;
        // A connect time of zero means the connection never stood, so the connect limit ran out;
        // otherwise the low-speed limit did. The text replaces curl's own in errbuf, which is
        // reported at the end.
        if (connected == 0)
          std::snprintf(errbuf, sizeof errbuf, "request timed out: could not connect to %s within %ld s",
                        host.c_str(), limits.connect_seconds);
        else
          std::snprintf(errbuf, sizeof errbuf, "request timed out: nothing received from %s for %ld s",
                        host.c_str(), limits.idle_seconds);
      }
      long status = 0;
      char* next = nullptr;
      bool follow;
      {
        std::lock_guard lock(m);
        // The transfer is over, but cancel can still come from another thread, hence the lock.
        follow = rc == CURLE_OK && redirecting && !cancelled;
        status = this->status;
      }
      if (!follow || curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) {
        if (follow) {  // a redirect without a usable target is the answer itself
          std::lock_guard lock(m);
          redirecting = false;
          publish_head(curl);
        }
        break;
      }
      // Copied because the string belongs to the handle and would not survive the reset at the
      // next hop.
      std::string target = next;
      // hop starts at 0, so ten redirects are followed, eleven requests in all; one more redirect
      // is an error.
      if (hop >= kMaxRedirects) {
        std::snprintf(errbuf, sizeof errbuf, "Maximum (%ld) redirects followed", kMaxRedirects);
        rc = CURLE_TOO_MANY_REDIRECTS;
        break;
      }
      // rc is still CURLE_OK on this way out. blocked_url alone marks the failure, which is why it
      // is tested first below.
      if (!scope->allows(target)) {
        std::lock_guard lock(m);
        blocked_url = target;
        break;
      }
      // Has to be compared before hop_url is overwritten.
      if (!same_origin(hop_url, target)) send_authorization = false;
      redirected(status, hop_method, hop_body);
      hop_url = target;
    }
    std::lock_guard lock(m);
    // After a cancel the parked replies have been answered already, so nothing is reported.
    if (!cancelled) {
      std::string error;
      if (!blocked_url.empty()) {
        error = url_not_allowed(blocked_url);
      } else if (reader_stalled) {
        error = "request stopped: the body was not read for " + std::to_string(limits.idle_seconds) + " s";
      } else if (rc != CURLE_OK) {
        error = errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc);
      }
      if (!error.empty()) {
        // Before the head, an error belongs to fetch_send: it goes to the parked reply and stays
        // in head_error for a later call. After the head it becomes body_error, which serve_read
        // hands out once the queued blocks are gone.
        if (!head_ready) {
          head_error = error;
          if (send_reply) {
            end_delivered = true;
            std::exchange(send_reply, nullptr)->reject(error);
          }
        } else {
          body_error = error;
        }
      } else {
        publish_head(curl);
        body_done = true;
      }
      serve_read();
    }
    curl = nullptr;
    finished = true;
  }
};

HttpPlugin::HttpPlugin(UrlScope scope, std::size_t workers, Limits limits)
    : CommandPlugin("http"), scope_(std::move(scope)), limits_(limits) {
  // With no worker at all, queued requests would wait for ever. The share worked out below is 6 of
  // 8 workers, 3 of 4, 1 of 2 and 1 of 1.
  workers = std::max<std::size_t>(workers, 1);
  // A quarter of the workers (at least one) stays free of any one origin.
  per_origin_ = workers > 1 ? workers - std::max<std::size_t>(1, workers / 4) : 1;
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  on("fetch", [this](Invocation& call) { fetch(call); });
  on("fetch_send", [this](Invocation& call) {
    std::string error;
    auto r = find(call, error);
    if (!r) return call.reply->reject(error);
    // The worker may be ahead of this call or behind it. A failure or a finished head is answered
    // at once; otherwise the reply is parked, and there is room for one.
    std::lock_guard lock(r->m);
    if (r->cancelled) return call.reply->reject("request cancelled");
    if (!r->head_error.empty()) {
      r->end_delivered = true;
      call.reply->reject(r->head_error);
      return;
    }
    if (r->head_ready) return call.reply->resolve(r->head_json());
    if (r->send_reply) return call.reply->reject("the response of this request is already awaited");
    r->send_reply = call.reply;
  });
  on("fetch_read_body", [this](Invocation& call) {
    std::string error;
    auto r = find(call, error);
    if (!r) return call.reply->reject(error);
    // Carries the outcome out of the locked blocks, because forget takes mu_ and must not run
    // while m is held.
    bool ended = false;
    {
      std::lock_guard lock(r->m);
      if (r->cancelled) return call.reply->reject("request cancelled");
      if (!r->head_ready) return call.reply->reject("the response has not been received yet");
      if (r->end_delivered) {
        ended = true;
        call.reply->reject("the body of request " + std::to_string(r->rid) + " has already ended");
      }
    }
    if (ended) return forget(r->rid);
    {
      std::lock_guard lock(r->m);
      if (r->read_reply) return call.reply->reject("a body read of this request is already pending");
      r->read_reply = call.reply;
      // Worked out before serve_read changes the state: with no blocks left and the body over,
      // this very read gets the end or the error.
      ended = r->chunks.empty() && (r->body_done || !r->body_error.empty());
      r->serve_read();
    }
    // The last read of a body ends the request.
    if (ended) forget(r->rid);
  });
  auto cancel = [this](Invocation& call) {
    std::string error;
    auto r = find(call, error);
    if (!r) return call.reply->reject(error);
    // Answers the parked replies before the id goes. A worker still busy with the request keeps it
    // alive through its own pointer.
    r->cancel();
    forget(r->rid);
    call.reply->resolve(nullptr);
  };
  on("fetch_cancel", cancel);
  on("fetch_cancel_body", cancel);
}

HttpPlugin::~HttpPlugin() {
  std::vector<std::shared_ptr<Request>> all;
  {
    std::lock_guard lock(mu_);
    stop_ = true;
    for (auto& [rid, r] : requests_) all.push_back(r);
    // A running request may have lost its id through forget already, so requests_ alone would miss
    // it and the join below would wait for the whole transfer.
    for (auto& r : running_) all.push_back(r);
    requests_.clear();
    queue_.clear();
  }
  for (auto& r : all) r->cancel();
  cv_.notify_all();
  for (auto& t : workers_) t.join();
}

// The first waiting request whose origin still has a share of the workers left; cancelled
// ones are dropped on the way.
std::shared_ptr<HttpPlugin::Request> HttpPlugin::next_runnable() {
  // The caller must hold mu_. If A has its full share running and the queue holds A, B, then B is
  // returned and A keeps its place.
  for (auto it = queue_.begin(); it != queue_.end();) {
    if ((*it)->cancelled) {
      it = queue_.erase(it);
      continue;
    }
    if (running_by_origin_[(*it)->origin] < per_origin_) {
      auto r = std::move(*it);
      queue_.erase(it);
      return r;
    }
    ++it;
  }
  return nullptr;
}

void HttpPlugin::work() {
  for (;;) {
    std::shared_ptr<Request> r;
    {
      std::unique_lock lock(mu_);
      // The predicate has a side effect: next_runnable takes the request out of the queue, so r
      // must be run once the wait ends. stop_ is tested first, so nothing is taken out during
      // shutdown.
      cv_.wait(lock, [&] { return stop_ || (r = next_runnable()) != nullptr; });
      if (stop_) return;
      running_.push_back(r);
      ++running_by_origin_[r->origin];
    }
    // Runs without mu_, so other workers and the page's calls can go on during a long transfer.
    r->run();
    std::lock_guard lock(mu_);
    running_.erase(std::find(running_.begin(), running_.end(), r));
    // Dropping the entry at zero keeps the map from growing with the number of origins visited.
    if (--running_by_origin_[r->origin] == 0) running_by_origin_.erase(r->origin);
    // A request held back by its origin's share may run now, on any idle worker.
    cv_.notify_all();
  }
}

// The shared_ptr keeps the request valid after mu_ is released, even if its id is forgotten
// meanwhile. On null, `error` holds the text for the reply.
std::shared_ptr<HttpPlugin::Request> HttpPlugin::find(const Invocation& call, std::string& error) {
  auto rid = int_arg(args_of(call), "rid");
  if (!rid) {
    error = "missing `rid`";
    return nullptr;
  }
  std::lock_guard lock(mu_);
  auto it = requests_.find(*rid);
  if (it == requests_.end()) {
    error = "unknown request id " + std::to_string(*rid) + " (finished or cancelled)";
    return nullptr;
  }
  return it->second;
}

void HttpPlugin::forget(long long rid) {
  std::lock_guard lock(mu_);
  requests_.erase(rid);
}

// Requests whose worker is done and whose page has had the whole answer are of no further use.
void HttpPlugin::reap_finished() {
  std::lock_guard lock(mu_);
  for (auto it = requests_.begin(); it != requests_.end();) {
    auto& r = *it->second;
    std::lock_guard rl(r.m);
    if (r.finished && r.end_delivered) it = requests_.erase(it);
    else ++it;
  }
}

// The request is registered at the very end, after its arguments have passed, so a rejected call
// leaves nothing in the queue or the table.
void HttpPlugin::fetch(Invocation& call) {
  reap_finished();
  const Json& config = object_arg(args_of(call), "clientConfig");
  auto url = string_arg(config, "url");
  if (!url) return call.reply->reject("missing `clientConfig.url`");
  std::string method = string_arg(config, "method").value_or("GET");
  // run() and redirected() compare with "GET", "POST" and "HEAD", so "post" has to become "POST"
  // here.
  std::transform(method.begin(), method.end(), method.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (!valid_token(method)) return call.reply->reject("invalid method: " + method);

  // Check the URL as curl itself will read it, not only as text.
  auto parsed = parse_url(*url);
  // Stays false unless both parsers agree on scheme, host and port and the URL has no user part.
  // Otherwise the scope could approve one host while curl connects to another.
  bool same = false;
  if (parsed && scope_.allows(*url)) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
    if (u && curl_url_set(u.get(), CURLUPART_URL, url->c_str(), 0) == CURLUE_OK) {
      char *host = nullptr, *port = nullptr, *user = nullptr, *scheme = nullptr;
      curl_url_get(u.get(), CURLUPART_HOST, &host, 0);
      // The flag makes curl give the scheme's own port when the URL names none, "443" for https,
      // so it can be compared with parsed->port.
      curl_url_get(u.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
      bool has_user = curl_url_get(u.get(), CURLUPART_USER, &user, 0) == CURLUE_OK;
      curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0);
      std::string h = host ? host : "";
      std::transform(h.begin(), h.end(), h.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      same = !has_user && scheme && parsed->scheme == scheme && h == parsed->host && port &&
             std::to_string(parsed->port) == port;
      // Parts that were not found are still null, which curl_free accepts.
      curl_free(host);
      curl_free(port);
      curl_free(user);
      curl_free(scheme);
    }
  }
  if (!same) return call.reply->reject(url_not_allowed(*url));

  auto request = std::make_shared<Request>();
  request->method = method;
  request->url = *url;
  request->scope = &scope_;
  request->limits = limits_;
  request->origin = parsed->scheme + "://" + parsed->host + ":" + std::to_string(parsed->port);
  auto hit = config.find("headers");
  if (hit != config.end() && !hit->is_null()) {
    if (!hit->is_array()) return call.reply->reject("`headers` must be a list of name, value pairs");
    for (const auto& pair : *hit) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return call.reply->reject("`headers` must be a list of name, value pairs");
      auto name = pair[0].get<std::string>();
      auto value = pair[1].get<std::string>();
      if (!valid_token(name) || !valid_header_value(value))
        return call.reply->reject("invalid header: " + name);
      request->headers.emplace_back(name, value);
    }
  }
  auto dit = config.find("data");
  // Absent or null data means no body, while an empty string gives a body of zero bytes.
  if (dit != config.end() && !dit->is_null()) {
    Bytes body;
    if (dit->is_string()) {
      auto s = dit->get<std::string>();
      body.assign(s.begin(), s.end());
    } else if (dit->is_array()) {
      body.reserve(dit->size());
      for (const auto& v : *dit) {
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 255)
          return call.reply->reject("`data` must hold bytes");
        body.push_back(static_cast<std::uint8_t>(v.get<long long>()));
      }
    } else {
      return call.reply->reject("`data` must hold bytes");
    }
    request->body = std::move(body);
  }

  long long rid;
  {
    // The id is set and the request entered in table and queue under one lock, so neither a worker
    // nor a page's call can meet it half registered.
    std::lock_guard lock(mu_);
    rid = next_rid_++;
    request->rid = rid;
    requests_[rid] = request;
    queue_.push_back(request);
  }
  // One new request needs one worker. If its origin's share is used up, the woken worker goes back
  // to waiting, and the notify_all in work() brings the request up again.
  cv_.notify_one();
  call.reply->resolve(rid);
}

}  // namespace mirelo::shell::plugins
