/*
 * Checks the text of the scripts put into the page: values are filled in, event calls keep their
 * channel id quoted, and each script yields a quoted SHA-256 source. Everything is compared as
 * strings; no JavaScript runs here.
 */
#include "shell/page/scripts.h"

#include <gtest/gtest.h>

namespace mirelo::shell {
namespace {

TEST(InjectedScripts, TokenAndAppFactsAreFilledIn) {
  std::string ipc = ipc_script("abc123");
  EXPECT_NE(ipc.find("var TOKEN = \"abc123\";"), std::string::npos);
  // No placeholder may be left behind, or the page would send that instead of the token.
  EXPECT_EQ(ipc.find("__MIRELO_IPC_TOKEN__"), std::string::npos);
  EXPECT_NE(ipc.find("mirelo-ipc://localhost/"), std::string::npos);
  std::string app = app_script(R"({"version":"0.2.0"})");
  EXPECT_NE(app.find(R"(Object.freeze({"version":"0.2.0"}))"), std::string::npos);
  EXPECT_NE(std::string(kOpenerScript).find("plugin:opener|open_url"), std::string::npos);
}

TEST(InjectedScripts, EmitKeepsTheChannelIdInsideItsString) {
  EXPECT_EQ(emit_script("__CHANNEL__:3", R"({"event":"Started"})"),
            R"(window.__MIRELO_IPC__&&window.__MIRELO_IPC__.__emit("__CHANNEL__:3",{"event":"Started"});)");
  // The quote is escaped and the newline dropped, so the id cannot end its string early and run as
  // code.
  EXPECT_EQ(emit_script("1\");alert(1);//\n", "null"),
            R"(window.__MIRELO_IPC__&&window.__MIRELO_IPC__.__emit("1\");alert(1);//",null);)");
  // An undoubled backslash would escape the closing quote.
  EXPECT_EQ(emit_script("a\\", "0"), R"(window.__MIRELO_IPC__&&window.__MIRELO_IPC__.__emit("a\\",0);)");
}

}  // namespace
}  // namespace mirelo::shell

namespace mirelo::shell {
namespace {

TEST(InjectedScripts, HashSourcesOfTheThreeScripts) {
  auto hashes = script_hashes({ipc_script("t"), app_script("{}"), kOpenerScript});
  ASSERT_EQ(hashes.size(), 3u);
  for (const auto& h : hashes) {
    // 8 characters of opening quote and "sha256-", 44 of base64 for the 32-byte digest, and 1
    // closing quote make 53.
    EXPECT_EQ(h.size(), 53u) << h;
    EXPECT_EQ(h.rfind("'sha256-", 0), 0u);
    EXPECT_EQ(h.back(), '\'');
  }
  // SHA-256 of "abc", a published test vector.
  EXPECT_EQ(script_hashes({"abc"}).at(0), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

}  // namespace
}  // namespace mirelo::shell
