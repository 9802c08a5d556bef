// Connections as a standard server keeps them: one serves many requests in turn (a page's
// pictures come over a few of them), and a burst of new ones is taken in even while every
// thread of the server is held up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>

#include "harness.h"

using namespace lstest;

namespace {

constexpr const char* kList = "GET /api/v1/mirelo/template/list HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

struct RawAnswer {
  int status = 0;           // 0: the connection ended first
  bool closes = false;      // "Connection: close"
  std::string keep_alive;   // the Keep-Alive header's value
};

// Reads one answer (headers and a Content-Length body) from fd; `pending` keeps what was read
// past it.
RawAnswer read_answer(int fd, std::string& pending) {
  RawAnswer out;
  char buf[16384];
  auto fill = [&] {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    pending.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  std::size_t end;
  while ((end = pending.find("\r\n\r\n")) == std::string::npos)
    if (!fill()) return out;
  std::string head = pending.substr(0, end + 2);
  std::string lower = head;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto header = [&](const std::string& name) -> std::string {
    auto at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) return {};
    at += name.size() + 3;
    auto eol = head.find("\r\n", at);
    std::string v = head.substr(at, eol - at);
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    return v;
  };
  std::size_t length = std::stoul(header("content-length").empty() ? "0" : header("content-length"));
  while (pending.size() < end + 4 + length)
    if (!fill()) return out;
  pending.erase(0, end + 4 + length);
  out.status = std::stoi(head.substr(9, 3));
  out.closes = lower.find("\r\nconnection: close") != std::string::npos;
  out.keep_alive = header("keep-alive");
  return out;
}

int connect_blocking(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{120, 0};  // an answer on a loaded machine may be slow; none at all fails the test
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

TEST(Connections, OneConnectionServesAThousandRequestsThenCloses) {
  TempDir dir;
  ServerProcess server(dir.path() / "data", {"--content", (dir.path() / "content").string()});
  ASSERT_TRUE(server.running()) << server.log();
  fs::create_directories(dir.path() / "content" / "mirelo");
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(3000, 'p');
  std::ofstream(dir.path() / "content" / "mirelo" / "a.png", std::ios::binary) << png;

  int fd = connect_blocking(server.port());
  ASSERT_GE(fd, 0);
  const std::string picture = "GET /mirelo/a.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::string pending;
  int answered = 0;
  RawAnswer last;
  for (int i = 0; i < 1000; ++i) {
    const std::string& req = i % 2 ? picture : std::string(kList);
    ASSERT_EQ(send(fd, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()))
        << "the connection was closed after " << answered << " requests";
    last = read_answer(fd, pending);
    if (last.status != 200) break;
    ++answered;
    if (i == 0) {
      EXPECT_EQ(last.keep_alive, "timeout=2, max=1000");
    }
    if (i < 999) {
      ASSERT_FALSE(last.closes) << "closed after " << answered << " requests";
    }
  }
  EXPECT_EQ(answered, 1000);
  EXPECT_TRUE(last.closes) << "the thousandth answer ends the connection";
  char byte;
  EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "and the server closes it";
  close(fd);
}

TEST(Connections, ABurstOfNewConnectionsIsTakenInWhileTheServerIsHeld) {
  TempDir dir;
  ServerProcess server(dir.path() / "data");
  ASSERT_TRUE(server.running()) << server.log();

  // With the server stopped nothing is accepted: only the listening queue holds the handshakes.
  constexpr int kBurst = 100;
  ASSERT_EQ(kill(server.pid(), SIGSTOP), 0);
  // A thread stops only once it runs again, which on a busy machine can take a while.
  auto all_stopped = [&] {
    const fs::path tasks = "/proc/" + std::to_string(server.pid()) + "/task";
    std::error_code ec;
    for (const auto& t : fs::directory_iterator(tasks, ec)) {
      std::string stat = read_file(t.path() / "stat");
      auto paren = stat.rfind(')');
      if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'T') return false;
    }
    return !ec;
  };
  bool stopped = false;
  for (int i = 0; i < 200 && !(stopped = all_stopped()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(stopped) << "the server did not stop within 10 s";
  std::vector<int> fds;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(server.port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < kBurst; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    int r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << strerror(errno);
    fds.push_back(fd);
  }
  // A handshake the queue had no room for is dropped, and its retries too while the server
  // stays stopped: those connections never complete. The bound is only for a broken run.
  auto connected = [&] {
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLOUT, 0});
    poll(p.data(), p.size(), 0);
    int n = 0;
    for (auto& x : p) n += (x.revents & POLLOUT) && !(x.revents & (POLLERR | POLLHUP));
    return n;
  };
  int done = 0;
  for (int i = 0; i < 200 && (done = connected()) < kBurst; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(done, kBurst) << "handshakes completed while the server was stopped (10 s bound)";
  ASSERT_EQ(kill(server.pid(), SIGCONT), 0);

  // Once it runs again every one of them is answered.
  int answered = 0;
  for (int fd : fds) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval tv{120, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (send(fd, kList, strlen(kList), MSG_NOSIGNAL) < 0) continue;
    std::string pending;
    answered += read_answer(fd, pending).status == 200;
    close(fd);
  }
  EXPECT_EQ(answered, kBurst);
}

}  // namespace
