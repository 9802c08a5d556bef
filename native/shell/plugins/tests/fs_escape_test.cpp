// The fs commands against a page that tries to leave the scope: links behind missing folders,
// folders swapped for links mid-call, the program's own folder, set-id modes, pipes.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/files.h"
#include "shell/plugins/fs_plugin.h"
#include "shell/plugins/plugins.h"
#include "test_support.h"

namespace mirelo::shell::plugins {
namespace {

using testing::call;
using testing::call_raw;
using testing::TempDir;
namespace fs = std::filesystem;

// Reads the bytes unchanged. A missing file reads as an empty text, so comparing with "secret"
// also fails if the file has vanished.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Linked folders are listed but not entered. The sort is needed because the order of a directory
// listing is not fixed.
std::vector<std::string> tree(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

// Raw calls carry their path percent-encoded. Slashes stay as they are and every non-ASCII byte is
// escaped. The returned string is a copy, made before the escaped buffer is freed.
std::string enc(const std::string& path) {
  g_autofree char* e = g_uri_escape_string(path.c_str(), "/", FALSE);
  return e;
}

// Builds an allowed cache folder and a forbidden "outside" folder side by side in one test folder,
// with the program installed inside the cache. The scope comes from make_fs_scope, so the tests
// run against the built-in table and the real install protection.
class FsFixture : public ::testing::Test {
 protected:
  // SetUp asks this before any call is made, which lets a derived suite choose how paths are
  // opened.
  virtual bool walk() const { return false; }
  void SetUp() override {
    // The switch applies to the whole process, so TearDown puts it back for the tests that follow.
    platform::use_component_walk_for_tests(walk());
    root = d.path();
    fs::create_directories(d / "cache/dore.mirelo.app");
    fs::create_directories(d / "outside/keep");
    std::ofstream(d / "outside/secret.txt") << "secret";
    std::ofstream(d / "outside/keep/k.txt") << "k";
    app_cache = d / "cache/dore.mirelo.app";
    FolderSources s;
    std::string r = root;
    s.env = [r](const std::string& k) -> std::optional<std::string> {
      if (k == "HOME") return r + "/home";
      if (k == "XDG_CACHE_HOME") return r + "/cache";
      if (k == "TMPDIR") return r + "/tmp-not-there";  // else the test folder's /tmp is in scope
      return std::nullopt;
    };
    // No scoped folder lies at or below this one; the cache folder is above it. The protection
    // therefore covers the whole install folder, not just single files.
    s.executable_dir = app_cache + "/app";  // unpacked inside a scoped folder
    fs::create_directories(s.executable_dir);
    std::ofstream(s.executable_dir + "/mirelo") << "program";
    folders = std::make_unique<KnownFolders>(s);
    scope = make_fs_scope(*folders);
    plugin = std::make_unique<FsPlugin>(scope, *folders, false);
    // Taken once the outside folder is filled, as the state that must still hold after the
    // attempts.
    before = tree(d / "outside");
  }
  void TearDown() override { platform::use_component_walk_for_tests(false); }

  // The listing shows anything added or removed, and the content of secret.txt shows an overwrite
  // that leaves the names alone.
  void expect_outside_untouched() {
    EXPECT_EQ(tree(d / "outside"), before);
    EXPECT_EQ(slurp(d / "outside/secret.txt"), "secret");
  }

  TempDir d;
  std::string root, app_cache;
  std::unique_ptr<KnownFolders> folders;
  std::shared_ptr<FsScope> scope;
  std::unique_ptr<FsPlugin> plugin;
  std::vector<std::string> before;
};

// Each escape is tried with openat2 and with the O_NOFOLLOW walk of older kernels.
class FsEscape : public FsFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool walk() const override { return GetParam(); }
};

// The missing folder makes the usual lookup stop early. If the rest of the path were then settled
// by text alone, "missing/../out" would shrink to "out" with its link unnoticed, and the path
// would pass as one inside the cache.
TEST_P(FsEscape, APathThroughAMissingFolderToALinkIsRefusedByEveryCommand) {
  fs::create_directory_symlink(d / "outside", app_cache + "/out");
  fs::create_directory_symlink("/proc/self", app_cache + "/proc");
  std::ofstream(app_cache + "/mine.txt") << "mine";
  const std::string via = app_cache + "/missing/../out";
  // Commands with two paths are tried with the bad one on either side, so the refused text tells
  // which of the two was checked and rejected.
  struct Case {
    const char* command;
    Json args;
    std::string refused;  // the path named in the refusal
  };
  const std::vector<Case> cases = {
      {"write_file", {{"path", via + "/new.txt"}, {"data", {1}}}, via + "/new.txt"},
      {"write_file", {{"path", via + "/secret.txt"}, {"data", {1}}}, via + "/secret.txt"},
      {"read_file", {{"path", via + "/secret.txt"}}, via + "/secret.txt"},
      {"read_file", {{"path", app_cache + "/missing/../proc/environ"}}, app_cache + "/missing/../proc/environ"},
      {"read_dir", {{"path", via}}, via},
      {"mkdir", {{"path", via + "/made"}, {"options", {{"recursive", true}}}}, via + "/made"},
      {"truncate", {{"path", via + "/secret.txt"}}, via + "/secret.txt"},
      {"remove", {{"path", via + "/keep"}, {"options", {{"recursive", true}}}}, via + "/keep"},
      {"stat", {{"path", via + "/secret.txt"}}, via + "/secret.txt"},
      {"exists", {{"path", via + "/secret.txt"}}, via + "/secret.txt"},
      {"copy_file", {{"fromPath", via + "/secret.txt"}, {"toPath", app_cache + "/stolen"}}, via + "/secret.txt"},
      {"rename", {{"oldPath", via + "/secret.txt"}, {"newPath", app_cache + "/stolen"}}, via + "/secret.txt"},
      {"rename", {{"oldPath", app_cache + "/mine.txt"}, {"newPath", via + "/planted"}}, via + "/planted"},
  };
  for (const auto& c : cases) {
    auto r = call(*plugin, std::string("plugin:fs|") + c.command, c.args);
    // Stops the test when a command got through, because the next line reads the error text.
    ASSERT_TRUE(r->error) << c.command << " " << c.args.dump();
    EXPECT_EQ(*r->error, "forbidden path: " + c.refused) << c.command;
  }
  // The raw form takes the file content as the body and the path from the encoded arguments, so it
  // reaches the check by a different way in.
  auto raw = call_raw(*plugin, "plugin:fs|write_file", Bytes{1}, {{"path", enc(via + "/raw.txt")}});
  EXPECT_EQ(*raw->error, "forbidden path: " + via + "/raw.txt");
  expect_outside_untouched();
  // No copy of the secret may appear in the allowed folder, and the file whose move was refused
  // must still be in its old place.
  EXPECT_FALSE(fs::exists(app_cache + "/stolen"));
  EXPECT_EQ(slurp(app_cache + "/mine.txt"), "mine");
}

// Swaps race/dir between a real folder and a link to the outside for as long as a race runs, as
// fast as it can. Both states are held alike, at random either not at all or for a yield and a
// few microseconds: however loaded the machine is the calls meet each state, and swaps land at
// every point of a call, between its check and its open too.
class Swapper {
 public:
  // The thread starts in the body, when every member it reads has been set.
  Swapper(fs::path race, fs::path outside) : race_(std::move(race)), outside_(std::move(outside)) {
    thread_ = std::thread([this] { run(); });
  }
  // Joins even when a test leaves early; destroying a running std::thread would end the whole
  // program.
  ~Swapper() { stop(); }
  // May be called twice: the tests stop the thread before they look at the result, and the
  // destructor then finds nothing left to join.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void hold() {
    // The seed is fixed, so the sequence of holds is the same in each run. The multiplication
    // wraps, which is defined for unsigned numbers. The high bits are used because the lowest bit
    // of such a generator merely alternates.
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    const unsigned r = static_cast<unsigned>(seed_ >> 33);
    if (r % 2 == 0) return;  // at once: a state that lasts no longer than a swap
    std::this_thread::yield();
    // Only odd numbers get here, so the hold lasts an odd count of microseconds from 1 to 39.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(r % 40);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  // One round moves the real folder aside, puts the link in its place, removes the link and moves
  // the folder back. Between the steps "dir" is missing for a moment, so a call can also fail for
  // that reason. The stop flag is read only at the start of a round, so the real folder is back in
  // place at the end.
  void run() {
    while (!stop_) {
      ::rename((race_ / "dir").c_str(), (race_ / "real").c_str());
      ::symlink(outside_.c_str(), (race_ / "dir").c_str());
      hold();
      ::unlink((race_ / "dir").c_str());
      ::rename((race_ / "real").c_str(), (race_ / "dir").c_str());
      hold();
    }
  }
  fs::path race_, outside_;
  // Written by the test's thread and read by the swapping one, so it has to be atomic.
  std::atomic<bool> stop_{false};
  unsigned long long seed_ = 1;
  std::thread thread_;
};

// A race runs until enough calls went each way to show it ran, or until this bound: on a machine
// busy enough to reach it the failure says so rather than that no call went through.
constexpr int kRaceCallsEachWay = 200;
constexpr auto kRaceBound = std::chrono::seconds(90);

// Each round writes a new file, removes "keep" and makes it again, all through the folder being
// swapped. Success and refusal are both fine for a single call; what counts is that the outside
// folder ends as it began.
TEST_P(FsEscape, AFolderSwappedForALinkMidCallNeverLetsAWriteOrRemoveOut) {
  const fs::path race = fs::path(app_cache) / "race";
  fs::create_directories(race / "dir/keep");
  Swapper swapper(race, d / "outside");
  int written = 0, removed = 0, refused = 0;
  const auto bound = std::chrono::steady_clock::now() + kRaceBound;
  bool bound_reached = false;
  // Both outcomes must be seen often enough. With 150 writes and 50 removes through, the first
  // half is met; refusals are counted from the writes alone.
  for (int i = 0; written + removed < kRaceCallsEachWay || refused < kRaceCallsEachWay; ++i) {
    if (std::chrono::steady_clock::now() > bound) {
      bound_reached = true;
      break;
    }
    // A new name each time, so a write never meets a file left by an earlier round.
    std::string name = "race/dir/f" + std::to_string(i);
    auto w = call_raw(*plugin, "plugin:fs|write_file", Bytes{1},
                      {{"path", enc(name)}, {"options", R"({"baseDir":16})"}});
    // A call has three outcomes: it worked, it was refused by the scope, or it failed because the
    // folder was briefly missing. The last counts for neither side, so the counters reflect only
    // calls that met a folder or the link.
    if (!w->error)
      ++written;
    else if (*w->error == "forbidden path: " + name)
      ++refused;
    // The outside folder holds a "keep" of its own, with a file in it. A remove that followed the
    // link would take that one, and the final listing would show it.
    auto r = call(*plugin, "plugin:fs|remove", {{"path", "race/dir/keep"}, {"options", {{"baseDir", 16}, {"recursive", true}}}});
    if (!r->error) {
      ++removed;
      std::error_code ec;  // the real folder may be mid-swap; the next round makes it again
      fs::create_directory(race / "real/keep", ec);
    }
    // The result is ignored, as this only restores "keep" for the next round and may meet the link
    // or a missing folder.
    call(*plugin, "plugin:fs|mkdir", {{"path", "race/dir/keep"}, {"options", {{"baseDir", 16}}}});
  }
  // The swapping has to end before the outcome is judged, so that nothing still moves while the
  // folders are read.
  swapper.stop();
  expect_outside_untouched();
  EXPECT_FALSE(bound_reached) << "the race bound of " << kRaceBound.count() << " s passed with only " << written
                              << " writes and " << removed << " removes through and " << refused << " refused";
}

// Writes alone, without removes and remakes in between, so the calls come faster and the swaps
// fall on writes only. Its two counters must both reach the wanted number.
TEST_P(FsEscape, RacingWritesIntoTheSwappedFolderStayInside) {
  const fs::path race = fs::path(app_cache) / "race";
  fs::create_directories(race / "dir");
  Swapper swapper(race, d / "outside");
  int written = 0, refused = 0;
  const auto bound = std::chrono::steady_clock::now() + kRaceBound;
  bool bound_reached = false;
  for (int i = 0; written < kRaceCallsEachWay || refused < kRaceCallsEachWay; ++i) {
    if (std::chrono::steady_clock::now() > bound) {
      bound_reached = true;
      break;
    }
    const std::string path = "race/dir/f" + std::to_string(i);
    auto w = call_raw(*plugin, "plugin:fs|write_file", Bytes{1}, {{"path", enc(path)}, {"options", R"({"baseDir":16})"}});
    if (!w->error)
      ++written;
    else if (*w->error == "forbidden path: " + path)
      ++refused;  // otherwise the folder was missing for a moment
  }
  swapper.stop();
  expect_outside_untouched();
  // Both ways taken: some calls got through, some met the link.
  EXPECT_FALSE(bound_reached) << "the race bound of " << kRaceBound.count() << " s passed with only " << written
                              << " writes through and " << refused << " refused";
}

// The install folder lies inside the allowed cache folder, so the scope alone would let all these
// calls through. Only the protection refuses them, for the folder itself, for things in it, and
// for the cache folder around it.
TEST_P(FsEscape, TheInstallFolderCannotBeChangedThroughTheScope) {
  const std::string app = app_cache + "/app";
  // A second name for the protected folder: writing through it is refused by where it leads, while
  // the message keeps the name that was used.
  fs::create_directory_symlink(app, app_cache + "/applink");
  std::ofstream(app_cache + "/other.txt") << "o";
  struct Case {
    const char* command;
    Json args;
    std::string refused;
  };
  const std::vector<Case> cases = {
      {"write_file", {{"path", app + "/mirelo"}, {"data", {1}}}, app + "/mirelo"},
      {"write_file", {{"path", app + "/new"}, {"data", {1}}}, app + "/new"},
      {"write_file", {{"path", app_cache + "/applink/mirelo"}, {"data", {1}}}, app_cache + "/applink/mirelo"},
      {"truncate", {{"path", app + "/mirelo"}}, app + "/mirelo"},
      {"mkdir", {{"path", app + "/sub"}, {"options", {{"recursive", true}}}}, app + "/sub"},
      {"remove", {{"path", app + "/mirelo"}}, app + "/mirelo"},
      {"remove", {{"path", app}, {"options", {{"recursive", true}}}}, app},
      {"remove", {{"path", app_cache}, {"options", {{"recursive", true}}}}, app_cache},  // holds it
      {"rename", {{"oldPath", app}, {"newPath", app_cache + "/moved"}}, app},
      {"rename", {{"oldPath", app_cache + "/other.txt"}, {"newPath", app + "/mirelo"}}, app + "/mirelo"},
      {"copy_file", {{"fromPath", app_cache + "/other.txt"}, {"toPath", app + "/mirelo"}}, app + "/mirelo"},
  };
  for (const auto& c : cases) {
    auto r = call(*plugin, std::string("plugin:fs|") + c.command, c.args);
    ASSERT_TRUE(r->error) << c.command << " " << c.args.dump();
    EXPECT_EQ(*r->error, "forbidden path: " + c.refused) << c.command << " " << c.args.dump();
  }
  // The listing must hold the program alone, which also rules out a created "new" or "sub" and any
  // leftover of a half-done write.
  EXPECT_EQ(slurp(app + "/mirelo"), "program");
  EXPECT_EQ(tree(app), std::vector<std::string>{"mirelo"});
  // Reading it, and writing beside it, are still fine.
  EXPECT_FALSE(call(*plugin, "plugin:fs|read_file", {{"path", app + "/mirelo"}})->error);
  EXPECT_FALSE(call(*plugin, "plugin:fs|write_file", {{"path", app_cache + "/beside"}, {"data", {1}}})->error);
}

// Runs every FsEscape test twice and names the variants, so a failure says which way of opening
// paths it came from.
INSTANTIATE_TEST_SUITE_P(Lookup, FsEscape, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "Openat2"; });

// Takes the fixture's default lookup, as these tests are about the input and not about how a path
// is opened.
class FsInput : public FsFixture {};

// 3583 is 06777 in octal: the set-id bits 06000 and all of 0777. The set-id bits are dropped and
// the umask 027 is then taken off, so 0777 becomes 0750. The folder is asked for with 07777 and
// ends the same.
TEST_F(FsInput, OnlyPermissionBitsLessTheUmaskReachAFileOrFolder) {
  // The umask belongs to the whole process. It is put back right after the two calls, before any
  // check that could leave the test early.
  const mode_t mask = ::umask(027);
  auto w = call_raw(*plugin, "plugin:fs|write_file", Bytes{1},
                    {{"path", "suid"}, {"options", R"({"baseDir":16,"mode":3583})"}});  // 06777
  auto m = call(*plugin, "plugin:fs|mkdir", {{"path", "sgid"}, {"options", {{"baseDir", 16}, {"mode", 07777}}}});
  ::umask(mask);
  ASSERT_FALSE(w->error) << *w->error;
  ASSERT_FALSE(m->error) << *m->error;
  struct stat st {};
  ASSERT_EQ(::stat((app_cache + "/suid").c_str(), &st), 0);
  // The mask 07777 keeps the set-id and sticky bits in the comparison, so one that slipped through
  // would be seen.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(::stat((app_cache + "/sgid").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// A write that first went to a temporary name eight or more characters longer would fail at all
// three lengths, since 248 + 8 is already past the limit of 255.
TEST_F(FsInput, NamesUpToTheSystemLimitCanBeWritten) {
  for (std::size_t len : {248u, 250u, 255u}) {
    std::string name(len, 'a');
    auto w = call_raw(*plugin, "plugin:fs|write_file", Bytes{7}, {{"path", name}, {"options", R"({"baseDir":16})"}});
    ASSERT_FALSE(w->error) << len << ": " << *w->error;
    EXPECT_EQ(slurp(app_cache + "/" + name), "\x07");
  }
  // One byte more than the longest name: the write fails and, as the count below shows, leaves
  // nothing behind.
  auto w = call_raw(*plugin, "plugin:fs|write_file", Bytes{7},
                    {{"path", std::string(256, 'a')}, {"options", R"({"baseDir":16})"}});
  EXPECT_TRUE(w->error);
  EXPECT_EQ(tree(app_cache).size(), 5u);  // app, app/mirelo and the three names, nothing else
}

// Paths the system would refuse for their length are refused before the scope check, whose
// work grows with the path: the limits are the system's own, asked of the file system here.
TEST_F(FsInput, PathsLongerThanTheSystemTakesAreRefusedBeforeTheCheck) {
  // The path limit of the system includes the closing null byte, so one is taken off. The name
  // limit does not include it.
  const std::size_t max_path = static_cast<std::size_t>(::pathconf(app_cache.c_str(), _PC_PATH_MAX)) - 1;
  const std::size_t max_name = static_cast<std::size_t>(::pathconf(app_cache.c_str(), _PC_NAME_MAX));
  // Names of 200 bytes, down to a total of exactly `length` bytes from "/" on.
  auto deep = [&](std::size_t length) {
    // Pieces of 201 bytes are added while at least one byte stays free for the last name. With a
    // 50-byte cache path and a length of 4095, twenty pieces make 4020 bytes and the last name
    // gets 24. That name never exceeds 201 bytes, so only the total length is being tested.
    std::string rel;
    while (app_cache.size() + 1 + rel.size() + 201 < length) rel += std::string(200, 'd') + "/";
    rel += std::string(length - app_cache.size() - 1 - rel.size(), 'e');
    return rel;
  };
  std::string components;
  // 320005 bytes of very short names: each name is fine by itself, and only the total is too long.
  for (int i = 0; i < 160000; ++i) components += "a/";
  components += "x.pdf";
  // The reverse case, a short path with one long name. The ".pdf" counts as part of the name,
  // which gives the limit plus 5 in the message.
  const std::string too_long_name = "n/" + std::string(max_name + 1, 'n') + ".pdf";
  struct Case {
    std::string path;
    std::string error;  // empty: allowed
  };
  // The two deep paths differ by one byte, which places the limit exactly: the longest path is
  // made and the next one is refused. Lengths in the messages are those of the full path, with the
  // base folder in front.
  const Case cases[] = {
      {components, "path too long: " + std::to_string(app_cache.size() + 1 + components.size()) +
                       " bytes, the system takes at most " + std::to_string(max_path)},
      {too_long_name, "path too long: a name of " + std::to_string(max_name + 5) +
                          " bytes, the system takes at most " + std::to_string(max_name)},
      {deep(max_path + 1), "path too long: " + std::to_string(max_path + 1) + " bytes, the system takes at most " +
                               std::to_string(max_path)},
      {deep(max_path), ""},
      {std::string(max_name, 'm'), ""},
  };
  for (const auto& c : cases) {
    auto started = std::chrono::steady_clock::now();
    auto r = call(*plugin, "plugin:fs|mkdir", {{"path", c.path}, {"options", {{"baseDir", 16}, {"recursive", true}}}});
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The time is printed for reading only. No limit is asserted, so a busy machine cannot fail
    // the test.
    std::printf("mkdir of a %zu-byte path: %lld ms\n", c.path.size(), static_cast<long long>(ms.count()));
    if (c.error.empty()) {
      EXPECT_FALSE(r->error) << c.path.size() << ": " << r->error.value_or("");
      EXPECT_TRUE(fs::is_directory(app_cache + "/" + c.path)) << c.path.size();
    } else {
      EXPECT_EQ(r->error, c.error) << c.path.size();
    }
  }
  EXPECT_FALSE(fs::exists(app_cache + "/a")) << "nothing of a refused path is made";
  EXPECT_FALSE(fs::exists(app_cache + "/n"));
  // The scope itself refuses them too, for every caller.
  EXPECT_EQ(scope->check(app_cache + "/" + components).error(), cases[0].error);
  EXPECT_FALSE(resolve_real_path(app_cache + "/" + too_long_name).ok());
}

TEST_F(FsInput, PipesAndOversizedFilesAreRefusedWhereAFileIsExpected) {
  const std::string pipe = app_cache + "/pipe";
  // Nothing holds the other end of this pipe, so an ordinary blocking open would wait without end.
  // The commands have to find out what it is without such an open.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<std::pair<const char*, Json>> cases = {
      {"read_file", {{"path", pipe}}},
      {"read_text_file", {{"path", pipe}}},
      {"write_file", {{"path", pipe}, {"data", {1}}}},
      {"write_file", {{"path", pipe}, {"data", {1}}, {"options", {{"append", true}}}}},
      {"truncate", {{"path", pipe}}},
      {"copy_file", {{"fromPath", pipe}, {"toPath", app_cache + "/copy"}}},
  };
  for (const auto& [command, args] : cases) {
    auto r = call(*plugin, std::string("plugin:fs|") + command, args);  // answered, never waits
    ASSERT_TRUE(r->error) << command;
    EXPECT_EQ(*r->error, "not a regular file: " + pipe) << command << " " << args.dump();
  }
  EXPECT_FALSE(fs::exists(app_cache + "/copy"));

  const std::string big = app_cache + "/big.bin";
  { std::ofstream(big).put('x'); }
  // One byte above the limit, the smallest size that must be refused.
  fs::resize_file(big, kMaxReadBytes + 1);  // sparse: no disk used
  auto r = call(*plugin, "plugin:fs|read_file", {{"path", big}});
  ASSERT_TRUE(r->error);
  EXPECT_EQ(*r->error, file_too_large(big, kMaxReadBytes + 1));
  // Written out in full, this fixes both the wording and the limit itself: 268435456 bytes are 256
  // MiB. Changing the limit means changing this text.
  EXPECT_EQ(*r->error, "file too large to read: " + big + " holds 268435457 bytes, more than the 268435456 a read may load");
}

// The opposite of the fixture's layout: install folder and temp folder are the same, so protecting
// it whole would shut the user out of the temp folder. Here only the program and its viewer may be
// refused.
TEST(InstallFolder, PlacedStraightIntoAScopedFolderOnlyTheProgramsFilesAreKept) {
  TempDir d;
  const std::string temp = d / "tmp";
  fs::create_directories(temp);
  const std::string exe_name = fs::path(platform::executable_path()).filename().string();
  std::ofstream(temp + "/" + exe_name) << "program";
  std::ofstream(temp + "/SumatraPDF") << "viewer";
  std::ofstream(temp + "/users.pdf") << "mine";
  FolderSources s;
  s.env = [temp](const std::string& k) -> std::optional<std::string> {
    if (k == "TMPDIR") return temp;
    return std::nullopt;
  };
  s.executable_dir = temp;  // the temp folder is the install folder
  KnownFolders folders(s);
  auto scope = make_fs_scope(folders);
  FsPlugin plugin(scope, folders, false);
  for (const std::string name : {exe_name, std::string("SumatraPDF")}) {
    auto w = call(plugin, "plugin:fs|write_file", {{"path", temp + "/" + name}, {"data", {1}}});
    ASSERT_TRUE(w->error) << name;
    EXPECT_EQ(*w->error, "forbidden path: " + temp + "/" + name);
    EXPECT_TRUE(call(plugin, "plugin:fs|remove", {{"path", temp + "/" + name}})->error) << name;
  }
  // Both files must still hold their first content after the refused writes and removes.
  EXPECT_EQ(slurp(temp + "/" + exe_name), "program");
  EXPECT_EQ(slurp(temp + "/SumatraPDF"), "viewer");
  // The user's own files beside it stay theirs.
  EXPECT_FALSE(call(plugin, "plugin:fs|write_file", {{"path", temp + "/users.pdf"}, {"data", {2}}})->error);
  EXPECT_FALSE(call(plugin, "plugin:fs|mkdir", {{"path", temp + "/sheets"}})->error);
  // The new content shows that the write took place and was not merely answered without an error.
  EXPECT_EQ(slurp(temp + "/users.pdf"), "\x02");
}

// Twenty quick jobs, one that waits, and one posted behind it. The last has to run while the
// waiting one still occupies its worker; the quick ones must have run in the order they were
// posted.
TEST(FsWorkersTest, ACallThatWaitsDoesNotHoldUpTheOthers) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false, later_ran = false;
  std::vector<int> order;
  {
    // Two workers are enough here: one may be stuck while the other goes on.
    FsWorkers workers(2, std::chrono::milliseconds(50));
    for (int i = 0; i < 20; ++i) workers.post([&, i] {
      std::lock_guard lock(mu);
      order.push_back(i);
    });
    workers.post([&] {
      std::unique_lock lock(mu);
      // The wait of 20 seconds is longer than the 10 the test allows below. If the stuck job did
      // hold up the next one, the test would fail and still come to an end.
      cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
    });
    workers.post([&] {
      std::lock_guard lock(mu);
      later_ran = true;
      cv.notify_all();
    });
    // Declared after the workers and so released before they are destroyed. The stuck job needs
    // this mutex to wake up, and the workers could not finish while it was held.
    std::unique_lock lock(mu);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return later_ran; }));
    EXPECT_FALSE(release);  // the first one is still waiting
    release = true;
    cv.notify_all();
  }
  // The list is read without the lock, because the workers are gone once the block above has
  // ended.
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);  // quick calls keep their order
}

// Jobs that carry the same key run one after another, even when other workers are free. With four
// workers for three jobs, it is the key and not a lack of threads that holds back "then a".
TEST(FsWorkersTest, CallsOnTheSamePathWaitForTheSlowOneBeforeThem) {
  std::mutex mu;
  std::vector<std::string> order;
  {
    FsWorkers workers(4, std::chrono::milliseconds(10));
    // The jobs run on different threads, so each entry is added under the lock.
    auto note = [&](std::string what) {
      std::lock_guard lock(mu);
      order.push_back(std::move(what));
    };
    workers.post([&] {
      // 300 milliseconds is far above the 10 given to the workers, so the job counts as slow and
      // "b" has time to pass it.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      note("slow a");
    }, "a");
    workers.post([&] { note("then a"); }, "a");
    workers.post([&] { note("b"); }, "b");
  }
  // "b" goes past the slow call; the second call on "a" does not.
  EXPECT_EQ(order, (std::vector<std::string>{"b", "slow a", "then a"}));
}

}  // namespace
}  // namespace mirelo::shell::plugins
