/*
 * Runs the updater plugin end to end against an HTTP server in the same process, with real
 * archives, real signatures and a host that only records what it is told. The fixture builds a
 * newer and an older signed release, and a test picks the endpoint's next answer by setting status
 * and body before it calls check. The id from that check then goes into an install, whose effects
 * are read from disk, from the recorded events and from the replaced relaunch step. A separate
 * test forks a process to exercise the real relaunch.
 */
#include "shell/plugins/updater_plugin.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "test_support.h"
#include "updater/tests/minisign_tool.h"

namespace mirelo::shell::plugins {
namespace {
namespace fs = std::filesystem;
using shell::testing::call;
using shell::testing::TempDir;
using updater::testing::make_key;
using updater::testing::read_text;
using updater::testing::run_tool;
using updater::testing::sign_file;
using updater::testing::write_text;

class Server {
 public:
  Server() {
    // Binding comes before the thread starts, so url() has the real port as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    // listen_after_bind() returns once the server is stopped, so the join must come second or it
    // would wait for ever.
    server_.stop();
    thread_.join();
  }
  httplib::Server& s() { return server_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The shell's services as the updater uses them; the main thread is the caller's thread.
class FakeHost : public HostServices {
 public:
  // Runs at once on whichever thread asks, which for a finished install is the worker; exit_code
  // is therefore atomic and may be set a moment after the reply has arrived.
  void run_on_main(std::function<void()> fn) override { fn(); }
  void emit(const std::string& channel, Json message) override {
    std::lock_guard lock(mu);
    channels.push_back(channel);
    events.push_back(std::move(message));
  }
  void* main_window() override { return nullptr; }
  void exit(int code) override { exit_code = code; }
  void restart() override {}

  std::mutex mu;
  std::vector<std::string> channels;
  std::vector<Json> events;
  std::atomic<int> exit_code{-1};
};

// Holds one installed program, run as version 0.2.0, and signed packages for 0.3.0 and 0.1.0, all
// in one temporary folder. The handlers run on server threads, so what they write is atomic or
// under `mu`; the tests change what the handlers read while no request is running.
class UpdaterPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key = make_key(tmp.path(), "release");
    other = make_key(tmp.path(), "other");
    install = tmp / "app";
    fs::create_directories(install);
    write_text(install + "/mirelo", "old program");
    ::chmod((install + "/mirelo").c_str(), 0755);

    // The new release: a package of a folder with the program and the viewer beside it.
    std::string src = tmp / "src";
    fs::create_directories(src);
    std::string program = "#!/bin/sh\n# new program\n";
    program += std::string(300000, '#');  // big enough for several progress events
    write_text(src + "/mirelo", program);
    ::chmod((src + "/mirelo").c_str(), 0755);
    write_text(src + "/SumatraPDF", "viewer");
    package_path = tmp / "mirelo-0.3.0-linux-x86_64.tar.gz";
    run_tool({"tar", "-czf", package_path, "-C", tmp.path(), "src"});
    package = read_text(package_path);
    // The signed comment names program, version, system and file; the updater compares that
    // version with the offered and the running one before it downloads.
    signature = sign_file(key, package_path, false, release_comment("0.3.0"));
    // An old genuine release, signed with our key as what it is.
    std::string old_src = tmp / "old-src";
    fs::create_directories(old_src);
    write_text(old_src + "/mirelo", "#!/bin/sh\n# old genuine program\n");
    ::chmod((old_src + "/mirelo").c_str(), 0755);
    old_package_path = tmp / "mirelo-0.1.0-linux-x86_64.tar.gz";
    run_tool({"tar", "-czf", old_package_path, "-C", tmp.path(), "old-src"});
    old_signature = sign_file(key, old_package_path, false, release_comment("0.1.0"));

    server.s().Get("/updater", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mu);
        queries.push_back(req.get_param_value("target") + " " + req.get_param_value("current_version"));
      }
      res.status = answer_status;
      if (!answer_body.empty()) res.set_content(answer_body, "application/json");
    });
    server.s().Get("/pkg", [this](const httplib::Request&, httplib::Response& res) {
      ++package_requests;
      // An empty served_package stands for the genuine package, so a case sets it only to send
      // altered bytes.
      res.set_content(served_package.empty() ? package : served_package, "application/octet-stream");
    });
    server.s().Get("/old-pkg", [this](const httplib::Request&, httplib::Response& res) {
      ++package_requests;
      res.set_content(read_text(old_package_path), "application/octet-stream");
    });
    // Announces 8 GiB and counts what it was asked to send.
    server.s().Get("/huge", [this](const httplib::Request&, httplib::Response& res) {
      // 8ULL << 30 is 8589934592 bytes, four times the 2147483648 the updater accepts. Chunks of
      // at most 65536 bytes are made on request, so nothing that large is held in memory.
      res.set_content_provider(8ULL << 30, "application/octet-stream", [this](size_t, size_t length, httplib::DataSink& sink) {
        std::string chunk(std::min<size_t>(length, 64 << 10), 'x');
        huge_sent += chunk.size();
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // Announces the whole length, then stops half-way.
    server.s().Get("/short", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(package.size(), "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 // For a package of 1000 bytes the first call sends 500, and the
                                 // next one, at offset 500, returns false, which drops the
                                 // connection with half of the promised length missing.
                                 if (offset >= package.size() / 2) return false;
                                 sink.write(package.data() + offset, package.size() / 2 - offset);
                                 return true;
                               });
    });
    server.s().Get("/moved", [this](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(server.url("/updater?" + req.get_param_value("q")));
    });
    server.s().Get("/away", [](const httplib::Request&, httplib::Response& res) {
      // The target is not loopback and uses plain http, so the updater has to refuse it before
      // connecting; the address is one reserved for documentation.
      res.set_redirect("http://192.0.2.1/updater");
    });
    server.s().Get("/pkg-moved", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.url("/pkg"), 302);
    });
    server.s().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  }

  UpdaterSettings settings() {
    UpdaterSettings s;
    s.endpoints = {server.url("/updater?target={{target}}-{{arch}}&current_version={{current_version}}")};
    s.pubkey = key.setting;
    s.target = "linux";
    s.arch = "x86_64";
    s.current_version = "0.2.0";
    s.install_dir = install;
    s.executable_name = "mirelo";
    s.relaunch_args = {"--flag"};
    s.work_dir = tmp / "state/update";
    return s;
  }

  // The relaunch step is replaced by a recorder, so no test of this fixture starts a program. The
  // recorder captures the fixture, so the plugin must be gone before the fixture is, as it is when
  // a test holds it in a local variable.
  std::unique_ptr<UpdaterPlugin> plugin(UpdaterSettings s) {
    auto p = std::make_unique<UpdaterPlugin>(std::move(s), [this](int fd, const std::string& exe,
                                                                  const std::vector<std::string>& args) {
      relaunched.push_back(exe + (args.empty() ? "" : " " + args[0]));
      // What would be started is the file that was unpacked, read back through its descriptor.
      std::string bytes;
      char buf[4096];
      // Using the count read so far as the offset starts at the file's beginning whatever the
      // descriptor's own position is, and leaves that position alone. The loop ends at 0 for end
      // of file or -1 for an error.
      for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(bytes.size()))) > 0;) bytes.append(buf, n);
      started_program = bytes;
      return ok_status();
    });
    p->start(host);
    return p;
  }

  // The endpoint's flat form, with a single url and signature. `version` is free to disagree with
  // what `sig` was made for, which the refusal tests use.
  std::string release_json(const std::string& version, const std::string& path, const std::string& sig) {
    return Json{{"version", version},
                {"notes", "[force] fixes"},
                {"pub_date", "2026-12-16T08:00:00Z"},
                {"url", server.url(path)},
                {"signature", sig}}
        .dump();
  }

  std::shared_ptr<shell::testing::FakeReply> checked(UpdaterPlugin& p) {
    auto r = call(p, "plugin:updater|check", Json::object());
    EXPECT_TRUE(r->wait());
    return r;
  }

  std::shared_ptr<shell::testing::FakeReply> install_update(UpdaterPlugin& p, long long rid) {
    auto r = call(p, "plugin:updater|download_and_install", Json{{"onEvent", "__CHANNEL__:7"}, {"rid", rid}});
    EXPECT_TRUE(r->wait(std::chrono::seconds(30)));
    return r;
  }

  // The viewer exists only in the new package, so it betrays a partial install that left the
  // program alone; the last two terms show that neither relaunch nor exit was reached.
  bool untouched() {
    return read_text(install + "/mirelo") == "old program" && !fs::exists(install + "/SumatraPDF") &&
           relaunched.empty() && host.exit_code == -1;
  }

  // Looks beside the install folder, in its parent, for entries whose names begin with a dot, so
  // that a working folder left behind by an install is noticed.
  std::vector<std::string> stray_folders() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(tmp.path()))
      if (e.path().filename().string()[0] == '.') out.push_back(e.path().string());
    return out;
  }

  TempDir tmp;
  Server server;
  FakeHost host;
  updater::testing::MinisignKey key, other;
  // For 0.3.0 this gives `mirelo 0.3.0 linux-x86_64 mirelo-0.3.0-linux-x86_64.tar.gz`; the version
  // and the system in it are what the install is checked against.
  static std::string release_comment(const std::string& version) {
    return "mirelo " + version + " linux-x86_64 mirelo-" + version + "-linux-x86_64.tar.gz";
  }

  std::string install, package_path, package, served_package, signature;
  std::string old_package_path, old_signature;
  std::atomic<int> package_requests{0};
  std::atomic<std::size_t> huge_sent{0};
  std::mutex mu;
  std::vector<std::string> queries;
  int answer_status = 204;
  std::string answer_body;
  std::vector<std::string> relaunched;
  std::string started_program;
};

