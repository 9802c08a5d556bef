// The process runner, error texts and the version line on Windows itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/system.h"
#include "platform/text.h"
#include "platform/windows/commands.h"
#include "win_support.h"

namespace mirelo::platform {
namespace {

namespace fs = std::filesystem;
using testing::ProbeRecord;
using testing::ScopedEnv;
using testing::TempDir;
using testing::utf8;
using testing::win_probe;

// Starts a helper program through the platform's process runner and compares what the child
// reports with what was asked of it. A test hands the runner a Command holding program, arguments,
// flags and a capture switch, then checks the Result before reading its value. The child's account
// of its command line arrives on captured stdout or in the file named by MIRELO_PROBE_OUT, and
// probe_record takes it apart. ScopedEnv objects steer the child, so they must outlive the call to
// run. The last tests check error texts, the version line and the executable's path.
const std::string kProbe = utf8(win_probe());

TEST(WinRunner, EachArgumentArrivesUnchanged) {
  Platform p = make_platform();
  std::vector<std::string> args = testing::awkward_texts();
  // An empty argument exists on a command line only as a pair of quotes, so a builder that skips
  // quoting here would lose it.
  args.push_back("");
  auto run = p.runner->run(Command{kProbe, args, kNoConsoleWindow, true});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run.value().exit_code, 0);
  auto got = testing::probe_record(run.value().out);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->line, windows::windows_command_line(kProbe, args));
  EXPECT_EQ(got->args, args);
  EXPECT_EQ(testing::shell_split(got->line), args);
}

TEST(WinRunner, EachCaseAlone) {
  // One argument at a time, so a quoting fault cannot be hidden by its neighbours.
  Platform p = make_platform();
  for (const auto& text : testing::awkward_texts()) {
    // The second argument shows damage that spills over: if a text ending in a backslash were
    // quoted as "a b\", the closing quote would be escaped and -next would be joined to it.
    auto run = p.runner->run(Command{kProbe, {text, "-next"}, 0, true});
    ASSERT_TRUE(run) << run.error();
    auto got = testing::probe_record(run.value().out);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->args, (std::vector<std::string>{text, "-next"})) << got->line;
    EXPECT_EQ(testing::shell_split(got->line), got->args) << got->line;
  }
}

TEST(WinRunner, CapturesBothStreamsAndExitCode) {
  Platform p = make_platform();
  TempDir tmp;
  // Sending the argument record to a file leaves stdout with just the scripted text, so it can be
  // compared whole.
  ScopedEnv out(L"MIRELO_PROBE_STDOUT", "to out \u7ec3\u4e60"), err(L"MIRELO_PROBE_STDERR", "to err"),
      code(L"MIRELO_PROBE_EXIT", "7"), file(L"MIRELO_PROBE_OUT", utf8(tmp / "args"));
  auto run = p.runner->run(Command{kProbe, {}, 0, true});
  ASSERT_TRUE(run) << run.error();
  // A nonzero exit code is still a successful run; the Result fails when the program cannot be
  // started.
  EXPECT_EQ(run.value().exit_code, 7);
  EXPECT_EQ(run.value().out, "to out 练习");
  EXPECT_EQ(run.value().err, "to err");
}

TEST(WinRunner, LargeOutputOnBothStreamsDoesNotStall) {
  Platform p = make_platform();
  TempDir tmp;
  // 50000 units of 9 bytes make 450000 bytes per stream, far more than a pipe normally buffers. A
  // runner that drained one stream before the other would wait for ever on a child blocked in a
  // write.
  ScopedEnv bulk(L"MIRELO_PROBE_BULK", "50000"), file(L"MIRELO_PROBE_OUT", utf8(tmp / "args"));
  auto run = p.runner->run(Command{kProbe, {}, 0, true});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run.value().out.size(), 50000u * 9);
  EXPECT_EQ(run.value().err.size(), 50000u * 9);
}

TEST(WinRunner, InheritedStreams) {
  Platform p = make_platform();
  TempDir tmp;
  ScopedEnv file(L"MIRELO_PROBE_OUT", utf8(tmp / "args"));
  auto run = p.runner->run(Command{kProbe, {"a b"}, 0, false});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run.value().exit_code, 0);
  EXPECT_TRUE(run.value().out.empty());
  auto got = testing::probe_record(tmp / "args");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->args, std::vector<std::string>{"a b"});
}

TEST(WinRunner, SpawnFailuresGiveTheSystemText) {
  Platform p = make_platform();
  TempDir tmp;
  fs::create_directory(tmp / "folder.exe");
  // A folder: Windows refuses it as access denied, Wine as not found.
  struct Case {
    std::string program;
    std::vector<int> codes;
  } cases[] = {
      {utf8(tmp / "missing.exe"), {ERROR_FILE_NOT_FOUND}},
      {"mirelo-no-such-program-on-path", {ERROR_FILE_NOT_FOUND}},
      {utf8(tmp / "folder.exe"), {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND}},
  };
  for (const auto& c : cases) {
    auto run = p.runner->run(Command{c.program, {}, 0, true});
    ASSERT_FALSE(run) << c.program;
    const int code = testing::os_error_code(run.error());
    EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), code), c.codes.end()) << run.error();
    // The text is rebuilt from the code found at its end, so the runner may add no words of its
    // own.
    EXPECT_EQ(run.error(), os_error_text(code)) << c.program;
  }
}

TEST(OsErrorText, SystemMessageAndCode) {
  const std::string text = os_error_text(ERROR_FILE_NOT_FOUND);
  const std::string suffix = " (os error 2)";
  // Guards the subtractions below, which would wrap round on a shorter text.
  ASSERT_GT(text.size(), suffix.size());
  EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
  const std::string message = text.substr(0, text.size() - suffix.size());
  EXPECT_NE(message, "Unknown error");
  EXPECT_EQ(message, trim(message));  // FormatMessage's line end is gone
  // 0x2FFFFFFF is 805306367 in decimal, a code with no system message.
  EXPECT_EQ(os_error_text(0x2FFFFFFF), "Unknown error (os error 805306367)");
}

TEST(CmdVersion, RealCmdGivesTheVersionLine) {
  Platform p = make_platform();
  auto line = p.version->version_line();
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("Windows"), std::string::npos) << *line;
  EXPECT_EQ(*line, trim(*line));
  EXPECT_EQ(p.name, "windows");
  EXPECT_EQ(p.fallback_os_version, "Windows");
}

TEST(WinFolders, CurrentExeIsThisProgram) {
  Platform p = make_platform();
  auto exe = p.folders->current_exe();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_EQ(exe.value().filename().wstring(), L"mirelo_windows_tests.exe");
  EXPECT_TRUE(fs::exists(exe.value()));
}

}  // namespace
}  // namespace mirelo::platform
