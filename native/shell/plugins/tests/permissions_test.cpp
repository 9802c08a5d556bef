/*
 * Pins the permission tables: which commands are granted, to which window, and which URL and path
 * patterns go with them. Totals, counts per group and exact lists overlap on purpose, so an entry
 * added, lost or moved shows up in at least one test. A deliberate change to the tables therefore
 * means updating several numbers here together.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mirelo::config {
namespace {

TEST(GrantTable, HasEveryCommandNameAndGrant) {
  const auto& t = grant_table();
  // Names and grants differ because a name can hold several grants: eleven names with one extra
  // and one with two extra give 136 + 13 = 149.
  EXPECT_EQ(t.size(), 136u);
  EXPECT_EQ(grant_count(t), 149u);
}

TEST(GrantTable, CountsPerGroup) {
  std::map<std::string, int> groups;
  for (const auto& [name, grants] : grant_table()) {
    // These checks stop the test because the cut below relies on both the prefix and the bar being
    // there.
    ASSERT_EQ(name.rfind("plugin:", 0), 0u) << name;
    auto bar = name.find('|');
    ASSERT_NE(bar, std::string::npos) << name;
    // The prefix is 7 characters long, so for "plugin:fs|open" the bar is at 9 and the two
    // characters from 7 on give "fs". A group seen for the first time starts at zero.
    groups[name.substr(7, bar - 7)]++;
  }
  // The counts add up to the 136 names of the test above, so a changed group changes that total
  // too.
  const std::map<std::string, int> expected = {
      {"app", 8},    {"dialog", 3}, {"event", 4},     {"fs", 26},     {"http", 5},
      {"image", 5},  {"menu", 22},  {"opener", 3},    {"path", 8},    {"process", 2},
      {"resources", 1}, {"tray", 12}, {"updater", 4}, {"webview", 5}, {"window", 28}};
  EXPECT_EQ(groups, expected);
}

TEST(GrantTable, RepeatedGrantsAreExactlyTheListedOnes) {
  std::map<std::string, std::size_t> repeated;
  for (const auto& [name, grants] : grant_table())
    if (grants.size() > 1) repeated[name] = grants.size();
  const std::map<std::string, std::size_t> expected = {
      {"plugin:dialog|save", 2},
      {"plugin:process|restart", 2},
      {"plugin:fs|exists", 2},
      {"plugin:fs|open", 2},
      {"plugin:fs|read_dir", 2},
      {"plugin:fs|read_file", 2},
      {"plugin:fs|read_text_file", 2},
      {"plugin:fs|read_text_file_lines", 2},
      {"plugin:fs|read_text_file_lines_next", 2},
      {"plugin:fs|write", 2},
      {"plugin:fs|write_file", 2},
      {"plugin:fs|mkdir", 3},
  };
  // Comparing whole maps also fails when a name not listed here gains a second grant.
  EXPECT_EQ(repeated, expected);
}

TEST(GrantTable, EveryGrantIsForMainAndOwnPageAndOnlyHttpCarriesAScope) {
  for (const auto& [name, grants] : grant_table()) {
    for (std::size_t i = 0; i < grants.size(); ++i) {
      // Every grant is tied to the main window and the app's own page; a grant for another window
      // or a remote page would fail here.
      EXPECT_EQ(grants[i].window_pattern, "main") << name;
      EXPECT_TRUE(grants[i].own_page_only) << name;
      bool http = name.rfind("plugin:http|", 0) == 0;
      // The first grant of an http command holds the http scope; extra grants carry none.
      EXPECT_EQ(grants[i].scope_key.has_value(), http && i == 0) << name;
    }
  }
  // Scope entries sit in the same table as commands and count towards its size.
  for (const char* key : {"plugin:fs|scope-app-index", "plugin:fs|scope-app-recursive",
                          "plugin:app|version", "plugin:fs|remove", "plugin:window|title"})
    EXPECT_TRUE(grant_table().count(key)) << key;
  // Samples of names that must stay ungranted: one from a group that is otherwise present, one
  // from an absent group, and one without the plugin prefix.
  for (const char* absent : {"plugin:window|set_title", "plugin:shell|execute", "list_printers"})
    EXPECT_FALSE(grant_table().count(absent)) << absent;
}

TEST(Scopes, HttpScopeHoldsTheTwoUrlPatterns) {
  const auto& s = command_scopes().at("http:allow-urls");
  EXPECT_EQ(s.key, "url");
  // The host is asked for at run time, so the test follows the configured service instead of
  // repeating its name.
  EXPECT_EQ(s.allow, (std::vector<std::string>{"https://" + service_host() + "/*",
                                               "http://127.0.0.1:10003/*"}));
}

TEST(Scopes, FsScopeHoldsTwentyFivePatternsInOrder) {
  const auto& s = global_scopes().at("fs");
  EXPECT_EQ(s.key, "path");
  const std::vector<std::string> block = {
      "$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA", "$APPLOCALDATA/*",
      "$APPCACHE",  "$APPCACHE/*",  "$APPLOG",  "$APPLOG/*"};
  // The block of ten appears twice in the scope, and the repeats are kept: 10 + 10 + 5 gives the
  // 25 patterns. The comparison is by position, so removing duplicates or sorting would fail.
  std::vector<std::string> expected = block;
  expected.insert(expected.end(), block.begin(), block.end());
  for (const char* d : {"$APPCACHE/**", "$TEMP/**", "$DOWNLOAD/**", "$DOCUMENT/**", "$DESKTOP/**"})
    expected.push_back(d);
  EXPECT_EQ(s.allow.size(), 25u);
  EXPECT_EQ(s.allow, expected);
}

TEST(Scopes, OpenerScopeHoldsFourSchemesAndNoPath) {
  const auto& s = global_scopes().at("opener");
  EXPECT_EQ(s.key, "url");
  // No pattern begins with a path or the file scheme, which agrees with the opener plugin refusing
  // to open or reveal files.
  EXPECT_EQ(s.allow, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
}

}  // namespace
}  // namespace mirelo::config
