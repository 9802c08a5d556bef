// The print, open and printer-listing commands over the real Windows layer. The probe stands in
// for PowerShell (a copy named powershell.exe beside this program, found before the system's),
// for the viewer and for the program a file type opens with, and records what Windows gave it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ps_literal.h"
#include "platform/text.h"
#include "platform/system.h"
#include "platform/windows/commands.h"
#include "printing/printing.h"
#include "win_support.h"

namespace mirelo::printing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Platform;
using testing::FakeFolders;
using testing::ScopedEnv;
using testing::TempDir;
using testing::utf8;

// The fixed arguments ahead of the script, so a recorded PowerShell call has four in all and the
// script is the last.
const std::vector<std::string> kPsPrefix = {"-NoProfile", "-NonInteractive", "-Command"};

// The runner, launcher and printers are the real ones; only the folders are faked, which lets a
// test choose where the program's own executable seems to be.
struct Rig {
  Platform p = platform::make_platform();
  FakeFolders folders;
  std::vector<std::string> lines;
  Context ctx{*p.runner, folders, *p.launcher, *p.printers, p.viewer_file_name,
              [this](const std::string& line) { lines.push_back(line); }};
};

// The members depend on their order: record is a path under tmp, and out puts that path in the
// environment, where the child process finds it.
class PowerShellStandIn : public ::testing::Test {
 protected:
  TempDir tmp;
  fs::path record = tmp / "ps-args";
  ScopedEnv out{L"MIRELO_PROBE_OUT", utf8(record)};
  Rig rig;
};

TEST_F(PowerShellStandIn, ListingScriptArrivesWhole) {
  // The answer starts and ends with a line break, which the parser must put up with. Of its three
  // printers the PDF one is dropped, "Normal" becomes "idle" and "Offline" becomes "disabled".
  ScopedEnv json(L"MIRELO_PROBE_STDOUT",
                 "\r\n[{\"Name\":\"HP \u6253\u5370\u673a\",\"PrinterStatus\":\"Normal\",\"IsDefault\":true},"
                 "{\"Name\":\"Microsoft Print to PDF\",\"PrinterStatus\":\"Normal\",\"IsDefault\":false},"
                 "{\"Name\":\"Lab\",\"PrinterStatus\":\"Offline\",\"IsDefault\":false}]\r\n");
  auto printers = list_printers(rig.ctx);
  ASSERT_TRUE(printers) << printers.error();
  EXPECT_EQ(printers.value(), (std::vector<PrinterInfo>{{"HP 打印机", "idle", true},
                                                        {"Lab", "disabled", false}}));
  auto got = testing::probe_record(record);
  ASSERT_TRUE(got);
  std::vector<std::string> want = kPsPrefix;
  want.push_back(platform::windows::kListPrintersScript);
  EXPECT_EQ(got->args, want);
  // The line is checked in two ways: against the builder's own output, and by splitting it again,
  // so that a quoting mistake in the builder does not confirm itself.
  EXPECT_EQ(got->line, platform::windows::windows_command_line("powershell", want));
  EXPECT_EQ(testing::shell_split(got->line), want);
}

// The probe prints a well-formed list and exits with 1, so the empty result shows that the exit
// code decides and the output is then ignored.
TEST_F(PowerShellStandIn, FailingListingIsAnEmptyList) {
  ScopedEnv code(L"MIRELO_PROBE_EXIT", "1"), text(L"MIRELO_PROBE_STDOUT", "[{\"Name\":\"P\"}]");
  auto printers = list_printers(rig.ctx);
  ASSERT_TRUE(printers) << printers.error();
  EXPECT_TRUE(printers.value().empty());
}

TEST_F(PowerShellStandIn, PrintVerbLiteralsArriveUnchanged) {
  for (const auto& text : testing::awkward_texts()) {
    // Removes the record of the previous round; otherwise a probe that was not started would go
    // unnoticed and the old arguments would be compared.
    fs::remove(record);
    const std::string path = "C:\\Users\\a\\" + text;
    auto r = print_pdf(rig.ctx, path, text);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value(), "submitted");
    auto got = testing::probe_record(record);
    ASSERT_TRUE(got) << text;
    // Has to be an ASSERT, since args[3] is read below.
    ASSERT_EQ(got->args.size(), 4u) << got->line;
    EXPECT_EQ(std::vector<std::string>(got->args.begin(), got->args.begin() + 3), kPsPrefix);
    EXPECT_EQ(got->args[3], "$doc = " + platform::quote_ps_literal(path) + "; $printer = " +
                                platform::quote_ps_literal(text) +
                                "; Start-Process -FilePath $doc -Verb PrintTo -ArgumentList @($printer)")
        << got->line;
    EXPECT_EQ(testing::shell_split(got->line), got->args) << got->line;
  }
  fs::remove(record);
  // Without a printer the script has no $printer and no argument list, and the verb is Print
  // instead of PrintTo.
  auto r = print_pdf(rig.ctx, "C:\\x y.pdf", std::nullopt);
  ASSERT_TRUE(r) << r.error();
  auto got = testing::probe_record(record);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->args.back(), "$doc = 'C:\\x y.pdf'; Start-Process -FilePath $doc -Verb Print");
}

