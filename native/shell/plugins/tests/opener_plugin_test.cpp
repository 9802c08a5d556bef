/*
 * Tests the opener and app plugins through their commands, with a recording function in place of
 * the system launcher. A URL goes through the scope check first and reaches the launcher only if
 * it matches; the launcher's status then becomes the answer.
 */
#include "shell/plugins/opener_plugin.h"

#include <gtest/gtest.h>

#include "config/permissions.h"
#include "shell/plugins/core_plugins.h"
#include "test_support.h"

namespace mirelo::shell::plugins {
namespace {

using testing::call;

TEST(OpenerPlugin, OpensOnlyTheFourSchemes) {
  // Filled by the launcher through a reference, so it is declared before the plugin and outlives
  // it.
  std::vector<std::string> opened;
  OpenerPlugin p(UrlScope(config::global_scopes().at("opener").allow), [&](const std::string& url) {
    opened.push_back(url);
    return ok_status();
  });
  for (const char* url : {"https://example.com/a", "http://example.com", "mailto:a@b.example", "tel:+86123"})
    EXPECT_FALSE(call(p, "plugin:opener|open_url", {{"url", url}})->error) << url;
  for (const char* url : {"file:///etc/passwd", "smb://host/share", "javascript:alert(1)", "ftp://x.example/"}) {
    auto r = call(p, "plugin:opener|open_url", {{"url", url}});
    ASSERT_TRUE(r->error) << url;
    EXPECT_EQ(*r->error, std::string("Not allowed to open url ") + url);
  }
  // Comparing the whole list shows that allowed URLs arrive unchanged and in order, and that the
  // refused ones never reached the launcher.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a", "http://example.com",
                                              "mailto:a@b.example", "tel:+86123"}));
  // The opener scope holds URL patterns only, so an ordinary document path is refused as well, and
  // the message names it.
  EXPECT_EQ(*call(p, "plugin:opener|open_path", {{"path", "/home/u/a.pdf"}})->error,
            "Not allowed to open path /home/u/a.pdf");
  EXPECT_EQ(*call(p, "plugin:opener|reveal_item_in_dir", {{"paths", {"/home/u/a.pdf"}}})->error,
            "Not allowed to open path /home/u/a.pdf");
}

TEST(OpenerPlugin, LauncherFailureIsReported) {
  // The URL passes the scope, so the error can come only from the launcher; its text must reach
  // the page unaltered.
  OpenerPlugin p(UrlScope({"https://*"}), [](const std::string&) { return Status(make_error("no browser")); });
  EXPECT_EQ(*call(p, "plugin:opener|open_url", {{"url", "https://example.com"}})->error, "no browser");
}

TEST(AppPlugin, AnswersTheBuiltInFacts) {
  AppPlugin p(built_in_app_facts());
  EXPECT_EQ(*call(p, "plugin:app|version", Json::object())->json, "0.2.0");
  EXPECT_EQ(*call(p, "plugin:app|name", Json::object())->json, "禾页");
  EXPECT_EQ(*call(p, "plugin:app|identifier", Json::object())->json, "dore.mirelo.app");
  // A command without an implementation is answered with an error that names it, so the caller is
  // not left waiting.
  EXPECT_EQ(*call(p, "plugin:app|register_listener", Json::object())->error,
            "plugin:app|register_listener is not supported by this shell");
}

}  // namespace
}  // namespace mirelo::shell::plugins
