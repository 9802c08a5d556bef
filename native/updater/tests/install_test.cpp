#include "updater/install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "updater/tests/minisign_tool.h"

namespace mirelo::updater {
namespace {
namespace fs = std::filesystem;
using testing::read_text;
using testing::run_tool;
using testing::write_text;

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "mirelo-install-XXXXXX").string();
    root_ = ::mkdtemp(t.data());
    install_ = root_ + "/app";
    fs::create_directories(install_);
    write_text(install_ + "/mirelo", "#!/bin/sh\necho old\n");
    ::chmod((install_ + "/mirelo").c_str(), 0755);
    write_text(install_ + "/SumatraPDF", "old viewer");
  }
  void TearDown() override {
    // Installed files are read-only; their folder is not.
    fs::remove_all(root_);
  }

  // A package whose one top folder `top` holds `files` (name -> text); "mirelo" is executable.
  std::string package(const std::string& name, const std::map<std::string, std::string>& files,
                      const std::string& top = "mirelo-0.3.0") {
    std::string src = root_ + "/src-" + name;
    fs::create_directories(src + "/" + top);
    for (const auto& [f, text] : files) {
      fs::path p = fs::path(src) / top / f;
      fs::create_directories(p.parent_path());
      write_text(p.string(), text);
      if (p.filename() == "mirelo") ::chmod(p.c_str(), 0755);
    }
    std::string out = root_ + "/" + name + ".tar.gz";
    run_tool({"tar", "-czf", out, "-C", src, top});
    return out;
  }

  Result<InstalledProgram> install(const std::string& pkg, const std::string& dir) {
    int fd = ::open(pkg.c_str(), O_RDONLY | O_CLOEXEC);
    OwnedFd owned(fd);
    return install_package(fd, dir, "mirelo");
  }

  // Every file below `dir` with its bytes.
  static std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = read_text(e.path().string());
    return out;
  }

  std::string root_, install_;
};