// The message joins the exit code and the child's standard error, with the line break at its end
// taken off.
TEST_F(PowerShellStandIn, PrintVerbFailureText) {
  ScopedEnv code(L"MIRELO_PROBE_EXIT", "1"),
      err(L"MIRELO_PROBE_STDERR", "Start-Process : No application is associated\r\n");
  auto r = print_pdf(rig.ctx, "C:\\x.pdf", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "print verb exit code=Some(1): Start-Process : No application is associated");
}

// The viewer: the probe copied beside a fake executable under the viewer's name.
class RealViewer : public ::testing::Test {
 protected:
  void install_viewer(const fs::path& dir) {
    fs::create_directories(dir);
    fs::copy_file(testing::win_probe(), dir / L"SumatraPDF.exe", fs::copy_options::overwrite_existing);
    // No mirelo.exe is created: only its folder matters, as the viewer is looked for beside it.
    // Setting the path after rig was built still takes effect, because ctx refers to rig.folders.
    rig.folders.exe = dir / L"mirelo.exe";
  }
  TempDir tmp;
  fs::path record = tmp / "viewer-args";
  ScopedEnv out{L"MIRELO_PROBE_OUT", utf8(record)};
  Rig rig;
};

TEST_F(RealViewer, PathArrivesAsOneArgument) {
  install_viewer(tmp / "app");
  for (const auto& name : testing::awkward_texts()) {
    fs::remove(record);
    // No file is created under this name, so the command has to hand the path on without looking
    // for the file.
    const std::string path = utf8(tmp.path()) + "\\" + name;
    auto r = print_pdf_native_dialog(rig.ctx, path);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value(), "printed");
    auto got = testing::probe_record(record);
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(got->args, (std::vector<std::string>{"-silent", "-print-dialog", path, "-exit-when-done"}))
        << got->line;
  }
}

// The printer's name follows "-print-to" directly, and both come before the path.
TEST_F(RealViewer, APreselectedPrinterArrivesAsOneArgument) {
  install_viewer(tmp / "app");
  for (const auto& name : testing::awkward_texts()) {
    fs::remove(record);
    auto r = print_pdf_native_dialog(rig.ctx, "C:\\p q.pdf", name);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value(), "printed");
    auto got = testing::probe_record(record);
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(got->args, (std::vector<std::string>{"-silent", "-print-dialog", "-print-to", name, "C:\\p q.pdf",
                                                   "-exit-when-done"}))
        << got->line;
  }
}

TEST_F(RealViewer, ViewerInAFolderWithSpacesAndChinese) {
  const fs::path dir = tmp.path() / L"Program Files" / L"\u79be\u9875 $x";
  install_viewer(dir);
  auto r = print_pdf_native_dialog(rig.ctx, "C:\\a.pdf");
  ASSERT_TRUE(r) << r.error();
  auto got = testing::probe_record(record);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->args, (std::vector<std::string>{"-silent", "-print-dialog", "C:\\a.pdf", "-exit-when-done"}));
  // The probe leaves the program's own name out of args, so the quoting of a viewer path with
  // spaces can be seen only in the raw line.
  EXPECT_EQ(got->line.substr(0, 1), "\"");
  EXPECT_NE(got->line.find(utf8(dir / L"SumatraPDF.exe")), std::string::npos) << got->line;
}

// An exit code of 3 from the viewer does not fail the command: the caller still gets "printed",
// and the code shows up only in the log.
TEST_F(RealViewer, NonZeroExitIsLoggedAndPrinted) {
  install_viewer(tmp / "app");
  ScopedEnv code(L"MIRELO_PROBE_EXIT", "3");
  auto r = print_pdf_native_dialog(rig.ctx, "C:\\some file.pdf");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), "printed");
  EXPECT_EQ(rig.lines.back(), "[print_pdf_native_dialog] SumatraPDF non-zero exit code=Some(3)");
}

