/*
 * Pins down the permission layer from its smallest pieces up: refusal texts, command grants, glob
 * matching, path resolution, the file scope and the URL scope. Most tests walk a table of inputs
 * and expected answers and print the failing input. The file scope tests share a fixture that
 * builds real folders and links, because the scope decides by where a path really leads. Its
 * protected and added paths change the scope object, so each test makes its own.
 */
#include "shell/scopes/acl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace mirelo::shell {
namespace {

using testing::TempDir;

// The texts are compared letter for letter. The fs command tests also match whole refusal
// messages, so a change of wording breaks those as well.
TEST(RejectionTexts, AreTheSystemsOwn) {
  EXPECT_EQ(command_not_allowed("plugin:window|set_title"),
            "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(url_not_allowed("https://x.example/"),
            "url not allowed on the configured scope: https://x.example/");
  EXPECT_EQ(forbidden_path("/etc/passwd"), "forbidden path: /etc/passwd");
  EXPECT_EQ(not_allowed_to_open_url("file:///etc"), "Not allowed to open url file:///etc");
  EXPECT_EQ(not_allowed_to_open_path("/home"), "Not allowed to open path /home");
}

// An empty optional means the call may go on; a value is the refusal text to answer with. The
// caller's window label and the flag beside it both count, and the program's own commands skip the
// grant table but not the caller check.
TEST(CommandCheck, GrantedUngrantedAndForeignCallers) {
  const auto& t = config::grant_table();
  const CallerContext main{"main", true};
  EXPECT_EQ(check_command(t, "plugin:fs|remove", main), std::nullopt);
  EXPECT_EQ(check_command(t, "plugin:app|version", main), std::nullopt);
  EXPECT_EQ(check_command(t, "plugin:window|set_title", main),
            "Command plugin:window|set_title not allowed by ACL");
  // A plugin that does not exist is refused with the same text as a known command without a grant.
  EXPECT_EQ(check_command(t, "plugin:nothing|at_all", main),
            "Command plugin:nothing|at_all not allowed by ACL");
  // The program's own commands need no grant.
  EXPECT_EQ(check_command(t, "list_printers", main), std::nullopt);
  // Another window, or a frame / origin that is not our page, gets nothing.
  EXPECT_EQ(check_command(t, "plugin:fs|remove", CallerContext{"other", true}),
            "Command plugin:fs|remove not allowed by ACL");
  EXPECT_EQ(check_command(t, "plugin:fs|remove", CallerContext{"main", false}),
            "Command plugin:fs|remove not allowed by ACL");
  EXPECT_EQ(check_command(t, "list_printers", CallerContext{"main", false}),
            "Command list_printers not allowed by ACL");
}

// A star matches an empty run and also runs across '/'. The pattern has to cover the whole text,
// so "main" does not match "main2".
TEST(GlobMatch, Cases) {
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_FALSE(glob_match("main", "main2"));
  EXPECT_TRUE(glob_match("ma*", "main"));
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_TRUE(glob_match("/*", "/a/b?c"));
  EXPECT_FALSE(glob_match("/a*", "/b"));
}

// Pure text rules: ".." at the root is dropped, ".." at the front of a relative path is kept
// because there is nothing to cancel it against, and a path with nothing left becomes ".".
TEST(NormalizeLexically, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a//b/./c/../d", "/a/b/d"}, {"/../..", "/"},   {"a/../../b", "../b"},
      {"/a/b/", "/a/b"},            {"", "."},        {"./", "."},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normalize_lexically(in), out) << in;
}

// Unlike the text rules above, links are followed before ".." applies. "in/link/../in" goes to
// "out", up to the test folder and down to "in"; by text alone it would end at "in/in". Where
// folders are missing, the rest of the path is worked out from the deepest one that exists.
TEST(ResolveRealPath, NormalisesAndFollowsLinks) {
  TempDir d;
  std::filesystem::create_directories(d / "in/sub");
  std::filesystem::create_directories(d / "out");
  std::filesystem::create_directory_symlink(d / "out", d / "in/link");
  // A relative link target counts from the folder that holds the link, so "../out/new.txt" seen
  // from "in" is "out/new.txt".
  std::filesystem::create_symlink("../out/new.txt", d / "in/dangling");
  // This link points at itself. Resolving through it has to end in an error rather than go round
  // without end.
  std::filesystem::create_symlink(d / "in/loop", d / "in/loop");
  const std::pair<std::string, std::string> cases[] = {
      {d / "in//sub/./", d / "in/sub"},
      {d / "in/sub/../sub", d / "in/sub"},
      {d / "in/link/x.pdf", d / "out/x.pdf"},         // link resolved before the file
      {d / "in/link/../in", d / "in"},                 // ".." applies after the link
      {d / "in/missing/deeper/../f", d / "in/missing/f"},  // deepest existing ancestor
      {d / "in/dangling", d / "out/new.txt"},          // a link to a file not yet there
  };
  for (const auto& [in, out] : cases) {
    auto r = resolve_real_path(in);
    // The loop stops on a failed resolve, since the value on the next line exists only on success.
    ASSERT_TRUE(r.ok()) << in << ": " << r.error();
    EXPECT_EQ(r.value(), out) << in;
  }
  // A relative path is resolved against the folder given as the second argument.
  EXPECT_EQ(resolve_real_path("rel/x", d.path()).value(), d / "rel/x");
  EXPECT_FALSE(resolve_real_path(d / "in/loop/x").ok());
  EXPECT_FALSE(resolve_real_path("").ok());
}

