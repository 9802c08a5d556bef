/*
 * Drives the http plugin through its text commands against real sockets on the loopback address. A
 * fetch call checks its arguments and answers with a request id, fetch_send answers with the
 * response head, and fetch_read_body is repeated until it answers with a lone end marker. The
 * fixture owns two servers that answer and one port that stays silent, and the scope handed to the
 * plugin decides which of them it may reach. Tests that need another scope, worker count or time
 * limit replace the plugin before they start the fetches concerned. Handlers run on server
 * threads, so what they share with a test goes through atomics or shared futures.
 */
#include "shell/plugins/http_plugin.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "test_support.h"

namespace mirelo::shell::plugins {
namespace {

using testing::call;
using testing::FakeReply;

// A loopback server on a free port, run on its own thread. Ready once its worker threads exist:
// the server says it runs before it starts them, and a test that counts the process's threads
// must not see them arrive later.
class TestServer {
 public:
  // Binding comes first, so the port is known before the listening thread starts and url() works
  // as soon as the constructor returns.
  TestServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The server calls this factory on its own thread once it begins to listen. The pool creates
    // its threads in its constructor, so setting the flag after that line means they exist.
    server_.new_task_queue = [this] {
      auto* pool = new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT);
      workers_started_ = true;
      return pool;
    };
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!workers_started_ || !server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stopping makes listen_after_bind return, which lets the join finish. Without the join,
  // destroying a thread that is still joinable would terminate the process.
  ~TestServer() {
    server_.stop();
    thread_.join();
  }
  httplib::Server& s() { return server_; }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  // Written on the server thread and polled by the constructor, hence atomic.
  std::atomic<bool> workers_started_{false};
  std::thread thread_;
};

// A port that listens but never accepts nor answers; connections that reach it wait in its
// backlog, where they can be counted.
class SilentPort {
 public:
  SilentPort() {
    // Non-blocking, so that accept in connections() fails at once when no connection is waiting
    // instead of stalling the test.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays zero from the initialiser, which asks the kernel for a free one; getsockname
    // below reads back which it chose. The kernel completes connections into the backlog without
    // an accept, so a client sees a working connection and then silence.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 512);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentPort() {
    // The accepted sockets stay open until here. Closing one earlier would end its client's wait,
    // and the fetch would no longer hang.
    for (int c : accepted_) ::close(c);
    ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Connections made to it so far.
  int connections() {
    // Drains the backlog into the list, so the result is a running total: a connection that its
    // client has since closed still counts. Three hanging fetches and one later one therefore give
    // 4, even after the three were cancelled.
    for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0;) accepted_.push_back(c);
    return static_cast<int>(accepted_.size());
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> accepted_;
};

// Linux lists one directory per thread of the process here, so this counts the threads of the
// plugin, the servers and the test runner together.
int thread_count() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += e.is_directory() ? 1 : 0;
  return n;
}

// The plugin is declared last and so destroyed first, while the servers and the silent port its
// fetches may still be using are alive.
class HttpPluginTest : public ::testing::Test {
 protected:
  // The servers already listen at this point, but no request arrives until a test starts a fetch.
  // Routes that a test adds itself must likewise be in place before its first fetch.
  void SetUp() override {
    server.s().Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Echo", req.get_header_value("X-Test"));
      res.set_content("hello " + req.get_param_value("n"), "text/plain");
    });
    server.s().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_content(req.method + ":" + req.body, "application/octet-stream");
    });
    server.s().Post("/see-other", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 303;
      res.set_header("Location", server.url("/hello?n=after-post"));
    });
    server.s().Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + ":" + req.body, "application/octet-stream");
    });
    server.s().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.s().Get("/redirect-in", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.url("/hello?n=moved"));
    });
    server.s().Get("/redirect-out", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(other.url("/hello"));
    });
    // Counts the requests that reached the second server and echoes the credentials they carried,
    // so a test can see both whether a redirect was followed and what went with it.
    other.s().Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
      other_hits++;
      res.set_content("other:" + req.get_header_value("Authorization"), "text/plain");
    });
    server.s().Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("auth:" + req.get_header_value("Authorization"), "text/plain");
    });
    server.s().Get("/redirect-auth", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.url("/auth"));
    });
    server.s().Post("/temporary", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.url("/echo"), 307);
    });
    server.s().Post("/found", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.url("/hello?n=found"), 302);
    });
    server.s().Get("/redirect-silent", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(silent.url("/x"));
    });
    // Redirects to itself with a growing number, without end. The leading "0" lets a missing n
    // parse as zero: no n leads to n=1, and n=3 is read as "03" and leads to n=4.
    server.s().Get("/loop", [this](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(server.url("/loop?n=" + std::to_string(std::stoi("0" + req.get_param_value("n")) + 1)));
    });
    // Only the first server's port is in scope by default; the second server and the silent port
    // are outside it.
    plugin = std::make_unique<HttpPlugin>(UrlScope({server.url("/*")}));
  }

  // Hands the reply back even when the wait failed, so calls can be chained; the missing answer is
  // recorded as a failure but does not end the test.
  std::shared_ptr<FakeReply> wait(std::shared_ptr<FakeReply> r) {
    EXPECT_TRUE(r->wait()) << "no answer";
    return r;
  }
  // Expects fetch to answer at once, without a wait. The call also queues the request: the worker
  // tests see connections arrive before any fetch_send. A null data value means no body, and -1
  // comes back when the fetch was refused.
  long long start(const std::string& url, const std::string& method = "GET", Json data = nullptr,
                  Json headers = Json::array()) {
    auto r = call(*plugin, "plugin:http|fetch",
                  {{"clientConfig", {{"method", method}, {"url", url}, {"headers", headers}, {"data", data}}}});
    EXPECT_TRUE(r->json) << r->error.value_or("");
    return r->json ? r->json->get<long long>() : -1;
  }
  // Meant for requests that should succeed, since an error reply counts as a failure. Tests that
  // expect an error call fetch_send themselves. On failure the result is a null value, so looking
  // up a field gives null and the comparison fails.
  Json send(long long rid) {
    auto r = wait(call(*plugin, "plugin:http|fetch_send", {{"rid", rid}}));
    EXPECT_TRUE(r->json) << r->error.value_or("");
    return r->json.value_or(Json());
  }
  // Reads the whole body, checking every chunk's flag byte.
  std::string body(long long rid, int* chunks = nullptr) {
    std::string out;
    // The bound turns a plugin that never sends the end marker into a finite run rather than a
    // hang.
    for (int i = 0; i < 100000; ++i) {
      auto r = wait(call(*plugin, "plugin:http|fetch_read_body", {{"rid", rid}}));
      if (!r->bytes) {
        ADD_FAILURE() << "read failed: " << r->error.value_or("");
        return out;
      }
      const Bytes& b = *r->bytes;
      EXPECT_FALSE(b.empty());
      // The last byte of each reply is a flag: 1 marks the end and must stand alone, 0 means that
      // data precedes it. A one-letter chunk "x" arrives as the two bytes 'x', 0.
      if (b.back() == 1) {
        EXPECT_EQ(b.size(), 1u);
        return out;
      }
      EXPECT_EQ(b.back(), 0);
      out.append(b.begin(), b.end() - 1);
      // Counts data chunks only, not the end marker, and adds to the caller's number, which must
      // therefore start at zero.
      if (chunks) ++*chunks;
    }
    return out;
  }

  TestServer server;
  TestServer other;
  SilentPort silent;
  std::atomic<int> other_hits{0};
  std::unique_ptr<HttpPlugin> plugin;
};

