// The viewer under an Xvfb of the test's own: its print dialog appears, a cancel ends it, and
// printing to a file renders the pages.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/linux/linux.h"
#include "platform/text.h"
#include "printing/viewer_protocol.h"
#include "support.h"

namespace mirelo::viewer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Command;
using testing::read_file;
using testing::TempDir;

// The viewer under test; ctest names it. Run by hand without it, every test fails at once.
const char* viewer_path() { return std::getenv("MIRELO_VIEWER"); }
// A macro because ASSERT_NE returns from the function it stands in: inside a helper function it
// would end only the helper, and the test would go on with a null path.
#define ASSERT_VIEWER_NAMED() \
  ASSERT_NE(viewer_path(), nullptr) << "MIRELO_VIEWER must name the viewer to test (ctest sets it)"

// Builds a minimal PDF in memory: one A4 page (595 x 842 points) with a blue square of 200 points.
// The cross-reference table needs exact byte offsets, so they are recorded while the objects are
// appended.
std::string one_page_pdf() {
  const std::string content = "0 0 1 rg 100 100 200 200 re f";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  std::string body = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (int i = 0; i < 4; ++i) {
    // Taken before the object is added, so it marks the object's first byte: object 1 starts at 9,
    // the length of the header line.
    offsets.push_back(body.size());
    body += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = body.size();
  // Five entries for four objects, because entry 0 is the head of the free list. Each entry must
  // be exactly 20 bytes, which is why a space precedes the line break.
  body += "xref\n0 5\n0000000000 65535 f \n";
  for (auto off : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    body += line;
  }
  return body + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
}

// A child started without waiting, killed if the test leaves it behind.
class Child {
 public:
  Child(std::vector<std::string> argv, const fs::path& output, const fs::path& cwd) {
    pid_ = fork();
    if (pid_ == 0) {
      // Opened before the chdir, so a relative output path still refers to the parent's folder.
      const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      // _exit ends the forked copy without running the test process's exit handlers or flushing
      // its copied buffers. 126 means the folder could not be entered, 127 that the program could
      // not be started.
      if (chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    // Once exit_code_ is set the child has been reaped and its pid may belong to another process,
    // so it must not be signalled.
    if (pid_ > 0 && !exit_code_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit code once the child has ended within the time, else none.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    // Polls every 50 ms. The code is kept because waitpid delivers it only once; later calls
    // return the stored value at once.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!exit_code_ && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Death by a signal is reported as a shell would: SIGKILL, signal 9, gives 137.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    return exit_code_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// Gives each test its own X server and home folder, so neither the developer's desktop nor saved
// print settings affect the dialog.
class ViewerUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_VIEWER_NAMED();
    if (system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
      GTEST_SKIP() << "Xvfb and xdotool are needed to drive the print dialog";
    // Xvfb picks a free display itself and writes its number and a line break to this pipe once it
    // is ready, so reading the line also waits for the server.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: the viewer leaving while xdotool connects must not reset the server under it.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
             "-nolisten", "tcp", "-noreset", nullptr);
      _exit(127);
    }
    // While the parent held the write end, the read below would never see end of file if Xvfb
    // failed to start, and the test would hang.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    // Set before a viewer starts, since execvp in Child passes on this process's environment as it
    // then stands.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("HOME", tmp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    testing::write_file(pdf, one_page_pdf());
  }
  void TearDown() override {
    // TearDown also runs after a skip or a failed SetUp. Without this guard, kill with -1 would
    // signal every process the user may signal.
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

  // An empty string stands for both a failed run and no output, so callers cannot tell a missing
  // window from a missing tool.
  std::string xdotool(std::vector<std::string> args) {
    auto r = runner.run(Command{"xdotool", std::move(args), 0, true});
    return r && r.value().exit_code == 0 ? platform::decode_child_text(r.value().out) : "";
  }
  // The id of the print dialog once it is mapped.
  std::string wait_for_dialog() {
    // 200 tries with 100 ms between them allow at least 20 s for the dialog to appear.
    for (int i = 0; i < 200; ++i) {
      std::string id = xdotool({"search", "--onlyvisible", "--name", "^Print$"});
      // The search prints one id per line; the first match is used.
      if (!id.empty()) return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(100ms);
    }
    return "";
  }
  std::unique_ptr<Child> start_viewer(const std::string& file) {
    return std::make_unique<Child>(
        std::vector<std::string>{viewer_path(), "-silent", "-print-dialog", file, "-exit-when-done"},
        tmp / "viewer.log", tmp.path());
  }

  // Must stay above pdf, whose initialiser uses it: members are built in the order of declaration.
  TempDir tmp;
  // Spaces, quotes, a dollar sign and backticks check that the name reaches the viewer unchanged.
  fs::path pdf = tmp / "sheet $ `x` 'q'.pdf";
  pid_t xvfb_ = -1;
  platform::linux_impl::PosixProcessRunner runner;
};

TEST_F(ViewerUnderXvfb, CancelledDialogEndsTheViewerWithItsOwnCode) {
  auto viewer = start_viewer(pdf.string());
  const std::string dialog = wait_for_dialog();
  ASSERT_FALSE(dialog.empty()) << read_file(tmp / "viewer.log");
  EXPECT_EQ(viewer->wait(300ms), std::nullopt);  // it waits for the user
  // The key press below names no window and goes to whichever has the focus, so --sync waits until
  // the dialog has it.
  xdotool({"windowfocus", "--sync", dialog});
  xdotool({"key", "Escape"});
  EXPECT_EQ(viewer->wait(20s), printing::kViewerCancelledExitCode);
  EXPECT_NE(read_file(tmp / "viewer.log").find("SumatraPDF: cancelled"), std::string::npos);
}

TEST_F(ViewerUnderXvfb, PrintingToAFileRendersThePages) {
  auto viewer = start_viewer(pdf.string());
  const std::string dialog = wait_for_dialog();
  ASSERT_FALSE(dialog.empty()) << read_file(tmp / "viewer.log");
  // "Print to File" is the first row of the printer list; "Print" the last button.
  const std::string geometry = xdotool({"getwindowgeometry", "--shell", dialog});
  // Used for whatever sscanf cannot read from the geometry.
  int width = 635, height = 516;
  std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d\nHEIGHT=%d", &width,
              &height);
  xdotool({"mousemove", "--window", dialog, "83", "86", "click", "1"});
  // Gives the dialog time to act on the selected row before Print is clicked.
  std::this_thread::sleep_for(500ms);
  // Measured from the bottom right corner, so the click follows the dialog's size: 635 x 516 gives
  // 576, 486.
  xdotool({"mousemove", "--window", dialog, std::to_string(width - 59), std::to_string(height - 30),
           "click", "1"});
  EXPECT_EQ(viewer->wait(30s), 0) << read_file(tmp / "viewer.log");
  EXPECT_NE(read_file(tmp / "viewer.log").find("SumatraPDF: printed"), std::string::npos);
  // tmp is both the viewer's working folder and its HOME, so the printed file is looked for there.
  const std::string out = read_file(tmp / "output.pdf");
  EXPECT_EQ(out.rfind("%PDF-", 0), 0u);
  EXPECT_NE(out.find("/Type /Page"), std::string::npos);
}

// Needs no Xvfb: these starts must end before a dialog can open. Code 2 stands for wrong
// arguments, found before the display is tried, and 1 for a failure after they were accepted.
TEST(Viewer, BadStarts) {
  ASSERT_VIEWER_NAMED();
  TempDir tmp;
  platform::linux_impl::PosixProcessRunner runner;
  auto none = runner.run(Command{viewer_path(), {"-silent"}, 0, true});
  ASSERT_TRUE(none);
  EXPECT_EQ(none.value().exit_code, 2);
  // A printer flag without its name is a usage error too.
  auto no_name = runner.run(Command{viewer_path(), {"-silent", "-print-dialog", printing::kViewerPrinterFlag}, 0, true});
  ASSERT_TRUE(no_name);
  EXPECT_EQ(no_name.value().exit_code, 2);

  // No display: it says so and ends instead of hanging.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::write_file(tmp / "a.pdf", one_page_pdf());
  auto headless = runner.run(Command{viewer_path(), {"-silent", "-print-dialog", (tmp / "a.pdf").string(), "-exit-when-done"}, 0, true});
  ASSERT_TRUE(headless);
  EXPECT_EQ(headless.value().exit_code, 1);
  EXPECT_NE(headless.value().err.find("cannot open the display"), std::string::npos);
}

}  // namespace
}  // namespace mirelo::viewer
