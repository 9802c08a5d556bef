// Clients that send their headers a byte at a time, or stop half-way, hold no worker: everyone
// else is still answered, and the slow ones are cut off after the header time.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "harness.h"

using namespace lstest;

namespace {

int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when the server has closed the connection: reading (past any answer it sent first)
// reaches end of file or an error rather than waiting.
bool closed_by_server(int fd) {
  timeval tv{0, 200000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[4096];
  for (int i = 0; i < 64; ++i) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n == 0) return true;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
  }
  return false;
}

TEST(SlowClients, TricklingHeadersHoldNoWorkerAndAreCutOff) {
  TempDir dir;
  ServerProcess server(dir.path() / "data", {"--header-timeout", "3"});
  ASSERT_TRUE(server.running()) << server.log();

  // More trickling clients than the server has workers; each sends a byte every 500 ms, well
  // inside any per-read timeout.
  constexpr int kSlow = 48;
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    slow.push_back(fd);
  }
  const std::string request = "GET /api/v1/mirelo/template/list HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  std::atomic<bool> stop{false};
  std::thread trickler([&] {
    for (std::size_t i = 0; !stop && i < 40; ++i) {
      for (int fd : slow) (void)!send(fd, &request[i % request.size()], 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));

  // Everyone else is answered while they trickle, on new and on kept-alive connections.
  httplib::Client cli("127.0.0.1", server.port());
  cli.set_connection_timeout(5);
  cli.set_read_timeout(5);
  cli.set_keep_alive(true);
  for (int i = 0; i < 3; ++i) {
    auto r = cli.Get("/api/v1/mirelo/template/list");
    ASSERT_TRUE(r) << "request " << i << " was not answered while slow clients trickle";
    EXPECT_EQ(r->status, 200);
  }
  Reply fresh = server.call("GET", "/api/v1/mirelo/topic/active");
  EXPECT_EQ(fresh.status, 200);

  // Past the header time every slow client has been cut off, though it kept sending.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  int cut = 0;
  for (int fd : slow) cut += closed_by_server(fd) ? 1 : 0;
  stop = true;
  trickler.join();
  for (int fd : slow) close(fd);
  EXPECT_EQ(cut, kSlow);

  // A client that completes its headers in pieces within the time is served.
  int fd = connect_to(server.port());
  ASSERT_GE(fd, 0);
  std::string whole = "GET /api/v1/mirelo/topic/active HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  for (std::size_t i = 0; i < whole.size(); i += 20) {
    (void)!send(fd, whole.data() + i, std::min<std::size_t>(20, whole.size() - i), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string answer;
  char buf[4096];
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
}

TEST(SlowClients, TricklingBodiesAreCutOffAndFreeTheirWorkers) {
  TempDir dir;
  ServerProcess server(dir.path() / "data", {"--header-timeout", "2"});
  ASSERT_TRUE(server.running()) << server.log();
  // More clients than workers send whole headers, then their body a byte every 500 ms.
  constexpr int kSlow = 40;
  std::vector<int> slow;
  const std::string head = "POST /api/v1/user/send-code HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: application/json\r\nContent-Length: 200\r\n\r\n";
  for (int i = 0; i < kSlow; ++i) {
    int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    slow.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::thread trickler([&] {
    for (int i = 0; !stop && i < 40; ++i) {
      for (int fd : slow) (void)!send(fd, "{", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  // Once their time is up the workers are free again: a request is answered (bounded wait).
  httplib::Client cli("127.0.0.1", server.port());
  cli.set_connection_timeout(8);
  cli.set_read_timeout(8);
  auto r = cli.Get("/api/v1/mirelo/template/list");
  ASSERT_TRUE(r) << "no answer while bodies trickle";
  EXPECT_EQ(r->status, 200);
  // Each is cut off about two seconds after its headers; wait for that, bounded.
  std::vector<bool> closed(slow.size(), false);
  int cut = 0;
  for (int round = 0; round < 30 && cut < kSlow; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (std::size_t i = 0; i < slow.size(); ++i)
      if (!closed[i] && closed_by_server(slow[i])) closed[i] = true, ++cut;
  }
  stop = true;
  trickler.join();
  for (int fd : slow) close(fd);
  EXPECT_EQ(cut, kSlow);
}

// Reads one answer's status line and headers (bounded by the socket's time-out).
std::string read_head(int fd) {
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string got;
  char c;
  while (got.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) got.push_back(c);
  return got;
}

TEST(SlowClients, TricklingBodiesHoldNoWorkerWhileTheyTrickle) {
  TempDir dir;
  // A body time far longer than the test: the slow clients are still sending when it ends.
  ServerProcess server(dir.path() / "data", {"--header-timeout", "120"});
  ASSERT_TRUE(server.running()) << server.log();
  constexpr int kSlow = 64;  // twice the workers
  const std::string head = "POST /api/v1/user/send-code HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: application/json\r\nContent-Length: 200\r\n\r\n";
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    slow.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread trickler([&] {
    for (int i = 0; !stop && i < 60; ++i) {
      for (int fd : slow) (void)!send(fd, " ", 1, MSG_NOSIGNAL);
      ++rounds;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });
  for (int i = 0; i < 100 && rounds < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // Ordinary requests are answered, on fresh and on kept-alive connections, long before any
  // slow body could end or be cut off (a client's patience well inside the body time).
  httplib::Client cli("127.0.0.1", server.port());
  cli.set_connection_timeout(30);
  cli.set_read_timeout(30);
  cli.set_keep_alive(true);
  for (int i = 0; i < 3; ++i) {
    auto r = cli.Get("/api/v1/mirelo/template/list");
    ASSERT_TRUE(r) << "request " << i << " got no answer while 64 bodies trickle";
    EXPECT_EQ(r->status, 200);
  }
  auto post = cli.Post("/api/v1/user/send-code", "{}", "application/json");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 400);
  int trickled = rounds;

  // None of the slow clients has been answered or cut off: they are still being waited for.
  int open = 0;
  for (int fd : slow) {
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    open += n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  EXPECT_EQ(open, kSlow);
  EXPECT_LT(trickled, 60) << "the answers came only after the trickling ended";

  // A slow client that finishes its body is answered.
  stop = true;
  trickler.join();
  std::string rest(200, ' ');
  rest.replace(0, 2, "{}");
  int sent = rounds;
  ASSERT_EQ(send(slow[0], rest.data(), static_cast<std::size_t>(200 - sent), MSG_NOSIGNAL), 200 - sent);
  std::string answer = read_head(slow[0]);
  EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;  // "{}" names no account
  for (int fd : slow) close(fd);
}

// Bodies the gate gathers: one announced with "Expect: 100-continue" (one interim answer, then
// the final one), and a chunked one.
TEST(SlowClients, ContinueAndChunkedBodiesAreGatheredWhole) {
  TempDir dir;
  ServerProcess server(dir.path() / "data");
  ASSERT_TRUE(server.running()) << server.log();
  const std::string body = R"({"application_id":5,"type":"email","account":"not-an-address"})";
  {
    int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    std::string head = "POST /api/v1/user/send-code HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                       "Expect: 100-continue\r\nConnection: close\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n";
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(read_head(fd).rfind("HTTP/1.1 100", 0), 0u);
    ASSERT_EQ(send(fd, body.data(), body.size(), MSG_NOSIGNAL), static_cast<ssize_t>(body.size()));
    std::string rest;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) rest.append(buf, static_cast<std::size_t>(n));
    close(fd);
    EXPECT_EQ(rest.rfind("HTTP/1.1 400", 0), 0u) << rest;
    EXPECT_EQ(rest.find("HTTP/1.1 100"), std::string::npos) << rest;
    EXPECT_NE(rest.find("请输入正确的邮箱"), std::string::npos) << rest;  // the body was read whole
  }
  {
    int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    std::ostringstream req;
    req << "POST /api/v1/user/send-code HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        << "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
        << std::hex << 10 << "\r\n" << body.substr(0, 10) << "\r\n"
        << std::hex << body.size() - 10 << "\r\n" << body.substr(10) << "\r\n0\r\n\r\n";
    std::string all = req.str();
    // In two pieces, the split inside a chunk.
    ASSERT_EQ(send(fd, all.data(), 70, MSG_NOSIGNAL), 70);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(send(fd, all.data() + 70, all.size() - 70, MSG_NOSIGNAL), static_cast<ssize_t>(all.size() - 70));
    std::string rest;
    char buf[4096];
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) rest.append(buf, static_cast<std::size_t>(n));
    close(fd);
    EXPECT_EQ(rest.rfind("HTTP/1.1 400", 0), 0u) << rest;
    EXPECT_NE(rest.find("请输入正确的邮箱"), std::string::npos) << rest;
  }
}

TEST(SlowClients, PipelinedRequestsOnOneConnectionAreAllAnswered) {
  TempDir dir;
  ServerProcess server(dir.path() / "data");
  ASSERT_TRUE(server.running()) << server.log();
  int fd = connect_to(server.port());
  ASSERT_GE(fd, 0);
  std::string two = "GET /api/v1/mirelo/topic/active HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(send(fd, two.data(), two.size(), MSG_NOSIGNAL), static_cast<ssize_t>(two.size()));
  std::string answer;
  char buf[4096];
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
  EXPECT_NE(answer.find("HTTP/1.1 404"), std::string::npos) << answer;
}

}  // namespace
