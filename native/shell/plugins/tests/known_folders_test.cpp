/*
 * Checks how base folders are worked out from environment values, user folder settings and the
 * home folder, without touching the real environment. Each test builds its sources from plain maps
 * with fake() and then asks for folders either by number or by scope variable such as $APPCACHE.
 * An unknown number or variable gives no value rather than a guess.
 */
#include "shell/plugins/known_folders.h"

#include <gtest/gtest.h>

#include "config/permissions.h"
#include "shell/plugins/path_plugin.h"

namespace mirelo::shell::plugins {
namespace {

FolderSources fake(std::map<std::string, std::string> env, std::map<std::string, std::string> user = {}) {
  FolderSources s;
  // The maps are captured by copy, because the lookups are called after fake() has returned. A
  // missing key gives no value, as an unset variable would.
  s.env = [env](const std::string& k) -> std::optional<std::string> {
    auto it = env.find(k);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  s.user_dir = [user](const std::string& k) -> std::optional<std::string> {
    auto it = user.find(k);
    if (it == user.end()) return std::nullopt;
    return it->second;
  };
  s.executable_dir = "/opt/mirelo";
  return s;
}

TEST(KnownFolders, XdgFoldersJoinedWithTheIdentifier) {
  // The data folder ends in a slash on purpose: the joined path must still hold a single one, as
  // in /x/data/dore.mirelo.app.
  KnownFolders f(fake({{"HOME", "/home/u"},
                       {"XDG_CONFIG_HOME", "/x/config"},
                       {"XDG_DATA_HOME", "/x/data/"},
                       {"XDG_CACHE_HOME", "/x/cache"},
                       {"XDG_STATE_HOME", "/x/state"},
                       {"TMPDIR", "/scratch"}},
                      {{"DOWNLOAD", "/home/u/Dl"}, {"DOCUMENTS", "/home/u/Docs"}}));
  const std::pair<BaseDirectory, const char*> cases[] = {
      {BaseDirectory::AppConfig, "/x/config/dore.mirelo.app"},
      {BaseDirectory::AppData, "/x/data/dore.mirelo.app"},
      {BaseDirectory::AppLocalData, "/x/data/dore.mirelo.app"},
      {BaseDirectory::AppCache, "/x/cache/dore.mirelo.app"},
      {BaseDirectory::AppLog, "/x/state/dore.mirelo.app/logs"},
      {BaseDirectory::Temp, "/scratch"},
      {BaseDirectory::Download, "/home/u/Dl"},
      {BaseDirectory::Document, "/home/u/Docs"},
      {BaseDirectory::Desktop, "/home/u/Desktop"},  // not configured: fallback under home
      {BaseDirectory::Home, "/home/u"},
      {BaseDirectory::Executable, "/opt/mirelo"},
  };
  for (auto [code, path] : cases) EXPECT_EQ(f.resolve(static_cast<int>(code)), path) << static_cast<int>(code);
  // The same lookups by bare number, the form in which the path plugin receives them. They pin the
  // values of the enumerators, which the table above would not notice changing.
  EXPECT_EQ(f.resolve(16), "/x/cache/dore.mirelo.app");
  EXPECT_EQ(f.resolve(7), "/home/u/Dl");
  // Numbers that stand for no folder, below and above those used here.
  EXPECT_EQ(f.resolve(0), std::nullopt);
  EXPECT_EQ(f.resolve(99), std::nullopt);
}

TEST(KnownFolders, DefaultsAndInvalidValues) {
  // Relative XDG values are ignored, as the XDG rules say.
  KnownFolders f(fake({{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "relative/cache"}}));
  // The relative cache value is dropped, so the result equals the default under home, just as for
  // the folders below that have no variable set.
  EXPECT_EQ(f.resolve(16), "/home/u/.cache/dore.mirelo.app");
  EXPECT_EQ(f.resolve(13), "/home/u/.config/dore.mirelo.app");
  EXPECT_EQ(f.resolve(14), "/home/u/.local/share/dore.mirelo.app");
  EXPECT_EQ(f.resolve(17), "/home/u/.local/state/dore.mirelo.app/logs");
  EXPECT_EQ(f.resolve(12), "/tmp");
  // No user folders were passed to fake(), so the fallback under home applies.
  EXPECT_EQ(f.resolve(7), "/home/u/Downloads");
}

TEST(KnownFolders, EveryScopeVariableResolves) {
  KnownFolders f(fake({{"HOME", "/home/u"}}));
  for (const auto& pattern : config::global_scopes().at("fs").allow) {
    std::string name = pattern.substr(0, pattern.find('/'));
    EXPECT_TRUE(f.variable(name).has_value()) << name;
  }
  // Both ways of asking must agree, or a scope pattern would cover a different folder from the one
  // the page is given.
  EXPECT_EQ(f.variable("$APPCACHE"), f.resolve(16));
  EXPECT_EQ(f.variable("$NOPE"), std::nullopt);
}

}  // namespace
}  // namespace mirelo::shell::plugins
