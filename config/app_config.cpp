/*
 * Assembles the program's one AppConfig from constants and build-time macros, and hands it out
 * only after validate_config has accepted it. build_config fills the value section by section,
 * takes the policy, update key and service host from the accessors above it, and attaches the
 * asset and grant tables by pointer. The accessors build their string on the first call and return
 * the same reference afterwards, so the policy and the update endpoint name the same host.
 */
#include "config/app_config.h"

#include "config/permissions.h"

#ifndef MIRELO_UPDATER_PUBKEY
#define MIRELO_UPDATER_PUBKEY ""
#endif
#ifndef MIRELO_SERVICE_HOST
#define MIRELO_SERVICE_HOST "127.0.0.1:10003"
#endif

namespace mirelo::config {

const std::string& updater_pubkey() {
  static const std::string key = MIRELO_UPDATER_PUBKEY;
  return key;
}

const std::string& configured_service_host() {
  static const std::string host = MIRELO_SERVICE_HOST;
  return host;
}

const std::string& content_security_policy() {
  static const std::string policy = [] {
    // The same two origins as the HTTP scope: the service host and the local service.
    const std::string hosts = "https://" + configured_service_host() + " http://127.0.0.1:10003";
    // Our page scheme by name as well as 'self': a custom scheme's own origin is matched by both.
    const std::string self = "'self' mirelo:";
    // WebAssembly (the outline rasteriser) may be compiled; text may still never become script.
    return "default-src " + self + "; script-src " + self + " 'wasm-unsafe-eval'; style-src " + self +
           " 'unsafe-inline'; img-src " + self + " blob: data: " + hosts + "; font-src " + self +
           " blob: data:; connect-src " + self + " mirelo-ipc: mirelo-anchor: blob: data: " + hosts +
           "; worker-src " + self + " blob:; frame-src " + self + " blob:; object-src 'none'; base-uri 'self'";
  }();
  return policy;
}

Status validate_config(const AppConfig& config) {
  // The size is tested first, so windows[0] is not read from an empty vector.
  if (config.windows.size() != 1 || config.windows[0].label != "main") {
    return make_error("the configuration must hold exactly the window \"main\"");
  }
  // Asset keys begin with "/" and page names do not: "index.html" is looked up as "/index.html".
  // The null test has to stay in front of the lookup.
  if (!config.assets || !config.assets->contains("/" + config.windows[0].page)) {
    return make_error("the embedded assets hold no \"" + config.windows[0].page + "\"");
  }
  if (config.identity.identifier.empty() || config.identity.version.empty()) {
    return make_error("the configuration has no application identifier or version");
  }
  return ok_status();
}

Result<AppConfig> build_config() {
  AppConfig c;
  c.identity = {"禾页", "0.2.0", "dore.mirelo.app"};
  WindowConfig main;
  main.label = "main";
  main.page = "index.html";
  main.title = "禾页 · ze，vaz";
  main.width = 1280;
  main.height = 820;
  main.min_width = 1024;
  main.min_height = 640;
  c.windows.push_back(main);
  c.build = {"http://127.0.0.1:1422/", "../dist"};
  c.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                    "icons/icon.ico"};
  c.bundle.external_bins = {"binaries/SumatraPDF"};
  c.security.csp = content_security_policy();
  c.updater.endpoints = {"https://" + configured_service_host() +
                         "/api/v1/mirelo/updater?target={{target}}-{{arch}}&current_version={{current_version}}"};
  c.updater.pubkey = updater_pubkey();
  c.updater.windows_install_mode = "passive";
  c.package = {c.identity.product_name, c.identity.version, "the maker", "a placeholder description"};
  // Only addresses are stored, so copies of the configuration share both tables and own neither.
  c.assets = &embedded_assets();
  c.grants = &grant_table();
  // Validation comes last because it reads the windows, the identity and the assets set above.
  if (Status s = validate_config(c); !s) return make_error(s.error());
  return c;
}

}  // namespace mirelo::config