TEST_F(RealViewer, MissingViewerStartsNothing) {
  rig.folders.exe = tmp.path() / L"mirelo.exe";
  auto r = print_pdf_native_dialog(rig.ctx, "C:\\x.pdf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SumatraPDF sidecar not found at " + utf8(tmp.path() / L"SumatraPDF.exe") +
                           "; reinstall or rebuild bundle");
  // The probe writes its record as soon as it runs, so a missing record means that no child was
  // started.
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(RealViewer, FolderWithTheViewersName) {
  // A folder satisfies the check for the viewer's presence, so the failure comes from starting the
  // process and carries a system error instead of the "not found" text.
  fs::create_directory(tmp.path() / L"SumatraPDF.exe");
  rig.folders.exe = tmp.path() / L"mirelo.exe";
  auto r = print_pdf_native_dialog(rig.ctx, "C:\\x.pdf");
  ASSERT_FALSE(r);
  const int code = testing::os_error_code(r.error());
  EXPECT_TRUE(code == ERROR_ACCESS_DENIED || code == ERROR_FILE_NOT_FOUND) << r.error();  // Windows, Wine
  EXPECT_EQ(r.error(), "spawn SumatraPDF failed: " + platform::os_error_text(code));
}

// The shell's open action: a file type of the test's own whose open command is the probe. It
// is written through HKEY_CLASSES_ROOT, the view Wine's shell reads file types from.
class DefaultProgram : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kExt = L".mireloprobe";
  static constexpr const wchar_t* kClass = L"Mirelo.Probe";
  void SetUp() override {
    // The quotes around %1 keep a path with spaces together as one argument.
    const std::wstring command = L"\"" + testing::win_probe().wstring() + L"\" \"%1\"";
    // Two keys are needed: the extension's default value names the class, and the class holds the
    // open command.
    ASSERT_EQ(set_default(std::wstring() + kExt, kClass), ERROR_SUCCESS);
    ASSERT_EQ(set_default(std::wstring() + kClass + L"\\shell\\open\\command", command),
              ERROR_SUCCESS);
  }
  // The results are not checked, so a key that SetUp did not get to create does no harm.
  void TearDown() override {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring() + kExt).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring() + kClass).c_str());
  }
  // A null value name addresses the key's default value. The size is in bytes and counts the
  // terminator: "Mirelo.Probe" has 12 characters, so 13 * 2 = 26.
  static LONG set_default(const std::wstring& key, const std::wstring& value) {
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  // The open command returns without waiting for the program, so the record is polled, 100 times
  // at 100 ms, about 10 s. A record may be seen half written, which is why it is read again after
  // a pause; nullopt means that no arguments turned up in time.
  std::optional<testing::ProbeRecord> wait_for_record() {
    for (int i = 0; i < 100; ++i) {
      if (auto got = testing::probe_record(record); got && !got->args.empty()) {
        std::this_thread::sleep_for(100ms);  // let the probe finish writing
        return testing::probe_record(record);
      }
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }
  TempDir tmp;
  fs::path record = tmp / "open-args";
  ScopedEnv out{L"MIRELO_PROBE_OUT", utf8(record)};
  Rig rig;
};

TEST_F(DefaultProgram, FileArrivesAsOneArgument) {
  int tried = 0;
  for (const auto& name : testing::awkward_texts()) {
    // Some of the texts cannot be file names on Windows. The count checked after the loop keeps
    // the test from passing with nearly all of them skipped.
    if (!testing::windows_file_name(name)) continue;
    ++tried;
    fs::remove(record);
    const fs::path file = tmp.path() / (testing::wide(name) + kExt);
    testing::write_file(file, "%PDF-1.4\n%%EOF\n");
    auto r = open_pdf_external(rig.ctx, utf8(file));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value(), "opened");
    auto got = wait_for_record();
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(got->args, std::vector<std::string>{utf8(file)}) << got->line;
  }
  EXPECT_GE(tried, 6);
}

TEST_F(DefaultProgram, NoProgramForTheType) {
  const fs::path file = tmp.path() / L"data.mirelo-unknown-kind";
  // The explicit length is needed because the first byte is NUL; without it the string would be
  // empty.
  testing::write_file(file, std::string("\x00\x01\x02", 3));
  auto r = open_pdf_external(rig.ctx, utf8(file));
  ASSERT_FALSE(r);
  // Windows has no program for it; Wine tries the file itself as a program.
  const int code = testing::os_error_code(r.error());
  EXPECT_TRUE(code == ERROR_NO_ASSOCIATION || code == ERROR_BAD_EXE_FORMAT) << r.error();
  EXPECT_EQ(r.error(), "start spawn failed: " + platform::os_error_text(code));
  // Gives a probe started by mistake the time to write its record before the check that there is
  // none.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace
}  // namespace mirelo::printing
