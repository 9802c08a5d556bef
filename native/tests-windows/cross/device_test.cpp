// The device identifier from the registry value and the record, over the real Windows layer.
// The test driver reads MachineGuid from the prefix's own registry file and hands it over.
#include <gtest/gtest.h>

#include <regex>

#include "device/device.h"
#include "platform/system.h"
#include "win_support.h"

namespace mirelo::device {
namespace {

namespace fs = std::filesystem;
using platform::Platform;
using testing::env_text;
using testing::FakeIdentity;
using testing::utf8;

// ctx is built from p, and its callback appends to lines through this. Both are therefore declared
// before ctx, and a Rig has to stay at the address where it was made.
struct Rig {
  Platform p = platform::make_platform();
  std::vector<std::string> lines;
  Context ctx{*p.identity, *p.folders, *p.version, p.name, p.fallback_os_version,
              [this](const std::string& line) { lines.push_back(line); }};
};

TEST(HashHex32, FirstHalfOfSha256) {
  EXPECT_EQ(hash_hex32("abc"), "ba7816bf8f01cfea414140de5dae2223");
  EXPECT_EQ(hash_hex32(""), "e3b0c44298fc1c149afbf4c8996fb924");
  // Past one block, and lengths around the padding edge.
  EXPECT_EQ(hash_hex32("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039");
  EXPECT_EQ(hash_hex32(std::string(1000, 'a')), "41edece42d63e8d9bf515a9ba6932e1c");
  // 55 bytes are the most that fit one 64-byte block with the padding: 55 + 1 marker byte + 8
  // length bytes = 64. A message of 64 bytes fills its block, so the padding goes into a second
  // one.
  EXPECT_EQ(hash_hex32(std::string(55, 'a')), "9f4390f8d30c2dd92ec9f095b65e2b9a");
  EXPECT_EQ(hash_hex32(std::string(64, 'a')), "ffe054fe7ae0cb6dc65c3af9b61d5209");
}

// Compares two independent readings of one value: the driver's, handed over in the environment,
// and the one made through the Windows layer.
TEST(RegistryIdentity, ReadsMachineGuid) {
  const std::string expected = env_text("MIRELO_EXPECT_MACHINE_GUID");
  ASSERT_FALSE(expected.empty()) << "run by the Wine driver, which reads the prefix's value";
  Platform p = platform::make_platform();
  EXPECT_EQ(p.identity->machine_guid(), expected);
}

// The value itself rewritten in the prefix's registry (Wine lets any user write HKLM), then
// put back: the kinds of value the reader takes and the ones it refuses.
class MachineGuidKinds : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kKey = L"SOFTWARE\\Microsoft\\Cryptography";
  void SetUp() override {
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | KEY_SET_VALUE, &key_), ERROR_SUCCESS);
    original_ = env_text("MIRELO_EXPECT_MACHINE_GUID");
    ASSERT_FALSE(original_.empty());
  }
  // GoogleTest calls this after a failed ASSERT in the test body too, so the prefix gets its value
  // back even when the test stops halfway or has deleted it.
  void TearDown() override {
    if (!key_) return;
    set(REG_SZ, testing::wide(original_) + L'\0');
    RegCloseKey(key_);
  }
  // The byte count comes from the string's own size, so the data is stored exactly as given: a
  // case can leave the terminator out or put NULs in the middle, which a count up to the first NUL
  // would hide.
  LONG set(DWORD type, const std::wstring& data) {
    return RegSetValueExW(key_, L"MachineGuid", 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
  std::string original_;
};

TEST_F(MachineGuidKinds, StringKindsAndRefusals) {
  using namespace std::string_literals;
  // The reader hands back the raw text: outer spaces stay, "%SystemRoot%" is not expanded, and the
  // parts of a multi-string are joined by a newline. The two refused cases hold two wchar_t, 4
  // bytes, which is the right size for a REG_DWORD, so it is the type that refuses them and not
  // the length.
  struct Case {
    DWORD type;
    std::wstring data;
    std::optional<std::string> read;
  } cases[] = {
      {REG_SZ, L"  6b2f0e1c-aaaa-bbbb-cccc-0123456789ab \r\n\0"s, "  6b2f0e1c-aaaa-bbbb-cccc-0123456789ab \r\n"},
      {REG_SZ, L"no-terminator"s, "no-terminator"},
      {REG_EXPAND_SZ, L"%SystemRoot%-guid\0"s, "%SystemRoot%-guid"},
      {REG_MULTI_SZ, L"one\0two\0\0"s, "one\ntwo"},
      {REG_SZ, L"\u7ec3\u4e60\0"s, "\u7ec3\u4e60"},
      {REG_BINARY, L"ab"s, std::nullopt},
      {REG_DWORD, L"ab"s, std::nullopt},
  };
  // One Platform serves all the cases, so the test also shows that the value is read again on each
  // call and not kept from the first.
  Platform p = platform::make_platform();
  for (const auto& c : cases) {
    ASSERT_EQ(set(c.type, c.data), ERROR_SUCCESS);
    EXPECT_EQ(p.identity->machine_guid(), c.read) << c.type;
  }
  // Spaces around the value give the identifier of the value without them.
  ASSERT_EQ(set(REG_SZ, L" \t" + testing::wide(original_) + L"\r\n"s), ERROR_SUCCESS);
  std::vector<std::string> lines;
  testing::FakeVersion version;
  Context ctx{*p.identity, *p.folders, version, "windows", "Windows",
              [&](const std::string& line) { lines.push_back(line); }};
  auto id = resolve_device_id(ctx);
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(id.value(), "qz_" + hash_hex32(original_));
  // Deleted through the handle that is still open; TearDown uses the same handle to write the
  // value back.
  ASSERT_EQ(RegDeleteValueW(key_, L"MachineGuid"), ERROR_SUCCESS);
  EXPECT_EQ(p.identity->machine_guid(), std::nullopt);
  EXPECT_TRUE(lines.empty());
}

// With a registry value present, the identifier is "qz_" and the hash of that value; nothing is
// logged and no record file is written.
TEST(DeviceInfo, FromTheRegistryAndCmd) {
  Rig rig;
  const std::string guid = env_text("MIRELO_EXPECT_MACHINE_GUID");
  ASSERT_FALSE(guid.empty());
  auto info = get_device_info(rig.ctx);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info.value().device_id, "qz_" + hash_hex32(guid));
  // Three characters of "qz_" and 32 hex digits make 35.
  EXPECT_EQ(info.value().device_id.size(), 35u);
  EXPECT_EQ(info.value().platform, "windows");
  EXPECT_EQ(info.value().os_version, rig.p.version->version_line().value_or("Windows"));
  EXPECT_NE(info.value().os_version.find("Windows"), std::string::npos);
  auto again = get_device_id(rig.ctx);
  ASSERT_TRUE(again);
  EXPECT_EQ(again.value(), info.value().device_id);
  EXPECT_TRUE(rig.lines.empty());
  auto dir = rig.p.folders->app_config_dir("dore.mirelo.app");
  ASSERT_TRUE(dir);
  // Holds only if no record was left in the folder before this test, since the test does not
  // remove one itself.
  EXPECT_FALSE(fs::exists(dir.value() / "device_id"));
}

TEST(WinFolders, RoamingAppDataUnderThePrefix) {
  Platform p = platform::make_platform();
  auto dir = p.folders->app_config_dir("dore.mirelo.app");
  ASSERT_TRUE(dir) << dir.error();
  const std::string text = utf8(dir.value());
  const std::string tail = "\\AppData\\Roaming\\dore.mirelo.app";
  // Stops the test before the subtraction below, which is unsigned and would wrap for a text
  // shorter than the tail.
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  const std::string prefix = env_text("MIRELO_WINEPREFIX");
  ASSERT_FALSE(prefix.empty());
  auto unix_path = testing::wine_unix_path(dir.value());
  ASSERT_TRUE(unix_path) << "not under Wine";
  // Wine names drive C: by its dosdevices link.
  EXPECT_TRUE(unix_path->rfind(prefix + "/drive_c/users/", 0) == 0 ||
              unix_path->rfind(prefix + "/dosdevices/c:/users/", 0) == 0)
      << *unix_path;
}

// The stream and the file-system calls report errno-style codes; the message must still be
// Windows' own error with its code.
TEST(DeviceId, AFolderInTheFilesPlaceGivesTheSystemsError) {
  Rig rig;
  FakeIdentity none;
  Context ctx{none, *rig.p.folders, *rig.p.version, "windows", "Windows", [](const std::string&) {}};
  auto dir = rig.p.folders->app_config_dir(ctx.app_identifier);
  ASSERT_TRUE(dir);
  const fs::path file = dir.value() / "device_id";
  fs::remove_all(file);
  // The inner folder makes the obstacle non-empty, so a plain remove of the one name cannot clear
  // it out of the way.
  fs::create_directories(file / "inside");
  auto r = resolve_device_id(ctx);
  // Cleaned up before the assertions, because a failed ASSERT returns at once. A folder left here
  // would make fs::remove(file) throw in the tests that follow.
  fs::remove_all(file);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("write " + file.string() + " failed: ", 0), 0u) << r.error();
  // 5 is ERROR_ACCESS_DENIED, the Windows code, and not an errno value.
  EXPECT_NE(r.error().find("(os error 5)"), std::string::npos) << r.error();
}