// Two links set the hard cases: cache/pics leads from an allowed folder to pictures, which is
// outside the scope, and config/cache-link leads from one allowed folder into the other.
class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(d / "cache/prints");
    std::filesystem::create_directories(d / "config");
    std::filesystem::create_directories(d / "pictures/holiday");
    std::filesystem::create_directory_symlink(d / "pictures", d / "cache/pics");
    std::filesystem::create_directory_symlink(d / "cache", d / "config/cache-link");
  }
  // The config folder is allowed with its direct contents only, the cache folder with everything
  // below it. The root is captured by value because the lookup outlives this function's local.
  FsScope scope() {
    std::string root = d.path();
    return FsScope({"$APPCONFIG", "$APPCONFIG/*", "$APPCACHE", "$APPCACHE/*", "$APPCACHE/**"},
                   [root](const std::string& name) -> std::optional<std::string> {
                     if (name == "$APPCONFIG") return root + "/config";
                     if (name == "$APPCACHE") return root + "/cache";
                     return std::nullopt;
                   });
  }
  TempDir d;
};

// Every row is judged by the real target. "config/cache-link/x" is two levels below config, which
// "*" does not reach, yet it passes because it leads to "cache/x". "cache/pics/a.png" has an
// allowed text but leads to pictures and is refused.
TEST_F(FsScopeTest, MatchesWhatTheOperationTouches) {
  auto s = scope();
  const std::pair<std::string, bool> cases[] = {
      {d / "cache", true},
      {d / "cache/prints", true},
      {d / "cache/prints/a.pdf", true},          // "**": everything below
      {d / "cache/new/deep/a.pdf", true},         // not yet existing, still below
      {d / "config", true},
      {d / "config/settings.json", true},         // "*": direct contents
      {d / "config/sub/settings.json", false},    // but not deeper
      {d / "cache/../pictures/a.png", false},     // traversal out
      {d / "cache/prints/../../pictures", false},
      {d / "cache/pics/a.png", false},            // a link out of the scope
      {d / "cache/missing/../pics/a.png", false}, // the same link behind a missing folder
      {d / "cache/missing/../prints/a.pdf", true},
      {d / "config/cache-link/x", true},          // a link into the scope is where it points
      {d / "cache-other/a", false},               // longer name, same prefix
      {d / "cachex", false},
      {d.path(), false},
      {"/etc/passwd", false},
  };
  for (const auto& [path, allowed] : cases) EXPECT_EQ(s.allows(path), allowed) << path;
  // The refusal repeats the path as the caller wrote it, ".." included, not the resolved one.
  EXPECT_EQ(s.check(d / "cache/../pictures/a.png").error(),
            "forbidden path: " + (d / "cache/../pictures/a.png"));
  EXPECT_EQ(s.check(d / "cache/prints/x.pdf").value(), d / "cache/prints/x.pdf");
}

// Each grant adds to those before it. A file grant covers that file alone, a folder grant with
// false covers the folder and its direct contents, and one with true covers all depths. A later
// ".." still leaves the granted folder: the last path ends at "escape" in the test folder.
TEST_F(FsScopeTest, PickedAndDroppedPathsJoinTheScope) {
  auto s = scope();
  EXPECT_FALSE(s.allows(d / "pictures/a.png"));
  s.allow_file(d / "pictures/a.png");
  EXPECT_TRUE(s.allows(d / "pictures/a.png"));
  EXPECT_FALSE(s.allows(d / "pictures/b.png"));

  s.allow_directory(d / "pictures", false);
  EXPECT_TRUE(s.allows(d / "pictures"));
  EXPECT_TRUE(s.allows(d / "pictures/b.png"));
  EXPECT_FALSE(s.allows(d / "pictures/holiday/c.png"));

  s.allow_directory(d / "pictures/holiday", true);
  EXPECT_TRUE(s.allows(d / "pictures/holiday/deep/c.png"));
  EXPECT_FALSE(s.allows(d / "pictures/holiday/../../escape"));
}

