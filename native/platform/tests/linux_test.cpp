/*
 * Checks the Linux implementations with controlled input: a map in place of the environment,
 * temporary files in place of the system's, and a FakeRunner that records commands and plays back
 * answers. Two tests use the real system instead, for the executable's path and the version line.
 * The pure helpers for os-release text, lp arguments and CUPS states are compared with tables or
 * exact values.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/linux/linux.h"
#include "support.h"

namespace mirelo::platform::linux_impl {
namespace {

using testing::FakeRunner;
using testing::TempDir;
using testing::write_file;

// The lambda keeps its own copy of the map, so the lookup stays valid after the argument is gone.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// The cases follow the order of preference: an absolute XDG_CONFIG_HOME wins, a relative or empty
// one falls back to HOME, and with neither variable the result is an error.
TEST(XdgFolders, ConfigFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> folder;
  } cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/u"}}, "/x/conf/dore.mirelo.app"},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.config/dore.mirelo.app"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/dore.mirelo.app"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/dore.mirelo.app"},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    XdgFolders folders(env_of(c.env));
    auto dir = folders.app_config_dir("dore.mirelo.app");
    if (c.folder) {
      ASSERT_TRUE(dir) << dir.error();
      EXPECT_EQ(dir.value(), fs::path(*c.folder));
    } else {
      ASSERT_FALSE(dir);
      EXPECT_EQ(dir.error(), "unknown path");
    }
  }
}

TEST(XdgFolders, CurrentExeIsThisProgram) {
  XdgFolders folders;
  auto exe = folders.current_exe();
  ASSERT_TRUE(exe);
  // The name is that of the test executable, so renaming the build target means changing it here.
  EXPECT_EQ(exe.value().filename(), "platform_tests");
  EXPECT_TRUE(fs::is_regular_file(exe.value()));
}

// Covers a missing file, a blank one and a filled one ahead of b. The expected ids keep their
// newline because the text is returned as stored.
TEST(MachineIdFile, FirstNonBlankFileWins) {
  TempDir tmp;
  const auto a = tmp / "a", b = tmp / "b", missing = tmp / "none";
  write_file(b, "0123456789abcdef0123456789abcdef\n");
  EXPECT_EQ(MachineIdFile({missing, b}).machine_guid(), "0123456789abcdef0123456789abcdef\n");
  write_file(a, "  \n");
  EXPECT_EQ(MachineIdFile({a, b}).machine_guid(), "0123456789abcdef0123456789abcdef\n");
  write_file(a, "aaaa");
  EXPECT_EQ(MachineIdFile({a, b}).machine_guid(), "aaaa");
  EXPECT_EQ(MachineIdFile({missing}).machine_guid(), std::nullopt);
}

// The fourth case checks the removal of backslashes in double quotes; the last shows that the key
// must start its line, so a commented-out assignment is ignored.
TEST(OsRelease, PrettyName) {
  struct Case {
    std::string text;
    std::optional<std::string> name;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
      {"PRETTY_NAME=Plain\n", "Plain"},
      {"PRETTY_NAME=\"Say \\\"hi\\\" \\$x\"\n", "Say \"hi\" $x"},
      {"NAME=Foo\n", std::nullopt},
      {"# PRETTY_NAME=\"no\"\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(os_release_pretty_name(c.text), c.name) << c.text;
}

TEST(OsRelease, VersionLineFallsBackToUname) {
  TempDir tmp;
  FakeRunner runner;
  write_file(tmp / "os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  EXPECT_EQ(OsReleaseVersion(runner, {tmp / "os-release"}).version_line(),
            "Debian GNU/Linux 12 (bookworm)");
  // A usable name in the file means that uname is not run at all.
  EXPECT_TRUE(runner.calls.empty());

  runner.answer(0, "Linux 6.1.0-18-amd64\n");
  write_file(tmp / "os-release", "NAME=Foo\n");
  EXPECT_EQ(OsReleaseVersion(runner, {tmp / "os-release"}).version_line(), "Linux 6.1.0-18-amd64");
  EXPECT_EQ(OsReleaseVersion(runner, {tmp / "missing"}).version_line(), "Linux 6.1.0-18-amd64");
  // Two calls: one for the file without a PRETTY_NAME and one for the missing file. The first
  // lookup added none.
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(runner.calls[0], (Command{"uname", {"-sr"}, 0, true}));

  // The output looks usable here, but the exit code 1 makes it count as no answer. A failed start,
  // tested next, ends the same way.
  runner.answer(1, "Linux");
  EXPECT_EQ(OsReleaseVersion(runner, {tmp / "missing"}).version_line(), std::nullopt);
  runner.fail_spawn("No such file or directory (os error 2)");
  EXPECT_EQ(OsReleaseVersion(runner, {tmp / "missing"}).version_line(), std::nullopt);
}

// Passes through either path, os-release or uname, so it asserts no particular text.
TEST(OsRelease, RealSystemHasAVersionLine) {
  PosixProcessRunner runner;
  auto line = OsReleaseVersion(runner).version_line();
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->empty());
}

TEST(LpCommand, ArgumentVector) {
  const std::vector<std::string> a4 = {"-o", "media=A4", "-o", "fit-to-page=false", "-o", "print-scaling=none"};
  // Puts the six fixed paper options between what comes before and after them, so each expectation
  // spells out just the parts that vary.
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), a4.begin(), a4.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  EXPECT_EQ(lp_command("/tmp/a b.pdf", std::nullopt),
            (Command{"lp", with({}, {"--", "/tmp/a b.pdf"}), 0, true}));
  // Both values start with a dash. The printer is safe from being read as an option by its place
  // right after -d, the file by the "--" before it.
  EXPECT_EQ(lp_command("-x.pdf", "-Office 'A'"),
            (Command{"lp", with({"-d", "-Office 'A'"}, {"--", "-x.pdf"}), 0, true}));
  for (const auto& text : testing::awkward_texts()) {
    const Command c = lp_command(text, text);
    // Ten arguments: two for the printer, six paper options, "--" and the path. The printer is
    // therefore at index 1 and the path at 9, and each must arrive unchanged as one argument.
    ASSERT_EQ(c.args.size(), 10u);
    EXPECT_EQ(c.args[1], text);
    EXPECT_EQ(c.args[9], text);
  }
}

// The fourth and fifth rows show the precedence: state 3 alone reads as Normal, but an offline
// reason or a queue that rejects jobs overrides it. Missing options and unlisted states give
// Unknown.
TEST(CupsStateText, ReadByTheSharedStateMap) {
  struct Case {
    const char *state, *reasons, *accepting;
    std::string text;
  } cases[] = {
      {"3", "none", "true", "Normal"},
      {"4", "none", "true", "Printing"},
      {"5", "paused", "true", "Paused"},
      {"3", "offline-report", "true", "Offline"},
      {"3", "none", "false", "Error"},
      {nullptr, nullptr, nullptr, "Unknown"},
      {"9", "none", "true", "Unknown"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cups_state_text(c.state, c.reasons, c.accepting), c.text);
}

}  // namespace
}  // namespace mirelo::platform::linux_impl