TEST_F(HttpPluginTest, GetWithHeadersStatusAndBody) {
  // Headers travel as a list of name and value pairs. The server copies X-Test into X-Echo, so one
  // request checks both directions.
  long long rid = start(server.url("/hello?n=1"), "GET", nullptr, Json::array({Json::array({"X-Test", "abc"})}));
  Json head = send(rid);
  EXPECT_EQ(head["status"], 200);
  EXPECT_EQ(head["statusText"], "OK");
  EXPECT_EQ(head["rid"], rid);
  EXPECT_EQ(head["url"], server.url("/hello?n=1"));
  bool echoed = false;
  // The server sets X-Echo, but the head reports the name in lower case, so the comparison has to
  // use that form.
  for (auto& h : head["headers"]) echoed |= h[0] == "x-echo" && h[1] == "abc";
  EXPECT_TRUE(echoed) << head.dump();
  EXPECT_EQ(body(rid), "hello 1");
  // The request is gone once its body has ended.
  EXPECT_NE(call(*plugin, "plugin:http|fetch_read_body", {{"rid", rid}})->error, std::nullopt);
}

TEST_F(HttpPluginTest, PostSendsTheBodyBytes) {
  // The body is given as byte values. The 0 and the 255 show that it is not handled as text, where
  // the first could end it and the second is not valid UTF-8.
  long long rid = start(server.url("/echo"), "POST", Json::array({'a', 0, 'b', 255}));
  Json head = send(rid);
  EXPECT_EQ(head["status"], 201);
  EXPECT_EQ(head["statusText"], "Created");
  // The length is given because the literal holds a zero byte, at which the string would otherwise
  // stop: five bytes for "POST:" and four of body make 9.
  EXPECT_EQ(body(rid), std::string("POST:a\0b\xff", 9));
}

