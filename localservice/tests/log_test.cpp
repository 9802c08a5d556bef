// The log under concurrent requests: every request gets one whole line of its own, written
// before the server is killed (nothing waits in a buffer), and no two lines run into each other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>

#include <iostream>
#include <map>
#include <regex>
#include <sstream>

#include "harness.h"
#include "log.h"

using namespace lstest;

namespace {

constexpr int kClients = 16;
constexpr int kRequests = 60;

TEST(Log, ConcurrentRequestsGiveWholeLinesNoneLost) {
  TempDir dir;
  ServerProcess server(dir.path() / "data");
  ASSERT_TRUE(server.running()) << server.log();
  std::vector<ServerProcess::Session> sessions;
  for (int c = 0; c < kClients; ++c) sessions.push_back(server.sign_in("log" + std::to_string(c) + "@example.com"));

  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client cli("127.0.0.1", server.port());
      cli.set_keep_alive(true);
      for (int i = 0; i < kRequests; ++i) {
        if (i % 2 == 0) {
          ServerProcess::call_with(cli, "POST", "/api/v1/mirelo/history/create",
                                   {{"template_code", "maze"}, {"template_title", "迷宫"},
                                    {"params", json({{"seed", c * 1000 + i}}).dump()}, {"page_count", 1}},
                                   sessions[c].access);
        } else {
          ServerProcess::call_with(cli, "GET", "/api/v1/mirelo/history/list?page=1&page_size=5", nullptr,
                                   sessions[c].access);
        }
      }
    });
  }
  for (auto& t : threads) t.join();

  const std::size_t expected = kClients * kRequests;
  const std::regex http(R"(\[http\] (GET|POST) /[^ ]* \d{3})");
  auto count = [&](const std::string& text, const std::string& prefix) {
    std::size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
  };
  // A line may follow its response by a moment; wait for them, bounded.
  std::string log;
  for (int i = 0; i < 100; ++i) {
    log = server.log();
    if (count(log, "[http] POST /api/v1/mirelo/history/create ") + count(log, "[http] GET /api/v1/mirelo/history/list ") >= expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  server.stop(SIGKILL);  // no chance to flush anything later
  log = server.log();

  std::size_t creates = 0, lists = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[http] ", 0) == 0) {
      EXPECT_TRUE(std::regex_match(line, http)) << "a broken line: " << line;
      creates += line == "[http] POST /api/v1/mirelo/history/create 200";
      lists += line == "[http] GET /api/v1/mirelo/history/list 200";
    } else {
      EXPECT_TRUE(line.rfind("mirelo-localservice ", 0) == 0 || line.rfind("[mail] ", 0) == 0) << "a stray line: " << line;
    }
  }
  EXPECT_EQ(creates, expected / 2);
  EXPECT_EQ(lists, expected / 2);
  EXPECT_EQ(count(log, "[mail] "), static_cast<std::size_t>(kClients));
}

// In process, onto a pipe: short lines (one atomic write each) and lines longer than the pipe holds
// (which the kernel splits) from many threads at once; no line may land inside another.
TEST(Log, ShortAndLongLinesFromManyThreadsStayWholeOnAPipe) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;                      // per thread; every tenth is long
  constexpr std::size_t kLong = 3 * 64 * 1024;     // past a pipe's whole capacity
  auto body = [](int t, int i) {
    std::size_t n = i % 10 == 0 ? kLong : 40 + static_cast<std::size_t>(i % 7) * 300;
    return std::string(n, static_cast<char>('a' + (t * 7 + i) % 26));
  };
  static_assert(40 + 6 * 300 + 16 < PIPE_BUF, "short lines must fit one pipe write");

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string got;
  std::thread reader([&] {
    char buf[4096];  // small reads, so the writers find the pipe full
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;)
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      else if (errno != EINTR) break;
  });
  std::cout.flush();
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  dup2(fds[1], STDOUT_FILENO);
  close(fds[1]);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        std::ostringstream line;
        line << 't' << t << '-' << i << ' ' << body(t, i);
        mirelo::localservice::log_line(line.str());
      }
    });
  for (auto& w : writers) w.join();
  dup2(saved, STDOUT_FILENO);  // the pipe's last writer goes: the reader sees its end
  close(saved);
  reader.join();
  close(fds[0]);

  std::map<std::string, int> seen;
  std::size_t broken = 0;
  std::istringstream in(got);
  for (std::string line; std::getline(in, line);) {
    auto space = line.find(' ');
    auto dash = line.find('-');
    if (line.size() < 4 || line[0] != 't' || space == std::string::npos || dash == std::string::npos || dash > space) {
      ++broken;
      continue;
    }
    int t = std::stoi(line.substr(1, dash - 1)), i = std::stoi(line.substr(dash + 1, space - dash - 1));
    if (t < 0 || t >= kThreads || i < 0 || i >= kLines || line.substr(space + 1) != body(t, i)) {
      ++broken;
      continue;
    }
    ++seen[line.substr(0, space)];
  }
  EXPECT_EQ(broken, 0u) << "lines ran into each other";
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines)) << "lines lost";
  for (const auto& [tag, n] : seen) EXPECT_EQ(n, 1) << tag;
}

}  // namespace
