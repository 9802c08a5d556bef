/*
 * Turns the install mode and the package's file name into the exact program and command line to
 * start. The two parsers give the enums that installer_launch takes, and it then builds either an
 * msiexec call or a direct start of the NSIS installer. Nothing is started here and no file is
 * looked at; unusable input comes back as an error.
 */
#include "updater/windows/installer_command.h"

#include <algorithm>
#include <cctype>

#include "platform/windows/commands.h"

namespace mirelo::updater::windows {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A full Windows path ("C:\..." or "\\server\..."): NSIS ignores a relative "/D=".
bool absolute_windows_path(std::string_view p) {
  // The separator is required because "C:name" is relative to the current folder of drive C.
  if (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && (p[2] == '\\' || p[2] == '/'))
    return true;
  return p.size() >= 3 && p[0] == '\\' && p[1] == '\\';
}

}  // namespace

// The match is exact, capitals included, so "Passive" is an error.
Result<InstallMode> parse_install_mode(std::string_view text) {
  if (text == "passive") return InstallMode::passive;
  if (text == "quiet") return InstallMode::quiet;
  if (text == "basicUi") return InstallMode::basic_ui;
  return make_error("unknown install mode \"" + std::string(text) + "\" (passive, quiet or basicUi)");
}

// The ending is compared without regard to case, so "Setup.EXE" is an NSIS installer; the error
// keeps the name as it was given.
Result<InstallerKind> installer_kind(std::string_view file_name) {
  const std::string name = lower(file_name);
  if (ends_with(name, ".exe")) return InstallerKind::nsis;
  if (ends_with(name, ".msi")) return InstallerKind::msi;
  return make_error("the package \"" + std::string(file_name) + "\" is neither an installer (.exe) nor an .msi");
}

Result<InstallerLaunch> installer_launch(InstallerKind kind, InstallMode mode, const std::string& installer,
                                         const std::string& install_dir, const std::string& system_dir) {
  if (!absolute_windows_path(installer)) return make_error("the installer's path is not a full path: " + installer);
  if (kind == InstallerKind::msi) {
    // msiexec is named by its full path, so no search order decides which program runs. Only this
    // branch needs system_dir, and only the NSIS branch below needs install_dir.
    if (system_dir.empty()) return make_error("the system folder (for msiexec) is unknown");
    std::string msiexec = system_dir;
    if (msiexec.back() != '\\') msiexec += '\\';
    msiexec += "msiexec.exe";
    const char* ui = mode == InstallMode::passive ? "/passive" : mode == InstallMode::quiet ? "/quiet" : "/qb";
    return InstallerLaunch{msiexec, platform::windows::windows_command_line(msiexec, {"/i", installer, ui, "/norestart"})};
  }
  if (!absolute_windows_path(install_dir)) return make_error("the install folder is not a full path: " + install_dir);
  // NSIS takes everything after "/D=" as the folder, spaces included, so it cannot be quoted;
  // a quote or a line end in it would end it early.
  if (install_dir.find_first_of("\"\r\n") != std::string::npos)
    return make_error("the install folder's name cannot be given to the installer: " + install_dir);
  // Trailing separators are dropped, but never below three characters: "C:\Apps\" becomes
  // "C:\Apps", while "C:\" keeps the one that makes it a root.
  std::string dir = install_dir;
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  // Only the program's name goes through windows_command_line. The switches are appended as plain
  // text, because "/D=" must stay unquoted and come last; basic_ui adds no switch.
  std::string line = platform::windows::windows_command_line(installer, {});
  if (mode == InstallMode::passive) line += " /PASSIVE";
  if (mode == InstallMode::quiet) line += " /S";
  line += " /D=" + dir;
  return InstallerLaunch{installer, line};
}

}  // namespace mirelo::updater::windows