TEST_F(HttpPluginTest, MethodsAndPostRedirects) {
  long long rid = start(server.url("/echo"), "PUT", Json::array({'x'}));
  send(rid);
  EXPECT_EQ(body(rid), "PUT:x");
  rid = start(server.url("/echo"), "POST");  // no body
  send(rid);
  EXPECT_EQ(body(rid), "POST:");
  // 303 after a POST continues as GET.
  rid = start(server.url("/see-other"), "POST", Json::array({'a'}));
  // The status is that of the last response; the 303 in between is not reported to the page.
  Json head = send(rid);
  EXPECT_EQ(head["status"], 200);
  // The route for /hello is registered for GET alone, so this text also proves that the method
  // changed.
  EXPECT_EQ(body(rid), "hello after-post");
}

// A 204 has no body, so the very first read must give the end marker, with no empty data chunk
// before it.
TEST_F(HttpPluginTest, NoBodyStatusEndsAtOnce) {
  long long rid = start(server.url("/empty"));
  EXPECT_EQ(send(rid)["status"], 204);
  int chunks = 0;
  EXPECT_EQ(body(rid, &chunks), "");
  EXPECT_EQ(chunks, 0);
}

TEST_F(HttpPluginTest, LargeBodiesStreamBeforeTheyEnd) {
  // Twenty-four parts of 1 MiB each, far more than one reply should carry.
  constexpr std::size_t kPart = 1 << 20, kParts = 24;
  std::promise<void> first_read;
  // Shared, because the content provider keeps its own copy and has to be copyable itself.
  auto first_read_done = first_read.get_future().share();
  server.s().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [first_read_done, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                                       std::string part(kPart, static_cast<char>('a' + sent % 26));
                                       sink.write(part.data(), part.size());
                                       // Hold the rest back until the page has had a chunk.
                                       if (sent == 0) first_read_done.wait_for(std::chrono::seconds(10));
                                       // sent counts finished parts, so the 24th call writes the
                                       // last part and then ends the body.
                                       if (++sent == kParts) sink.done();
                                       return true;
                                     });
  });
  long long rid = start(server.url("/big"));
  send(rid);
  // The server has sent one part and is holding back the rest, so this read can be answered
  // promptly only if data is passed on before the body ends.
  auto r = wait(call(*plugin, "plugin:http|fetch_read_body", {{"rid", rid}}));
  ASSERT_TRUE(r->bytes);
  EXPECT_EQ(r->bytes->back(), 0);
  // At most the first part plus the flag byte. A plugin that gathered the whole body would exceed
  // this once the server's ten-second hold ran out.
  EXPECT_LE(r->bytes->size(), kPart + 1);
  std::size_t total = r->bytes->size() - 1;
  // Releases the server; the reads below then fetch the remaining 23 parts.
  first_read.set_value();
  int chunks = 0;
  total += body(rid, &chunks).size();
  EXPECT_EQ(total, kPart * kParts);
  // Guards against the rest arriving in one or a few huge replies. The exact count depends on how
  // the data is split, so only a lower bound is checked.
  EXPECT_GT(chunks, 10);
}

