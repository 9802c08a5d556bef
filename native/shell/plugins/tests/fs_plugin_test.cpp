/*
 * Exercises the file-system plugin end to end against a throwaway folder tree, sending commands as
 * the shell would and then checking the disk directly. The fixture fakes the environment so known
 * folders resolve inside that tree, then builds the scope from those folders and the plugin from
 * both. Small commands carry JSON arguments, while writes carry a raw body plus a percent-encoded
 * path and JSON options in headers. Some tests build a second plugin on the same scope that
 * answers in the background, so they must wait on the reply before looking at files. Folder
 * listings are compared whole, so a leftover temporary file fails a test.
 */
#include "shell/plugins/fs_plugin.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "shell/plugins/plugins.h"
#include "test_support.h"

namespace mirelo::shell::plugins {
namespace {

using testing::call;
using testing::call_raw;
using testing::TempDir;
namespace fs = std::filesystem;

// A file that can't be opened gives empty bytes, not an error, so a mismatch against expected
// content may also mean the file is missing.
Bytes read_all(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Hidden
// files are listed too, subfolders are not entered, and a missing folder throws.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Members are destroyed in reverse order: the plugin goes before the scope and folders it was
// built from, and the temporary tree goes last.
class FsPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(d / "home/Pictures");
    fs::create_directories(d / "cache");
    std::string root = d.path();
    FolderSources s;
    // The root is captured by value because the lookup is kept in the sources and can run after
    // SetUp has returned. Variables other than these three read as unset, so the real user's
    // environment can't leak in.
    s.env = [root](const std::string& k) -> std::optional<std::string> {
      if (k == "HOME") return root + "/home";
      if (k == "XDG_CACHE_HOME") return root + "/cache";
      if (k == "TMPDIR") return root + "/tmp-not-there";
      return std::nullopt;
    };
    folders = std::make_unique<KnownFolders>(s);
    scope = make_fs_scope(*folders);
    plugin = std::make_unique<FsPlugin>(scope, *folders, false);
    // 16 is the same number the tests send as baseDir, so app_cache is where their relative paths
    // land. SetUp makes only its parent; tests create the folder itself when they need it.
    app_cache = *folders->resolve(16);
  }
  TempDir d;
  std::unique_ptr<KnownFolders> folders;
  std::shared_ptr<FsScope> scope;
  std::unique_ptr<FsPlugin> plugin;
  std::string app_cache;
};

TEST_F(FsPluginTest, MkdirUnderTheCacheThenWriteTheRawBody) {
  auto r = call(*plugin, "plugin:fs|mkdir",
                {{"path", "prints"}, {"options", {{"baseDir", 16}, {"recursive", true}}}});
  ASSERT_FALSE(r->error) << *r->error;
  EXPECT_TRUE(fs::is_directory(app_cache + "/prints"));
  // Again: a recursive mkdir of an existing folder succeeds.
  EXPECT_FALSE(call(*plugin, "plugin:fs|mkdir",
                    {{"path", "prints"}, {"options", {{"baseDir", 16}, {"recursive", true}}}})
                   ->error);

  Bytes body(3 << 20);
  // A fixed seed gives the same bytes on each run, and varied bytes expose shifted or swapped
  // blocks that a constant fill would hide.
  std::mt19937 rng(42);
  for (auto& b : body) b = static_cast<std::uint8_t>(rng());
  // The path header is percent-encoded UTF-8: %E7%AD%94%E6%A1%88 decodes to the two Chinese
  // characters and %20 to the space. Options travel as JSON text here, not as an object as in
  // mkdir.
  auto w = call_raw(*plugin, "plugin:fs|write_file", body,
                    {{"path", "prints/%E7%AD%94%E6%A1%88%20a.pdf"}, {"options", R"({"baseDir":16})"}});
  ASSERT_FALSE(w->error) << *w->error;
  EXPECT_EQ(read_all(app_cache + "/prints/答案 a.pdf"), body);
  EXPECT_EQ(names_in(app_cache + "/prints"), std::vector<std::string>{"答案 a.pdf"});  // no temp left

  // An absolute path without baseDir, replacing the file.
  Bytes small = {1, 2, 3};
  std::string abs = app_cache + "/prints/答案 a.pdf";
  // Slashes stay as they are, while spaces and non-ASCII bytes become %XX, which keeps the header
  // plain ASCII. The returned string is freed at scope exit.
  g_autofree char* enc = g_uri_escape_string(abs.c_str(), "/", FALSE);
  ASSERT_FALSE(call_raw(*plugin, "plugin:fs|write_file", small, {{"path", enc}})->error);
  EXPECT_EQ(read_all(abs), small);
}

// A write whose body arrives in parts, out of order, while the file is already being written.
TEST_F(FsPluginTest, AStreamedBodyIsWrittenAsItsPartsArrive) {
  fs::create_directories(app_cache + "/prints");
  FsPlugin bg(scope, *folders, true);
  const std::size_t piece = 1u << 20;
  // Five full pieces and a 123-byte tail, 5243003 bytes in all, so the last part by offset is a
  // short one.
  Bytes body(5 * piece + 123);
  std::mt19937 rng(7);
  for (auto& b : body) b = static_cast<std::uint8_t>(rng());
  struct Case {
    const char* name;
    std::string options;
    Bytes before;  // the file's content before the write (empty: no file)
    Bytes expect;
  };
  Bytes old = {9, 9, 9};
  Bytes appended = old;
  appended.insert(appended.end(), body.begin(), body.end());
  const std::vector<Case> cases = {
      {"new file", R"({"baseDir":16})", {}, body},
      {"replaced", R"({"baseDir":16})", old, body},
      {"appended", R"({"baseDir":16,"append":true})", old, appended},
  };
  for (const auto& c : cases) {
    const std::string file = app_cache + "/prints/big.bin";
    // Each case reuses the same file name, so the result of the previous case has to go first.
    fs::remove(file);
    if (!c.before.empty()) std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.before.data()), 3);

