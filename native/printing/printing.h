#pragma once
// The print, open and printer-listing commands, written once for every system.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/system.h"
#include "printing/viewer_protocol.h"

namespace mirelo::printing {

using LogSink = std::function<void(const std::string& line)>;
// Writes the line to standard output and flushes it.
void stdout_log(const std::string& line);

struct Context {
  platform::ProcessRunner& runner;
  platform::Folders& folders;
  platform::Launcher& launcher;
  platform::Printers& printers;
  std::string viewer_file_name;
  LogSink log = stdout_log;
  // Starts the viewer and waits for it; `runner.run` when unset. The host's keeps its window
  // working meanwhile and gives up waiting once the window has been closed.
  std::function<Result<platform::ProcessResult>(const platform::Command&)> run_viewer = nullptr;
};

struct PrinterInfo {
  std::string name;
  std::string status;  // "idle", "printing", "disabled", "unknown"
  bool is_default = false;
  bool operator==(const PrinterInfo&) const = default;
};
// Members in this order: name, status, is_default.
nlohmann::ordered_json to_json(const PrinterInfo& info);

// A cancelled dialog (kViewerCancelledExitCode) answers "cancelled". With a printer, the viewer
// is also given "-print-to" and the name, which its dialog preselects.
Result<std::string> print_pdf_native_dialog(Context& ctx, const std::string& path,
                                            const std::optional<std::string>& printer = std::nullopt);
Result<std::string> open_pdf_external(Context& ctx, const std::string& path);
Result<std::string> print_pdf(Context& ctx, const std::string& path,
                              const std::optional<std::string>& printer);
Result<std::vector<PrinterInfo>> list_printers(Context& ctx);

std::optional<PrinterInfo> parse_printer_entry(const nlohmann::json& entry);
// "idle", "printing", "disabled" or "unknown" for a lower-cased state text.
std::string map_printer_state(const std::string& state_text);
bool is_virtual_printer(const std::string& name);

// "Some(3)" / "None".
std::string optional_form(std::optional<int> code);
// "Some(\"name\")" with the name escaped as a debug string, or "None".
std::string optional_form(const std::optional<std::string>& text);
std::string debug_quoted(std::string_view text);
// The failure text of a print verb that exited with a code other than 0.
std::string print_verb_error(std::optional<int> exit_code, std::string_view out,
                             std::string_view err);

}  // namespace mirelo::printing
