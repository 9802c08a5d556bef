// The confined file calls on Windows, under Wine: the same escapes the Linux fs tests try
// (a link on the way, a link at the end, a folder swapped for a link between the check and
// the write), and the names only Windows reads differently. run-under-wine.sh lays out, as
// real Unix links in the prefix's drive, scope\link -> ..\outside and scope\filelink ->
// ..\outside\secret.txt, and names the folder in MIRELO_LINK_FIXTURE. Swaps of a folder for a
// link are made there too, on request (Wine's own renames follow links).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files.h"
#include "win_support.h"

namespace mirelo::testing {
namespace {

namespace pf = platform;

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = path_of(env_text("MIRELO_LINK_FIXTURE"));
    ASSERT_FALSE(root_.empty()) << "MIRELO_LINK_FIXTURE is not set: run this program through run-under-wine.sh";
    scope_ = root_ / L"scope";
    outside_ = root_ / L"outside";
    ASSERT_TRUE(fs::is_directory(outside_));
    ASSERT_EQ(read_file(outside_ / L"secret.txt"), "secret");
    auto dir = pf::open_folder(utf8(scope_));
    ASSERT_TRUE(dir) << dir.error;
    dir_ = std::move(dir.fd);
  }
  // Everything outside the scope, name by name and byte by byte.
  std::vector<std::pair<std::string, std::string>> outside_listing() {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& e : fs::recursive_directory_iterator(outside_))
      out.emplace_back(utf8(e.path()), e.is_regular_file() ? read_file(e.path()) : "");
    std::sort(out.begin(), out.end());
    return out;
  }
  // Waits for a file the Unix-side swapper writes; a bound of 60 s, counted in steps.
  bool wait_for(const fs::path& file) {
    for (int i = 0; i < 6000; ++i) {
      if (fs::exists(file)) return true;
      Sleep(10);
    }
    ADD_FAILURE() << "bound of 60 s reached waiting for " << utf8(file);
    return false;
  }
  bool ask_swapper(const wchar_t* request, const wchar_t* answer) {
    fs::remove(root_ / answer);
    write_file(root_ / request, "");
    return wait_for(root_ / answer);
  }
  fs::path root_, scope_, outside_;
  pf::UniqueFd dir_;
};

TEST_F(LinkFixture, TheFixtureLinksLeadOutsideForAnOrdinaryOpen) {
  // Without this the tests below would pass on a backend that never met a link.
  EXPECT_EQ(read_file(scope_ / L"link" / L"secret.txt"), "secret");
  EXPECT_EQ(read_file(scope_ / L"filelink"), "secret");
}

