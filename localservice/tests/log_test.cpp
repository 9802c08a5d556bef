// The log under concurrent requests: every request gets one whole line of its own, written
// before the server is killed (nothing waits in a buffer), and no two lines run into each other.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "harness.h"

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

}  // namespace
