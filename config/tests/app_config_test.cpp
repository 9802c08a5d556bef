/*
 * Compares the built configuration with values written out by hand, feeds damaged copies to
 * validate_config, and takes the content security policy apart directive by directive. A constant
 * changed in build_config has to be changed here as well. Values that depend on the build, such as
 * the host and the update key, are compared with their accessors, so the tests hold for other
 * build settings. build_config itself needs the embedded table to hold "/index.html", or the first
 * two tests stop at once.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <set>
#include <map>

#include "config/app_config.h"

namespace mirelo::config {
namespace {

TEST(AppConfig, BuiltInValues) {
  auto r = build_config();
  ASSERT_TRUE(r) << r.error();
  const AppConfig& c = r.value();
  EXPECT_EQ(c.identity.product_name, "禾页");
  EXPECT_EQ(c.identity.version, "0.2.0");
  EXPECT_EQ(c.identity.identifier, "dore.mirelo.app");
  // ASSERT and not EXPECT, because windows[0] is read next.
  ASSERT_EQ(c.windows.size(), 1u);
  const WindowConfig& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "禾页 · ze，vaz");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 820);
  EXPECT_EQ(w.min_width, 1024);
  EXPECT_EQ(w.min_height, 640);
  EXPECT_FALSE(w.max_width || w.max_height);
  EXPECT_EQ(c.build.dev_url, "http://127.0.0.1:1422/");
  EXPECT_EQ(c.build.frontend_dist, "../dist");
  EXPECT_EQ(c.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                       "icons/128x128@2x.png", "icons/icon.icns",
                                                       "icons/icon.ico"}));
  EXPECT_EQ(c.bundle.external_bins, std::vector<std::string>{"binaries/SumatraPDF"});
  EXPECT_TRUE(c.bundle.resources.empty());
  ASSERT_TRUE(c.security.csp);
  EXPECT_EQ(*c.security.csp, content_security_policy());
  EXPECT_FALSE(c.webview_runtime_folder);
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  // The double braces stay as they are: the configuration carries the placeholders and fills none
  // of them.
  EXPECT_EQ(c.updater.endpoints[0], "https://" + configured_service_host() +
                                        "/api/v1/mirelo/updater?target={{target}}-{{arch}}"
                                        "&current_version={{current_version}}");
  EXPECT_EQ(c.updater.pubkey, updater_pubkey());
  EXPECT_EQ(c.updater.windows_install_mode, "passive");
  EXPECT_EQ(c.package.version, "0.2.0");
  ASSERT_NE(c.assets, nullptr);
  EXPECT_TRUE(c.assets->contains("/index.html"));
  EXPECT_NE(c.grants, nullptr);
}

TEST(AppConfig, ValidationCatchesBrokenData) {
  auto good = build_config();
  ASSERT_TRUE(good);
  // Each copy breaks a single thing, so its refusal comes from the check meant for it.
  AppConfig no_window = good.value();
  no_window.windows.clear();
  // The second window is labelled "main" too, so only the count is wrong.
  AppConfig two = good.value();
  two.windows.push_back(two.windows[0]);
  AppConfig wrong_page = good.value();
  wrong_page.windows[0].page = "missing.html";
  AppConfig no_assets = good.value();
  no_assets.assets = nullptr;
  for (const AppConfig* c : {&no_window, &two, &wrong_page, &no_assets}) {
    EXPECT_FALSE(validate_config(*c));
  }
  // The untouched value passes, which shows that the refusals above come from the damage.
  EXPECT_TRUE(validate_config(good.value()));
}

}  // namespace
// Every fetching directive names only our schemes, the service hosts and the page's own blob:
// and data: pictures; nothing allows script from text (eval) or any host at all.
TEST(AppConfig, ThePolicyAllowsOnlyOurOriginsAndTheServiceHosts) {
  // Sets make the comparison independent of the order in which a directive lists its sources.
  std::map<std::string, std::set<std::string>> directives;
  std::istringstream in(content_security_policy());
  for (std::string part; std::getline(in, part, ';');) {
    std::istringstream words(part);
    std::string name, source;
    // The first word of each part is the directive's name; >> skips the space left after the
    // semicolon.
    words >> name;
    while (words >> source) directives[name].insert(source);
  }
  const std::set<std::string> ours = {"'self'", "mirelo:"};
  const std::set<std::string> hosts = {"https://" + configured_service_host(), "http://127.0.0.1:10003"};
  // The first set is taken by value, so ours and hosts stay unchanged through the nested calls.
  auto with = [](std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  // operator[] gives an empty set for an absent directive, so a missing one fails the comparison.
  EXPECT_EQ(directives["default-src"], ours);
  EXPECT_EQ(directives["script-src"], with(ours, {"'wasm-unsafe-eval'"}));
  EXPECT_EQ(directives["style-src"], with(ours, {"'unsafe-inline'"}));
  EXPECT_EQ(directives["img-src"], with(with(ours, hosts), {"blob:", "data:"}));
  EXPECT_EQ(directives["connect-src"], with(with(ours, hosts), {"mirelo-ipc:", "mirelo-anchor:", "blob:", "data:"}));
  EXPECT_EQ(directives["worker-src"], with(ours, {"blob:"}));
  EXPECT_EQ(directives["object-src"], std::set<std::string>{"'none'"});
  for (const auto& [name, sources] : directives)
    for (const auto& s : sources) {
      // The loop also covers directives not compared above, such as font-src and frame-src.
      EXPECT_EQ(s.find('*'), std::string::npos) << name;
      // The whole quoted word is compared, so 'wasm-unsafe-eval' does not trip this.
      EXPECT_NE(s, "'unsafe-eval'") << name;
    }
}

}  // namespace mirelo::config
