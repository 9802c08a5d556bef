#pragma once
// The application's built-in configuration: one value, compiled in, built at start on the
// configuration thread. There is no file, environment setting or option that changes it.
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "config/assets.h"
#include "config/permissions.h"

namespace mirelo::config {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the application's own folders
};

struct WindowConfig {
  std::string label;
  std::string page;  // key of the embedded assets, without the leading "/"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::optional<int> max_width;
  std::optional<int> max_height;
};

struct BuildConfig {
  std::string dev_url;
  std::string frontend_dist;
};

struct BundleConfig {
  std::vector<std::string> icons;
  std::vector<std::string> external_bins;
  std::vector<std::string> resources;
};

struct SecurityConfig {
  std::optional<std::string> csp;  // sent with every page answer
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // with {{target}}, {{arch}}, {{current_version}} placeholders
  std::string pubkey;                  // Base64 of a minisign public-key file
  std::string windows_install_mode;
};

struct PackageInfo {
  std::string product_name;
  std::string version;
  std::string authors;
  std::string description;
};

struct AppConfig {
  Identity identity;
  std::vector<WindowConfig> windows;  // exactly one, "main"
  BuildConfig build;
  BundleConfig bundle;
  SecurityConfig security;
  UpdaterConfig updater;
  PackageInfo package;
  std::optional<std::string> webview_runtime_folder;  // a fixed web-engine runtime; none here
  const EmbeddedAssets* assets = nullptr;
  const GrantTable* grants = nullptr;  // the permission tables
};

// Builds the configuration value; fails only on broken built-in data.
Result<AppConfig> build_config();

// Checks the parts of a configuration the shell relies on.
Status validate_config(const AppConfig& config);

// The update key and the service host, as given to the build.
const std::string& updater_pubkey();
const std::string& configured_service_host();

// The page's content security policy: scripts, styles, pictures, fonts and connections only
// from our own schemes and the service hosts (the origins of the HTTP scope), so that text
// the service sends cannot make the page load anything from elsewhere.
const std::string& content_security_policy();

}  // namespace mirelo::config
