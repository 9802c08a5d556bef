// list_printers and print_pdf against a CUPS server of the test's own: a private cupsd on a
// loopback port with its configuration in a temporary folder, queues writing PDF files there.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/linux/linux.h"
#include "printing/printing.h"
#include "support.h"

namespace mirelo::printing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// No space precedes "pdf" here, so the virtual-printer filter, which looks for " pdf", keeps this
// queue.
const char* kDefaultQueue = "mirelo-pdf";
const char* kLabQueue = "-Lab-打印机$`x`";  // leading dash, non-ASCII, $ and backtick
const char* kStoppedQueue = "Stopped-Queue";
// Contains "fax" once lower-cased, so list_printers must drop it.
const char* kFaxQueue = "Team_Fax";

// Looks in the sbin folders directly, since an ordinary user's PATH often leaves them out.
std::optional<fs::path> find_cupsd() {
  for (const char* dir : {"/usr/sbin", "/usr/local/sbin", "/sbin"}) {
    fs::path p = fs::path(dir) / "cupsd";
    if (fs::exists(p)) return p;
  }
  return std::nullopt;
}

// Binding with port 0 lets the kernel choose a port, and getsockname reads the choice back. The
// socket is closed again so that cupsd can bind the port itself.
int free_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

bool port_open(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return ok;
}

std::string listing(const fs::path& dir) {
  std::string out;
  for (const auto& e : fs::directory_iterator(dir))
    out += e.path().filename().string() + " " + std::to_string(fs::file_size(e.path())) + "\n";
  return out;
}

