#include "updater/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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
    write_text(install_ + "/old-only.txt", "old");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A package of a folder holding `files` (name -> text); "mirelo" is made executable.
  std::string package(const std::string& name, const std::map<std::string, std::string>& files) {
    std::string src = root_ + "/src-" + name;
    fs::create_directories(src);
    for (const auto& [f, text] : files) {
      fs::create_directories(fs::path(src + "/" + f).parent_path());
      write_text(src + "/" + f, text);
      if (f == "mirelo") ::chmod((src + "/" + f).c_str(), 0755);
    }
    std::string out = root_ + "/" + name + ".tar.gz";
    run_tool({"tar", "-czf", out, "-C", src, "."});
    return out;
  }

  std::vector<std::string> siblings() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_))
      if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
  }

  std::string root_, install_;
};

TEST_F(Install, SwapsThePackageInPlaceOfTheFolder) {
  std::string pkg = package("new", {{"mirelo", "#!/bin/sh\necho new\n"}, {"SumatraPDF", "viewer"}, {"lib/x.txt", "x"}});
  Status s = install_package(pkg, install_, "mirelo");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(read_text(install_ + "/mirelo"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(read_text(install_ + "/lib/x.txt"), "x");
  EXPECT_TRUE(fs::exists(install_ + "/SumatraPDF"));
  EXPECT_FALSE(fs::exists(install_ + "/old-only.txt"));
  EXPECT_EQ(::access((install_ + "/mirelo").c_str(), X_OK), 0);
  EXPECT_TRUE(siblings().empty()) << siblings()[0];
  // A trailing separator names the same folder.
  std::string again = package("again", {{"mirelo", "#!/bin/sh\necho again\n"}});
  ASSERT_TRUE(install_package(again, install_ + "/", "mirelo").ok());
  EXPECT_EQ(read_text(install_ + "/mirelo"), "#!/bin/sh\necho again\n");
}

TEST_F(Install, LeavesTheFolderAsItWasOnFailure) {
  std::string garbage = root_ + "/garbage.tar.gz";
  write_text(garbage, "this is not an archive");
  std::string truncated = root_ + "/truncated.tar.gz";
  {
    std::string whole = read_text(package("whole", {{"mirelo", std::string(200000, 'm')}}));
    write_text(truncated, whole.substr(0, whole.size() / 2));
  }
  struct Case {
    std::string package, error;
  };
  std::vector<Case> cases = {
      {garbage, "the package could not be unpacked"},
      {truncated, "the package could not be unpacked"},
      {package("noexe", {{"README", "no program"}}), "the package holds no program \"mirelo\""},
      {package("notexec", {{"mirelo-data", "x"}, {"sub/mirelo", "x"}}), "the package holds no program \"mirelo\""},
      {root_ + "/missing.tar.gz", "the package could not be unpacked"},
  };
  for (const auto& c : cases) {
    Status s = install_package(c.package, install_, "mirelo");
    ASSERT_FALSE(s.ok()) << c.package;
    EXPECT_EQ(s.error().rfind(c.error, 0), 0u) << s.error();
    EXPECT_EQ(read_text(install_ + "/mirelo"), "#!/bin/sh\necho old\n");
    EXPECT_EQ(read_text(install_ + "/old-only.txt"), "old");
    EXPECT_TRUE(siblings().empty()) << c.package;
  }
  Status s = install_package(package("ok", {{"mirelo", "x"}}), root_ + "/nowhere", "mirelo");
  EXPECT_EQ(s.error(), "the install folder " + root_ + "/nowhere does not exist");
}

}  // namespace
}  // namespace mirelo::updater
