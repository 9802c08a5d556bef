// The Windows updater on Windows itself: the endpoint's answer, the installer's command line, and
// the download with its checks, against a scripted HTTP client and a recording installer start.
#include <gtest/gtest.h>
#include <sodium.h>

#include <map>

#include "updater/windows/http_client.h"
#include "updater/windows/installer_command.h"
#include "updater/windows/update_offer.h"
#include "updater/windows/updater_win.h"
#include "win_support.h"

namespace mirelo::updater::windows {
namespace {

namespace fs = std::filesystem;
using mirelo::testing::TempDir;
using mirelo::testing::utf8;

// Follows an update from the server's answer to the installer's start, with no network and no real
// installation. Tables of inputs go straight into the parsing, URL and command-line functions. The
// Handover tests join the steps: TestKey signs a package, ScriptedHttp serves it by URL, and
// download_and_start receives a callback that records the launch instead of starting a process.
// SetUp puts the fixture's public key into the settings, so an offer is accepted only if that same
// key signed it.
std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The length macro counts the terminating zero that libsodium writes, so three bytes give five
  // characters here and four after the cut. Left in, the zero would end up inside the key and
  // signature texts.
  out.resize(out.size() - 1);
  return out;
}

// Takes an explicit length because raw keys and signatures may contain zero bytes.
std::string bytes_of(const unsigned char* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// A minisign key pair and its signatures, made from minisign's file layout with libsodium (the
// real minisign program does not run here; the Linux tests check the reader against it).
struct TestKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // The same eight bytes go into the public key and into each signature, which lets a reader tell
  // that a signature belongs to another key.
  unsigned char id[8];

  TestKey() {
    // Must run before the other libsodium calls. It returns 1 when the library is already
    // initialised, as with a second TestKey, so only a negative result is a failure.
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
  }
  // The build setting's form: the Base64 of the public-key file.
  std::string setting() const {
    // The key line holds 2 + 8 + 32 = 42 bytes, which become 56 Base64 characters without padding.
    // The whole two-line text is then encoded once more.
    const std::string file = "untrusted comment: minisign public key\n" + base64("Ed" + bytes_of(id, 8) + bytes_of(pk, 32)) + "\n";
    return base64(file);
  }
  // Makes two signatures. The first covers the 64-byte BLAKE2b digest of the package, which the
  // "ED" mark announces; the second covers the first signature followed by the trusted comment, so
  // neither can be exchanged alone. Unlike setting(), it returns the file's text without a further
  // Base64 layer.
  std::string sign(const std::string& package, const std::string& trusted) const {
    unsigned char digest[64];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(package.data()), package.size(),
                       nullptr, 0);
    unsigned char sig[64];
    crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
    const std::string signed_part = bytes_of(sig, 64) + trusted;
    unsigned char global[64];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(), sk);
    return "untrusted comment: signature from minisign secret key\n" + base64("ED" + bytes_of(id, 8) + bytes_of(sig, 64)) +
           "\ntrusted comment: " + trusted + "\n" + base64(bytes_of(global, 64)) + "\n";
  }
};

struct Answer {
  long status = 200;
  std::string body;
};

// Answers each URL as scripted and records what was asked.
class ScriptedHttp final : public HttpClient {
 public:
  // Keyed by the complete URL, query included, so a wrongly filled endpoint finds no answer.
  std::map<std::string, Answer> answers;
  std::vector<std::string> asked;

  // Notes the URL before looking it up, so even an unknown one is recorded. A known URL first
  // reports status and size through on_head, then the body through on_data. If either callback
  // returns false the transfer stops but the status is still returned, so the caller must remember
  // its own refusal. Only an unscripted URL gives an error.
  Result<long> get(const HttpGet& r) override {
    asked.push_back(r.url);
    auto it = answers.find(r.url);
    if (it == answers.end()) return make_error("no route to " + r.url);
    const Answer& a = it->second;
    if (r.on_head && !r.on_head(a.status, a.body.size())) return a.status;
    // In pieces, as a network gives them.
    for (std::size_t at = 0; at < a.body.size(); at += 100000) {
      if (r.on_data && !r.on_data(a.body.data() + at, std::min<std::size_t>(100000, a.body.size() - at))) break;
    }
    return a.status;
  }
};