    // The total size is given up front; the parts then only say where they belong.
    auto stream = std::make_shared<BodyStream>(body.size());
    auto reply = std::make_shared<testing::FakeReply>();
    Invocation inv;
    inv.command = "plugin:fs|write_file";
    // The invocation shares the stream, and the test keeps its own pointer to go on feeding it
    // after the invocation has been moved away.
    inv.body = std::make_shared<StreamedBody>(stream);
    inv.headers = {{"path", "prints/big.bin"}, {"options", c.options}};
    inv.caller = CallerContext{"main", true};
    inv.reply = reply;
    // The query takes the bare command name, without the plugin prefix used in the invocation.
    ASSERT_TRUE(bg.takes_body_stream("write_file"));
    bg.handle(std::move(inv));

    // Acks can be called from the plugin's writing thread, so the list is guarded.
    std::mutex mu;
    std::vector<std::string> acks;
    // Pieces arrive as 2, 0, 5, 1, 4, 3. Piece 3 comes last, so the body has a hole until the
    // final add and the reply can't be finished earlier. The zero is written 0ul because the list
    // needs one common type.
    for (std::size_t off : {2 * piece, 0ul, 5 * piece, piece, 4 * piece, 3 * piece}) {
      // At offset 5 * piece this gives the 123 bytes that remain; elsewhere it gives a full piece.
      std::size_t n = std::min(piece, body.size() - off);
      BodyStream::Part p{off, Bytes(body.begin() + off, body.begin() + off + n),
                         [&](const std::string* e) {
                           std::lock_guard lock(mu);
                           acks.push_back(e ? *e : "ok");
                         }};
      ASSERT_FALSE(stream->add(std::move(p)));
      // Not done before the last part is in.
      if (off != 3 * piece) EXPECT_FALSE(reply->done()) << c.name;
      // The pause lets the writer run between parts, so they are taken while the write is under
      // way and not all at the end.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(reply->wait()) << c.name;
    ASSERT_FALSE(reply->error) << c.name << ": " << *reply->error;
    EXPECT_EQ(read_all(file), c.expect) << c.name;
    EXPECT_EQ(names_in(app_cache + "/prints"), std::vector<std::string>{"big.bin"}) << c.name;
    std::lock_guard lock(mu);
    EXPECT_EQ(acks, std::vector<std::string>(6, "ok")) << c.name;
  }
}

