/*
 * Checks the identifier and the device record with fake machine, folder and version sources but
 * real files in a temporary folder. The cases follow the resolver's order: machine value, stored
 * file, newly generated identifier, then the failures of folder and file. One test runs a separate
 * program to show that the stored identifier outlives a process, and the last uses the real
 * platform. Expected machine identifiers are computed with hash_hex32 itself, so the test with
 * fixed digests is what anchors them.
 */
#include <gtest/gtest.h>

#include <regex>

#include "device/device.h"
#include "platform/linux/linux.h"
#include "platform/windows/commands.h"
#include "support.h"

namespace mirelo::device {
namespace {

namespace fs = std::filesystem;
using testing::FakeFolders;
using testing::FakeIdentity;
using testing::FakeRunner;
using testing::FakeVersion;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

const std::regex kFallbackForm("qzf_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

// ctx holds references to the members above it and its log function captures this, so a Rig must
// not be copied or moved, and ctx must stay declared after them.
struct Rig {
  TempDir tmp;
  FakeIdentity identity;
  FakeFolders folders;
  FakeVersion version;
  std::vector<std::string> lines;
  Context ctx{identity, folders, version, "windows", "Windows",
              [this](const std::string& line) { lines.push_back(line); }};
  // The folder is only named here, not created, so tests can tell whether the resolver made it.
  Rig() { folders.config = tmp / "cfg" / "dore.mirelo.app"; }
  fs::path file() const { return folders.config.value() / "device_id"; }
};

// The literals are the first 32 of the 64 digits for "abc" and for empty input, which must hash
// like any other text.
TEST(HashHex32, FirstHalfOfSha256) {
  EXPECT_EQ(hash_hex32("abc"), "ba7816bf8f01cfea414140de5dae2223");
  EXPECT_EQ(hash_hex32(""), "e3b0c44298fc1c149afbf4c8996fb924");
}

TEST(DeviceId, FromTheMachineValue) {
  Rig rig;
  rig.identity.value = "6b2f0e1c-aaaa-bbbb-cccc-0123456789ab";
  auto a = resolve_device_id(rig.ctx);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.value(), "qz_" + hash_hex32("6b2f0e1c-aaaa-bbbb-cccc-0123456789ab"));
  // Three characters of prefix and 32 digits.
  EXPECT_EQ(a.value().size(), 35u);
  // The same value with surrounding blanks and a line ending must give the same identifier.
  rig.identity.value = "  6b2f0e1c-aaaa-bbbb-cccc-0123456789ab\r\n";
  auto b = resolve_device_id(rig.ctx);
  ASSERT_TRUE(b);
  EXPECT_EQ(b.value(), a.value());
  // With a machine value the resolver returns before it touches the folder, so nothing is created
  // or logged.
  EXPECT_FALSE(fs::exists(rig.tmp / "cfg"));
  EXPECT_TRUE(rig.lines.empty());
}

TEST(DeviceId, FallbackFileIsCreatedThenReused) {
  Rig rig;
  rig.identity.value = " \n";  // blank counts as missing
  auto first = resolve_device_id(rig.ctx);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(std::regex_match(first.value(), kFallbackForm)) << first.value();
  // Four characters of prefix, 32 digits and four dashes.
  EXPECT_EQ(first.value().size(), 40u);
  // The file holds exactly the identifier, with no newline added.
  EXPECT_EQ(read_file(rig.file()), first.value());
  ASSERT_EQ(rig.lines.size(), 1u);
  EXPECT_EQ(rig.lines[0], "[device] fallback_generated id=" + first.value() +
                              " path=" + rig.file().string());

  // The machine value is still blank, so this call has to take the identifier from the file.
  auto second = resolve_device_id(rig.ctx);
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value(), first.value());
  EXPECT_EQ(rig.lines.back(), "[device] fallback_hit path=" + rig.file().string());
  EXPECT_EQ(rig.folders.asked_identifier, "dore.mirelo.app");
}

// Usable content is returned trimmed and need not look like a generated identifier; blank, empty
// or undecodable content leads to a new one.
TEST(DeviceId, FallbackFileContents) {
  struct Case {
    std::string content;
    std::optional<std::string> used;  // none: regenerated
  } cases[] = {
      {"  my-own-id \r\n\n", "my-own-id"},
      {"qzf_00000000-0000-0000-0000-000000000000", "qzf_00000000-0000-0000-0000-000000000000"},
      {" \t\r\n ", std::nullopt},
      {"", std::nullopt},
      {"\xFF\xFE", std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) {
    // A new Rig for each case keeps the file and log lines of one from reaching the next.
    Rig rig;
    fs::create_directories(rig.folders.config.value());
    write_file(rig.file(), c.content);
    auto id = resolve_device_id(rig.ctx);
    ASSERT_TRUE(id) << id.error();
    if (c.used) {
      EXPECT_EQ(id.value(), *c.used);
      EXPECT_EQ(read_file(rig.file()), c.content);  // left alone
    } else {
      EXPECT_TRUE(std::regex_match(id.value(), kFallbackForm));
      // The old content must be gone completely, not just overwritten at the start.
      EXPECT_EQ(read_file(rig.file()), id.value());
      EXPECT_EQ(rig.lines.back().rfind("[device] fallback_generated id=", 0), 0u);
    }
  }
}

TEST(DeviceId, FolderAndFileFailures) {
  {
    Rig rig;
    // cfg is a plain file, so creating a folder below it fails with ENOTDIR, which is 20 on Linux.
    write_file(rig.tmp / "cfg", "a file where a folder should be");
    auto id = resolve_device_id(rig.ctx);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), "mkdir " + rig.folders.config.value().string() +
                              " failed: Not a directory (os error 20)");
  }
  {
    Rig rig;
    // Reading a folder gives no usable text, so the resolver goes on to generate; opening it for
    // writing then fails with EISDIR, 21 on Linux.
    fs::create_directories(rig.file());  // a folder where the file should be
    auto id = resolve_device_id(rig.ctx);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), "write " + rig.file().string() + " failed: Is a directory (os error 21)");
  }
  {
    Rig rig;
    // The folder error must come back with its prefix, before any file is tried.
    rig.folders.config = make_error("unknown path");
    auto id = resolve_device_id(rig.ctx);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), "resolve app_config_dir failed: unknown path");
  }
}

