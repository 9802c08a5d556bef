/*
 * Checks the Windows commands, their result handling, registry decoding and command line quoting
 * without starting a Windows program. The builders are compared with exact argument vectors and
 * script texts, and FakeRunner stands in for the child so that exit codes, output and spawn
 * failures can be chosen. A change to a script or a flag in the builders must be matched here.
 */
#include <gtest/gtest.h>

#include "platform/windows/commands.h"
#include "support.h"

namespace mirelo::platform::windows {
namespace {

using testing::FakeRunner;

// Each PowerShell command starts with these three arguments; the script follows as the fourth and
// last.
const std::vector<std::string> kPsPrefix = {"-NoProfile", "-NonInteractive", "-Command"};

TEST(WindowsCommands, PrinterListingRunsTheScriptWithoutConsole) {
  const Command c = list_printers_command();
  EXPECT_EQ(std::string(kListPrintersScript).size(), 222u);
  EXPECT_EQ(c.program, "powershell");
  ASSERT_EQ(c.args.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(c.args.begin(), c.args.begin() + 3), kPsPrefix);
  // Adjacent literals are joined by the compiler, so only the whole text has to agree, not the
  // places where it is split.
  EXPECT_EQ(c.args[3],
            "@(Get-Printer | Select-Object Name,PrinterStatus,@{Name='IsDefault';Expression={"
            "(Get-WmiObject -Query (\"SELECT * FROM Win32_Printer WHERE Name='\" + ($_.Name "
            "-replace \"'\", \"''\") + \"'\")).Default}}) | ConvertTo-Json -Compress");
  // Spelled as a number so that a changed constant fails here; the print test compares with
  // kNoConsoleWindow instead.
  EXPECT_EQ(c.creation_flags, 0x08000000u);
  EXPECT_TRUE(c.capture);
}

TEST(WindowsCommands, PrintVerbScripts) {
  struct Case {
    std::string path;
    std::optional<std::string> printer;
    std::string script;
  } cases[] = {
      {"C:\\Users\\a\\x.pdf", std::nullopt,
       "$doc = 'C:\\Users\\a\\x.pdf'; Start-Process -FilePath $doc -Verb Print"},
      {"C:\\x.pdf", "HP LaserJet",
       "$doc = 'C:\\x.pdf'; $printer = 'HP LaserJet'; Start-Process -FilePath $doc -Verb PrintTo "
       "-ArgumentList @($printer)"},
      // Quotes, dollars, backticks and double quotes stay inside the literals.
      {"C:\\it's $(rm) `x` \"q\".pdf", "O'Neil\u2019s $p",
       "$doc = 'C:\\it''s $(rm) `x` \"q\".pdf'; $printer = 'O''Neil\u2019\u2019s $p'; "
       "Start-Process -FilePath $doc -Verb PrintTo -ArgumentList @($printer)"},
  };
  // In the last case both the plain and the typographic quote of the printer name are doubled,
  // while $p stays as it is, since PowerShell expands nothing inside single quotes.
  for (const auto& c : cases) {
    const Command cmd = print_verb_command(c.path, c.printer);
    EXPECT_EQ(cmd.program, "powershell");
    ASSERT_EQ(cmd.args.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(cmd.args.begin(), cmd.args.begin() + 3), kPsPrefix);
    EXPECT_EQ(cmd.args[3], c.script);
    EXPECT_EQ(cmd.creation_flags, kNoConsoleWindow);
    EXPECT_TRUE(cmd.capture);
  }
}

TEST(WindowsCommands, VersionIsCmdVerWithoutFlags) {
  const Command c = version_command();
  EXPECT_EQ(c, (Command{"cmd", {"/c", "ver"}, 0, true}));
}

TEST(WindowsCommands, CmdVersionLine) {
  FakeRunner runner;
  CmdVersion version(runner);
  // The blank line in front and the line end behind must both be trimmed away.
  runner.answer(0, "\r\nMicrosoft Windows [Version 10.0.22631.3296]\r\n");
  EXPECT_EQ(version.version_line(), "Microsoft Windows [Version 10.0.22631.3296]");
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0], version_command());

