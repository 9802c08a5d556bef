#pragma once
// Self-update on Windows: ask the endpoint, download the offered installer into a private folder
// while hashing it, check its minisign signature and signed version, then start it in the
// configured mode. The caller exits with 0 once it has started; the installer replaces the
// program's files.
//
//   auto http = make_winhttp_client();
//   auto offer = check_for_update(settings, *http);
//   if (offer && offer.value()) download_and_start(settings, *offer.value(), *http, events, start_installer);
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "updater/windows/http_client.h"
#include "updater/windows/installer_command.h"
#include "updater/windows/update_offer.h"

namespace mirelo::updater::windows {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // with {{target}}, {{arch}} and {{current_version}}
  std::string pubkey;                  // minisign public key (Base64 of the key file)
  std::string target = "windows";
  std::string arch = "x86_64";
  std::string current_version;
  std::string install_dir;  // the folder the installer installs into: the running program's
  std::string work_dir;     // where the download is kept, the user's own
  InstallMode mode = InstallMode::passive;
  std::uint64_t max_package_bytes = 2048ULL << 20;  // a package above this is refused
};

// This program's settings: its folder as the install folder, the download folder under the
// user's local application data ("dore.mirelo.app\update").
Result<UpdaterSettings> settings_for_this_program(const std::string& version, const std::string& endpoint,
                                                  const std::string& pubkey, InstallMode mode);

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> progress;
  std::function<void()> finished;
};

// Starts the installer. The installer's file is held open against every writer while this runs.
using StartInstaller = std::function<Status(const InstallerLaunch& launch)>;

// CreateProcess with the launch's command line; the installer runs on after this process ends.
Status start_installer(const InstallerLaunch& launch);

// Nothing newer: an empty offer. Each endpoint in turn until one answers.
Result<std::optional<Offer>> check_for_update(const UpdaterSettings& settings, HttpClient& http);

// Refuses before any download a signature that is not by the configured key, or whose signed
// version is not the offered one, not newer than the running one, or for another target; after
// the download, a package whose bytes the signature does not cover. Then starts the installer.
Status download_and_start(const UpdaterSettings& settings, const Offer& offer, HttpClient& http,
                          const DownloadEvents& events, const StartInstaller& start);

}  // namespace mirelo::updater::windows
