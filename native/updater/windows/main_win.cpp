// mirelo-updater.exe: the Windows self-update. Asks the built-in endpoint for a newer release;
// when there is one, downloads and checks it and starts its installer in the built-in mode, then
// exits with 0 (the installer replaces this program's files). "--version" prints the version.
// A test build (MIRELO_UPDATER_TESTING) also takes --endpoint URL and --pubkey TEXT, so a test
// can point it at a service on a port picked at run time and at its own key.
#include <cstdio>
#include <string>

#include "updater/windows/updater_win.h"
#include "updater/windows/winhttp_client.h"

#ifndef MIRELO_VERSION
#error "MIRELO_VERSION must name the version this program is built as"
#endif
#ifndef MIRELO_UPDATER_ENDPOINT
#define MIRELO_UPDATER_ENDPOINT ""
#endif
#ifndef MIRELO_UPDATER_PUBKEY
#define MIRELO_UPDATER_PUBKEY ""
#endif
#ifndef MIRELO_UPDATER_INSTALL_MODE
#define MIRELO_UPDATER_INSTALL_MODE "passive"
#endif

namespace {

using namespace mirelo::updater::windows;

int fail(const std::string& why) {
  std::printf("[updater] failed: %s\n", why.c_str());
  std::fflush(stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string endpoint = MIRELO_UPDATER_ENDPOINT;
  std::string pubkey = MIRELO_UPDATER_PUBKEY;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--version") {
      std::printf("%s\n", MIRELO_VERSION);
      return 0;
    }
#ifdef MIRELO_UPDATER_TESTING
    if (a == "--endpoint" && i + 1 < argc) {
      endpoint = argv[++i];
      continue;
    }
    if (a == "--pubkey" && i + 1 < argc) {
      pubkey = argv[++i];
      continue;
    }
#endif
    std::fprintf(stderr, "usage: mirelo-updater [--version]\n");
    return 2;
  }
  auto mode = parse_install_mode(MIRELO_UPDATER_INSTALL_MODE);
  if (!mode) return fail(mode.error());
  auto settings = settings_for_this_program(MIRELO_VERSION, endpoint_for_host(endpoint), pubkey, mode.value());
  if (!settings) return fail(settings.error());
  auto http = make_winhttp_client();
  std::printf("[updater] check_start current=%s\n", MIRELO_VERSION);
  auto offer = check_for_update(settings.value(), *http);
  if (!offer) return fail(offer.error());
  if (!offer.value()) {
    std::printf("[updater] check_done no_update\n");
    return 0;
  }
  const Offer& o = *offer.value();
  std::printf("[updater] check_done available current=%s latest=%s date=%s\n", MIRELO_VERSION, o.version.c_str(),
              o.date.c_str());
  std::fflush(stdout);
  std::uint64_t downloaded = 0;
  DownloadEvents events;
  events.started = [](std::optional<std::uint64_t> total) {
    std::printf("[updater] download_started total_bytes=%llu\n", static_cast<unsigned long long>(total.value_or(0)));
  };
  events.progress = [&](std::size_t n) { downloaded += n; };
  events.finished = [&] {
    std::printf("[updater] download_finished bytes=%llu\n", static_cast<unsigned long long>(downloaded));
  };
  auto start = [](const InstallerLaunch& launch) {
    std::printf("[updater] installer_start %s\n", launch.command_line.c_str());
    std::fflush(stdout);
    return start_installer(launch);
  };
  if (auto done = download_and_start(settings.value(), o, *http, events, start); !done) return fail(done.error());
  std::printf("[updater] install_handed_over version=%s\n", o.version.c_str());
  std::fflush(stdout);
  return 0;
}