// Equal, older and pre-release versions count as not newer: 0.2.0-rc.1 comes before 0.2.0 in
// version order. The reply is then JSON null, a real answer and not an error.
TEST_F(UpdaterPluginTest, CheckAnswersNullWhenNothingIsNewer) {
  auto p = plugin(settings());
  auto r = checked(*p);
  // GoogleTest evaluates the streamed text only when the assertion fails, so `*r->error` is read
  // just when an error is there.
  ASSERT_FALSE(r->error) << *r->error;
  EXPECT_EQ(*r->json, nullptr);
  for (const char* version : {"0.2.0", "0.1.9", "0.2.0-rc.1"}) {
    answer_status = 200;
    answer_body = release_json(version, "/pkg", signature);
    r = checked(*p);
    ASSERT_FALSE(r->error) << *r->error;
    EXPECT_EQ(*r->json, nullptr) << version;
  }
  std::lock_guard lock(mu);
  // One query for the first 204 and one for each of the three versions.
  ASSERT_EQ(queries.size(), 4u);
  EXPECT_EQ(queries[0], "linux-x86_64 0.2.0");
}

TEST_F(UpdaterPluginTest, CheckOffersANewerRelease) {
  auto p = plugin(settings());
  answer_status = 200;
  answer_body = release_json("0.3.0", "/pkg", signature);
  auto r = checked(*p);
  ASSERT_TRUE(r->json) << *r->error;
  const Json& u = *r->json;
  EXPECT_TRUE(u["rid"].is_number_integer());
  EXPECT_EQ(u["currentVersion"], "0.2.0");
  EXPECT_EQ(u["version"], "0.3.0");
  EXPECT_EQ(u["date"], "2026-12-16T08:00:00Z");
  EXPECT_EQ(u["body"], "[force] fixes");
  EXPECT_EQ(u["rawJson"], Json::parse(answer_body));
  // The endpoint's other form: one entry per target.
  answer_body = Json{{"version", "0.4.0"},
                     {"platforms", {{"linux-x86_64", {{"url", server.url("/pkg")}, {"signature", signature}}}}}}
                    .dump();
  // The signature was made for 0.3.0 and the check of 0.4.0 still succeeds, because signatures are
  // judged when the install starts.
  r = checked(*p);
  ASSERT_TRUE(r->json) << *r->error;
  EXPECT_EQ((*r->json)["version"], "0.4.0");
  EXPECT_EQ((*r->json)["date"], nullptr);
  EXPECT_EQ((*r->json)["body"], "");
  EXPECT_NE((*r->json)["rid"], u["rid"]);
}

