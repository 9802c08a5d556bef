/*
 * Exercises the printing commands, mostly over fakes. Rig puts a fake runner behind
 * PowerShellPrinters, so that the commands a function would run land in runner.calls and its log
 * messages in lines; tests set an answer, call the function and compare both. RealViewer instead
 * starts a real process to check that arguments survive the spawn. The remaining tests cover the
 * clean-up of old prints and the parsing, filtering and JSON form of printer entries.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/linux/linux.h"
#include "platform/text.h"
#include "platform/windows/commands.h"
#include "printing/printing.h"
#include "printing/prints_folder.h"
#include "support.h"

namespace mirelo::printing {
namespace {

namespace fs = std::filesystem;
using platform::Command;
using testing::FakeFolders;
using testing::FakeLauncher;
using testing::FakeRunner;
using testing::TempDir;

// A command context over fakes, Windows flavour unless told otherwise.
struct Rig {
  // Also handed to ps, so listing and print-verb commands are recorded in the same place as the
  // viewer's.
  FakeRunner runner;
  FakeFolders folders;
  FakeLauncher launcher;
  platform::windows::PowerShellPrinters ps{runner};
  std::vector<std::string> lines;
  // The lambda captures this, so a Rig must not be copied or moved.
  Context ctx{runner, folders, launcher, ps, "SumatraPDF.exe",
              [this](const std::string& line) { lines.push_back(line); }};
};

TEST(NativeDialog, NoViewerBesideTheExecutable) {
  Rig rig;
  TempDir tmp;
  rig.folders.exe = tmp / "mirelo.exe";
  auto r = print_pdf_native_dialog(rig.ctx, "C:\\x.pdf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SumatraPDF sidecar not found at " + (tmp / "SumatraPDF.exe").string() +
                           "; reinstall or rebuild bundle");
  EXPECT_TRUE(rig.runner.calls.empty());
  EXPECT_EQ(rig.lines, std::vector<std::string>{"[print_pdf_native_dialog] win path=C:\\x.pdf"});
}

// Two ways of having no folder to search: the executable's path is unknown, or it is a bare file
// name and so has no parent.
TEST(NativeDialog, ExecutablePathFailures) {
  Rig rig;
  rig.folders.exe = make_error("No such file or directory (os error 2)");
  auto r = print_pdf_native_dialog(rig.ctx, "a.pdf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "current_exe failed: No such file or directory (os error 2)");
  rig.folders.exe = fs::path("mirelo");
  r = print_pdf_native_dialog(rig.ctx, "a.pdf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "current_exe has no parent dir");
  EXPECT_TRUE(rig.runner.calls.empty());
}

TEST(NativeDialog, StartsTheViewerWithTheFourArguments) {
  Rig rig;
  TempDir tmp;
  rig.folders.exe = tmp / "mirelo.exe";
  // An empty file will do: only its existence is checked, and the fake runner does not start it.
  testing::write_file(tmp / "SumatraPDF.exe", "");
  for (const auto& path : testing::awkward_texts()) {
    rig.runner.calls.clear();
    auto r = print_pdf_native_dialog(rig.ctx, path);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value(), "printed");
    ASSERT_EQ(rig.runner.calls.size(), 1u);
    // Inherited streams, no creation flags.
    EXPECT_EQ(rig.runner.calls[0],
              (Command{(tmp / "SumatraPDF.exe").string(),
                       {"-silent", "-print-dialog", path, "-exit-when-done"}, 0, false}));
  }
}

// Walks one Rig through the endings of a run: code 3, no code, code 0 and a failed start. Only the
// last is an error; the first two just add a log line.
TEST(NativeDialog, ExitCodesAreLoggedButStillPrinted) {
  Rig rig;
  TempDir tmp;
  rig.folders.exe = tmp / "mirelo.exe";
  testing::write_file(tmp / "SumatraPDF.exe", "");
  rig.runner.answer(3);
  auto r = print_pdf_native_dialog(rig.ctx, "p.pdf");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), "printed");
  EXPECT_EQ(rig.lines.back(), "[print_pdf_native_dialog] SumatraPDF non-zero exit code=Some(3)");
  rig.runner.answer(std::nullopt);
  EXPECT_TRUE(print_pdf_native_dialog(rig.ctx, "p.pdf"));
  EXPECT_EQ(rig.lines.back(), "[print_pdf_native_dialog] SumatraPDF non-zero exit code=None");
  rig.lines.clear();
  rig.runner.answer(0);
  EXPECT_TRUE(print_pdf_native_dialog(rig.ctx, "p.pdf"));
  EXPECT_EQ(rig.lines.size(), 1u);
  rig.runner.fail_spawn("Access is denied. (os error 5)");
  r = print_pdf_native_dialog(rig.ctx, "p.pdf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "spawn SumatraPDF failed: Access is denied. (os error 5)");
}

// Cancelling is a successful result with its own answer and log line, separate from the non-zero
// message.
TEST(NativeDialog, CancelledDialogAnswersCancelled) {
  Rig rig;
  TempDir tmp;
  rig.folders.exe = tmp / "mirelo.exe";
  testing::write_file(tmp / "SumatraPDF.exe", "");
  rig.runner.answer(kViewerCancelledExitCode);
  auto r = print_pdf_native_dialog(rig.ctx, "p.pdf");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), "cancelled");
  EXPECT_EQ(rig.lines, (std::vector<std::string>{"[print_pdf_native_dialog] win path=p.pdf",
                                                 "[print_pdf_native_dialog] SumatraPDF dialog cancelled"}));
  // Neighbouring codes are ordinary failures of the viewer.
  for (int code : {kViewerCancelledExitCode - 1, kViewerCancelledExitCode + 1}) {
    rig.runner.answer(code);
    r = print_pdf_native_dialog(rig.ctx, "p.pdf");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value(), "printed") << code;
  }
}

// The flag and the name go in as two arguments ahead of the path, and an extra log line shows the
// name in its escaped form.
TEST(NativeDialog, APrinterIsPassedForTheDialogToPreselect) {
  Rig rig;
  TempDir tmp;
  rig.folders.exe = tmp / "mirelo.exe";
  testing::write_file(tmp / "SumatraPDF.exe", "");
  for (const auto& name : testing::awkward_texts()) {
    rig.runner.calls.clear();
    rig.lines.clear();
    auto r = print_pdf_native_dialog(rig.ctx, "C:\\p.pdf", name);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(rig.runner.calls.size(), 1u);
    EXPECT_EQ(rig.runner.calls[0].args,
              (std::vector<std::string>{"-silent", "-print-dialog", "-print-to", name, "C:\\p.pdf", "-exit-when-done"}));
    EXPECT_EQ(rig.lines.at(1), "[print_pdf_native_dialog] preselect printer=" + optional_form(std::optional<std::string>(name)));
  }
}

// The real spawn path: the argv probe copied beside a fake executable under the viewer's name.
class RealViewer : public ::testing::Test {
 protected:
  // The executable itself is not created: only its parent folder is used. The variable tells the
  // probe where to write its arguments and is inherited by the child.
  void SetUp() override {
    folders.exe = tmp / "mirelo";
    args_file = tmp / "viewer-args";
    setenv("MIRELO_PROBE_OUT", args_file.c_str(), 1);
  }
  // Both are cleared, though just one test sets the exit code, so that neither reaches a later
  // test in this process.
  void TearDown() override {
    unsetenv("MIRELO_PROBE_OUT");
    unsetenv("MIRELO_PROBE_EXIT");
  }
  // Left out of SetUp because some tests need the viewer missing or replaced by a folder.
  // copy_file carries the permissions over, so the copy can be executed.
  void install_viewer() {
    fs::copy_file(testing::fixture("argv_probe"), tmp / "SumatraPDF",
                  fs::copy_options::overwrite_existing);
  }

  TempDir tmp;
  fs::path args_file;
  platform::linux_impl::PosixProcessRunner runner;
  FakeFolders folders;
  FakeLauncher launcher;
  platform::linux_impl::CupsPrinters cups;
  std::vector<std::string> lines;
  Context ctx{runner, folders, launcher, cups, "SumatraPDF",
              [this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(RealViewer, MissingViewerStartsNothing) {
  auto r = print_pdf_native_dialog(ctx, "/x.pdf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SumatraPDF sidecar not found at " + (tmp / "SumatraPDF").string() +
                           "; reinstall or rebuild bundle");
  EXPECT_FALSE(fs::exists(args_file));
}

// A folder passes the existence check, so the error comes from the attempt to execute it.
TEST_F(RealViewer, FolderWithTheViewersName) {
  fs::create_directory(tmp / "SumatraPDF");
  auto r = print_pdf_native_dialog(ctx, "/x.pdf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "spawn SumatraPDF failed: Permission denied (os error 13)");
}

// Compares what the child process received, not what the runner was given, so a change in quoting
// or splitting on the way would show.
TEST_F(RealViewer, PathArrivesAsOneArgument) {
  install_viewer();
  for (const auto& name : testing::awkward_texts()) {
    const std::string path = (tmp / name).string();
    auto r = print_pdf_native_dialog(ctx, path);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(testing::split_records(testing::read_file(args_file)),
              (std::vector<std::string>{"-silent", "-print-dialog", path, "-exit-when-done"}));
  }
}

TEST_F(RealViewer, NonZeroExitIsLoggedAndPrinted) {
  install_viewer();
  setenv("MIRELO_PROBE_EXIT", "3", 1);
  auto r = print_pdf_native_dialog(ctx, "/some file.pdf");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), "printed");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[print_pdf_native_dialog] win path=/some file.pdf",
                       "[print_pdf_native_dialog] SumatraPDF non-zero exit code=Some(3)"}));
}

// What stays does so for one of three reasons: too new, a folder, or a link. The folder and the
// link's target are 48 hours old, so age alone would not save them.
TEST(PrintsFolder, RemovesOnlyRegularFilesOlderThanADay) {
  TempDir tmp;
  const fs::path prints = tmp / "prints";
  fs::create_directories(prints / "old-folder");
  // The same instant sets the ages and is passed to remove_old_prints, so the result does not
  // depend on how long the test takes.
  const auto now = fs::file_time_type::clock::now();
  const auto age = [&](const fs::path& p, std::chrono::hours h) { fs::last_write_time(p, now - h); };
  // fresh.pdf keeps its own write time, close to `now`; an age slightly below zero still counts as
  // new.
  for (const char* name : {"old-1.pdf", "old 2 ‘页’.pdf", "fresh.pdf", "just-under.pdf"}) testing::write_file(prints / name, "%PDF-");
  testing::write_file(tmp / "outside.pdf", "%PDF-");
  age(prints / "old-1.pdf", std::chrono::hours(25));
  age(prints / "old 2 ‘页’.pdf", std::chrono::hours(24 * 30));
  age(prints / "just-under.pdf", std::chrono::hours(23));
  age(prints / "old-folder", std::chrono::hours(48));
  age(tmp / "outside.pdf", std::chrono::hours(48));
  // Reading the age through this link would give 48 hours.
  fs::create_symlink(tmp / "outside.pdf", prints / "link.pdf");

  std::vector<std::string> lines;
  const auto sink = [&](const std::string& line) { lines.push_back(line); };
  EXPECT_EQ(remove_old_prints(prints, now, sink), 2);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(prints)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"fresh.pdf", "just-under.pdf", "old-folder", "link.pdf"}));
  EXPECT_TRUE(fs::exists(tmp / "outside.pdf"));  // a link's target is never touched
  EXPECT_EQ(lines, std::vector<std::string>{"[prints] removed 2 print files older than a day"});

  // Nothing more to remove, and a missing folder, say nothing.
  lines.clear();
  EXPECT_EQ(remove_old_prints(prints, now, sink), 0);
  EXPECT_EQ(remove_old_prints(tmp / "none", now, sink), 0);
  EXPECT_TRUE(lines.empty());
}

// Opening goes through the launcher alone, so the runner must stay unused; a launcher failure
// comes back with the "start spawn failed: " prefix.
TEST(OpenExternal, AsksTheLauncher) {
  Rig rig;
  auto r = open_pdf_external(rig.ctx, "C:\\a b\\x.pdf");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), "opened");
  EXPECT_EQ(rig.launcher.opened, std::vector<std::string>{"C:\\a b\\x.pdf"});
  EXPECT_EQ(rig.lines, std::vector<std::string>{"[open_pdf_external] path=C:\\a b\\x.pdf"});
  EXPECT_TRUE(rig.runner.calls.empty());
  rig.launcher.result = make_error("No application is associated (os error 1155)");
  r = open_pdf_external(rig.ctx, "x.zzz");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "start spawn failed: No application is associated (os error 1155)");
}

TEST(PrintPdf, LogLineWithOptionalPrinter) {
  // Covers the main branches of debug_quoted: quotes and backslashes, tab and newline, a control
  // byte without a short escape, and non-ASCII text, which passes unchanged.
  struct Case {
    std::optional<std::string> printer;
    std::string shown;
  } cases[] = {
      {std::nullopt, "None"},
      {"HP LaserJet", "Some(\"HP LaserJet\")"},
      {"a\"b\\c", "Some(\"a\\\"b\\\\c\")"},
      {"tab\there\nnl\x01", "Some(\"tab\\there\\nnl\\u{1}\")"},
      {"O'Neil 打印机", "Some(\"O'Neil 打印机\")"},
  };
  for (const auto& c : cases) {
    Rig rig;
    ASSERT_TRUE(print_pdf(rig.ctx, "C:\\x.pdf", c.printer));
    EXPECT_EQ(rig.lines, std::vector<std::string>{"[print_pdf] path=C:\\x.pdf printer=" + c.shown});
  }
}

TEST(PrintPdf, RunsThePrintVerbAndReportsItsFailure) {
  Rig rig;
  auto r = print_pdf(rig.ctx, "C:\\x.pdf", "P1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), "submitted");
  ASSERT_EQ(rig.runner.calls.size(), 1u);
  // Compares with print_verb_command itself, so the exact script is not repeated here.
  EXPECT_EQ(rig.runner.calls[0], platform::windows::print_verb_command("C:\\x.pdf", "P1"));

  // Surrounding white space is trimmed from each stream, the bar needs text in both, and the
  // invalid byte 0xFF turns into U+FFFD, written EF BF BD in UTF-8.
  struct Case {
    std::optional<int> code;
    std::string out, err, text;
  } cases[] = {
      {1, "", "  Start-Process : No application is associated\r\n",
       "print verb exit code=Some(1): Start-Process : No application is associated"},
      {1, "partial\n", "failed\n", "print verb exit code=Some(1): partial | failed"},
      {2, "only out", "", "print verb exit code=Some(2): only out"},
      {5, "", "", "print verb exit code=Some(5): "},
      {std::nullopt, "", "\xFFkilled", "print verb exit code=None: \xEF\xBF\xBDkilled"},
  };
  for (const auto& c : cases) {
    rig.runner.answer(c.code, c.out, c.err);
    r = print_pdf(rig.ctx, "C:\\x.pdf", std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.text);
  }
  rig.runner.fail_spawn("The system cannot find the file specified. (os error 2)");
  r = print_pdf(rig.ctx, "C:\\x.pdf", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "powershell spawn failed: The system cannot find the file specified. (os error 2)");
}

// Rig is tied to the PowerShell printers, so the Linux context is built by hand. The same awkward
// text serves as printer and path; "--" ends lp's options, so a path with a leading dash is still
// read as a file.
TEST(PrintPdf, LinuxUsesLpWithAnArgumentVector) {
  FakeRunner runner;
  FakeFolders folders;
  FakeLauncher launcher;
  platform::linux_impl::CupsPrinters cups;
  Context ctx{runner, folders, launcher, cups, "SumatraPDF", [](const std::string&) {}};
  for (const auto& text : testing::awkward_texts()) {
    runner.calls.clear();
    ASSERT_TRUE(print_pdf(ctx, text, text));
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0], (Command{"lp", {"-d", text, "-o", "media=A4", "-o", "fit-to-page=false", "-o",
                                               "print-scaling=none", "--", text}, 0, true}));
  }
  runner.fail_spawn("No such file or directory (os error 2)");
  auto r = print_pdf(ctx, "/x.pdf", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "lp spawn failed: No such file or directory (os error 2)");
}

// "PDF24" and "Brother_PDFwriter" stay because no space comes before "pdf", while a fragment such
// as "fax" matches anywhere, as in "office-FAX-2". Lower-casing leaves the Chinese letters alone
// and still finds " pdf" after them.
TEST(PrinterEntry, FilterTable) {
  struct Case {
    std::string name;
    bool kept;
  } cases[] = {
      {"Microsoft Print to PDF", false}, {"microsoft xps document writer", false},
      {"OneNote for Windows 10", false}, {"Fax", false},
      {"Adobe PDF", false},              {"WPS PDF", false},
      {"导出为WPS PDF", false},          {"My VIRTUAL printer", false},
      {"office-FAX-2", false},           {"PDF24", true},
      {"HP LaserJet 400", true},         {"  Canon  ", true},
      {" PDF lead", true},  // the space is trimmed away before matching
      {"Brother_PDFwriter", true},
  };
  for (const auto& c : cases) {
    auto info = parse_printer_entry({{"Name", c.name}, {"PrinterStatus", "Normal"}});
    EXPECT_EQ(info.has_value(), c.kept) << c.name;
    if (info) {
      EXPECT_EQ(info->name, c.name);  // reported untrimmed
    }
  }
}

TEST(PrinterEntry, StateMapAndDefaultFlag) {
  using J = nlohmann::json;
  // The number 3 and null are not strings, so they fall back to "Normal"; the empty string is a
  // string and matches nothing. "Offline, Error" shows that a list of states works through
  // substring search.
  struct Case {
    J state;
    std::string status;
  } cases[] = {
      {"Normal", "idle"},       {"Printing", "printing"}, {"Offline", "disabled"},
      {"Error", "disabled"},    {"Paused", "disabled"},   {"Offline, Error", "disabled"},
      {"PaperJam", "unknown"},  {"", "unknown"},          {3, "idle"},
      {J(), "idle"},            {"NORMAL", "idle"},       {"Printing error", "disabled"},
  };
  for (const auto& c : cases) {
    auto info = parse_printer_entry({{"Name", "P"}, {"PrinterStatus", c.state}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status, c.status) << c.state.dump();
  }
  EXPECT_EQ(parse_printer_entry({{"Name", "P"}})->status, "idle");
  EXPECT_TRUE(parse_printer_entry({{"Name", "P"}, {"IsDefault", true}})->is_default);
  // Only a JSON boolean counts: the string "True" and the number 1 both give false.
  EXPECT_FALSE(parse_printer_entry({{"Name", "P"}, {"IsDefault", "True"}})->is_default);
  EXPECT_FALSE(parse_printer_entry({{"Name", "P"}, {"IsDefault", 1}})->is_default);
  // No string name, or no object at all, gives no entry.
  EXPECT_FALSE(parse_printer_entry({{"Name", 5}}));
  EXPECT_FALSE(parse_printer_entry(J::array({"P"})));
  EXPECT_FALSE(parse_printer_entry("P"));
}

// The first case mixes the outcomes of one array: the second "HP" is kept, as duplicates are not
// merged, while the PDF printer and the nameless entry vanish without a log line. Empty output and
// plain text fail to parse; 42 parses but has the wrong shape, and all three are logged.
TEST(ListPrinters, OutputShapes) {
  struct Case {
    std::string out;
    std::vector<PrinterInfo> printers;
    bool logged;
  } cases[] = {
      {R"([{"Name":"HP","PrinterStatus":"Normal","IsDefault":true},{"Name":"Microsoft Print to PDF","PrinterStatus":"Normal","IsDefault":false},{"Name":"Lab","PrinterStatus":"Offline","IsDefault":false},{"Name":"HP","PrinterStatus":"Printing","IsDefault":false},{"Foo":1}])",
       {{"HP", "idle", true}, {"Lab", "disabled", false}, {"HP", "printing", false}}, false},
      {"\r\n{\"Name\":\"Solo\",\"PrinterStatus\":\"Normal\",\"IsDefault\":true}\r\n",
       {{"Solo", "idle", true}}, false},
      {"[]", {}, false},
      {"Get-Printer : not recognized", {}, true},
      {"", {}, true},
      {"42", {}, true},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.runner.answer(0, c.out);
    auto r = list_printers(rig.ctx);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value(), c.printers) << c.out;
    EXPECT_EQ(rig.lines.size(), c.logged ? 1u : 0u) << c.out;
    if (c.logged) {
      EXPECT_EQ(rig.lines[0].rfind("[list_printers] json parse failed: ", 0), 0u) << rig.lines[0];
      // list_printers logs the decoded text, not the raw bytes, so the expected ending is decoded
      // too.
      const std::string tail = " stdout=" + platform::decode_child_text(c.out);
      // Compares the ending only; the parser's own message in between is left open.
      EXPECT_EQ(rig.lines[0].substr(rig.lines[0].size() - tail.size()), tail);
    }
    ASSERT_EQ(rig.runner.calls.size(), 1u);
    EXPECT_EQ(rig.runner.calls[0], platform::windows::list_printers_command());
  }
}

// A script that ran and failed gives an empty list without a log line, even though its output is
// valid JSON; a script that could not be started is an error, passed on unchanged from the
// listing.
TEST(ListPrinters, FailingScriptAndMissingPowerShell) {
  Rig rig;
  rig.runner.answer(1, R"([{"Name":"HP"}])", "boom");
  auto r = list_printers(rig.ctx);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r.value().empty());
  EXPECT_TRUE(rig.lines.empty());
  rig.runner.fail_spawn("The system cannot find the file specified. (os error 2)");
  r = list_printers(rig.ctx);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "powershell spawn failed: The system cannot find the file specified. (os error 2)");
}

TEST(PrinterInfoJson, CompactInOrder) {
  EXPECT_EQ(to_json(PrinterInfo{"HP \"1\"", "idle", true}).dump(),
            R"({"name":"HP \"1\"","status":"idle","is_default":true})");
}

}  // namespace
}  // namespace mirelo::printing
