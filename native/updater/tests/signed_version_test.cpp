/*
 * Checks how a signed comment is read and how the release it names is judged. The first test gives
 * plain strings to parse_trusted_comment; the fixture makes a real key and signs one small file
 * under whatever comment a case needs, so check_signed_release works on genuine signatures.
 * Refusals are compared by the start of their text, which leaves room for detail after it.
 */
#include "updater/signed_version.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "updater/tests/minisign_tool.h"

namespace mirelo::updater {
namespace {

using testing::make_key;
using testing::sign_file;
using testing::write_text;

TEST(SignedVersion, ReadsTheReleaseScriptsComment) {
  auto r = parse_trusted_comment("mirelo 0.3.0 linux-x86_64 mirelo-0.3.0-linux-x86_64.tar.gz");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().version, "0.3.0");
  EXPECT_EQ(r.value().target, "linux-x86_64");
  EXPECT_EQ(r.value().file, "mirelo-0.3.0-linux-x86_64.tar.gz");
  // The file name may be left out, and a pre-release suffix stays part of the version.
  EXPECT_EQ(parse_trusted_comment("mirelo 1.0.0-rc.1 linux-x86_64").value().version, "1.0.0-rc.1");
  // The comment needs the leading word mirelo, a version that parses, a target and at most one
  // more word; "soon" fails as a version and "a b" is one word too many.
  for (const char* bad : {"timestamp:1 file:package", "", "mirelo", "mirelo soon linux-x86_64",
                          "other 0.3.0 linux-x86_64", "mirelo 0.3.0 linux-x86_64 a b"}) {
    auto p = parse_trusted_comment(bad);
    ASSERT_FALSE(p.ok()) << bad;
    EXPECT_EQ(p.error().rfind("the package's signature does not name its version", 0), 0u) << p.error();
  }
}

class SignedRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's inside dir_ itself, so dir_ names the real folder only after that
    // call, and the key and package must be written later.
    dir_ = (std::filesystem::temp_directory_path() / "mirelo-signed-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
    key_ = make_key(dir_, "release");
    write_text(dir_ + "/pkg", "package bytes");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Signs the same package again on each call, overwriting its one .minisig file; only the trusted
  // comment differs between signatures.
  Signature signed_as(const std::string& comment) {
    return parse_signature(sign_file(key_, dir_ + "/pkg", false, comment)).value();
  }
  std::string dir_;
  testing::MinisignKey key_;
};

TEST_F(SignedRelease, TheSignedVersionMustBeTheOfferedOneAndNewer) {
  auto key = parse_public_key(key_.setting).value();
  struct Case {
    std::string comment, offered, running, error;  // empty error: accepted
  };
  // The order of the checks shows in the rows: 0.1.0 offered as 9.9.9 is refused for the mismatch,
  // while 0.1.0 offered as 0.1.0 gets as far as the comparison with the running version. Equal
  // versions are refused too.
  std::vector<Case> cases = {
      {"mirelo 0.3.0 linux-x86_64 p.tar.gz", "0.3.0", "0.2.0", ""},
      {"mirelo 0.3.0 linux-x86_64", "0.3.0", "0.2.9-rc.1", ""},
      // An old genuine package offered as a newer version.
      {"mirelo 0.1.0 linux-x86_64 p.tar.gz", "9.9.9", "0.2.0",
       "the package is signed as version 0.1.0, not as the offered version 9.9.9"},
      // Offered honestly, but older than or the same as what runs.
      {"mirelo 0.1.0 linux-x86_64 p.tar.gz", "0.1.0", "0.2.0",
       "the package is signed as version 0.1.0, which is not newer than the running version 0.2.0"},
      {"mirelo 0.2.0 linux-x86_64 p.tar.gz", "0.2.0", "0.2.0",
       "the package is signed as version 0.2.0, which is not newer than the running version 0.2.0"},
      {"mirelo 0.3.0 windows-x86_64 p.tar.gz", "0.3.0", "0.2.0",
       "the package is signed for windows-x86_64, not for linux-x86_64"},
      {"timestamp:1 file:package", "0.3.0", "0.2.0", "the package's signature does not name its version"},
  };
  for (const auto& c : cases) {
    Status s = check_signed_release(key, signed_as(c.comment), c.offered, c.running, "linux-x86_64");
    if (c.error.empty()) {
      EXPECT_TRUE(s.ok()) << c.comment << ": " << s.error();
    } else {
      ASSERT_FALSE(s.ok()) << c.comment;
      EXPECT_EQ(s.error().rfind(c.error, 0), 0u) << c.comment << ": " << s.error();
    }
  }
  // A comment rewritten to name the offered version no longer carries our signature.
  Signature forged = signed_as("mirelo 0.1.0 linux-x86_64 p.tar.gz");
  // The new text would pass the other checks, since 9.9.9 equals the offer and is newer than
  // 0.2.0. Only the signature over the comment, still made for 0.1.0, can refuse it.
  forged.trusted_comment = "mirelo 9.9.9 linux-x86_64 p.tar.gz";
  Status s = check_signed_release(key, forged, "9.9.9", "0.2.0", "linux-x86_64");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "the signature's trusted comment does not verify against the configured public key");
}

}  // namespace
}  // namespace mirelo::updater
