#pragma once
// How a downloaded installer is started for the configured install mode. Plain C++ (no Windows
// headers), so the exact command lines are checked by the tests.
#include <string>
#include <string_view>

#include "common/result.h"

namespace mirelo::updater::windows {

// The configuration's `installMode`: "passive" (a progress window, no questions), "quiet"
// (nothing shown) or "basicUi" (the installer's own pages).
enum class InstallMode { passive, quiet, basic_ui };
Result<InstallMode> parse_install_mode(std::string_view text);

// An NSIS installer (".exe") or a Windows Installer package (".msi"), by the file's name.
enum class InstallerKind { nsis, msi };
Result<InstallerKind> installer_kind(std::string_view file_name);

struct InstallerLaunch {
  std::string program;       // what CreateProcess starts
  std::string command_line;  // its whole command line, the program's name first
};

// NSIS: our installer takes "/PASSIVE" (only its progress page, closing itself) or NSIS's own
// "/S", and the folder to install into as "/D=" — last and unquoted, as NSIS reads it. An MSI
// goes through msiexec (in `system_dir`) with "/passive", "/quiet" or "/qb".
Result<InstallerLaunch> installer_launch(InstallerKind kind, InstallMode mode, const std::string& installer,
                                         const std::string& install_dir, const std::string& system_dir);

}  // namespace mirelo::updater::windows
