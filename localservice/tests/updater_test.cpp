// The update endpoint over a releases folder, and the packages served from it.
#include <gtest/gtest.h>

#include "harness.h"

using namespace lstest;

namespace {

// Missing parent folders are created first, since an ofstream does not make them and would fail to
// open without a word. An existing file is replaced.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Lays out one release under releases/version: the package, its .minisig beside it when with_sig
// is set, and last the manifest that names the package.
void publish(const fs::path& releases, const std::string& version, const std::string& target, bool with_sig,
             const std::string& notes = "notes") {
  fs::path d = releases / version;
  std::string pkg = "mirelo-" + version + "-" + target + ".tar.gz";
  write(d / pkg, "package bytes of " + version);
  if (with_sig) write(d / (pkg + ".minisig"), "untrusted comment: signature of " + version + "\nRWQ...\n");
  // The double braces matter: a list whose items are all pairs starting with a string becomes a
  // JSON object, so packages maps linux-x86_64 to mirelo-0.3.0-linux-x86_64.tar.gz.
  json m = {{"version", version}, {"notes", notes}, {"pub_date", "2026-12-01T00:00:00Z"}, {"packages", {{target, pkg}}}};
  write(d / "manifest.json", m.dump());
}

// Each test gets its own folder and server. Members are destroyed in reverse order, so the server
// object goes before the folder it serves from; keep it declared last.
class Updater : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path releases = dir.path() / "releases";
  std::unique_ptr<ServerProcess> server;
  // For linux-x86_64 only 0.2.5 and 0.3.0 may be offered; the higher versions are each unusable
  // for a different reason.
  void SetUp() override {
    fs::create_directories(releases);
    publish(releases, "0.2.5", "linux-x86_64", true);
    publish(releases, "0.3.0", "linux-x86_64", true, "[force] 重要更新");
    publish(releases, "0.4.0", "linux-x86_64", false);  // unsigned: never offered
    publish(releases, "0.9.0", "windows-x86_64", true);
    // A manifest that does not parse must be passed over, not make the whole query fail.
    write(releases / "1.0.0" / "manifest.json", "{not json");
    publish(releases, "2.0.0", "linux-x86_64", true);
    fs::rename(releases / "2.0.0", releases / "2.0.1");  // folder and version disagree: skipped
    server = std::make_unique<ServerProcess>(dir.path() / "data", std::vector<std::string>{"--releases", releases.string()});
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a server that
    // did not start.
    ASSERT_TRUE(server->running()) << server->log();
  }
  Reply check(const std::string& target, const std::string& current) {
    return server->call("GET", "/api/v1/mirelo/updater?target=" + target + "&current_version=" + current);
  }
};

TEST_F(Updater, OffersTheNewestSignedRelease) {
  Reply r = check("linux-x86_64", "0.2.0");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body["version"], "0.3.0");
  EXPECT_EQ(r.body["notes"], "[force] 重要更新");
  EXPECT_EQ(r.body["pub_date"], "2026-12-01T00:00:00Z");
  EXPECT_EQ(r.body["signature"], "untrusted comment: signature of 0.3.0\nRWQ...\n");
  std::string url = r.body["url"];
  std::string base = "http://127.0.0.1:" + std::to_string(server->port());
  // rfind with position 0 can match only at the start, so this is a prefix test. Cutting the
  // prefix off leaves the path that call takes.
  ASSERT_EQ(url.rfind(base, 0), 0u) << url;
  Reply pkg = server->call("GET", url.substr(base.size()));
  EXPECT_EQ(pkg.status, 200);
  EXPECT_EQ(pkg.raw, "package bytes of 0.3.0");
}

// The cases are an equal version, a newer patch, a far newer version and a target without any
// package.
TEST_F(Updater, NothingNewerIs204) {
  for (auto [target, current] : std::vector<std::pair<std::string, std::string>>{
           {"linux-x86_64", "0.3.0"}, {"linux-x86_64", "0.3.1"}, {"linux-x86_64", "9.0.0"}, {"darwin-aarch64", "0.1.0"}}) {
    Reply r = check(target, current);
    EXPECT_EQ(r.status, 204) << target << " " << current;
    EXPECT_TRUE(r.raw.empty());
  }
  // A pre-release of 0.3.0 is older than 0.3.0.
  EXPECT_EQ(check("linux-x86_64", "0.3.0-rc.1").body["version"], "0.3.0");
  EXPECT_EQ(check("windows-x86_64", "0.2.0").body["version"], "0.9.0");
}