TEST_F(FsPluginTest, AStreamedBodyThatFailsOrIsRefusedLeavesNothingAndAnswersItsParts) {
  fs::create_directories(app_cache + "/prints");
  // The temporary stream closes at the end of the statement, so the old content is on disk before
  // any write starts.
  std::ofstream(app_cache + "/prints/keep.bin") << "old";
  FsPlugin bg(scope, *folders, true);
  struct Case {
    const char* name;
    std::string path;
    bool fail_midway;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"parts stop", "prints/keep.bin", true, "page went away"},
      {"outside the scope", "../../home/x.bin", false, "forbidden path: ../../home/x.bin"},
  };
  for (const auto& c : cases) {
    // The stream promises 4 MiB but only the first 1 MiB is accepted, so the write can't complete
    // by itself and must end through an error.
    auto stream = std::make_shared<BodyStream>(4u << 20);
    std::mutex mu;
    std::vector<std::string> acks;
    auto ack = [&](const std::string* e) {
      std::lock_guard lock(mu);
      acks.push_back(e ? *e : "ok");
    };
    // This part is queued before the plugin sees the call, so even a refused write has a waiting
    // sender that must be answered.
    ASSERT_FALSE(stream->add({0, Bytes(1u << 20, 1), ack}));
    auto reply = std::make_shared<testing::FakeReply>();
    Invocation inv;
    inv.command = "plugin:fs|write_file";
    inv.body = std::make_shared<StreamedBody>(stream);
    inv.headers = {{"path", c.path}, {"options", R"({"baseDir":16})"}};
    inv.caller = CallerContext{"main", true};
    inv.reply = reply;
    bg.handle(std::move(inv));
    if (c.fail_midway) {
      // Gives the writer time to take the first part, so that its ack says ok before the stream
      // fails.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      stream->fail(c.error);
    }
    ASSERT_TRUE(reply->wait()) << c.name;
    ASSERT_TRUE(reply->error) << c.name;
    EXPECT_EQ(*reply->error, c.error) << c.name;
    // Later parts are refused at once instead of waiting for a reader that is gone.
    EXPECT_TRUE(stream->add({1u << 20, Bytes(1u << 20, 2), ack})) << c.name;
    EXPECT_EQ(names_in(app_cache + "/prints"), std::vector<std::string>{"keep.bin"}) << c.name;
    EXPECT_EQ(read_all(app_cache + "/prints/keep.bin"), (Bytes{'o', 'l', 'd'})) << c.name;
    std::lock_guard lock(mu);
    // One ack means the first part was answered exactly once and the refused one did not call its
    // callback; its sender learns of the refusal from the return value of add.
    ASSERT_EQ(acks.size(), 1u) << c.name;
    if (c.fail_midway) EXPECT_EQ(acks[0], "ok") << c.name;  // taken and written before the failure
  }
}

TEST_F(FsPluginTest, RefusesWhatLiesOutsideTheScopeAndCreatesNothing) {
  fs::create_directories(app_cache);
  // Paths through this link look as if they lie under the cache but end in Pictures, so comparing
  // path text alone would let them pass.
  fs::create_directory_symlink(d / "home/Pictures", app_cache + "/pics");
  const std::string outside[] = {
      d / "home/Pictures/x.png",
      app_cache + "/../escape.txt",
      app_cache + "/pics/x.png",  // a link out of the scope
      "/etc/mirelo-test.txt",
  };
  for (const auto& path : outside) {
    g_autofree char* enc = g_uri_escape_string(path.c_str(), "/", FALSE);
    auto r = call_raw(*plugin, "plugin:fs|write_file", Bytes{1}, {{"path", enc}});
    ASSERT_TRUE(r->error) << path;
    EXPECT_EQ(*r->error, "forbidden path: " + path);
    // A recursive mkdir could create parents on its way, so the scope has to be checked before
    // anything is made. The error repeats the path as it was sent, not its resolved form.
    auto m = call(*plugin, "plugin:fs|mkdir", {{"path", path + "-dir"}, {"options", {{"recursive", true}}}});
    EXPECT_EQ(*m->error, "forbidden path: " + path + "-dir");
  }
  EXPECT_TRUE(fs::is_empty(d / "home/Pictures"));
  EXPECT_FALSE(fs::exists(d / "cache/escape.txt"));
  // Nothing was created beside the cache folder either.
  EXPECT_EQ(names_in(d / "cache"), std::vector<std::string>{"dore.mirelo.app"});

  // A picked file joins the scope for the run.
  scope->allow_file(d / "home/Pictures/x.png");
  g_autofree char* enc = g_uri_escape_string((d / "home/Pictures/x.png").c_str(), "/", FALSE);
  EXPECT_FALSE(call_raw(*plugin, "plugin:fs|write_file", Bytes{1}, {{"path", enc}})->error);
}

