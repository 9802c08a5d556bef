// Stopping with SIGTERM in the middle of writes loses nothing that was acknowledged, and a file
// that is not a database stops the start with a clear message.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "harness.h"

using namespace lstest;

namespace {

// Runs servers on prepared data folders and checks how they stop and start. Here four writers
// record the id of each acknowledged history entry until SIGTERM breaks their requests; a second
// server on the same folder must then list all those ids. The other tests put a wrong file in the
// place of the database or of the folder and expect a refused start with exit code 1.
TEST(Restart, AcknowledgedWritesSurviveSigtermMidLoad) {
  TempDir dir;
  auto server = std::make_unique<ServerProcess>(dir.path() / "data");
  ASSERT_TRUE(server->running()) << server->log();
  auto s = server->sign_in("restart@example.com");
  const int port = server->port();

  std::mutex mu;
  std::vector<std::int64_t> acked;
  std::atomic<int> count{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_keep_alive(true);
      cli.set_tcp_nodelay(true);
      cli.set_connection_timeout(2);
      for (int n = 0; n < 100000; ++n) {
        json body = {{"template_code", "maze"}, {"template_title", "趣味迷宫"},
                     {"params", json({{"w", w}, {"n", n}}).dump()}, {"page_count", 1}};
        Reply r = ServerProcess::call_with(cli, "POST", "/api/v1/mirelo/history/create", body, s.access);
        if (r.status != 200 || !r.body.is_object() || r.body.value("code", -1) != 0) break;  // the server went away
        std::lock_guard lock(mu);
        acked.push_back(r.body["data"]["id"]);
        // Raised after the push, so once the main thread sees 300 without taking the lock, at
        // least 300 ids are recorded.
        ++count;
      }
    });
  }
  while (count < 300) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(server->stop(SIGTERM), 0) << server->log();
  for (auto& t : writers) t.join();
  ASSERT_GE(acked.size(), 300u);

  // The new server starts before the assignment destroys the old object, so the stop above must
  // already have ended the old process.
  server = std::make_unique<ServerProcess>(dir.path() / "data");
  ASSERT_TRUE(server->running()) << server->log();
  std::set<std::int64_t> stored;
  // Reads pages until an empty one; 300 entries take three full pages and a fourth, empty request.
  // The token from before the restart must still be accepted.
  for (int page = 1;; ++page) {
    Reply r = server->call("GET", "/api/v1/mirelo/history/list?page_size=100&page=" + std::to_string(page), nullptr,
                           s.access);
    ASSERT_EQ(r.body["code"], 0) << r.raw;
    if (r.body["data"]["list"].empty()) break;
    for (const auto& e : r.body["data"]["list"]) stored.insert(e["id"].get<std::int64_t>());
  }
  std::size_t missing = 0;
  for (auto id : acked) missing += stored.count(id) == 0;
  EXPECT_EQ(missing, 0u) << "of " << acked.size() << " acknowledged writes";
  // More may be stored than acknowledged, since a write can be kept although its reply never
  // reached the client.
  EXPECT_GE(stored.size(), acked.size());
}

TEST(Restart, RefusesAFileThatIsNotADatabase) {
  TempDir dir;
  fs::path data = dir.path() / "data";
  fs::create_directories(data);
  // The temporary stream closes at the end of this statement, so all 8192 bytes are in the file
  // before the server opens it.
  std::ofstream(data / "localservice.sqlite3") << std::string(8192, 'x');
  ServerProcess server(data);
  EXPECT_FALSE(server.running());
  EXPECT_EQ(server.exit_code(), 1);
  EXPECT_NE(server.log().find("cannot open database"), std::string::npos) << server.log();
  // The file is left as it was.
  EXPECT_EQ(read_file(data / "localservice.sqlite3"), std::string(8192, 'x'));
}

TEST(Restart, RefusesADataFolderThatIsAFile) {
  TempDir dir;
  std::ofstream(dir.path() / "data") << "a file";
  ServerProcess server(dir.path() / "data");
  EXPECT_FALSE(server.running());
  EXPECT_EQ(server.exit_code(), 1);
  EXPECT_NE(server.log().find("data folder"), std::string::npos) << server.log();
}

}  // namespace