  // One CmdVersion object serves all the answers, so each call has to run the command again. A
  // nonzero exit code discards the output even when it looks like a version.
  runner.answer(1, "Microsoft Windows");
  EXPECT_EQ(version.version_line(), std::nullopt);
  // White space alone trims to nothing and counts as no version.
  runner.answer(0, " \r\n");
  EXPECT_EQ(version.version_line(), std::nullopt);
  runner.fail_spawn("The system cannot find the file specified. (os error 2)");
  EXPECT_EQ(version.version_line(), std::nullopt);
}

TEST(WindowsCommands, PowerShellListingSpawnFailure) {
  FakeRunner runner;
  PowerShellPrinters printers(runner);
  runner.fail_spawn("The system cannot find the file specified. (os error 2)");
  auto listing = printers.listing();
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error(),
            "powershell spawn failed: The system cannot find the file specified. (os error 2)");
  // A failed listing leaves nothing behind: the same object succeeds once the runner answers, and
  // sends the same command.
  runner.answer(0, "[]");
  ASSERT_TRUE(printers.listing());
  EXPECT_EQ(runner.calls.back(), list_printers_command());
}

TEST(RegistryValue, StringKinds) {
  // Data with NULs inside is built with an explicit length, since a plain literal would end at the
  // first one. The 38 units are 36 characters and two NULs; the 9 are "one", a NUL, "two" and two
  // more, of which only the inner NUL becomes a line feed.
  struct Case {
    unsigned long type;
    std::u16string data;
    std::optional<std::string> text;
  } cases[] = {
      {1, std::u16string(u"6b2f0e1c-aaaa-bbbb-cccc-0123456789ab\0\0", 38), "6b2f0e1c-aaaa-bbbb-cccc-0123456789ab"},
      {2, u"abc", "abc"},
      {7, std::u16string(u"one\0two\0\0", 9), "one\ntwo"},
      {1, u"\u7ec3\u4e60", "练习"},
      {4, u"abcd", std::nullopt},  // REG_DWORD
      {3, u"ab", std::nullopt},    // REG_BINARY
  };
  for (const auto& c : cases) EXPECT_EQ(decode_registry_string(c.type, c.data), c.text);
}

}  // namespace
}  // namespace mirelo::platform::windows

namespace mirelo::platform::windows {
namespace {

TEST(WindowsCommandLine, QuotedByTheRuntimeRules) {
  // Backslashes matter only before a quote: two of them followed by a quote become five and the
  // quote, and the one ending a quoted folder is doubled because the closing quote comes next. An
  // empty argument needs its pair of quotes to exist at all.
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"-silent", "-print-dialog", "C:\\Users\\a\\x.pdf", "-exit-when-done"},
       "C:\\app\\SumatraPDF.exe -silent -print-dialog C:\\Users\\a\\x.pdf -exit-when-done"},
      {{"C:\\My Files\\a b.pdf"}, "C:\\app\\SumatraPDF.exe \"C:\\My Files\\a b.pdf\""},
      {{""}, "C:\\app\\SumatraPDF.exe \"\""},
      {{"say \"hi\""}, "C:\\app\\SumatraPDF.exe \"say \\\"hi\\\"\""},
      {{"C:\\dir with space\\"}, "C:\\app\\SumatraPDF.exe \"C:\\dir with space\\\\\""},
      {{"a\\\\\"b"}, "C:\\app\\SumatraPDF.exe \"a\\\\\\\\\\\"b\""},
      {{"$x `y` 'z' 练习"}, "C:\\app\\SumatraPDF.exe \"$x `y` 'z' 练习\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(windows_command_line("C:\\app\\SumatraPDF.exe", c.args), c.line);
  // The program is quoted like an argument, and no blank follows it when there are none.
  EXPECT_EQ(windows_command_line("C:\\Program Files\\x.exe", {}), "\"C:\\Program Files\\x.exe\"");
}

}  // namespace
}  // namespace mirelo::platform::windows
