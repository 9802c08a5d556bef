#pragma once
// "plugin:updater|check" and "plugin:updater|download_and_install": asks the configured update
// endpoint for a newer release, downloads its package into a private folder, checks the package's
// minisign signature against the configured key, puts its files in place of the installed ones
// and starts the new program once this one has ended.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/plugins/command_plugin.h"
#include "updater/offer.h"

namespace mirelo::shell::plugins {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // with {{target}}, {{arch}} and {{current_version}}
  std::string pubkey;                  // minisign public key (Base64 of the key file)
  std::string target;                  // the system's name, "linux"
  std::string arch;                    // "x86_64"
  std::string current_version;
  std::string install_dir;             // the folder the running executable lives in
  std::string executable_name;         // its file name there
  std::string work_dir;                // private folder for downloads, outside every page scope
  std::vector<std::string> relaunch_args;  // the arguments the program was started with
  long long max_package_bytes = 2048LL << 20;  // a package above this is refused
};

// From the built-in configuration and the running executable.
UpdaterSettings built_in_updater_settings();

// The endpoint's scheme follows the configured host: plain http only for a loopback host.
std::string endpoint_for_host(const std::string& endpoint);

// Only https, or http to a loopback host, for the endpoint and the packages.
bool updater_url_allowed(const std::string& url);

// Starts the program whose file `program_fd` is (at `exe`, with `args`) once this process has
// ended; it keeps this process's environment, standard output and standard error.
Status start_after_exit(int program_fd, const std::string& exe, const std::vector<std::string>& args);

// What the endpoint said, checked: nullopt when there is nothing newer than `current`.
using Release = updater::Offer;
Result<std::optional<Release>> parse_release(long status, const std::string& body, const std::string& current,
                                             const std::string& target_key);

class UpdaterPlugin : public CommandPlugin {
 public:
  // Starts the new program from `program_fd` (its file, at `exe`) with `args` once the update is
  // in place; the host then exits.
  using Relaunch =
      std::function<Status(int program_fd, const std::string& exe, const std::vector<std::string>& args)>;

  UpdaterPlugin();
  explicit UpdaterPlugin(UpdaterSettings settings, Relaunch relaunch = {});
  ~UpdaterPlugin() override;
  void start(HostServices& host) override { host_ = &host; }

 private:
  void check(Invocation& call);
  void download_and_install(Invocation& call);
  Status install_release(const Release& release, const std::string& channel);

  UpdaterSettings settings_;
  Relaunch relaunch_;
  HostServices* host_ = nullptr;
  std::mutex mu_;
  long long next_rid_ = 1;
  std::map<long long, Release> pending_;
  std::atomic<bool> installing_{false};
  std::unique_ptr<WorkQueue> checks_;
  std::unique_ptr<WorkQueue> installs_;
};

}  // namespace mirelo::shell::plugins