TEST(DeviceId, ReusedByANewProcess) {
  Rig rig;
  auto dir = rig.p.folders->app_config_dir("dore.mirelo.app");
  ASSERT_TRUE(dir);
  const fs::path file = dir.value() / "device_id";
  // Without the record the first run has to generate an identifier. The second run is a separate
  // process, so it can learn that identifier only from the file.
  fs::remove(file);
  const platform::Command probe{utf8(testing::test_program_dir() / L"device_probe.exe"), {}, 0, true};
  auto first = rig.p.runner->run(probe);
  auto second = rig.p.runner->run(probe);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first.value().exit_code, 0) << first.value().err;
  ASSERT_EQ(second.value().exit_code, 0) << second.value().err;
  EXPECT_TRUE(std::regex_match(first.value().out,
                               std::regex("qzf_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  // The probe writes the bare identifier to standard output and its log lines to standard error,
  // both in binary mode. That is why whole streams can be compared, with "\n" and no "\r".
  EXPECT_EQ(first.value().err, "[device] fallback_generated id=" + first.value().out + " path=" + utf8(file) + "\n");
  EXPECT_EQ(second.value().out, first.value().out);
  EXPECT_EQ(second.value().err, "[device] fallback_hit path=" + utf8(file) + "\n");
  EXPECT_EQ(testing::read_file(file), first.value().out);
  fs::remove(file);
}

// Runs last of the device tests (the driver checks the file it leaves under the prefix).
TEST(DeviceId, FallbackFileInRoamingAppData) {
  Rig rig;
  FakeIdentity none;  // as on a machine whose registry value is missing
  Context ctx{none, *rig.p.folders, *rig.p.version, "windows", "Windows",
              [&](const std::string& line) { rig.lines.push_back(line); }};
  auto dir = rig.p.folders->app_config_dir(ctx.app_identifier);
  ASSERT_TRUE(dir);
  const fs::path file = dir.value() / "device_id";
  fs::remove(file);
  auto first = resolve_device_id(ctx);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(std::regex_match(first.value(),
                               std::regex("qzf_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  EXPECT_EQ(testing::read_file(file), first.value());
  // The first call logs one line for the generated identifier; the second finds the file and adds
  // the hit line, which is then the last.
  ASSERT_EQ(rig.lines.size(), 1u);
  EXPECT_EQ(rig.lines[0], "[device] fallback_generated id=" + first.value() + " path=" + utf8(file));
  auto second = resolve_device_id(ctx);
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value(), first.value());
  EXPECT_EQ(rig.lines.back(), "[device] fallback_hit path=" + utf8(file));
  // The driver looks for this file under the prefix after the run.
  std::cout << "[windows-tests] fallback id=" << first.value() << std::endl;
}

}  // namespace
}  // namespace mirelo::device
