/*
 * Exercises the file helpers on real temporary folders, with real links, modes and a FIFO. The
 * Confined tests run twice, once per lookup method, on a tree that has a folder to stay in and a
 * sibling that must stay out of reach. The other tests cover replacing a file, naming an open
 * descriptor and classifying a path. Results are checked through the file system as well as
 * through the returned error codes.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "support.h"

namespace mirelo::platform {
namespace {

using testing::TempDir;

// Every confined call is checked both ways: with openat2 and with the O_NOFOLLOW walk.
class Confined : public ::testing::TestWithParam<bool> {
 protected:
  // "in" is the folder the calls are confined to and "out" its sibling. One link leads out by
  // absolute path, one by relative path, and inner-link stays inside, so each way of leaving has
  // its own case.
  void SetUp() override {
    use_component_walk_for_tests(GetParam());
    fs::create_directories(d / "in/sub");
    fs::create_directories(d / "out");
    std::ofstream(d / "in/sub/f.txt") << "in";
    std::ofstream(d / "out/secret.txt") << "out";
    fs::create_directory_symlink(d / "out", d / "in/abs-out");
    fs::create_directory_symlink("../out", d / "in/rel-out");
    fs::create_symlink("sub/f.txt", d / "in/inner-link");
    dir = open_folder((d / "in").string());
    ASSERT_TRUE(dir) << dir.error;
  }
  // The lookup switch outlives the fixture, so it is put back for whatever runs next in the same
  // process.
  void TearDown() override { use_component_walk_for_tests(false); }
  TempDir d;
  Opened dir;
};

TEST_P(Confined, OpensBelowTheFolderAndNeverOutOfIt) {
  const bool walk = GetParam();
  struct Case {
    std::string relative;
    int error;  // 0: opens
  };
  // Paths that leave the folder, absolute paths, the empty path and a doubled slash all give
  // EXDEV. A name that is merely absent keeps its own ENOENT, so callers can tell the two apart.
  const Case cases[] = {
      {"sub/f.txt", 0},
      {"abs-out/secret.txt", EXDEV},
      {"rel-out/secret.txt", EXDEV},
      {"abs-out", EXDEV},
      {"../out/secret.txt", EXDEV},
      {"sub/../../out/secret.txt", EXDEV},
      {"/etc/passwd", EXDEV},
      {"", EXDEV},
      {"sub//f.txt", EXDEV},
      {"sub/missing.txt", ENOENT},
      // A link that stays inside is followed by openat2; the walk refuses every link.
      {"inner-link", walk ? EXDEV : 0},
  };
  for (const auto& c : cases) {
    Opened f = open_beneath(dir.fd.get(), c.relative, O_RDONLY);
    EXPECT_EQ(f.error, c.error) << c.relative;
    EXPECT_EQ(static_cast<bool>(f), c.error == 0) << c.relative;
  }
  // Creating through a link out of the folder creates nothing outside.
  Opened made = open_beneath(dir.fd.get(), "abs-out/new.txt", O_WRONLY | O_CREAT, 0644);
  // O_CREAT makes this the riskier case: an error alone would not prove that no file was made,
  // hence the look into "out" as well.
  EXPECT_EQ(made.error, EXDEV);
  EXPECT_FALSE(fs::exists(d / "out/new.txt"));
}

TEST_P(Confined, SingleNameCallsActOnTheLinkNotItsTarget) {
  Parent p = open_parent_beneath(dir.fd.get(), "abs-out");
  ASSERT_FALSE(p.error);
  EXPECT_EQ(p.name, "abs-out");
  // Removing the link leaves what it pointed at.
  EXPECT_EQ(remove_entry(p.fd.get(), p.name, true), 0);
  EXPECT_TRUE(fs::exists(d / "out/secret.txt"));
  // symlink_status looks at the link itself. A plain exists() on the path would follow it and
  // answer for the target instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "in/abs-out")));
  // A parent reached through a link out of the folder is refused.
  EXPECT_EQ(open_parent_beneath(dir.fd.get(), "rel-out/secret.txt").error, EXDEV);
  // ".." cannot serve as the final name, even though sub/.. is still the folder itself.
  EXPECT_EQ(open_parent_beneath(dir.fd.get(), "sub/..").error, EXDEV);
}

INSTANTIATE_TEST_SUITE_P(Lookup, Confined, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "Openat2"; });

// Covers the three outcomes for the old file: there was none, it comes back as an open descriptor,
// or it is dropped because no descriptor was asked for.
TEST(ReplaceFile, TheReplacedFileCanBeHandedBackOpen) {
  TempDir d;
  Opened dir = open_folder(d.path().string());
  ASSERT_TRUE(dir);
  const std::uint8_t old_data[] = {1, 2, 3, 4, 5};
  const std::uint8_t new_data[] = {9};
  UniqueFd replaced;
  ReplaceOptions o;
  o.replaced = &replaced;
  // Nothing was there: nothing comes back.
  EXPECT_EQ(replace_file(dir.fd.get(), "f", old_data, sizeof old_data, o), 0);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(replace_file(dir.fd.get(), "f", new_data, sizeof new_data, o), 0);
  ASSERT_TRUE(replaced);
  struct stat st {};
  ASSERT_EQ(::fstat(replaced.get(), &st), 0);
  // Five bytes is the size of old_data, so the descriptor refers to the earlier file and not to
  // the one-byte replacement. With no links left, it lives just as long as the descriptor.
  EXPECT_EQ(st.st_size, 5);    // the old file
  EXPECT_EQ(st.st_nlink, 0u);  // no longer in the folder
  EXPECT_EQ(fs::file_size(d / "f"), 1u);
  replaced.reset();
  // Without the option the old file is simply gone.
  EXPECT_EQ(replace_file(dir.fd.get(), "f", old_data, 2, {}), 0);
  EXPECT_EQ(fs::file_size(d / "f"), 2u);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(d.path())) ++entries;
  // A single entry means that no temporary file stayed behind beside "f".
  EXPECT_EQ(entries, 1u);
}

TEST(ReplaceFile, CompleteFilesPermissionBitsAndLongNames) {
  TempDir d;
  Opened dir = open_folder(d.path().string());
  ASSERT_TRUE(dir);
  const std::uint8_t data[] = {'a', 'b'};
  // The expected modes depend on the umask, so it is fixed for these checks and restored
  // afterwards.
  const mode_t mask = ::umask(022);
  ReplaceOptions o;
  o.mode = 06777;  // only permission bits reach the file, less the umask
  EXPECT_EQ(replace_file(dir.fd.get(), "x", data, 2, o), 0);
  struct stat st {};
  ASSERT_EQ(::stat((d / "x").c_str(), &st), 0);
  // 06777 loses its set-id bits and becomes 0777; the umask 022 then takes the write bits of group
  // and others, leaving 0755.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // A replaced file keeps its permission bits but never set-id bits.
  ::chmod((d / "x").c_str(), 04640);
  EXPECT_EQ(replace_file(dir.fd.get(), "x", data, 1, {}), 0);
  ASSERT_EQ(::stat((d / "x").c_str(), &st), 0);
  // The mode was 04640 before the replacement and no mode was asked for: 0640 is carried over and
  // the set-user-id bit is not.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_size, 1);
  ::umask(mask);

  // Names at and just below the usual 255-byte limit must work, so a temporary name cannot simply
  // be the target name with something added. One byte more is refused.
  for (std::size_t len : {248u, 254u, 255u}) {
    std::string name(len, 'n');
    EXPECT_EQ(replace_file(dir.fd.get(), name, data, 2, {}), 0) << len;
    EXPECT_EQ(fs::file_size(d / name), 2u) << len;
  }
  EXPECT_EQ(replace_file(dir.fd.get(), std::string(256, 'n'), data, 2, {}), ENAMETOOLONG);

  // A FIFO stands for the targets that are not regular files, which are refused instead of
  // replaced.
  ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
  o = {};
  EXPECT_EQ(replace_file(dir.fd.get(), "pipe", data, 2, o), kNotRegularFile);
  // create_new turns an existing target into an error; "x" is there from the checks above.
  o.create_new = true;
  EXPECT_EQ(replace_file(dir.fd.get(), "x", data, 2, o), EEXIST);
  // No temporary is left behind by any of these.
  std::size_t dotted = 0;
  for (const auto& e : fs::directory_iterator(d.path()))
    if (e.path().filename().string()[0] == '.') ++dotted;
  EXPECT_EQ(dotted, 0u);
}

TEST(Descriptors, PathOfAnOpenFolderAndTheExecutable) {
  TempDir d;
  Opened dir = open_folder(d.path().string());
  ASSERT_TRUE(dir);
  // The kernel reports the resolved path, so the expected value is made canonical too, in case the
  // temporary folder is reached through a link.
  EXPECT_EQ(descriptor_path(dir.fd.get()), fs::canonical(d.path()).string());
  EXPECT_EQ(descriptor_path(-1), "");
  EXPECT_EQ(executable_path(), fs::canonical("/proc/self/exe").string());
  // open_folder takes absolute paths: a relative one gives EINVAL whether or not it exists.
  EXPECT_EQ(open_folder("relative/dir").error, EINVAL);
  EXPECT_EQ(make_folders((d / "a/b/c").string()), 0);
  EXPECT_TRUE(fs::is_directory(d / "a/b/c"));
}

TEST(LookAt, KindsAndLinkTargets) {
  TempDir d;
  fs::create_directories(d / "dir");
  fs::create_symlink("../elsewhere/x", d / "dir/link");
  std::ofstream(d / "file") << "f";
  EXPECT_EQ(look_at((d / "dir").string()).kind, PathEntry::Kind::Other);
  EXPECT_EQ(look_at((d / "file").string()).kind, PathEntry::Kind::Other);
  PathEntry link = look_at((d / "dir/link").string());
  EXPECT_EQ(link.kind, PathEntry::Kind::Link);
  // The target is returned as stored in the link, neither resolved nor checked; here it points to
  // nothing.
  EXPECT_EQ(link.target, "../elsewhere/x");
  // The second path goes through a regular file as if it were a folder. It counts as missing with
  // no error, just like a name that is not there.
  for (const char* missing : {"nope", "file/below-a-file"}) {
    PathEntry m = look_at((d / missing).string());
    EXPECT_EQ(m.kind, PathEntry::Kind::Missing) << missing;
    EXPECT_EQ(m.error, 0) << missing;
  }
  // A name too long to look up is a real error and must not pass for a missing entry.
  EXPECT_EQ(look_at((d / std::string(300, 'n')).string()).error, ENAMETOOLONG);
  EXPECT_EQ(current_folder(), fs::current_path().string());
}

}  // namespace
}  // namespace mirelo::platform