// locate splits a path into the allowed folder that matched and the remainder below it, with ".."
// already settled. The second half shows that protection overrides the scope for changes, while
// reading stays allowed.
TEST_F(FsScopeTest, LocatesFromTheMatchingFolderAndKeepsProtectedFoldersUnchanged) {
  auto s = scope();
  auto w = s.locate(d / "cache/prints/../prints/a.pdf");
  ASSERT_TRUE(w) << w.error();
  EXPECT_EQ(w.value().folder, d / "cache");
  EXPECT_EQ(w.value().relative, "prints/a.pdf");
  auto self = s.locate(d / "cache");  // the folder itself is opened from its parent
  ASSERT_TRUE(self);
  EXPECT_EQ(self.value().folder, d.path());
  EXPECT_EQ(self.value().relative, "cache");

  s.protect(d / "cache/prints");
  // Change on a folder around the protected one passes, as it alters only what is beside it. Take
  // on that same folder is refused, because it would carry the protected one along.
  const std::tuple<std::string, Access, bool> cases[] = {
      {d / "cache/prints/a.pdf", Access::Read, true},
      {d / "cache/prints/a.pdf", Access::Change, false},
      {d / "cache/prints", Access::Change, false},
      {d / "cache/prints", Access::Take, false},
      {d / "cache", Access::Take, false},           // a folder around it
      {d / "cache", Access::Change, true},
      {d / "cache/other.pdf", Access::Take, true},
      {d / "config/cache-link/prints/a.pdf", Access::Change, false},  // through a link
  };
  for (const auto& [path, access, allowed] : cases)
    EXPECT_EQ(s.allows(path, access), allowed) << path << " " << static_cast<int>(access);
}

TEST_F(FsScopeTest, UnknownVariablesAllowNothing) {
  FsScope s({"$NOPE/**", "$APPCACHE/**"}, [](const std::string&) { return std::nullopt; });
  EXPECT_FALSE(s.allows(d / "cache/x"));
  EXPECT_FALSE(s.allows("/x"));
}

// Scheme and host are lowered so that they can be compared directly, while user-info and the rest
// keep their case. A missing port is filled in from the scheme, 80 or 443, and path, query and
// fragment stay together in rest.
TEST(ParseUrl, Parts) {
  auto u = parse_url("HTTPS://User:pw@Svc.Example.COM:8443/a/b?q=1#f");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "https");
  EXPECT_TRUE(u->has_userinfo);
  EXPECT_EQ(u->userinfo, "User:pw");
  EXPECT_EQ(u->host, "svc.example.com");
  EXPECT_EQ(u->port, 8443);
  EXPECT_EQ(u->rest, "/a/b?q=1#f");
  EXPECT_EQ(parse_url("http://h/")->port, 80);
  EXPECT_EQ(parse_url("https://h")->port, 443);
  // A mailto address has no host part, so everything after the colon lands in rest.
  EXPECT_EQ(parse_url("mailto:a@b.c")->rest, "a@b.c");
  // These must fail to parse rather than yield some host: 100030 is above the highest port, 65535,
  // and a space, backslash, percent sign or unclosed bracket leaves it unclear where the host
  // ends.
  for (const char* bad : {"http://h:100030/", "http://h:-1/", "http://h x/", "http://h\\@evil/",
                          "://h/", "http://[::1/", "http:// h/", "http://h%2e/"})
    EXPECT_FALSE(parse_url(bad)) << bad;
}

TEST(UrlScope, HttpScopeTable) {
  UrlScope s({"https://svc.example.com/*", "http://127.0.0.1:10003/*"});
  const std::pair<const char*, bool> cases[] = {
      {"https://svc.example.com/api/v1/x?y=1", true},
      {"https://SVC.example.com/", true},
      {"https://svc.example.com", true},
      {"https://svc.example.com:443/a", true},
      {"http://127.0.0.1:10003/", true},
      {"http://127.0.0.1:10003/any/path/at/all?x", true},
      {"http://svc.example.com/api", false},            // scheme differs
      {"https://svc.example.com:8443/api", false},      // port differs
      {"https://svc.example.com.example/api", false},   // longer host
      {"https://evil.example/svc.example.com/", false},
      {"https://svc.example.com@evil.example/", false},  // user-info decides the host
      {"https://user@svc.example.com/", false},          // user-info never passes
      {"http://127.0.0.1:10004/", false},
      {"http://127.0.0.1:100030/", false},
      {"http://127.0.0.1/", false},
      {"http://localhost:10003/", false},
      {"https://127.0.0.1:10003/", false},
      {"ftp://svc.example.com/", false},
      {"not a url", false},
  };
  for (auto [url, allowed] : cases) EXPECT_EQ(s.allows(url), allowed) << url;
}

// A star in place of the host admits every host of that scheme, but user-info is still refused.
// Schemes without a pattern of their own, such as file or javascript, get nothing.
TEST(UrlScope, OpenerScopeTable) {
  UrlScope s({"mailto:*", "tel:*", "http://*", "https://*"});
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/page", true}, {"http://example.com", true},
      {"mailto:a@example.com", true},     {"tel:+861234", true},
      {"file:///etc/passwd", false},      {"smb://server/share", false},
      {"javascript:alert(1)", false},     {"ftp://example.com/", false},
      {"https://user@example.com/", false}, {"mirelo-ipc://localhost/x", false},
  };
  for (auto [url, allowed] : cases) EXPECT_EQ(s.allows(url), allowed) << url;
}

}  // namespace
}  // namespace mirelo::shell
