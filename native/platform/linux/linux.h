#pragma once
// The Linux layers, exposed so the tests can point them at their own files and servers.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace mirelo::platform::linux_impl {

inline constexpr const char* kViewerFileName = "SumatraPDF";

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> real_env(const std::string& name);

class PosixProcessRunner final : public ProcessRunner {
 public:
  Result<ProcessResult> run(const Command& command) override;
};

// $XDG_CONFIG_HOME (or $HOME/.config) joined with the application identifier.
class XdgFolders final : public Folders {
 public:
  explicit XdgFolders(EnvLookup env = real_env) : env_(std::move(env)) {}
  Result<fs::path> current_exe() override;
  Result<fs::path> app_config_dir(const std::string& identifier) override;

 private:
  EnvLookup env_;
};

// The first of the files that holds a non-blank identifier.
class MachineIdFile final : public MachineIdentity {
 public:
  explicit MachineIdFile(std::vector<fs::path> files = {"/etc/machine-id",
                                                        "/var/lib/dbus/machine-id"})
      : files_(std::move(files)) {}
  std::optional<std::string> machine_guid() override;

 private:
  std::vector<fs::path> files_;
};

// GIO's default application for the file's type, given the file as one argument.
class GioLauncher final : public Launcher {
 public:
  Status open_with_default(const std::string& path) override;
};

// CUPS destinations as `Name` / `PrinterStatus` / `IsDefault` entries; `lp` for printing.
class CupsPrinters final : public Printers {
 public:
  Result<PrinterListing> listing() override;
  Command print_command(const std::string& path,
                        const std::optional<std::string>& printer) override;
};
Command lp_command(const std::string& path, const std::optional<std::string>& printer);
// The state text of a destination from its CUPS options, worded so the shared state map
// reads it ("Normal", "Printing", "Paused", "Offline", "Error", "Unknown").
std::string cups_state_text(const char* printer_state, const char* state_reasons,
                            const char* accepting_jobs);

// PRETTY_NAME of os-release, else `uname -sr`.
class OsReleaseVersion final : public SystemVersion {
 public:
  OsReleaseVersion(ProcessRunner& runner,
                   std::vector<fs::path> files = {"/etc/os-release", "/usr/lib/os-release"})
      : runner_(runner), files_(std::move(files)) {}
  std::optional<std::string> version_line() override;

 private:
  ProcessRunner& runner_;
  std::vector<fs::path> files_;
};
// The value of PRETTY_NAME in an os-release text (quotes and escapes removed); none if absent.
std::optional<std::string> os_release_pretty_name(const std::string& text);

}  // namespace mirelo::platform::linux_impl