TEST(DeviceId, ReusedByANewProcess) {
  TempDir tmp;
  // Set before the probes start, so that they inherit it and keep their file inside the temporary
  // folder.
  setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
  platform::linux_impl::PosixProcessRunner runner;
  // The no-machine-id file is never created, which makes the probe take the fallback path.
  const platform::Command probe{testing::fixture("device_probe").string(),
                                {(tmp / "no-machine-id").string()}, 0, true};
  auto first = runner.run(probe);
  auto second = runner.run(probe);
  // Removed before the first ASSERT, since a failing one returns at once and would leave the
  // variable set for later tests.
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first.value().exit_code, 0) << first.value().err;
  const fs::path file = tmp / "config" / "dore.mirelo.app" / "device_id";
  // The probe prints no newline after the identifier, so its output can be compared whole.
  EXPECT_TRUE(std::regex_match(first.value().out, kFallbackForm));
  EXPECT_EQ(first.value().err,
            "[device] fallback_generated id=" + first.value().out + " path=" + file.string() + "\n");
  EXPECT_EQ(second.value().out, first.value().out);
  EXPECT_EQ(second.value().err, "[device] fallback_hit path=" + file.string() + "\n");

  // With a machine value the file is not consulted.
  write_file(tmp / "machine-id", "0123456789abcdef0123456789abcdef\n");
  // XDG_CONFIG_HOME is no longer set here, which does not matter because the machine value is used
  // before the folder is looked up. The expected hash leaves out the file's trailing newline.
  auto with_machine = runner.run(platform::Command{probe.program, {(tmp / "machine-id").string()}, 0, true});
  ASSERT_TRUE(with_machine);
  EXPECT_EQ(with_machine.value().out, "qz_" + hash_hex32("0123456789abcdef0123456789abcdef"));
  EXPECT_EQ(with_machine.value().err, "");
}

