/*
 * Drives a Router with plugins, a handler and an access check that all write to one shared log.
 * Each test sends a command by name and then compares the reply and, where order matters, the log.
 * That shows not only what was answered but also who was asked first and who was never reached.
 */
#include "shell/ipc/router.h"

#include <gtest/gtest.h>

#include "fake_reply.h"

namespace mirelo::shell {
namespace {

using native::testing::FakeReply;
using native::testing::json_call;

struct NamedPlugin : Plugin {
  std::string label;
  // Borrowed from the rig, which must outlive the plugin.
  std::vector<std::string>* log;
  NamedPlugin(std::string l, std::vector<std::string>* g) : label(std::move(l)), log(g) {}
  std::string name() const override { return label; }
  void handle(Invocation call) override {
    log->push_back(label + " " + call.command);
    call.reply->resolve(Json("from " + label));
  }
};

struct RouterRig {
  // Declared before the router so that it is destroyed after it: the router owns plugins that
  // point here. The lambdas below also capture this, so a rig must stay where it was built.
  std::vector<std::string> log;
  Router router;
  explicit RouterRig(bool with_check) {
    router.add_plugin(std::make_unique<NamedPlugin>("opener", &log));
    router.add_plugin(std::make_unique<NamedPlugin>("fs", &log));
    // Returning false without replying leaves the answer to the router, which then reports the
    // command as not found.
    router.set_handler([this](Invocation& call) {
      if (call.command != "greet") return false;
      log.push_back("handler greet");
      call.reply->resolve(Json("hi"));
      return true;
    });
    if (with_check) {
      router.set_access_check([this](const std::string& cmd, const CallerContext& caller) -> std::optional<std::string> {
        log.push_back("check " + cmd + " " + caller.window_label);
        if (cmd == "plugin:fs|remove") return "fs.remove not allowed on window \"main\"";
        return std::nullopt;
      });
    }
  }
  std::shared_ptr<FakeReply> send(const std::string& cmd) {
    auto reply = std::make_shared<FakeReply>();
    router.route(json_call(cmd, Json::object(), reply));
    // A call must be answered exactly once, so both a forgotten reply and a double one fail here,
    // whatever the test itself looks at.
    EXPECT_EQ(reply->answers, 1) << cmd;
    return reply;
  }
};

TEST(Router, ParsesPluginNames) {
  auto p = parse_plugin_command("plugin:fs|write_file");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->group, "fs");
  EXPECT_EQ(p->command, "write_file");
  EXPECT_FALSE(parse_plugin_command("greet"));
  EXPECT_FALSE(parse_plugin_command("Plugin:fs|x"));
  // A name without the bar still parses, with an empty command, so it counts as a plugin call and
  // does not fall through to the handler.
  auto bare = parse_plugin_command("plugin:fs");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->command, "");
}

TEST(Router, WithoutAnAccessCheckEveryPluginCallIsRefused) {
  RouterRig s(false);
  EXPECT_EQ(s.send("plugin:opener|open_url")->error, "Command open_url not allowed by ACL");
  // The refusal comes before the plugin is reached. The handler's own commands need no access
  // check, as greet shows next.
  EXPECT_TRUE(s.log.empty());
  EXPECT_EQ(s.send("greet")->json_text, "\"hi\"");
}

TEST(Router, PluginCallsPassTheCheckThenReachTheirPlugin) {
  RouterRig s(true);
  EXPECT_EQ(s.send("plugin:fs|write_file")->json_text, "\"from fs\"");
  // The check runs first, and the plugin receives the full name, not just the part after the bar.
  EXPECT_EQ(s.log, (std::vector<std::string>{"check plugin:fs|write_file main", "fs plugin:fs|write_file"}));
  s.log.clear();
  EXPECT_EQ(s.send("plugin:fs|remove")->error, "fs.remove not allowed on window \"main\"");
  EXPECT_EQ(s.log, std::vector<std::string>{"check plugin:fs|remove main"});
  s.log.clear();
  auto missing = s.send("plugin:nope|x");
  EXPECT_EQ(missing->error, "plugin nope not found");
  for (const char* bad : {"plugin:fs", "plugin:|x", "plugin:fs|"}) {
    EXPECT_TRUE(s.send(bad)->error) << bad;
  }
  // Only the well-formed name reached the check, so the three malformed ones were refused earlier.
  // The unknown plugin was checked before it was reported as not found.
  EXPECT_EQ(s.log, std::vector<std::string>{"check plugin:nope|x main"});
}

TEST(Router, OtherNamesGoToTheHandlerOrAreNotFound) {
  RouterRig s(true);
  EXPECT_EQ(s.send("greet")->json_text, "\"hi\"");
  EXPECT_EQ(s.send("PRINT_PDF")->error, "Command PRINT_PDF not found");
  // A router with no handler gives the same error as one whose handler declines.
  Router empty;
  auto reply = std::make_shared<FakeReply>();
  empty.route(json_call("greet", Json::object(), reply));
  EXPECT_EQ(reply->error, "Command greet not found");
}

TEST(Router, KeepsRegistrationOrder) {
  RouterRig s(true);
  ASSERT_EQ(s.router.plugins().size(), 2u);
  EXPECT_EQ(s.router.plugins()[0]->name(), "opener");
  EXPECT_EQ(s.router.plugins()[1]->name(), "fs");
}

}  // namespace
}  // namespace mirelo::shell