TEST_F(FsPluginTest, BadHeadersAndArgumentsGetClearErrors) {
  // The cases follow the path header first, then the options. An encoded NUL is refused like
  // broken hex, and a baseDir of the wrong type gets a different error from a number that names no
  // folder.
  const std::pair<Headers, std::string> cases[] = {
      {{}, "missing `path` header"},
      {{{"path", "a%zzb"}}, "invalid `path` header: not URI-encoded text"},
      {{{"path", "a%00b"}}, "invalid `path` header: not URI-encoded text"},
      {{{"path", "x"}, {"options", "{not json"}}, "invalid `options` header: not JSON"},
      {{{"path", "x"}, {"options", "[1]"}}, "invalid `options` header: not an object"},
      {{{"path", "x"}, {"options", R"({"baseDir":"sixteen"})"}}, "invalid `baseDir`"},
      {{{"path", "x"}, {"options", R"({"baseDir":999})"}}, "unknown path"},
  };
  for (const auto& [headers, want] : cases) {
    auto r = call_raw(*plugin, "plugin:fs|write_file", Bytes{1}, headers);
    ASSERT_TRUE(r->error) << want;
    EXPECT_EQ(*r->error, want);
  }
  // Here the path comes from the JSON arguments, so the message doesn't speak of a header.
  EXPECT_EQ(*call(*plugin, "plugin:fs|mkdir", Json::object())->error, "missing `path`");
  EXPECT_EQ(*call(*plugin, "plugin:fs|open", {{"path", "x"}})->error,
            "plugin:fs|open is not supported by this shell");
  // Values of the wrong JSON type must come back as an error reply; the wording is left open.
  EXPECT_TRUE(call(*plugin, "plugin:fs|mkdir", {{"path", 5}, {"options", 7}})->error);
}

TEST_F(FsPluginTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
  fs::create_directories(app_cache);
  std::string target = app_cache + "/a.bin";
  Bytes old(1000, 7);
  ASSERT_TRUE(write_file_atomically(target, old, false, true, -1).ok());
  // Limit file sizes so the second write fails half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // The 100000-byte write passes the 4096-byte soft limit part-way. The hard limit is kept, so the
  // soft one can be raised again.
  rlimit small{4096, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  auto s = write_file_atomically(target, Bytes(100000, 9), false, true, -1);
  // The limit applies to the whole process, so it is restored before the first assertion that
  // could leave the test early.
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("(os error 27)"), std::string::npos) << s.error();
  EXPECT_EQ(read_all(target), old);
  EXPECT_EQ(names_in(app_cache), std::vector<std::string>{"a.bin"});
  // Writing onto a folder fails without leaving anything behind.
  fs::create_directories(app_cache + "/dir");
  EXPECT_FALSE(write_file_atomically(app_cache + "/dir", Bytes{1}, false, true, -1).ok());
  EXPECT_EQ(names_in(app_cache), (std::vector<std::string>{"a.bin", "dir"}));
}