TEST_F(HttpPluginTest, UrlsOutsideTheScopeAreRefused) {
  // Several of these differ from an allowed URL in one part only: another port, a port above
  // 65535, a user name before the host, text after the port, or another scheme. The scope has to
  // compare parsed parts to tell them apart.
  const std::string refused[] = {
      other.url("/hello"),
      "http://127.0.0.1:100030/",
      "http://user@127.0.0.1:" + std::to_string(server.port()) + "/hello",
      "http://127.0.0.1:" + std::to_string(server.port()) + ".example/",
      "https://127.0.0.1:" + std::to_string(server.port()) + "/hello",
      "file:///etc/passwd",
      "not a url",
  };
  for (const auto& url : refused) {
    // The refusal comes from fetch itself, so no request id is handed out and nothing is queued.
    auto r = call(*plugin, "plugin:http|fetch", {{"clientConfig", {{"method", "GET"}, {"url", url}}}});
    ASSERT_TRUE(r->error) << url;
    EXPECT_EQ(*r->error, "url not allowed on the configured scope: " + url);
  }
  EXPECT_EQ(other_hits, 0);
}

TEST_F(HttpPluginTest, RedirectsAreFollowedOnlyInsideTheScope) {
  long long rid = start(server.url("/redirect-in"));
  Json head = send(rid);
  EXPECT_EQ(head["status"], 200);
  // The head names the address finally reached, not the one asked for.
  EXPECT_EQ(head["url"], server.url("/hello?n=moved"));
  EXPECT_EQ(body(rid), "hello moved");

  rid = start(server.url("/redirect-out"));
  auto r = wait(call(*plugin, "plugin:http|fetch_send", {{"rid", rid}}));
  ASSERT_TRUE(r->error);
  // The message names the redirect target, since the first address was allowed.
  EXPECT_EQ(*r->error, "url not allowed on the configured scope: " + other.url("/hello"));
  EXPECT_EQ(other_hits, 0);
}

TEST_F(HttpPluginTest, BadArgumentsRidsAndCancels) {
  // Argument errors are answered during the call, which is why the error is read here without
  // waiting.
  EXPECT_EQ(*call(*plugin, "plugin:http|fetch_send", Json::object())->error, "missing `rid`");
  EXPECT_NE(call(*plugin, "plugin:http|fetch_send", {{"rid", 999}})->error->find("unknown request id 999"),
            std::string::npos);
  EXPECT_EQ(*call(*plugin, "plugin:http|fetch", {{"clientConfig", {{"url", server.url("/x")}, {"method", "G T"}}}})->error,
            "invalid method: G T");
  // A line break in a value would start a second header on the wire. The whole fetch is refused,
  // and the message gives the name but not the value.
  EXPECT_EQ(*call(*plugin, "plugin:http|fetch",
                  {{"clientConfig", {{"url", server.url("/x")}, {"headers", Json::array({Json::array({"X-A", "1\r\nX-B: 2"})})}}}})
                 ->error,
            "invalid header: X-A");
  // 300 does not fit in a byte, and it is refused rather than cut down to one.
  EXPECT_EQ(*call(*plugin, "plugin:http|fetch", {{"clientConfig", {{"url", server.url("/x")}, {"data", {1, 300}}}}})->error,
            "`data` must hold bytes");

  long long rid = start(server.url("/hello?n=2"));
  send(rid);
  // Cancelling forgets the id: the first cancel succeeds, while a second cancel and a read both
  // find nothing under it.
  EXPECT_FALSE(call(*plugin, "plugin:http|fetch_cancel", {{"rid", rid}})->error);
  auto again = call(*plugin, "plugin:http|fetch_cancel", {{"rid", rid}});
  ASSERT_TRUE(again->error);
  EXPECT_NE(again->error->find("unknown request id"), std::string::npos);
  EXPECT_TRUE(call(*plugin, "plugin:http|fetch_read_body", {{"rid", rid}})->error);
}