TEST_F(Updater, PublishingIsCopyingAFolderIn) {
  // This query makes the server answer before 0.3.2 exists, so the later one passes only if new
  // folders are noticed without a restart.
  EXPECT_EQ(check("linux-x86_64", "0.3.0").status, 204);
  publish(releases, "0.3.2", "linux-x86_64", true);
  EXPECT_EQ(check("linux-x86_64", "0.3.0").body["version"], "0.3.2");
}

TEST_F(Updater, BadQueriesAndPaths) {
  for (const char* q : {"/api/v1/mirelo/updater", "/api/v1/mirelo/updater?target=linux-x86_64",
                        "/api/v1/mirelo/updater?target=linux-x86_64&current_version=latest",
                        "/api/v1/mirelo/updater?target=../x&current_version=0.1.0"}) {
    Reply r = server->call("GET", q);
    EXPECT_EQ(r.status, 400) << q;
    // An absent code reads as 0 here, so the check demands a code that is present and not zero.
    EXPECT_NE(r.body.value("code", 0), 0) << q;
  }
  // These try to climb out with plain and with encoded slashes, then name a missing file and a
  // folder. Either refusal status is accepted.
  for (const char* target : {"/releases/0.3.0/../../secret", "/releases/..%2F..%2Fsecret", "/releases/0.3.0/nothing",
                             "/releases/0.3.0"}) {
    int status = raw_status(server->port(), target);
    EXPECT_TRUE(status == 404 || status == 400) << target << " -> " << status;
  }
}

TEST_F(Updater, PackagesAreStreamedNotLoaded) {
  // A sparse 256 MiB package with marks at both ends; four clients fetch it at once.
  constexpr std::size_t kSize = 256u << 20;
  fs::path pkg = releases / "0.3.0" / "big.bin";
  {
    std::ofstream out(pkg, std::ios::binary);
    out << "head";
    // Writing after a seek past the end leaves a hole, so the file is 268435456 bytes long though
    // only eight are written.
    out.seekp(static_cast<std::streamoff>(kSize - 4));
    out << "tail";
  }
  // Peak memory never goes down, so it is read just before the downloads and the difference is
  // their growth.
  long before = server->peak_rss_kib();
  ASSERT_GT(before, 0);
  std::vector<std::thread> clients;
  std::vector<std::size_t> sizes(4, 0);
  std::vector<std::string> ends(4);
  for (int c = 0; c < 4; ++c) {
    // c is copied because the loop changes it. Each thread touches only its own elements of sizes
    // and ends, so no lock is needed before the joins.
    clients.emplace_back([&, c] {
      httplib::Client cli("127.0.0.1", server->port());
      cli.set_read_timeout(60);
      std::string first, last;
      auto r = cli.Get("/releases/0.3.0/big.bin", [&](const char* data, size_t n) {
        if (first.size() < 4) first.append(data, std::min<size_t>(n, 4 - first.size()));
        // Keeps the last four bytes across chunks: "abcd" plus "xy" is six long, so substr(2)
        // gives "cdxy". The max keeps the start at 0 while fewer than four bytes have arrived.
        last = (last + std::string(data, n)).substr(std::max<size_t>(last.size() + n, 4) - 4);
        sizes[c] += n;
        return true;
      });
      // On a failed request the entry stays empty and the headtail check below reports it.
      if (r && r->status == 200) ends[c] = first + last;
    });
  }
  for (auto& t : clients) t.join();
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(sizes[c], kSize) << c;
    EXPECT_EQ(ends[c], "headtail") << c;
  }
  // Loading the file for each client would cost four times its size; streaming costs buffers.
  long grew_kib = server->peak_rss_kib() - before;
  // The limit is 65536 KiB, a quarter of the 262144 KiB file, so loading even one whole copy would
  // exceed it.
  EXPECT_LT(grew_kib, static_cast<long>(kSize / 1024 / 4)) << "peak memory grew by " << grew_kib << " KiB";
}

}  // namespace

