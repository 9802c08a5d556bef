// 16 clients x 500 mixed requests against one server: none fails and the stored counts equal
// what was sent. Prints the throughput and the p99 latency (figures only, no time limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <set>

#include "harness.h"

using namespace lstest;

namespace {

// Starts one server, signs in a separate account per client and lets one thread per account send a
// fixed mix of history, favorite and child requests. Each thread records its latencies, failures
// and expected stored state in its own ClientResult. After the join the test turns the merged
// latencies into percentiles, then reads each account back and compares it with those
// expectations. Sign-in must come first, because the threads use the tokens.
constexpr int kClients = 16;
constexpr int kRequests = 500;
const char* kCodes[] = {"maze", "sudoku", "dot", "coloring", "tracing", "schulte", "stroop", "pinyin"};

// A thread owns its entry while it runs and the test reads it after the join, so no lock is
// needed. The tallies go up when a request is chosen, not when it is answered.
struct ClientResult {
  std::vector<double> ms;
  int failures = 0;
  std::string first_failure;
  int history = 0, children = 0;
  std::set<std::string> favorites;
};

// Runs a ten-step cycle 50 times, which makes 150 histories and 50 children. Round r adds favorite
// r % 8 and removes (r + 3) % 8, so a code goes five rounds after it was added. Round 49 adds 1
// and removes 4, which leaves codes 5, 6, 7, 0 and 1.
void run_client(int port, const std::string& token, int index, ClientResult& out) {
  httplib::Client cli("127.0.0.1", port);
  ServerProcess::patient(cli);
  cli.set_keep_alive(true);
  cli.set_tcp_nodelay(true);
  for (int i = 0; i < kRequests; ++i) {
    std::string method = "GET", path;
    json body;
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
        method = "POST", path = "/api/v1/mirelo/history/create";
        body = {{"template_code", "arithmetic"}, {"template_title", "口算练习"},
                {"params", json({{"seed", index * 1000 + i}}).dump()}, {"page_count", 1 + i % 4}};
        ++out.history;
        break;
      case 3: path = "/api/v1/mirelo/history/list?page=1&page_size=20"; break;
      case 4: {
        std::string code = kCodes[(i / 10) % 8];
        method = "POST", path = "/api/v1/mirelo/favorite/add", body = {{"template_code", code}, {"params", "{}"}};
        out.favorites.insert(code);
        break;
      }
      case 5: {
        std::string code = kCodes[(i / 10 + 3) % 8];
        method = "POST", path = "/api/v1/mirelo/favorite/remove", body = {{"template_code", code}};
        // Rounds 0 to 4 remove codes 3 to 7 before their first add; erase ignores that, and the
        // server must answer it with code 0 as well.
        out.favorites.erase(code);
        break;
      }
      case 6:
        method = "POST", path = "/api/v1/mirelo/child/create", body = {{"name", "孩子" + std::to_string(i)}};
        ++out.children;
        break;
      case 7: path = "/api/v1/mirelo/child/list"; break;
      case 8: path = "/api/v1/mirelo/favorite/list"; break;
      default: path = "/api/v1/mirelo/history/list?page=2&page_size=20"; break;
    }
    auto t0 = std::chrono::steady_clock::now();
    Reply r = ServerProcess::call_with(cli, method, path, body, token);
    out.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    // The object check must come first, because value() throws on other JSON types. A missing code
    // reads as -1 and counts as a failure.
    if (r.status != 200 || !r.body.is_object() || r.body.value("code", -1) != 0) {
      if (out.failures++ == 0) out.first_failure = path + " -> " + std::to_string(r.status) + " " + r.raw;
    }
  }
}

TEST(Load, SixteenClientsFiveHundredRequestsEach) {
  TempDir dir;
  ServerProcess server(dir.path() / "data");
  ASSERT_TRUE(server.running()) << server.log();
  std::vector<ServerProcess::Session> sessions;
  for (int c = 0; c < kClients; ++c) sessions.push_back(server.sign_in("load" + std::to_string(c) + "@example.com"));

  // Sized in full before the threads start: each holds a reference to its element, which a
  // reallocation would leave dangling.
  std::vector<ClientResult> results(kClients);
  std::vector<std::thread> threads;
  auto t0 = std::chrono::steady_clock::now();
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back(run_client, server.port(), sessions[c].access, c, std::ref(results[c]));
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  std::vector<double> all;
  for (int c = 0; c < kClients; ++c) {
    EXPECT_EQ(results[c].failures, 0) << "client " << c << ": " << results[c].first_failure;
    all.insert(all.end(), results[c].ms.begin(), results[c].ms.end());
  }
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kClients * kRequests));
  std::sort(all.begin(), all.end());
  // With 8000 samples these are the sorted elements 4000 and 7920.
  double p50 = all[all.size() / 2], p99 = all[all.size() * 99 / 100];
  std::cout << "[load] " << all.size() << " requests from " << kClients << " clients in " << seconds << " s: "
            << static_cast<long>(all.size() / seconds) << " req/s, p50 " << p50 << " ms, p99 " << p99 << " ms\n";

  // What is stored is exactly what was sent.
  for (int c = 0; c < kClients; ++c) {
    const auto& token = sessions[c].access;
    Reply h = server.call("GET", "/api/v1/mirelo/history/list?page=1&page_size=1", nullptr, token);
    EXPECT_EQ(h.body["data"]["total"], results[c].history) << "client " << c;
    Reply k = server.call("GET", "/api/v1/mirelo/child/list", nullptr, token);
    EXPECT_EQ(k.body["data"]["list"].size(), static_cast<std::size_t>(results[c].children));
    int defaults = 0;
    for (const auto& child : k.body["data"]["list"]) defaults += child["is_default"] == true;
    // No create request asks for a default, yet exactly one of the 50 children must be marked.
    EXPECT_EQ(defaults, 1);
    Reply f = server.call("GET", "/api/v1/mirelo/favorite/list", nullptr, token);
    std::set<std::string> stored;
    for (const auto& e : f.body["data"]["list"]) stored.insert(e["template_code"]);
    EXPECT_EQ(stored, results[c].favorites) << "client " << c;
  }
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