// The PDF driver wraps the document in a PJL job; the PDF itself is inside.
bool wait_for_pdf(const fs::path& file) {
  // lp returns once the job is queued, so the file appears later. 300 tries of 100 ms allow about
  // 30 seconds, and the end marker is required so that a half-written file does not count.
  for (int i = 0; i < 300; ++i) {
    std::error_code ec;
    if (fs::exists(file, ec) && read_file(file).find("%%EOF") != std::string::npos &&
        read_file(file).find("%PDF-") != std::string::npos)
      return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Gives each test its own cupsd, queues and input document. SetUp writes the configuration, starts
// the daemon, waits for its port and only then points the CUPS tools at it to create queues;
// TearDown stops it. Where cupsd is missing or does not start, the tests are skipped.
class CupsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cupsd = find_cupsd();
    // The skip leaves SetUp at once; TearDown still runs and finds pid at -1.
    if (!cupsd) GTEST_SKIP() << "cupsd is not installed; the CUPS tests need it";
    root = tmp.path();
    // Filters run as the unprivileged CUPS user and must reach the spool below this folder.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const char* d : {"conf/ppd", "spool", "cache", "state", "logs", "out", "client", "home"})
      fs::create_directories(root / d);
    fs::permissions(root / "spool", fs::perms::all | fs::perms::sticky_bit);
    port = free_port();
    write_file(root / "conf/cupsd.conf",
               "Listen 127.0.0.1:" + std::to_string(port) +
                   "\nLogLevel info\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                   "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // FileDevice Yes is what lets queues use file: device URIs; cupsd refuses them by default.
    write_file(root / "conf/cups-files.conf",
               "FileDevice Yes\nSystemGroup root\nPrintcap " + (root / "state/printcap").string() +
                   "\nServerRoot " + (root / "conf").string() +
                   "\nRequestRoot " + (root / "spool").string() + "\nTempDir " +
                   (root / "spool").string() + "\nCacheDir " + (root / "cache").string() +
                   "\nStateDir " + (root / "state").string() + "\nErrorLog " +
                   (root / "logs/error_log").string() + "\nAccessLog " +
                   (root / "logs/access_log").string() + "\nPageLog " +
                   (root / "logs/page_log").string() + "\n");

    const std::string conf = (root / "conf/cupsd.conf").string();
    const std::string files = (root / "conf/cups-files.conf").string();
    const std::string log = (root / "logs/stdout").string();
    pid = fork();
    if (pid == 0) {
      freopen(log.c_str(), "w", stdout);
      // Append mode, because "w" would truncate the log stdout has just opened.
      freopen(log.c_str(), "a", stderr);
      // -f keeps cupsd in the foreground, so pid is the daemon itself and can be signalled and
      // waited for.
      execl(cupsd->c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      // Reached only if exec failed. _exit skips the exit handlers and stream buffers copied from
      // the test process.
      _exit(127);
    }
    for (int i = 0; i < 100 && !port_open(port); ++i) std::this_thread::sleep_for(100ms);
    if (!port_open(port))
      GTEST_SKIP() << "cupsd did not start: " << read_file(root / "logs/stdout");

    // libcups and lp read these; the client folders keep the user's own settings out.
    setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("CUPS_SERVERROOT", (root / "client").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);

    add_queue(kDefaultQueue, root / "out/default.pdf");
    add_queue(kLabQueue, root / "out/lab.pdf");
    add_queue(kStoppedQueue, root / "out/stopped.pdf");
    add_queue(kFaxQueue, root / "out/fax.pdf");
    tool({"lpadmin", "-d", kDefaultQueue});
    tool({"cupsdisable", kStoppedQueue});

    // A shell would alter this name if it were passed unquoted, so the job arrives only if the
    // path travels as one plain argument.
    pdf = root / "in" / "-it's $HOME `id` \"练习\".pdf";
    fs::create_directories(pdf.parent_path());
    write_file(pdf, minimal_pdf());
  }

  void TearDown() override {
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status;
      waitpid(pid, &status, 0);
    }
  }

  // A failed ASSERT ends only this helper. SetUp carries on with its next step, but the fatal
  // failure keeps the test body from running.
  void tool(std::vector<std::string> argv) {
    platform::Command c{argv[0], {argv.begin() + 1, argv.end()}, 0, true};
    auto r = runner.run(c);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r.value().exit_code, 0) << argv[0] << ": " << r.value().err;
  }

  // -E has to follow -p: there it enables the queue and accepts jobs, while in front it asks for
  // encryption.
  void add_queue(const std::string& name, const fs::path& out) {
    // The cups-filters PDF driver writes what a PDF printer would get; raw queues write nothing
    // through the file device.
    tool({"lpadmin", "-p", name, "-E", "-v", "file://" + out.string(), "-m",
          "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd"});
  }

  static std::string minimal_pdf() {
    std::string body = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const std::string content = "0 0 1 rg 100 100 200 200 re f";
    const std::string stream =
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        stream,
    };
    // Each offset is the body's length just before its object is added, so the first is 9, the
    // length of the header line.
    for (int i = 0; i < 4; ++i) {
      offsets.push_back(body.size());
      body += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = body.size();
    // Five entries: the free entry 0 and the four objects.
    body += "xref\n0 5\n0000000000 65535 f \n";
    for (auto off : offsets) {
      char line[32];
      // Each entry must be exactly 20 bytes, the space before the newline included; the first
      // reads "0000000009 00000 n ".
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
      body += line;
    }
    body += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return body;
  }

  TempDir tmp;
  fs::path root, pdf;
  int port = 0;
  pid_t pid = -1;
  platform::linux_impl::PosixProcessRunner runner;
  testing::FakeFolders folders;
  testing::FakeLauncher launcher;
  platform::linux_impl::CupsPrinters cups;
  std::vector<std::string> lines;
  // Holds references to the members above and a lambda over this, so the fixture must stay where
  // it is.
  Context ctx{runner, folders, launcher, cups, "SumatraPDF",
              [this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(CupsServer, ListsQueuesWithStatesAndTheDefault) {
  auto r = list_printers(ctx);
  ASSERT_TRUE(r) << r.error();
  std::vector<PrinterInfo> expected = {
      {kLabQueue, "idle", false},
      {kStoppedQueue, "disabled", false},
      {kDefaultQueue, "idle", true},
  };
  auto got = r.value();
  // Both sides are sorted because the order of the queues is not under test.
  auto by_name = [](const PrinterInfo& a, const PrinterInfo& b) { return a.name < b.name; };
  std::sort(got.begin(), got.end(), by_name);
  std::sort(expected.begin(), expected.end(), by_name);
  EXPECT_EQ(got, expected);  // the fax queue is dropped
  EXPECT_TRUE(lines.empty());
}

TEST_F(CupsServer, PrintsToTheDefaultQueue) {
  auto r = print_pdf(ctx, pdf.string(), std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), "submitted");
  EXPECT_TRUE(wait_for_pdf(root / "out/default.pdf")) << listing(root / "out");
  EXPECT_FALSE(fs::exists(root / "out/lab.pdf"));
  EXPECT_EQ(lines, std::vector<std::string>{"[print_pdf] path=" + pdf.string() + " printer=None"});
}

TEST_F(CupsServer, PrintsToANamedQueue) {
  auto r = print_pdf(ctx, pdf.string(), std::string(kLabQueue));
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(wait_for_pdf(root / "out/lab.pdf")) << listing(root / "out");
  EXPECT_FALSE(fs::exists(root / "out/default.pdf"));
}

TEST_F(CupsServer, FailuresComeFromLp) {
  const std::string missing = (root / "in/missing.pdf").string();
  auto r = print_pdf(ctx, missing, std::nullopt);
  ASSERT_FALSE(r);
  // rfind with position 0 is a prefix test; lp's own wording after it is left open.
  EXPECT_EQ(r.error().rfind("print verb exit code=Some(1): lp: ", 0), 0u) << r.error();
  EXPECT_NE(r.error().find(missing), std::string::npos) << r.error();

  r = print_pdf(ctx, pdf.string(), std::string("no-such-queue"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("print verb exit code=Some(1): lp: ", 0), 0u) << r.error();
}

TEST_F(CupsServer, UnreachableServerGivesAnEmptyList) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // Keeps TearDown from signalling a process id that has been reaped and may be in use again.
    pid = -1;
  }
  // CUPS_SERVER still names the closed port; the answer must be an empty list, not an error.
  auto r = list_printers(ctx);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r.value().empty());
}

}  // namespace
}  // namespace mirelo::printing
