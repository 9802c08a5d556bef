/*
 * Runs real child processes through PosixProcessRunner and checks what reaches them and what comes
 * back. The argv_probe fixture is steered by MIRELO_PROBE variables that ScopedEnv sets in the
 * test process, so those cases also rely on the child inheriting the environment. The other cases
 * use sh from PATH, or programs that cannot be started.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/linux.h"
#include "support.h"

namespace mirelo::platform::linux_impl {
namespace {

using testing::fixture;
using testing::split_records;
using testing::TempDir;

// Puts the earlier value back at scope end, or unsets the variable if there was none, so one
// test's settings do not reach the next child.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Kept as a bare pointer, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PosixRunner, EachArgumentArrivesUnchanged) {
  PosixProcessRunner runner;
  std::vector<std::string> args = testing::awkward_texts();
  // An empty argument must arrive as a record of its own and not vanish.
  args.push_back("");
  auto run = runner.run(Command{fixture("argv_probe").string(), args, kNoConsoleWindow, true});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run.value().exit_code, 0);
  EXPECT_EQ(split_records(run.value().out), args);
}

TEST(PosixRunner, CapturesBothStreamsAndExitCode) {
  PosixProcessRunner runner;
  ScopedEnv out("MIRELO_PROBE_STDOUT", "to out"), err("MIRELO_PROBE_STDERR", "to err"),
      code("MIRELO_PROBE_EXIT", "7");
  auto run = runner.run(Command{fixture("argv_probe").string(), {}, 0, true});
  ASSERT_TRUE(run);
  EXPECT_EQ(run.value().exit_code, 7);
  EXPECT_EQ(run.value().out, "to out");
  EXPECT_EQ(run.value().err, "to err");
}

TEST(PosixRunner, LargeOutputOnBothStreamsDoesNotStall) {
  PosixProcessRunner runner;
  ScopedEnv bulk("MIRELO_PROBE_BULK", "50000");
  auto run = runner.run(Command{fixture("argv_probe").string(), {}, 0, true});
  ASSERT_TRUE(run);
  // 450000 bytes per stream exceed a default Linux pipe buffer, so draining one stream to its end
  // before the other could block both sides.
  EXPECT_EQ(run.value().out.size(), 50000u * 9);
  EXPECT_EQ(run.value().err.size(), 50000u * 9);
}

TEST(PosixRunner, SearchesPathAndInheritsStreams) {
  PosixProcessRunner runner;
  TempDir tmp;
  ScopedEnv out("MIRELO_PROBE_OUT", (tmp / "args").string());
  // Nothing is captured here, so the arguments come back through a file.
  auto run = runner.run(Command{fixture("argv_probe").string(), {"a b"}, 0, false});
  ASSERT_TRUE(run);
  EXPECT_EQ(split_records(testing::read_file(tmp / "args")), std::vector<std::string>{"a b"});

  auto sh = runner.run(Command{"sh", {"-c", "exit 4"}, 0, true});
  ASSERT_TRUE(sh);
  EXPECT_EQ(sh.value().exit_code, 4);
}

TEST(PosixRunner, SpawnFailuresGiveTheSystemText) {
  PosixProcessRunner runner;
  TempDir tmp;
  fs::create_directory(tmp / "folder");
  struct Case {
    std::string program, error;
  } cases[] = {
      {(tmp / "missing").string(), "No such file or directory (os error 2)"},
      {(tmp / "folder").string(), "Permission denied (os error 13)"},
      {"mirelo-no-such-program-on-path", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    auto run = runner.run(Command{c.program, {}, 0, true});
    ASSERT_FALSE(run) << c.program;
    EXPECT_EQ(run.error(), c.error);
  }
}

TEST(PosixRunner, SignalledChildHasNoExitCode) {
  PosixProcessRunner runner;
  // $$ is the shell's own process id: sh kills itself and never exits with a code.
  auto run = runner.run(Command{"sh", {"-c", "kill -9 $$"}, 0, true});
  ASSERT_TRUE(run);
  EXPECT_EQ(run.value().exit_code, std::nullopt);
}

}  // namespace
}  // namespace mirelo::platform::linux_impl