// The exact text is compared because it is what the page receives: check() adds the prefix `update
// check failed: ` and the rest names what was wrong. The body with 100000 nested brackets is
// refused for its depth, as its size is still well below the 1 MiB limit on answers.
TEST_F(UpdaterPluginTest, CheckFailsClearlyOnABadAnswer) {
  auto p = plugin(settings());
  struct Case {
    int status;
    std::string body, error;
  };
  std::vector<Case> cases = {
      {200, "<html>oops</html>", "update check failed: the update endpoint's answer is not a JSON object"},
      {200, "[1,2]", "update check failed: the update endpoint's answer is not a JSON object"},
      {200, "{\"version\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "update check failed: the update endpoint's answer is JSON nested deeper than 256 levels"},
      {500, "", "update check failed: the update endpoint answered HTTP 500"},
      {200, R"({"notes":"x"})", "update check failed: the update endpoint's answer has no `version`"},
      {200, R"({"version":"soon","url":"x","signature":"y"})",
       "update check failed: the update endpoint's `version` is not a version: soon"},
      {200, R"({"version":"0.3.0","signature":"y"})", "update check failed: the update endpoint's answer has no package `url`"},
      {200, R"({"version":"0.3.0","url":"http://127.0.0.1/x"})",
       "update check failed: the update endpoint's answer has no `signature`"},
      {200, R"({"version":"0.3.0","platforms":{"windows-x86_64":{}}})",
       "update check failed: the update endpoint offers no package for linux-x86_64"},
  };
  for (const auto& c : cases) {
    answer_status = c.status;
    answer_body = c.body;
    auto r = checked(*p);
    ASSERT_TRUE(r->error) << c.body;
    EXPECT_EQ(*r->error, c.error);
  }
  // An endpoint outside the rule is not asked at all.
  auto s = settings();
  s.endpoints = {"http://updates.example.com/u"};
  auto q = plugin(s);
  auto r = checked(*q);
  ASSERT_TRUE(r->error);
  EXPECT_EQ(*r->error, "update check failed: url not allowed on the configured scope: http://updates.example.com/u");
  // Without endpoints there is nothing to try, so this message comes without the usual prefix.
  s.endpoints.clear();
  EXPECT_EQ(*checked(*plugin(s))->error, "no update endpoint is configured");
  // Redirects are followed, each target held to the same rule before it is reached.
  s.endpoints = {server.url("/away")};
  EXPECT_EQ(*checked(*plugin(s))->error, "update check failed: url not allowed on the configured scope: http://192.0.2.1/updater");
  // The redirect leads to a loopback address, so it is followed, and the 204 behind it is read as
  // nothing newer.
  s.endpoints = {server.url("/moved?q=x")};
  answer_status = 204;
  auto moved = checked(*plugin(s));
  ASSERT_TRUE(moved->json) << *moved->error;
  EXPECT_EQ(*moved->json, nullptr);
}

// endpoint_for_host() turns https into http for a loopback host and leaves other addresses as they
// are; updater_url_allowed() permits http for those same hosts. Both are plain functions, so the
// fixture's server takes no part.
TEST_F(UpdaterPluginTest, EndpointSchemeFollowsTheHost) {
  EXPECT_EQ(endpoint_for_host("https://127.0.0.1:10003/api?x=1"), "http://127.0.0.1:10003/api?x=1");
  EXPECT_EQ(endpoint_for_host("https://localhost/api"), "http://localhost/api");
  EXPECT_EQ(endpoint_for_host("https://api.example.com/api"), "https://api.example.com/api");
  EXPECT_TRUE(updater_url_allowed("https://cdn.example.com/p.tar.gz"));
  EXPECT_TRUE(updater_url_allowed("http://127.0.0.1:10003/releases/p"));
  EXPECT_FALSE(updater_url_allowed("http://cdn.example.com/p.tar.gz"));
  EXPECT_FALSE(updater_url_allowed("file:///etc/passwd"));
  EXPECT_FALSE(updater_url_allowed("https://user@cdn.example.com/p"));
  // Plain http only to an address that is loopback, not to a name that begins like one.
  for (const char* url : {"http://127.0.0.1.example.com/p", "http://127.evil.example/p", "http://127.0.0.1x/p",
                          "http://1270.0.0.1/p", "http://128.0.0.1/p"})
    EXPECT_FALSE(updater_url_allowed(url)) << url;
  // The whole 127 block is loopback, not just its best-known address, and an IPv6 host is written
  // with its brackets.
  for (const char* url : {"http://127.1.2.3:8080/p", "http://localhost/p", "http://[::1]:10003/p"})
    EXPECT_TRUE(updater_url_allowed(url)) << url;
  EXPECT_EQ(endpoint_for_host("https://127.0.0.1.example.com/api"), "https://127.0.0.1.example.com/api");
}

TEST_F(UpdaterPluginTest, DownloadsVerifiesInstallsAndRelaunches) {
  auto p = plugin(settings());
  answer_status = 200;
  // The package address redirects first, so the Started event below must carry the length of the
  // final answer and not that of the redirect.
  answer_body = release_json("0.3.0", "/pkg-moved", signature);
  auto c = checked(*p);
  ASSERT_TRUE(c->json) << *c->error;
  auto r = call(*p, "plugin:updater|download_and_install", Json{{"onEvent", "__CHANNEL__:7"}, {"rid", (*c->json)["rid"]}});
  // A second install while one runs is refused at once.
  auto second = call(*p, "plugin:updater|download_and_install", Json{{"rid", (*c->json)["rid"]}});
  // No wait here: the refusal is given on the calling thread. The result does not depend on
  // timing, since the flag stays set after a successful install as well.
  ASSERT_TRUE(second->done());
  EXPECT_EQ(*second->error, "an update is already being installed");
  ASSERT_TRUE(r->wait(std::chrono::seconds(30)));
  ASSERT_FALSE(r->error) << *r->error;
  EXPECT_EQ(*r->json, nullptr);

  // Events stop before the reply is given, and exit() does not take this lock, so it can be held
  // to the end of the test.
  std::lock_guard lock(host.mu);
  ASSERT_GE(host.events.size(), 3u);
  EXPECT_EQ(host.events.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
  EXPECT_EQ(host.events.back(), (Json{{"event", "Finished"}}));
  std::size_t total = 0;
  // Skips the first and the last event; the chunk lengths between them have to add up to the
  // package size, however they were grouped.
  for (std::size_t i = 1; i + 1 < host.events.size(); ++i) {
    EXPECT_EQ(host.events[i]["event"], "Progress");
    total += host.events[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(total, package.size());
  for (const auto& ch : host.channels) EXPECT_EQ(ch, "__CHANNEL__:7");

  EXPECT_EQ(read_text(install + "/SumatraPDF"), "viewer");
  EXPECT_NE(read_text(install + "/mirelo").find("# new program"), std::string::npos);
  EXPECT_EQ(relaunched, std::vector<std::string>{install + "/mirelo --flag"});
  EXPECT_EQ(started_program, read_text(install + "/mirelo"));
  // Nothing of the download is left in the private folder.
  EXPECT_TRUE(fs::is_empty(tmp / "state/update"));
  // The page hears the answer just before the host is told to exit.
  for (int i = 0; i < 200 && host.exit_code == -1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(host.exit_code, 0);
  EXPECT_TRUE(stray_folders().empty());
  // Once installed, nothing more is installed by this program.
  auto again = call(*p, "plugin:updater|download_and_install", Json{{"rid", (*c->json)["rid"]}});
  // The flag is looked at before the id, so this is the answer although the install has cleared
  // the id itself.
  EXPECT_EQ(*again->error, "an update is already being installed");
}

// The cases differ in when the refusal comes: a wrong key, an unusable signature or an HTTP error
// stops the update before an event is sent, while altered or short data is noticed only after
// Started. All of them share one install folder, so a change made by one would show in those after
// it.
TEST_F(UpdaterPluginTest, RefusesABadPackageAndKeepsTheInstall) {
  std::string changed = package;
  // Flips one bit in the middle byte; the length stays the same, so the signature is what has to
  // catch it.
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
  std::string other_sig = sign_file(other, package_path, false, release_comment("0.3.0"));
  std::string legacy_sig = sign_file(key, package_path, /*legacy=*/true, release_comment("0.3.0"));
  struct Case {
    const char* name;
    std::string path, served, sig, error;
    bool downloads;
  };
  std::vector<Case> cases = {
      {"one byte changed", "/pkg", changed, signature,
       "the update was refused: the package's signature does not verify against the configured public key", true},
      {"signed with another key", "/pkg", "", other_sig, "the update's signature is not usable: the package was signed with key ",
       false},
      {"legacy signature", "/pkg", "", legacy_sig,
       "the update's signature is not usable: legacy minisign signatures (not prehashed) are refused", false},
      {"bad base64", "/pkg", "", "untrusted comment: x\n@@@@\ntrusted comment: y\nAAAA\n",
       "the update's signature is not usable: the signature is not valid base64", false},
      {"download cut short", "/short", "", signature, "download failed: ", true},
      {"missing package", "/missing", "", signature, "download failed: the server answered HTTP 404", false},
  };
  for (const auto& c : cases) {
    auto p = plugin(settings());
    served_package = c.served;
    answer_status = 200;
    answer_body = release_json("0.3.0", c.path, c.sig);
    {
      std::lock_guard lock(host.mu);
      host.events.clear();
    }
    auto checkr = checked(*p);
    ASSERT_TRUE(checkr->json) << c.name << ": " << *checkr->error;
    auto r = install_update(*p, (*checkr->json)["rid"]);
    ASSERT_TRUE(r->error) << c.name;
    // rfind(x, 0) matches at position 0 alone, so this is a prefix test; some messages end in key
    // ids or transport details that are not fixed.
    EXPECT_EQ(r->error->rfind(c.error, 0), 0u) << c.name << ": " << *r->error;
    EXPECT_TRUE(untouched()) << c.name;
    EXPECT_TRUE(stray_folders().empty()) << c.name;
    std::lock_guard lock(host.mu);
    EXPECT_EQ(!host.events.empty(), c.downloads) << c.name;
  }
  auto p = plugin(settings());
  // Both are refused on the calling thread, so reading `error` needs no wait. This plugin has run
  // no check and so has given out no id.
  EXPECT_EQ(*call(*p, "plugin:updater|download_and_install", Json{{"rid", 99}})->error, "unknown update id 99");
  EXPECT_EQ(*call(*p, "plugin:updater|download_and_install", Json::object())->error, "missing `rid`");
}

// The signatures here are genuine, so the refusal has to come from the version and system in the
// signed comment. An empty `error` marks a case that check() already answers with null, where no
// install is tried.
TEST_F(UpdaterPluginTest, RefusesAGenuinePackageWhoseSignedVersionIsNotTheOfferedNewerOne) {
  std::string unnamed = sign_file(key, package_path, false, "timestamp:1 file:package");
  std::string as_running = sign_file(key, package_path, false, release_comment("0.2.0"));
  std::string for_windows = sign_file(key, package_path, false, "mirelo 0.3.0 windows-x86_64 p.zip");
  struct Case {
    const char* name;
    std::string offered, path, sig, error;
  };
  std::vector<Case> cases = {
      {"old genuine package offered as 9.9.9", "9.9.9", "/old-pkg", old_signature,
       "the update was refused: the package is signed as version 0.1.0, not as the offered version 9.9.9"},
      {"old genuine package offered as what it is", "0.1.0", "/old-pkg", old_signature, ""},
      {"newer package offered as a later version", "0.4.0", "/pkg", signature,
       "the update was refused: the package is signed as version 0.3.0, not as the offered version 0.4.0"},
      {"signed as the running version", "0.2.0", "/pkg", as_running, ""},
      {"signature that names no version", "0.3.0", "/pkg", unnamed,
       "the update was refused: the package's signature does not name its version"},
      {"signed for another system", "0.3.0", "/pkg", for_windows,
       "the update was refused: the package is signed for windows-x86_64, not for linux-x86_64"},
  };
  for (const auto& c : cases) {
    auto p = plugin(settings());
    answer_status = 200;
    answer_body = release_json(c.offered, c.path, c.sig);
    {
      std::lock_guard lock(host.mu);
      host.events.clear();
    }
    package_requests = 0;
    auto checkr = checked(*p);
    if (c.error.empty()) {
      // Not newer than the running 0.2.0: not even offered.
      ASSERT_TRUE(checkr->json) << c.name << ": " << *checkr->error;
      EXPECT_EQ(*checkr->json, nullptr) << c.name;
      continue;
    }
    // A null answer would also fill `json`, so the test asks for an object to be sure there is an
    // offer.
    ASSERT_TRUE(checkr->json && checkr->json->is_object()) << c.name;
    auto r = install_update(*p, (*checkr->json)["rid"]);
    ASSERT_TRUE(r->error) << c.name;
    EXPECT_EQ(r->error->rfind(c.error, 0), 0u) << c.name << ": " << *r->error;
    EXPECT_TRUE(untouched()) << c.name;
    EXPECT_TRUE(stray_folders().empty()) << c.name;
    EXPECT_EQ(package_requests, 0) << c.name << ": nothing is downloaded for a refused version";
    std::lock_guard lock(host.mu);
    EXPECT_TRUE(host.events.empty()) << c.name;
  }
  // The check on the running version holds even when the endpoint's own compare is fooled:
  // a host that believes it runs 0.0.1 would install 0.1.0, but one running 0.2.0 never does.
  auto s = settings();
  // The control case is the same old package, offered to a program at 0.0.1. The signed 0.1.0
  // equals the offered 0.1.0 and is newer than 0.0.1, so it installs, which shows that the package
  // itself is usable.
  s.current_version = "0.0.1";
  auto p = plugin(s);
  answer_body = release_json("0.1.0", "/old-pkg", old_signature);
  auto checkr = checked(*p);
  ASSERT_TRUE(checkr->json && checkr->json->is_object());
  auto r = install_update(*p, (*checkr->json)["rid"]);
  ASSERT_FALSE(r->error) << *r->error;
  EXPECT_NE(read_text(install + "/mirelo").find("# old genuine program"), std::string::npos);
}

// The announced length is enough to refuse: no Started event goes out and the install folder is
// not touched.
TEST_F(UpdaterPluginTest, RefusesAPackageByItsAnnouncedLengthFirst) {
  auto p = plugin(settings());
  answer_status = 200;
  answer_body = release_json("0.3.0", "/huge", signature);
  auto checkr = checked(*p);
  ASSERT_TRUE(checkr->json && checkr->json->is_object());
  auto r = install_update(*p, (*checkr->json)["rid"]);
  ASSERT_TRUE(r->error);
  EXPECT_EQ(*r->error, "download failed: the package announces 8589934592 bytes, more than the 2147483648 allowed");
  // The server may have pushed some chunks before the connection closed, so the bound is 16 MiB
  // and not zero, still far under the 2 GiB limit.
  EXPECT_LT(huge_sent.load(), 16u << 20) << "the body must not be fetched up to the cap";
  EXPECT_TRUE(untouched());
  EXPECT_TRUE(stray_folders().empty());
  std::lock_guard lock(host.mu);
  EXPECT_TRUE(host.events.empty());
}


// The relaunch waits for the old program to end, then runs exactly the file it was given, in a
// session of its own, with the old program's environment.
TEST(StartAfterExit, RunsTheGivenFileOnlyOnceTheCallerHasEnded) {
  TempDir tmp;
  const std::string marker = tmp / "started";
  const std::string env_seen = tmp / "env";
  // Carries the child's verdict to the test, since a failed assertion in the forked child would
  // not reach the parent's results.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The forked child plays the old program. The program it relaunches is its descendant and not
  // the test's own child, so the test cannot wait for it directly and watches for the marker file.
  pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    ::close(report[0]);
    ::setenv("MIRELO_RELAUNCH_TEST", "kept", 1);
    // The file is the shell, opened by descriptor; its name in the arguments is only a name.
    int fd = ::open("/bin/sh", O_RDONLY | O_CLOEXEC);
    // The command writes the environment value first and touches the marker last, so the value is
    // there by the time the marker is seen.
    Status s = start_after_exit(fd, "relaunched-sh",
                                {"-c", "echo \"$MIRELO_RELAUNCH_TEST\" > '" + env_seen + "'; touch '" + marker + "'"});
    // While this process lives the new one must not have run.
    ::usleep(700 * 1000);
    char verdict = !s.ok() ? 'E' : (::access(marker.c_str(), F_OK) == 0 ? 'R' : 'W');
    (void)!::write(report[1], &verdict, 1);
    ::_exit(0);
  }
  ::close(report[1]);
  char verdict = 0;
  // The test has closed its own writing end, so a child that dies without a verdict gives end of
  // file here, which fails the assertion instead of blocking.
  ASSERT_EQ(::read(report[0], &verdict, 1), 1);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(caller, &status, 0), caller);
  EXPECT_EQ(verdict, 'W') << "E: could not start it; R: it ran before its caller ended";
  bool ran = false;
  for (int i = 0; i < 300 && !ran; ++i) {
    ran = fs::exists(marker);
    if (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(ran) << "the new program did not run within 30 s of its caller's end";
  for (int i = 0; i < 50 && read_text(env_seen).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The variable was set in the child alone, so its value here shows that the environment was
  // passed on; echo adds the newline.
  EXPECT_EQ(read_text(env_seen), "kept\n");
}

}  // namespace
}  // namespace mirelo::shell::plugins