TEST(WinUpdateOffer, ReadsTheEndpointsAnswers) {
  const std::string flat = R"({"version":"0.2.1","notes":"n","pub_date":"2026-01-02T03:04:05Z","url":"https://h/p.exe","signature":"S"})";
  const std::string nested =
      R"({"version":"v0.3.0","platforms":{"linux-x86_64":{"url":"https://h/l.tar.gz","signature":"L"},)"
      R"("windows-x86_64":{"url":"https://h/w.exe","signature":"W"}}})";
  struct Case {
    const char* what;
    long status;
    std::string body;
    // Together with version this encodes three outcomes: ok false is an error, ok true with an
    // empty version means no update, and ok true with a version is an offer to compare field by
    // field.
    bool ok;
    std::string version = "", url = "", signature = "";
  } cases[] = {
      {"nothing published", 204, "", true, "", "", ""},
      {"flat", 200, flat, true, "0.2.1", "https://h/p.exe", "S"},
      {"per target", 200, nested, true, "0.3.0", "https://h/w.exe", "W"},
      {"not newer", 200, R"({"version":"0.2.0","url":"https://h/p.exe","signature":"S"})", true, "", "", ""},
      {"older", 200, R"({"version":"0.1.9","url":"https://h/p.exe","signature":"S"})", true, "", "", ""},
      {"no package for windows", 200, R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})", false},
      {"no signature", 200, R"({"version":"0.3.0","url":"https://h/p.exe"})", false},
      {"no version", 200, R"({"url":"https://h/p.exe","signature":"S"})", false},
      {"not JSON", 200, "<html>", false},
      {"server error", 500, "", false},
      {"nested too deep", 200, std::string(300, '[') + std::string(300, ']'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The running version is 0.2.0, so equal and older versions are valid answers without an
    // offer. A leading v is dropped: v0.3.0 must come out as 0.3.0.
    auto got = parse_offer(c.status, c.body, "0.2.0", "windows-x86_64");
    ASSERT_EQ(got.ok(), c.ok) << (got ? "" : got.error());
    if (!c.ok) continue;
    // Stops the test on a mismatch, since the lines below dereference the optional.
    ASSERT_EQ(got.value().has_value(), !c.version.empty());
    if (c.version.empty()) continue;
    EXPECT_EQ(got.value()->version, c.version);
    EXPECT_EQ(got.value()->url, c.url);
    EXPECT_EQ(got.value()->signature, c.signature);
  }
}

TEST(WinUpdateOffer, FillsTheEndpointAndKeepsHttpsForRemoteHosts) {
  // The filled-in values are percent-encoded, so the space in "1.0.0-rc 1" becomes %20, while the
  // hyphen between target and arch comes from the template.
  EXPECT_EQ(endpoint_url("https://h/api?target={{target}}-{{arch}}&current_version={{current_version}}", "windows",
                         "x86_64", "1.0.0-rc 1"),
            "https://h/api?target=windows-x86_64&current_version=1.0.0-rc%201");
  // Only the scheme changes for a loopback host; port, path and query stay.
  EXPECT_EQ(endpoint_for_host("https://127.0.0.1:10003/api/v1/mirelo/updater?x=1"), "http://127.0.0.1:10003/api/v1/mirelo/updater?x=1");
  EXPECT_EQ(endpoint_for_host("https://localhost/u"), "http://localhost/u");
  EXPECT_EQ(endpoint_for_host("https://updates.example.com/u"), "https://updates.example.com/u");
  // The host is compared as a whole: this one merely begins with the loopback address and is a
  // remote name, so it keeps https.
  EXPECT_EQ(endpoint_for_host("https://127.0.0.1.example.com/u"), "https://127.0.0.1.example.com/u");
}

TEST(WinUpdateOffer, OnlyHttpsOrLoopbackHttp) {
  // Plain http passes only for the listed loopback spellings, and the short form 127.1 is not
  // among them. Text before an @ is user information, so in that row the host is evil.example. The
  // scheme is matched without regard to case, and an empty host is refused.
  const std::pair<const char*, bool> cases[] = {
      {"https://updates.example.com/p.exe", true}, {"http://127.0.0.1:8080/p.exe", true},
      {"http://localhost/p.exe", true},            {"http://[::1]:99/p.exe", true},
      {"HTTPS://Example.com/p.exe", true},         {"http://updates.example.com/p.exe", false},
      {"http://127.0.0.1@evil.example/p.exe", false}, {"ftp://127.0.0.1/p.exe", false},
      {"file:///C:/p.exe", false},                 {"https:///p.exe", false},
      {"C:\\p.exe", false},                      {"http://127.0.0.1.evil.example/p.exe", false},
      {"http://127.1/p.exe", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(url_allowed(url), allowed) << url;
}

TEST(WinInstallerCommand, EachKindAndModeGetsItsArguments) {
  struct Case {
    InstallerKind kind;
    InstallMode mode;
    std::string installer, dir, line;
  } cases[] = {
      {InstallerKind::nsis, InstallMode::passive, "C:\\work\\setup.exe", "C:\\Programs\\mirelo",
       "C:\\work\\setup.exe /PASSIVE /D=C:\\Programs\\mirelo"},
      {InstallerKind::nsis, InstallMode::quiet, "C:\\work dir\\setup.exe", "C:\\Program Files\\mirelo\\",
       "\"C:\\work dir\\setup.exe\" /S /D=C:\\Program Files\\mirelo"},
      {InstallerKind::nsis, InstallMode::basic_ui, "C:\\w\\s.exe", "D:\\", "C:\\w\\s.exe /D=D:\\"},
      {InstallerKind::msi, InstallMode::passive, "C:\\work dir\\p.msi", "", "C:\\Windows\\system32\\msiexec.exe /i \"C:\\work dir\\p.msi\" /passive /norestart"},
      {InstallerKind::msi, InstallMode::quiet, "C:\\w\\p.msi", "", "C:\\Windows\\system32\\msiexec.exe /i C:\\w\\p.msi /quiet /norestart"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto got = installer_launch(c.kind, c.mode, c.installer, c.dir, "C:\\Windows\\system32");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got.value().command_line, c.line);
    EXPECT_EQ(got.value().program, c.kind == InstallerKind::msi ? "C:\\Windows\\system32\\msiexec.exe" : c.installer);
  }
  // msiexec reads its command line as Windows splits it: the package path is one argument.
  auto msi = installer_launch(InstallerKind::msi, InstallMode::passive, "C:\\a \"b\\p.msi", "", "C:\\Windows\\system32");
  ASSERT_TRUE(msi);
  // shell_split leaves out the program's name, so the list starts at /i. The quote inside the path
  // must be escaped to come back as part of one argument.
  EXPECT_EQ(mirelo::testing::shell_split(msi.value().command_line),
            (std::vector<std::string>{"/i", "C:\\a \"b\\p.msi", "/passive", "/norestart"}));
}

TEST(WinInstallerCommand, RefusesWhatTheInstallerWouldMisread) {
  EXPECT_FALSE(installer_launch(InstallerKind::nsis, InstallMode::passive, "setup.exe", "C:\\p", "C:\\w"));
  EXPECT_FALSE(installer_launch(InstallerKind::nsis, InstallMode::passive, "C:\\s.exe", "relative\\dir", "C:\\w"));
  // As /D= is written without quotes, a quote in the directory cannot be escaped there, and the
  // text after it could be read as further switches.
  EXPECT_FALSE(installer_launch(InstallerKind::nsis, InstallMode::passive, "C:\\s.exe", "C:\\a\" /S /D=C:\\b", "C:\\w"));
  // msiexec is started by its full path, which cannot be formed without the system directory.
  EXPECT_FALSE(installer_launch(InstallerKind::msi, InstallMode::passive, "C:\\p.msi", "", ""));
  EXPECT_EQ(installer_kind("mirelo-0.2.1-windows-x86_64-setup.EXE").value(), InstallerKind::nsis);
  EXPECT_EQ(installer_kind("mirelo.msi").value(), InstallerKind::msi);
  EXPECT_FALSE(installer_kind("mirelo.tar.gz"));
  // Only the final extension decides the kind, and its case does not matter, as the .EXE name
  // above shows.
  EXPECT_FALSE(installer_kind("setup.exe.zip"));
  EXPECT_EQ(parse_install_mode("passive").value(), InstallMode::passive);
  // Mode names, unlike extensions, must match in case.
  EXPECT_FALSE(parse_install_mode("Passive"));
}

// A package offered as 0.2.1 to a running 0.2.0, and what the test sees of the hand-over.
struct Handover : ::testing::Test {
  TempDir tmp;
  TestKey key;
  ScriptedHttp http;
  UpdaterSettings settings;
  // 300003 bytes, enough for ScriptedHttp to deliver it in several pieces.
  std::string package = std::string(300000, 'P') + "end";
  // A loopback address, so plain http is allowed; ScriptedHttp answers it and nothing connects to
  // the port.
  const std::string url = "http://127.0.0.1:9/releases/0.2.1/mirelo-0.2.1-windows-x86_64-setup.exe";
  std::vector<InstallerLaunch> started;
  std::string bytes_at_start;
  // Starts as true so that the check for a locked file cannot pass unless the callback ran.
  bool writable_at_start = true;

  void SetUp() override {
    settings.endpoints = {"http://127.0.0.1:9/api/v1/mirelo/updater?target={{target}}-{{arch}}&current_version={{current_version}}"};
    settings.pubkey = key.setting();
    settings.current_version = "0.2.0";
    settings.install_dir = "C:\\Programs\\mirelo";
    // The folder is only named here, not created; downloads_left looks in the same place.
    settings.work_dir = utf8(tmp.path() / L"update");
    http.answers[url] = {200, package};
  }
  // Signs the real package, so the signature itself is good. The version is what the server claims
  // and trusted is what the signer stated; tests make the two disagree on purpose.
  Offer offer(const std::string& trusted, const std::string& version = "0.2.1") {
    return Offer{version, "", "", url, key.sign(package, trusted)};
  }
  // Hands over a callback in place of the real start. File contents and lock are examined inside
  // it, because what counts is their state at the moment of launch.
  Status run(const Offer& o) {
    return download_and_start(settings, o, http, {}, [this](const InstallerLaunch& launch) {
      started.push_back(launch);
      const fs::path file = mirelo::testing::path_of(launch.program);
      bytes_at_start = mirelo::testing::read_file(file);
      // Sharing both reading and writing keeps this open from clashing with a reader's or writer's
      // handle on our account. It then fails when the updater holds the file without sharing
      // writes.
      HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      writable_at_start = h != INVALID_HANDLE_VALUE;
      if (writable_at_start) CloseHandle(h);
      // Reports a successful start, so download_and_start goes on as it would after a real launch.
      return ok_status();
    });
  }
  int downloads_left() {
    int n = 0;
    std::error_code ec;
    // With the error code, a missing folder gives an empty range instead of an exception, so a
    // refusal before the folder exists counts as 0 files.
    for (const auto& e : fs::directory_iterator(tmp.path() / L"update", ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
};

TEST_F(Handover, StartsTheVerifiedInstallerPassivelyWhileNoOneCanChangeIt) {
  // The trusted comment names product, version, target and file name; here they all agree with the
  // offer and the running system.
  auto done = run(offer("mirelo 0.2.1 windows-x86_64 mirelo-0.2.1-windows-x86_64-setup.exe"));
  ASSERT_TRUE(done) << done.error();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(bytes_at_start, package);
  EXPECT_FALSE(writable_at_start) << "the installer's file could be opened for writing while it was started";
  const auto& line = started[0].command_line;
  // Compares only the tail, since the installer's path lies in a temporary folder that differs
  // between runs.
  EXPECT_EQ(line.substr(line.size() - std::string(" /PASSIVE /D=C:\\Programs\\mirelo").size()),
            " /PASSIVE /D=C:\\Programs\\mirelo");
  // The program's name is already dropped, so finding /PASSIVE first shows that the installer's
  // path was split as one argument, whatever the temporary folder is called.
  EXPECT_EQ(mirelo::testing::shell_split(line).front(), "/PASSIVE");
  EXPECT_EQ(downloads_left(), 1) << "the started installer's file must stay";
}

TEST_F(Handover, RefusesBadSignaturesBeforeDownloading) {
  // Has its own secret key and id, while the settings keep the fixture's public key.
  TestKey other;
  const std::string good = "mirelo 0.2.1 windows-x86_64 mirelo-0.2.1-windows-x86_64-setup.exe";
  struct Case {
    const char* what;
    Offer offer;
    // A fragment the error must contain, so that a row passes only when it is refused for the
    // intended cause.
    const char* reason;
  } cases[] = {
      {"another key", Offer{"0.2.1", "", "", url, other.sign(package, good)}, "key"},
      {"an older package offered as newer", offer("mirelo 0.1.9 windows-x86_64 mirelo-0.1.9-windows-x86_64-setup.exe"), "0.1.9"},
      {"the running version again", offer("mirelo 0.2.0 windows-x86_64 mirelo-0.2.0-windows-x86_64-setup.exe", "0.2.0"), "not newer"},
      {"another version than offered", offer("mirelo 0.2.2 windows-x86_64 x-setup.exe"), "0.2.2"},
      {"the Linux package", offer("mirelo 0.2.1 linux-x86_64 mirelo-0.2.1-linux-x86_64.tar.gz"), "linux-x86_64"},
      {"no version in the comment", offer("timestamp:1 file:setup.exe"), "version"},
      {"not an installer", offer("mirelo 0.2.1 windows-x86_64 mirelo.zip"), "mirelo.zip"},
  };
  // These refusals need no package: the second signature covers only the first one and the trusted
  // comment, so both can be checked from the offer alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's record grows across the loop, so it is emptied for each row.
    http.asked.clear();
    auto done = run(c.offer);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().find(c.reason), std::string::npos) << done.error();
    EXPECT_TRUE(http.asked.empty()) << "fetched " << http.asked.front();
  }
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(downloads_left(), 0);
}

TEST_F(Handover, RefusesChangedOrOversizedPackagesAndLeavesNoFile) {
  // The same valid offer serves all three attempts; just the server's answer or the size limit
  // changes, so each refusal must come from the download stage.
  const Offer good = offer("mirelo 0.2.1 windows-x86_64 mirelo-0.2.1-windows-x86_64-setup.exe");
  std::string tampered = package;
  // One flipped bit leaves the length at 300003, so the size limit cannot catch it and the digest
  // must.
  tampered[12345] ^= 1;
  http.answers[url] = {200, tampered};
  auto done = run(good);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("signature does not verify"), std::string::npos) << done.error();

  http.answers[url] = {404, "gone"};
  done = run(good);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("HTTP 404"), std::string::npos) << done.error();

  http.answers[url] = {200, package};
  // The good package is served again first, so the limit of 300002 against 300003 bytes is the
  // sole reason to refuse.
  settings.max_package_bytes = package.size() - 1;
  done = run(good);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("more than"), std::string::npos) << done.error();

  EXPECT_TRUE(started.empty());
  // Counted after all three failures, so a partial file left by one of them would show.
  EXPECT_EQ(downloads_left(), 0);
}

TEST_F(Handover, ChecksWithTheRunningVersionAndTarget) {
  const std::string asked =
      "http://127.0.0.1:9/api/v1/mirelo/updater?target=windows-x86_64&current_version=0.2.0";
  // The key is the endpoint template as it should look once filled; other text would end in a "no
  // route" error. The signature "S" is no real one, yet it passes here because the check for an
  // update only reads it, and verification belongs to download_and_start.
  http.answers[asked] = {200, R"({"version":"0.2.1","url":")" + url + R"(","signature":"S"})"};
  auto got = check_for_update(settings, http);
  ASSERT_TRUE(got) << got.error();
  // The Result says whether the check worked, the optional inside whether there is an update, so
  // both are tested before the version is read.
  ASSERT_TRUE(got.value());
  EXPECT_EQ(got.value()->version, "0.2.1");
  EXPECT_EQ(http.asked, std::vector<std::string>{asked});
  // Status 204 means nothing is published: the check succeeds with an empty optional.
  http.answers[asked] = {204, ""};
  got = check_for_update(settings, http);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got.value());
}

}  // namespace
}  // namespace mirelo::updater::windows