TEST_F(HttpPluginTest, CancellingAPendingReadAnswersIt) {
  std::promise<void> release;
  auto released = release.get_future().share();
  server.s().Get("/slow", [released](const httplib::Request&, httplib::Response& res) {
    // Not text: the server would compress text and hold the chunk back.
    res.set_chunked_content_provider("application/octet-stream", [released](std::size_t, httplib::DataSink& sink) {
      sink.write("x", 1);
      // Keeps the body open after one byte, so the second read has neither data nor an end to
      // answer with. The time limit frees this server thread even if the test never releases it.
      released.wait_for(std::chrono::seconds(10));
      sink.done();
      return true;
    });
  });
  long long rid = start(server.url("/slow"));
  send(rid);
  auto first = wait(call(*plugin, "plugin:http|fetch_read_body", {{"rid", rid}}));
  ASSERT_TRUE(first->bytes);
  // Deliberately not waited for: this read has to be outstanding when the cancel arrives.
  auto pending = call(*plugin, "plugin:http|fetch_read_body", {{"rid", rid}});
  EXPECT_FALSE(pending->done());
  EXPECT_FALSE(call(*plugin, "plugin:http|fetch_cancel_body", {{"rid", rid}})->error);
  // The cancel call and the read it interrupts are answered separately, so the read gets its own
  // wait.
  ASSERT_TRUE(pending->wait());
  EXPECT_EQ(pending->error, "request cancelled");
  // Lets the handler finish now, so that stopping the server does not have to sit out the ten
  // seconds.
  release.set_value();
}

TEST_F(HttpPluginTest, ARedirectOutsideTheScopeIsRefusedBeforeConnecting) {
  for (const std::string& path : {"/redirect-silent", "/redirect-out"}) {
    long long rid = start(server.url(path));
    auto r = wait(call(*plugin, "plugin:http|fetch_send", {{"rid", rid}}));
    ASSERT_TRUE(r->error) << path;
    // Searching backwards from position 0 tests for a prefix. The port is left out because it
    // differs between the two targets.
    EXPECT_EQ(r->error->rfind("url not allowed on the configured scope: http://127.0.0.1:", 0), 0u) << *r->error;
  }
  // The silent port counts bare connections, so it catches a client that connects first and checks
  // the scope afterwards. The hit counter below would notice only a complete request.
  EXPECT_EQ(silent.connections(), 0) << "no connection may be made to a host or port outside the scope";
  EXPECT_EQ(other_hits, 0);
  // Too many hops inside the scope end the request too.
  long long rid = start(server.url("/loop"));
  auto r = wait(call(*plugin, "plugin:http|fetch_send", {{"rid", rid}}));
  ASSERT_TRUE(r->error);
  EXPECT_EQ(*r->error, "Maximum (10) redirects followed");
}

TEST_F(HttpPluginTest, RedirectsKeepOrChangeTheMethodAsBrowsersDo) {
  long long rid = start(server.url("/temporary"), "POST", Json::array({'k', 'e', 'p', 't'}));
  Json head = send(rid);
  // 201 is what the POST route of /echo answers, so the method survived the 307, and the text
  // below shows that the body did too.
  EXPECT_EQ(head["status"], 201);
  EXPECT_EQ(head["url"], server.url("/echo"));
  EXPECT_EQ(body(rid), "POST:kept");
  // A 302 after a POST goes on as GET, unlike the 307 above.
  rid = start(server.url("/found"), "POST", Json::array({'x'}));
  EXPECT_EQ(send(rid)["status"], 200);
  EXPECT_EQ(body(rid), "hello found");
  // Credentials follow a redirect within the origin, not to another one.
  Json auth = Json::array({Json::array({"Authorization", "Bearer secret"})});
  rid = start(server.url("/redirect-auth"), "GET", nullptr, auth);
  send(rid);
  EXPECT_EQ(body(rid), "auth:Bearer secret");
  // Widens the scope to the second server, so that the redirect is followed and only the
  // credentials are in question. The two share a host and differ in port, which already makes them
  // different origins; the empty rest after "other:" shows that the header was dropped.
  plugin = std::make_unique<HttpPlugin>(UrlScope({server.url("/*"), other.url("/*")}));
  rid = start(server.url("/redirect-out"), "GET", nullptr, auth);
  EXPECT_EQ(send(rid)["status"], 200);
  EXPECT_EQ(body(rid), "other:");
}

