/*
 * Tests the path commands, which either look up a base folder by number or work on path texts. The
 * folder source knows only HOME, so the expected results do not depend on the machine. Replies are
 * read without waiting, as the commands answer during the call.
 */
#include "shell/plugins/path_plugin.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace mirelo::shell::plugins {
namespace {

using testing::call;

// Any variable other than HOME counts as unset, so folders come out as their defaults under
// /home/u.
PathPlugin plugin() {
  FolderSources s;
  s.env = [](const std::string& k) -> std::optional<std::string> {
    if (k == "HOME") return "/home/u";
    return std::nullopt;
  };
  return PathPlugin(KnownFolders(s));
}

TEST(PathPlugin, ResolveDirectory) {
  auto p = plugin();
  EXPECT_EQ(*call(p, "plugin:path|resolve_directory", {{"directory", 16}})->json,
            "/home/u/.cache/dore.mirelo.app");
  EXPECT_EQ(*call(p, "plugin:path|resolve_directory", {{"directory", 7}})->json, "/home/u/Downloads");
  // The optional path is appended to the folder with a separator between them.
  EXPECT_EQ(*call(p, "plugin:path|resolve_directory", {{"directory", 16}, {"path", "prints/a.pdf"}})->json,
            "/home/u/.cache/dore.mirelo.app/prints/a.pdf");
  // A number with no folder and a missing argument are told apart by their messages.
  EXPECT_EQ(*call(p, "plugin:path|resolve_directory", {{"directory", 400}})->error, "unknown path");
  EXPECT_EQ(*call(p, "plugin:path|resolve_directory", Json::object())->error, "missing `directory`");
}

TEST(PathPlugin, TextOperations) {
  auto p = plugin();
  // The wanted value is JSON, so text and true or false results fit in one table.
  struct Case {
    const char* cmd;
    Json args;
    Json want;
  };
  // Join and resolve differ on later absolute pieces. Join glues them on and then tidies up:
  // "/a/", "/b", "../c" becomes /a/b/../c and so /a/c. Resolve starts again at the last absolute
  // piece: "/a", "b", "/c", "d" gives /c/d. Joining nothing gives ".", and the parent of a
  // top-level entry is the root.
  const Case cases[] = {
      {"join", {{"paths", {"/home/u/.cache/x", "prints", "a.pdf"}}}, "/home/u/.cache/x/prints/a.pdf"},
      {"join", {{"paths", {"/a/", "/b", "../c"}}}, "/a/c"},
      {"join", {{"paths", Json::array()}}, "."},
      {"normalize", {{"path", "/a//b/./c/.."}}, "/a/b"},
      {"resolve", {{"paths", {"/a", "b", "/c", "d"}}}, "/c/d"},
      {"basename", {{"path", "/a/b/report.pdf"}}, "report.pdf"},
      {"basename", {{"path", "/a/b/report.pdf"}, {"ext", ".pdf"}}, "report"},
      {"dirname", {{"path", "/a/b/report.pdf"}}, "/a/b"},
      {"dirname", {{"path", "/a"}}, "/"},
      {"extname", {{"path", "/a/b/report.pdf"}}, "pdf"},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a"}}, false},
  };
  for (const auto& c : cases) {
    auto r = call(p, std::string("plugin:path|") + c.cmd, c.args);
    // Stops at a missing result, since the comparison below reads the value; the command and its
    // arguments identify the failing row.
    ASSERT_TRUE(r->json) << c.cmd << " " << c.args.dump() << ": " << r->error.value_or("");
    EXPECT_EQ(*r->json, c.want) << c.cmd << " " << c.args.dump();
  }
  EXPECT_EQ(*call(p, "plugin:path|join", {{"paths", {1, 2}}})->error, "`paths` must hold texts");
  // A name without an extension is an error, not an empty text, and callers have to expect that.
  EXPECT_TRUE(call(p, "plugin:path|extname", {{"path", "/a/noext"}})->error);
}

}  // namespace
}  // namespace mirelo::shell::plugins