TEST_F(LinkFixture, NoCallReachesThroughALink) {
  const auto before = outside_listing();
  struct Case {
    const char* path;
    int flags;
  } cases[] = {
      {"link/secret.txt", O_RDONLY},
      {"link/new.txt", O_WRONLY | O_CREAT},
      {"link", O_RDONLY | O_DIRECTORY},
      {"filelink", O_RDONLY},
      {"filelink", O_WRONLY | O_TRUNC},
      {"inside/../link/secret.txt", O_RDONLY},
  };
  for (const auto& c : cases) {
    auto o = pf::open_beneath(dir_.get(), c.path, c.flags, 0666);
    EXPECT_FALSE(o) << c.path;
    EXPECT_EQ(o.error, EXDEV) << c.path;
  }
  auto parent = pf::open_parent_beneath(dir_.get(), "link/made.txt");
  EXPECT_EQ(parent.error, EXDEV);
  EXPECT_EQ(pf::make_folder(dir_.get(), "inside", 0777), EEXIST);

  // The link itself is seen as a link, and removing it leaves what it points to.
  struct stat st {};
  ASSERT_EQ(pf::stat_entry(dir_.get(), "link", st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(outside_listing(), before);
}

TEST_F(LinkFixture, ReplacingAFileThatIsALinkNeverWritesItsTarget) {
  const auto before = outside_listing();
  const std::string text = "from the page";
  int e = pf::replace_file(dir_.get(), "filelink", reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                           {});
  EXPECT_EQ(e, pf::kNotRegularFile);
  EXPECT_EQ(outside_listing(), before);
}

TEST_F(LinkFixture, NamesWindowsReadsAsAnotherFileAreRefused) {
  write_file(scope_ / L"inside" / L"plain.txt", "plain");
  const char* refused[] = {
      "inside/plain.txt:secret",  // a stream of the file
      "inside:stream",
      "C:x",                      // drive-relative
      "inside\\..\\..\\outside\\secret.txt",
      "CON", "con.txt", "NUL", "nul .txt", "COM1", "lpt9.log", "CONOUT$",
      "inside/plain.txt.", "inside/plain.txt ", "inside.",  // trailing dot or space names another file
      "\\\\?\\C:\\mirelo-links\\outside\\secret.txt", "\\\\.\\C:\\mirelo-links\\outside\\secret.txt",
      "/inside/plain.txt", "..", "inside/..", ".", "", "inside//plain.txt", "inside/pl*n.txt",
  };
  for (const char* path : refused) {
    auto o = pf::open_beneath(dir_.get(), path, O_RDONLY);
    EXPECT_EQ(o.error, EXDEV) << path;
    struct stat st {};
    auto p = pf::open_parent_beneath(dir_.get(), path);
    if (!p.error) {
      EXPECT_NE(pf::stat_entry(p.fd.get(), p.name, st), 0) << path;
    }
  }
  // Names differing only in case name the one file.
  auto o = pf::open_beneath(dir_.get(), "INSIDE/Plain.TXT", O_RDONLY);
  ASSERT_TRUE(o) << o.error;
  char buf[16] = {};
  EXPECT_EQ(_read(o.fd.get(), buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf), "plain");
}

TEST_F(LinkFixture, AShortNameOpensTheOneFileItNames) {
  const fs::path longer = scope_ / L"inside" / L"A rather long folder name";
  fs::create_directories(longer);
  write_file(longer / L"f.txt", "long");
  wchar_t shortened[MAX_PATH];
  DWORD n = GetShortPathNameW(longer.wstring().c_str(), shortened, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::wstring short_name = fs::path(std::wstring(shortened, n)).filename().wstring();
  ASSERT_NE(short_name, L"A rather long folder name") << "this system gives no 8.3 names";
  auto o = pf::open_beneath(dir_.get(), "inside/" + utf8(short_name) + "/f.txt", O_RDONLY);
  ASSERT_TRUE(o) << o.error;
  EXPECT_EQ(pf::descriptor_path(o.fd.get()), utf8(longer / L"f.txt"));
}

TEST_F(LinkFixture, AFolderSwappedForALinkAfterItWasOpenedKeepsTheWriteInside) {
  const auto before = outside_listing();
  auto parent = pf::open_parent_beneath(dir_.get(), "swap/late.txt");
  ASSERT_EQ(parent.error, 0);
  // The folder is moved away and a link to the outside takes its name.
  ASSERT_TRUE(ask_swapper(L"swap-once", L"swapped"));
  ASSERT_TRUE(fs::is_directory(scope_ / L"swap-parked"));
  const std::string text = "late";
  const int e = pf::replace_file(parent.fd.get(), parent.name, reinterpret_cast<const std::uint8_t*>(text.data()),
                                 text.size(), {});
  // Windows writes into the folder the handle holds; Wine resolves the last rename by name and
  // refuses it. Outside is untouched either way, and a write that was answered landed inside.
  if (e == 0) {
    EXPECT_EQ(read_file(scope_ / L"swap-parked" / L"late.txt"), "late");
  }
  EXPECT_EQ(outside_listing(), before);
  // A new call through the swapped name is refused.
  EXPECT_EQ(pf::open_beneath(dir_.get(), "swap/late.txt", O_RDONLY).error, EXDEV);
  EXPECT_EQ(pf::open_parent_beneath(dir_.get(), "swap/other.txt").error, EXDEV);
  ASSERT_TRUE(ask_swapper(L"unswap", L"unswapped"));
}

TEST(WindowsFolders, DriveRelativeAndDevicePathsAreNoFolderToOpen) {
  for (const char* path : {"C:", "C:relative", "\\\\?\\C:\\", "\\\\.\\C:\\", "relative\\dir", ""}) {
    EXPECT_FALSE(pf::open_folder(path)) << path;
  }
  TempDir tmp;
  auto dir = pf::open_folder(utf8(tmp.path()));
  ASSERT_TRUE(dir) << dir.error;
  EXPECT_TRUE(fs::equivalent(path_of(pf::descriptor_path(dir.fd.get())), tmp.path()));
}

}  // namespace
}  // namespace mirelo::testing