TEST_F(HttpPluginTest, FetchesShareABoundedSetOfThreads) {
  plugin = std::make_unique<HttpPlugin>(UrlScope({server.url("/*"), silent.url("/*")}), 4);
  // Taken after the servers' threads exist, so growth from here on comes from the fetches. An
  // upper bound is checked, because workers may already have been running when this was counted.
  int before = thread_count();
  std::vector<long long> hanging;
  for (int i = 0; i < 100; ++i) hanging.push_back(start(silent.url("/never")));
  // Wait (bounded) until the workers one origin may hold (three of four) have connected.
  for (int i = 0; i < 200 && silent.connections() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(silent.connections(), 3);
  EXPECT_LE(thread_count() - before, 4) << "100 fetches to a server that never answers";
  // The fourth worker stays free for another origin.
  long long rid = start(server.url("/hello?n=beside"));
  // If the hanging fetches could take all four workers, this one would stay queued and the bounded
  // wait would fail.
  auto beside = call(*plugin, "plugin:http|fetch_send", {{"rid", rid}});
  ASSERT_TRUE(beside->wait(std::chrono::seconds(10)));
  ASSERT_TRUE(beside->json) << beside->error.value_or("");
  EXPECT_EQ(body(rid), "hello beside");
  // A further fetch to the stalled origin waits its turn; once the hanging ones are cancelled it runs.
  long long later = start(silent.url("/later"));
  auto pending = call(*plugin, "plugin:http|fetch_send", {{"rid", later}});
  // The waiting ones first, so that none of them takes a freed worker.
  for (auto h = hanging.rbegin(); h != hanging.rend(); ++h)
    EXPECT_FALSE(call(*plugin, "plugin:http|fetch_cancel", {{"rid", *h}})->error);
  // The total does not fall when connections close, so the three earlier ones plus the later fetch
  // make 4. A cancelled fetch that still got a worker would push it higher.
  for (int i = 0; i < 1000 && silent.connections() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(silent.connections(), 4) << "the later fetch connects once the cancelled ones are gone";
  // Connected but unanswered, so the fetch is still running and the cancel below has to end it.
  EXPECT_FALSE(pending->done());
  EXPECT_FALSE(call(*plugin, "plugin:http|fetch_cancel", {{"rid", later}})->error);
  EXPECT_TRUE(pending->wait(std::chrono::seconds(10)));
  EXPECT_EQ(pending->error, "request cancelled");
  EXPECT_EQ(silent.connections(), 4) << "cancelled fetches that had not started never connect";
}

// Sixteen fetches to a server that takes the connection and never answers leave the client
// usable: an ordinary fetch is answered while they hang.
TEST_F(HttpPluginTest, HungFetchesLeaveAWorkerForOtherCalls) {
  // The idle limit of 600 seconds keeps the hung fetches from timing out during the test, which
  // would free workers and hide a shortage.
  plugin = std::make_unique<HttpPlugin>(UrlScope({server.url("/*"), silent.url("/*")}), HttpPlugin::kWorkers,
                                        HttpPlugin::Limits{15, 600});
  std::vector<std::shared_ptr<FakeReply>> hung;
  for (int i = 0; i < 16; ++i) hung.push_back(call(*plugin, "plugin:http|fetch_send", {{"rid", start(silent.url("/never"))}}));
  for (int i = 0; i < 500 && silent.connections() < 12; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Stops the test if too few are hanging, because the fetches below would then prove nothing.
  ASSERT_GE(silent.connections(), 12) << "the hung fetches hold their share of the workers";
  for (int n = 0; n < 3; ++n) {
    long long rid = start(server.url("/hello?n=" + std::to_string(n)));
    auto head = call(*plugin, "plugin:http|fetch_send", {{"rid", rid}});
    ASSERT_TRUE(head->wait(std::chrono::seconds(20))) << "an ordinary fetch is answered beside 16 hung ones";
    ASSERT_TRUE(head->json) << head->error.value_or("");
    EXPECT_EQ(body(rid), "hello " + std::to_string(n));
  }
  // Confirms that the answers above came beside the hung fetches and not after they had ended.
  for (auto& h : hung) EXPECT_FALSE(h->done()) << "the hung fetches were still hanging";
}

// A server that never answers ends each fetch with the time-out, in the time the limit gives.
TEST_F(HttpPluginTest, HungFetchesEndWithATimeOut) {
  constexpr long kIdle = 2;
  plugin = std::make_unique<HttpPlugin>(UrlScope({server.url("/*"), silent.url("/*")}), HttpPlugin::kWorkers,
                                        HttpPlugin::Limits{15, kIdle});
  // Started before the first fetch, so the measured time cannot come out shorter than the limit
  // itself.
  auto started = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<FakeReply>> hung;
  for (int i = 0; i < 16; ++i) hung.push_back(call(*plugin, "plugin:http|fetch_send", {{"rid", start(silent.url("/never"))}}));
  long long rid = start(server.url("/hello?n=ok"));
  send(rid);
  EXPECT_EQ(body(rid), "hello ok");
  // Cutting the scheme and host off the address leaves the port digits, so the expected text names
  // host and port as the plugin reports them.
  const std::string expected = "request timed out: nothing received from 127.0.0.1:" +
                               silent.url("").substr(std::string("http://127.0.0.1:").size()) + " for 2 s";
  for (auto& h : hung) {
    ASSERT_TRUE(h->wait(std::chrono::seconds(60))) << "a hung fetch did not end";
    EXPECT_EQ(h->error, expected);
  }
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::printf("16 hung fetches ended after %lld ms (idle limit %ld s, 12 at a time)\n",
              static_cast<long long>(took.count()), kIdle);
  // Twelve at once, then the last four: two rounds of the limit, and not before it.
  EXPECT_GE(took, std::chrono::seconds(kIdle));
  // Two rounds of 2 seconds plus 20 seconds of slack for a busy machine: under 24 in all.
  EXPECT_LT(took, std::chrono::seconds(2 * kIdle + 20));
}

// A page that stops reading a large body frees the worker after the idle limit.
TEST_F(HttpPluginTest, AnUnreadBodyDoesNotHoldTheWorker) {
  // With a single worker, the second fetch can run only after the unread one has been stopped, and
  // the idle limit of one second keeps that short.
  plugin = std::make_unique<HttpPlugin>(UrlScope({server.url("/*")}), 1, HttpPlugin::Limits{15, 1});
  server.s().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [sent = 0](std::size_t, httplib::DataSink& sink) mutable {
      std::string part(1 << 20, 'z');
      // The write fails once the client has dropped the connection; returning false ends the
      // response instead of producing the rest of the 64 MiB.
      if (!sink.write(part.data(), part.size())) return false;
      if (++sent == 64) sink.done();
      return true;
    });
  });
  long long huge = start(server.url("/huge"));
  send(huge);  // and never read
  long long rid = start(server.url("/hello?n=next"));
  auto head = call(*plugin, "plugin:http|fetch_send", {{"rid", rid}});
  ASSERT_TRUE(head->wait(std::chrono::seconds(30))) << "the one worker was freed";
  ASSERT_TRUE(head->json) << head->error.value_or("");
  EXPECT_EQ(body(rid), "hello next");
  // The unread one ends with its reason once the page reads again.
  std::string error;
  // Chunks received before the stop may still be handed out first, so reading goes on until the
  // error shows up, within a fixed number of tries.
  for (int i = 0; i < 100 && error.empty(); ++i) {
    auto r = wait(call(*plugin, "plugin:http|fetch_read_body", {{"rid", huge}}));
    if (r->error) error = *r->error;
  }
  EXPECT_EQ(error, "request stopped: the body was not read for 1 s");
}

}  // namespace
}  // namespace mirelo::shell::plugins
