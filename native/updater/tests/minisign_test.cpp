#include "updater/minisign.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "updater/tests/minisign_tool.h"

namespace mirelo::updater {
namespace {

using testing::make_key;
using testing::read_text;
using testing::sign_file;
using testing::write_text;

class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "mirelo-minisign-XXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Rewrites the decoded bytes of one Base64 line of a signature file.
std::string edit_line(const std::string& sig, int line, const std::function<void(std::string&)>& edit) {
  auto lines = split_lines(sig);
  gsize len = 0;
  g_autofree guchar* raw = g_base64_decode(lines[line].c_str(), &len);
  std::string bytes(reinterpret_cast<char*>(raw), len);
  edit(bytes);
  g_autofree char* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  lines[line] = b64;
  return join_lines(lines);
}

Status check(const std::string& pubkey, const std::string& sig_text, const std::string& file) {
  auto key = parse_public_key(pubkey);
  if (!key) return make_error(key.error());
  auto sig = parse_signature(sig_text);
  if (!sig) return make_error(sig.error());
  return verify_file(key.value(), sig.value(), file);
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = make_key(dir_.path(), "release");
    other_ = make_key(dir_.path(), "other");
    package_ = dir_ / "package.tar.gz";
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += static_cast<char>((i * 7919) % 251);
    write_text(package_, bytes);
    sig_ = sign_file(key_, package_);
  }
  TempDir dir_;
  testing::MinisignKey key_, other_;
  std::string package_, sig_;
};

TEST_F(Minisign, AcceptsAPrehashedSignatureInEveryKeyForm) {
  auto lines = split_lines(key_.pub_file);
  for (const std::string& form : {key_.setting, key_.pub_file, lines[1]}) {
    Status s = check(form, sig_, package_);
    EXPECT_TRUE(s.ok()) << s.error();
  }
  // The signature as Base64 of its file, too.
  g_autofree char* b64 = g_base64_encode(reinterpret_cast<const guchar*>(sig_.data()), sig_.size());
  EXPECT_TRUE(check(key_.setting, b64, package_).ok());
  // The key id is read as minisign prints it.
  auto key = parse_public_key(key_.setting);
  ASSERT_TRUE(key.ok());
  EXPECT_NE(key_.pub_file.find(key_id_hex(key.value().key_id)), std::string::npos) << key_.pub_file;
}

TEST(MinisignKeyId, PrintedAsMinisignPrintsIt) {
  // Little-endian bytes of the number; minisign prints it in upper-case hex with no leading zeros.
  EXPECT_EQ(key_id_hex({0x53, 0x07, 0xBE, 0xC4, 0x39, 0x5C, 0x3C, 0x0D}), "D3C5C39C4BE0753");
  EXPECT_EQ(key_id_hex({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}), "FEDCBA9876543210");
  EXPECT_EQ(key_id_hex({0x01, 0, 0, 0, 0, 0, 0, 0}), "1");
  EXPECT_EQ(key_id_hex({0, 0, 0, 0, 0, 0, 0, 0}), "0");
}

TEST_F(Minisign, RefusesWhatDoesNotVerify) {
  std::string changed = read_text(package_);
  changed[54321] = static_cast<char>(changed[54321] ^ 0x01);
  std::string changed_path = dir_ / "changed.tar.gz";
  write_text(changed_path, changed);
  std::string other_sig = sign_file(other_, dir_ / "package.tar.gz");
  write_text(dir_ / "legacy.bin", read_text(package_));
  std::string legacy = sign_file(key_, dir_ / "legacy.bin", /*legacy=*/true);
  std::string good = sign_file(key_, package_);

  auto lines = split_lines(good);
  auto tampered_comment = lines;
  tampered_comment[2] = "trusted comment: timestamp:2 file:package";
  auto bad_b64 = lines;
  bad_b64[1][10] = '*';
  auto bad_global_b64 = lines;
  bad_global_b64[3] = "%%%" + bad_global_b64[3].substr(3);

  struct Case {
    const char* name;
    std::string pubkey, sig, file, error;
  };
  std::vector<Case> cases = {
      {"one byte of the package changed", key_.setting, good, changed_path,
       "the package's signature does not verify against the configured public key"},
      {"signed with another key", key_.setting, other_sig, package_, "the package was signed with key "},
      {"key id rewritten to the configured one", key_.setting,
       edit_line(other_sig, 1,
                 [&](std::string& b) {
                   auto k = parse_public_key(key_.setting).value();
                   std::copy(k.key_id.begin(), k.key_id.end(), b.begin() + 2);
                 }),
       package_, "the package's signature does not verify against the configured public key"},
      {"wrong key id", key_.setting, edit_line(good, 1, [](std::string& b) { b[2] = static_cast<char>(b[2] ^ 0x55); }),
       package_, "the package was signed with key "},
      {"wrong algorithm", key_.setting, edit_line(good, 1, [](std::string& b) { b[0] = 'X'; b[1] = 'Y'; }), package_,
       "unsupported signature algorithm \"XY\""},
      {"legacy unhashed signature", key_.setting, legacy, dir_ / "legacy.bin",
       "legacy minisign signatures (not prehashed) are refused"},
      {"bad base64 in the signature", key_.setting, join_lines(bad_b64), package_, "the signature is not valid base64"},
      {"bad base64 in the global signature", key_.setting, join_lines(bad_global_b64), package_,
       "the global signature is not valid base64"},
      {"trusted comment changed", key_.setting, join_lines(tampered_comment), package_,
       "the signature's trusted comment does not verify against the configured public key"},
      {"global signature changed", key_.setting,
       edit_line(good, 3, [](std::string& b) { b[5] = static_cast<char>(b[5] ^ 0x80); }), package_,
       "the signature's trusted comment does not verify against the configured public key"},
      {"signature cut short", key_.setting, edit_line(good, 1, [](std::string& b) { b.resize(40); }), package_,
       "the signature has the wrong length"},
      {"not a signature file", key_.setting, "hello\n", package_, "the signature is not a minisign signature"},
      {"bad base64 in the key", "untrusted comment: k\nRW**notbase64**\n", good, package_,
       "the public key is not valid base64"},
      {"no key configured", "", good, package_, "the public key is not a minisign public key"},
  };
  for (const auto& c : cases) {
    Status s = check(c.pubkey, c.sig, c.file);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error().rfind(c.error, 0), 0u) << c.name << ": " << s.error();
  }
}

TEST_F(Minisign, DigestCheckMatchesTheFileCheck) {
  auto key = parse_public_key(key_.setting).value();
  auto sig = parse_signature(sig_).value();
  std::string bytes = read_text(package_);
  Blake2b512 hash;
  // Fed in uneven pieces, as a download arrives.
  for (std::size_t i = 0, step = 1; i < bytes.size(); i += step, step = step * 3 % 4099 + 1)
    hash.update(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i, std::min(step, bytes.size() - i));
  EXPECT_TRUE(verify_digest(key, sig, hash.finish()).ok());
  Blake2b512 empty;
  EXPECT_FALSE(verify_digest(key, sig, empty.finish()).ok());
}

}  // namespace
}  // namespace mirelo::updater
