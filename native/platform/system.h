#pragma once
// What the native commands need from the operating system, one interface per concern.
// linux/ and windows/ implement them; the build picks one (make_platform()).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/process.h"

namespace mirelo::platform {

namespace fs = std::filesystem;

class Folders {
 public:
  virtual ~Folders() = default;
  // Full path of the running executable; error: the system's error text.
  virtual Result<fs::path> current_exe() = 0;
  // The configuration folder of the application with this identifier; error: why it cannot
  // be determined.
  virtual Result<fs::path> app_config_dir(const std::string& identifier) = 0;
};

class MachineIdentity {
 public:
  virtual ~MachineIdentity() = default;
  // The machine's stable identifier as stored by the system (untrimmed); none when it is
  // missing or unreadable.
  virtual std::optional<std::string> machine_guid() = 0;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Opens the file with its default program without waiting for it; error: system text.
  virtual Status open_with_default(const std::string& path) = 0;
};

// The printer list as the system tool gave it: a JSON text of entries with `Name`,
// `PrinterStatus` and `IsDefault`, and the tool's exit code.
struct PrinterListing {
  std::optional<int> exit_code;
  std::string out;  // raw bytes
};

class Printers {
 public:
  virtual ~Printers() = default;
  // Error only when the listing tool cannot be started (full rejection text).
  virtual Result<PrinterListing> listing() = 0;
  // The child that submits the file to a printer (the default one without a name).
  virtual Command print_command(const std::string& path,
                                const std::optional<std::string>& printer) = 0;
};

class SystemVersion {
 public:
  virtual ~SystemVersion() = default;
  // The system's one-line version text; none when it cannot be had.
  virtual std::optional<std::string> version_line() = 0;
};

// The real implementations of this system.
struct Platform {
  std::unique_ptr<ProcessRunner> runner;
  std::unique_ptr<Folders> folders;
  std::unique_ptr<MachineIdentity> identity;
  std::unique_ptr<Launcher> launcher;
  std::unique_ptr<Printers> printers;
  std::unique_ptr<SystemVersion> version;
  std::string name;                // `platform` of the device record
  std::string fallback_os_version;  // when the version line cannot be had
  std::string viewer_file_name;     // the PDF viewer beside the executable
};

Platform make_platform();

}  // namespace mirelo::platform