TEST_F(Install, ReplacesOnlyThePackagesFilesAndKeepsEverythingBesideThem) {
  // A flat install among the user's own files.
  std::map<std::string, std::string> user = {
      {"family-photo.jpg", std::string("\xff\xd8\xff\xe0 photo", 10)},
      {"school/report.pdf", "%PDF-1.7 report"},
      {"tax-2025.pdf", "%PDF-1.4 tax"},
      {"mirelo-notes.txt", "mine"},
  };
  for (const auto& [f, text] : user) {
    fs::create_directories(fs::path(install_ + "/" + f).parent_path());
    write_text(install_ + "/" + f, text);
  }
  std::string pkg = package("new", {{"mirelo", "#!/bin/sh\necho new\n"}, {"SumatraPDF", "viewer"}});
  auto r = install(pkg, install_);
  ASSERT_TRUE(r) << r.error();
  auto after = tree(install_);
  for (const auto& [f, text] : user) EXPECT_EQ(after[f], text) << f;
  EXPECT_EQ(after["mirelo"], "#!/bin/sh\necho new\n");
  EXPECT_EQ(after["SumatraPDF"], "viewer");
  EXPECT_EQ(parse_manifest(after[kManifestName]), (std::vector<std::string>{"SumatraPDF", "mirelo"}));
  EXPECT_EQ(after.size(), user.size() + 3) << "no file of the update is left over";
  // The new files can be run and read, but written by no one.
  struct stat st {};
  ASSERT_EQ(::stat((install_ + "/mirelo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0555u);
  ASSERT_EQ(::stat((install_ + "/SumatraPDF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // The descriptor handed back is the installed program's file.
  struct stat fd_st {};
  ASSERT_EQ(::fstat(r.value().program.get(), &fd_st), 0);
  ASSERT_EQ(::stat((install_ + "/mirelo").c_str(), &st), 0);
  EXPECT_EQ(fd_st.st_ino, st.st_ino);
  EXPECT_EQ(::fcntl(r.value().program.get(), F_GETFL) & O_ACCMODE, O_RDONLY);
}

TEST_F(Install, ALaterUpdateRemovesOnlyWhatTheLastOneInstalled) {
  ASSERT_TRUE(install(package("one", {{"mirelo", "#!/bin/sh\n1\n"}, {"SumatraPDF", "v1"}, {"extra.dat", "1"}}), install_));
  write_text(install_ + "/user.txt", "user");
  // A manifest someone rewrote: names outside the folder, or the user's file, are never taken
  // for more than what they are (a plain name in this folder, here the user's own file).
  ::chmod((install_ + "/" + kManifestName).c_str(), 0644);
  write_text(install_ + "/" + kManifestName,
             "mirelo\nSumatraPDF\nextra.dat\n../outside.txt\n/etc/passwd\nsub/x\n.\n..\n");
  write_text(root_ + "/outside.txt", "outside");
  ASSERT_TRUE(install(package("two", {{"mirelo", "#!/bin/sh\n2\n"}, {"SumatraPDF", "v2"}}), install_));
  auto after = tree(install_);
  EXPECT_EQ(after.count("extra.dat"), 0u) << "a file the last install put there and this one lacks goes";
  EXPECT_EQ(after["user.txt"], "user");
  EXPECT_EQ(after["mirelo"], "#!/bin/sh\n2\n");
  EXPECT_EQ(read_text(root_ + "/outside.txt"), "outside");
  EXPECT_EQ(parse_manifest(after[kManifestName]), (std::vector<std::string>{"SumatraPDF", "mirelo"}));
}

TEST_F(Install, RefusesABadPackageAndLeavesTheFolderAsItWas) {
  std::string garbage = root_ + "/garbage.tar.gz";
  write_text(garbage, "this is not an archive");
  std::string truncated = root_ + "/truncated.tar.gz";
  {
    std::string whole = read_text(package("whole", {{"mirelo", std::string(200000, 'm')}}));
    write_text(truncated, whole.substr(0, whole.size() / 2));
  }
  std::string flat = root_ + "/flat.tar.gz";
  {
    fs::create_directories(root_ + "/flat-src");
    write_text(root_ + "/flat-src/mirelo", "x");
    run_tool({"tar", "-czf", flat, "-C", root_ + "/flat-src", "."});
  }
  std::string two_tops = root_ + "/two.tar.gz";
  {
    fs::create_directories(root_ + "/two/a");
    fs::create_directories(root_ + "/two/b");
    write_text(root_ + "/two/a/mirelo", "a");
    write_text(root_ + "/two/b/mirelo", "b");
    run_tool({"tar", "-czf", two_tops, "-C", root_ + "/two", "a", "b"});
  }
  std::string with_link = root_ + "/link.tar.gz";
  {
    fs::create_directories(root_ + "/link/top");
    write_text(root_ + "/link/top/mirelo", "x");
    fs::create_symlink("/etc/passwd", root_ + "/link/top/SumatraPDF");
    run_tool({"tar", "-czf", with_link, "-C", root_ + "/link", "top"});
  }
  std::string not_exec = root_ + "/notexec.tar.gz";
  {
    fs::create_directories(root_ + "/ne/top");
    write_text(root_ + "/ne/top/mirelo", "x");
    ::chmod((root_ + "/ne/top/mirelo").c_str(), 0644);
    run_tool({"tar", "-czf", not_exec, "-C", root_ + "/ne", "top"});
  }
  struct Case {
    std::string name, package, error;
  };
  std::vector<Case> cases = {
      {"not an archive", garbage, "the package could not be unpacked"},
      {"cut short", truncated, "the package could not be unpacked"},
      {"no top folder", flat, "the package must hold one top folder"},
      {"two top folders", two_tops, "the package must hold one top folder"},
      {"a nested folder", package("nested", {{"mirelo", "x"}, {"lib/x.txt", "x"}}), "the package must hold one top folder"},
      {"a link", with_link, "the package holds \"top/SumatraPDF\", which is not a plain file"},
      {"no program", package("noexe", {{"README", "no program"}}), "the package holds no program \"mirelo\""},
      {"a program that cannot run", not_exec, "the package holds no program \"mirelo\""},
  };
  const auto before = tree(install_);
  for (const auto& c : cases) {
    auto r = install(c.package, install_);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << c.name << ": " << r.error();
    EXPECT_EQ(tree(install_), before) << c.name;
  }
  auto r = install(package("ok", {{"mirelo", "x"}}), root_ + "/nowhere");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("the install folder " + root_ + "/nowhere cannot be opened", 0), 0u) << r.error();
}

TEST_F(Install, TheDownloadHasNoNameInAPrivateFolder) {
  std::string dir = root_ + "/state/app/update";
  auto fd = open_private_download(dir);
  ASSERT_TRUE(fd) << fd.error();
  ASSERT_EQ(::write(fd.value().get(), "bytes", 5), 5);
  EXPECT_TRUE(fs::is_empty(dir)) << "no name reaches the download";
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder that is a link to somewhere else is refused.
  fs::create_directories(root_ + "/elsewhere");
  fs::create_symlink(root_ + "/elsewhere", root_ + "/linked");
  auto linked = open_private_download(root_ + "/linked");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().rfind("cannot open the updater's work folder", 0), 0u) << linked.error();
  EXPECT_FALSE(open_private_download("relative/dir"));
}

}  // namespace
}  // namespace mirelo::updater
