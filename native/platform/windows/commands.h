#pragma once
// The Windows children and the registry value decoding. Plain C++ (no Windows headers) so the
// exact argument vectors are checked by the tests on every system.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace mirelo::platform::windows {

inline constexpr const char* kViewerFileName = "SumatraPDF.exe";

// Lists the printers with `Name`, `PrinterStatus` and `IsDefault`, compressed JSON on one line.
extern const char* const kListPrintersScript;

Command list_printers_command();
Command print_verb_command(const std::string& path, const std::optional<std::string>& printer);
Command version_command();

// A registry string value (REG_SZ 1, REG_EXPAND_SZ 2, REG_MULTI_SZ 7) as UTF-8: parts of a
// multi-string joined with line feeds, trailing NULs dropped. None for any other type.
std::optional<std::string> decode_registry_string(unsigned long type, std::u16string_view data);
std::string utf16_to_utf8(std::u16string_view text);

// The command line CreateProcess gets: each argument quoted by the rules the C runtime's
// argument parser undoes, so it arrives as the same single argument.
std::string windows_command_line(const std::string& program, const std::vector<std::string>& args);

class PowerShellPrinters final : public Printers {
 public:
  explicit PowerShellPrinters(ProcessRunner& runner) : runner_(runner) {}
  Result<PrinterListing> listing() override;
  Command print_command(const std::string& path,
                        const std::optional<std::string>& printer) override {
    return print_verb_command(path, printer);
  }

 private:
  ProcessRunner& runner_;
};

class CmdVersion final : public SystemVersion {
 public:
  explicit CmdVersion(ProcessRunner& runner) : runner_(runner) {}
  std::optional<std::string> version_line() override;

 private:
  ProcessRunner& runner_;
};

}  // namespace mirelo::platform::windows