TEST(DeviceInfo, RecordAndVersionFallback) {
  Rig rig;
  rig.identity.value = "guid";
  rig.version.line = "Microsoft Windows [Version 10.0.22631.3296]";
  auto info = get_device_info(rig.ctx);
  ASSERT_TRUE(info);
  // Comparing the dumped text rather than parsed JSON also fixes the order of the keys.
  EXPECT_EQ(to_json(info.value()).dump(),
            R"({"device_id":")" + ("qz_" + hash_hex32("guid")) +
                R"(","platform":"windows","os_version":"Microsoft Windows [Version 10.0.22631.3296]"})");
  rig.version.line = std::nullopt;
  EXPECT_EQ(get_device_info(rig.ctx).value().os_version, "Windows");

  Rig failing;
  failing.folders.config = make_error("unknown path");
  auto failed = get_device_info(failing.ctx);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "resolve app_config_dir failed: unknown path");
  // The identifier is resolved first, and its failure must end the call before the version is
  // asked for.
  EXPECT_EQ(failing.version.calls, 0);  // nothing else runs
}

TEST(DeviceInfo, WindowsCmdVer) {
  Rig rig;
  rig.identity.value = "guid";
  FakeRunner runner;
  platform::windows::CmdVersion cmd(runner);
  // Built by hand to put the real cmd version reader over a fake runner, while identity and
  // folders still come from the Rig.
  Context ctx{rig.identity, rig.folders, cmd, "windows", "Windows", [](const std::string&) {}};
  // The blank lines around the output must not reach the record.
  runner.answer(0, "\r\nMicrosoft Windows [Version 10.0.19045.4046]\r\n");
  EXPECT_EQ(get_device_info(ctx).value().os_version, "Microsoft Windows [Version 10.0.19045.4046]");
  ASSERT_EQ(runner.calls.size(), 1u);
  // Pins the exact command, and the size check above shows that one record starts one process.
  EXPECT_EQ(runner.calls[0], (platform::Command{"cmd", {"/c", "ver"}, 0, true}));
  // With a non-zero exit code the output "x" must be ignored in favour of the fallback.
  runner.answer(1, "x");
  EXPECT_EQ(get_device_info(ctx).value().os_version, "Windows");
  // Even when the process cannot start, the record succeeds and keeps its identifier.
  runner.fail_spawn("The system cannot find the file specified. (os error 2)");
  auto info = get_device_info(ctx);
  ASSERT_TRUE(info);
  EXPECT_EQ(info.value().os_version, "Windows");
  EXPECT_EQ(info.value().device_id, "qz_" + hash_hex32("guid"));
}

// The version comes from the machine running the test, so its text can only be required not to be
// empty. The identity stays fake, so the stored file plays no part.
TEST(DeviceInfo, LinuxPlatform) {
  auto p = platform::make_platform();
  Rig rig;
  rig.identity.value = "guid";
  Context ctx{rig.identity, rig.folders, *p.version, p.name, p.fallback_os_version,
              [](const std::string&) {}};
  auto info = get_device_info(ctx);
  ASSERT_TRUE(info);
  EXPECT_EQ(info.value().platform, "linux");
  EXPECT_FALSE(info.value().os_version.empty());
  EXPECT_EQ(p.fallback_os_version, "Linux");
  EXPECT_EQ(p.viewer_file_name, "SumatraPDF");
}

}  // namespace
}  // namespace mirelo::device
