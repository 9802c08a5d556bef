// The default-program launcher against a desktop of the test's own: a .desktop entry for the
// argv probe set as the PDF handler in a private XDG configuration. Each test runs in its own
// process (ctest), so GIO reads these folders fresh.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/linux/linux.h"
#include "support.h"

namespace mirelo::platform::linux_impl {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::split_records;
using testing::TempDir;
using testing::write_file;

class DefaultProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp / "share/applications");
    fs::create_directories(tmp / "config");
    write_file(tmp / "share/applications/mirelo-probe.desktop",
               "[Desktop Entry]\nType=Application\nName=Probe\nExec=" +
                   testing::fixture("argv_probe").string() + " %f\nMimeType=application/pdf;\n");
    write_file(tmp / "config/mimeapps.list",
               "[Default Applications]\napplication/pdf=mirelo-probe.desktop\n");
    setenv("XDG_DATA_HOME", (tmp / "share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "", 1);
    setenv("MIRELO_PROBE_OUT", args.c_str(), 1);
  }

  std::vector<std::string> wait_for_args() {
    for (int i = 0; i < 100; ++i) {
      if (fs::exists(args)) {
        std::this_thread::sleep_for(100ms);  // let the probe finish writing
        return split_records(read_file(args));
      }
      std::this_thread::sleep_for(100ms);
    }
    return {};
  }

  TempDir tmp;
  fs::path args = tmp / "args";
  GioLauncher launcher;
};

TEST_F(DefaultProgram, FileArrivesAsOneArgument) {
  const fs::path file = tmp / "-it's $HOME `id` \"练习\".pdf";
  write_file(file, "%PDF-1.4\n%%EOF\n");
  auto r = launcher.open_with_default(file.string());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(wait_for_args(), std::vector<std::string>{file.string()});
}

TEST_F(DefaultProgram, NoProgramForTheType) {
  const fs::path file = tmp / "data.mirelo-unknown-kind";
  write_file(file, std::string("\x00\x01\x02", 3));
  auto r = launcher.open_with_default(file.string());
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(args));
}

}  // namespace
}  // namespace mirelo::platform::linux_impl