TEST_F(FsPluginTest, AppendCreateAndTheOtherFileCommands) {
  std::string dir = app_cache;
  ASSERT_FALSE(call(*plugin, "plugin:fs|mkdir", {{"path", dir}, {"options", {{"recursive", true}}}})->error);
  auto write = [&](const std::string& name, Bytes b, const char* options) {
    return call_raw(*plugin, "plugin:fs|write_file", std::move(b), {{"path", name}, {"options", options}});
  };
  ASSERT_FALSE(write("n.txt", {'a'}, R"({"baseDir":16})")->error);
  ASSERT_FALSE(write("n.txt", {'b'}, R"({"baseDir":16,"append":true})")->error);
  EXPECT_EQ(read_all(dir + "/n.txt"), (Bytes{'a', 'b'}));
  // With create off, a missing file is an error and must not appear as a side effect.
  EXPECT_TRUE(write("none.txt", {'a'}, R"({"baseDir":16,"create":false})")->error);
  EXPECT_FALSE(fs::exists(dir + "/none.txt"));

  EXPECT_EQ(*call(*plugin, "plugin:fs|exists", {{"path", dir + "/n.txt"}})->json, true);
  // A missing file is a normal answer of false here, not an error.
  EXPECT_EQ(*call(*plugin, "plugin:fs|exists", {{"path", "gone"}, {"options", {{"baseDir", 16}}}})->json, false);
  auto rd = call(*plugin, "plugin:fs|read_file", {{"path", dir + "/n.txt"}});
  EXPECT_EQ(*rd->bytes, (Bytes{'a', 'b'}));
  auto st = call(*plugin, "plugin:fs|stat", {{"path", dir + "/n.txt"}});
  EXPECT_EQ((*st->json)["size"], 2);
  EXPECT_EQ((*st->json)["isFile"], true);
  // The copy is renamed at once, so the listing below should show n.txt and r.txt but no c.txt.
  ASSERT_FALSE(call(*plugin, "plugin:fs|copy_file", {{"fromPath", dir + "/n.txt"}, {"toPath", dir + "/c.txt"}})->error);
  ASSERT_FALSE(call(*plugin, "plugin:fs|rename", {{"oldPath", dir + "/c.txt"}, {"newPath", dir + "/r.txt"}})->error);
  auto list = call(*plugin, "plugin:fs|read_dir", {{"path", dir}});
  std::vector<std::string> names;
  for (auto& e : *list->json) names.push_back(e["name"]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"n.txt", "r.txt"}));
  EXPECT_FALSE(call(*plugin, "plugin:fs|remove", {{"path", dir + "/r.txt"}})->error);
  EXPECT_FALSE(fs::exists(dir + "/r.txt"));
  // Moving a file out of the scope is refused.
  EXPECT_EQ(*call(*plugin, "plugin:fs|rename", {{"oldPath", dir + "/n.txt"}, {"newPath", d / "home/n.txt"}})->error,
            "forbidden path: " + (d / "home/n.txt"));
  EXPECT_TRUE(fs::exists(dir + "/n.txt"));
}

TEST_F(FsPluginTest, BackgroundCallsRunInOrderAndAllAreAnswered) {
  FsPlugin bg(scope, *folders);
  std::vector<std::shared_ptr<testing::FakeReply>> replies;
  // Queued first without waiting: the writes below need the folder q, so they succeed only if
  // calls run in the order they were made.
  replies.push_back(call(bg, "plugin:fs|mkdir", {{"path", "q"}, {"options", {{"baseDir", 16}, {"recursive", true}}}}));
  // Each write stores its own index as a single byte in the same file, so the final content tells
  // which ran last. The encoded slash in the path decodes to q/same.bin.
  for (int i = 0; i < 20; ++i)
    replies.push_back(call_raw(bg, "plugin:fs|write_file", Bytes{static_cast<std::uint8_t>(i)},
                               {{"path", "q%2Fsame.bin"}, {"options", R"({"baseDir":16})"}}));
  for (auto& r : replies) {
    // Replies may still be pending here, so each is waited for before its error is read; after the
    // loop all twenty writes are done and the file can be checked.
    ASSERT_TRUE(r->wait());
    EXPECT_FALSE(r->error) << *r->error;
  }
  EXPECT_EQ(read_all(app_cache + "/q/same.bin"), Bytes{19});  // the last write wins
}

}  // namespace
}  // namespace mirelo::shell::plugins
