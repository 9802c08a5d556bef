/*
 * Runs the print and open commands against the services in Context and builds their log and error
 * texts. Each command logs its input first, then asks a service to start something and turns a
 * failed start into an error. They differ in what an exit code means: print_pdf fails on anything
 * but 0, while print_pdf_native_dialog answers "cancelled" for one code and "printed" for the
 * rest.
 */
#include "printing/printing.h"

#include <cstdio>
#include <iostream>
#include <system_error>

#include "platform/text.h"

namespace mirelo::printing {

namespace fs = std::filesystem;

void stdout_log(const std::string& line) {
  std::cout << line << '\n' << std::flush;
}

// ordered_json keeps insertion order, so the order of these assignments is the order in the
// output.
nlohmann::ordered_json to_json(const PrinterInfo& info) {
  nlohmann::ordered_json j;
  j["name"] = info.name;
  j["status"] = info.status;
  j["is_default"] = info.is_default;
  return j;
}

std::string optional_form(std::optional<int> code) {
  return code ? "Some(" + std::to_string(*code) + ")" : "None";
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Unsigned, because a UTF-8 byte from 0x80 up could be negative as a plain char and pass the c
    // < 0x20 test; such bytes are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[16];
          std::snprintf(hex, sizeof hex, "\\u{%x}", c);
          out += hex;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::string optional_form(const std::optional<std::string>& text) {
  return text ? "Some(" + debug_quoted(*text) + ")" : "None";
}

std::string print_verb_error(std::optional<int> exit_code, std::string_view out,
                             std::string_view err) {
  const std::string o = platform::decode_child_text(out);
  const std::string e = platform::decode_child_text(err);
  // The bar appears only between two non-empty texts: "partial" and "failed" give "partial |
  // failed".
  const std::string separator = !o.empty() && !e.empty() ? " | " : "";
  return "print verb exit code=" + optional_form(exit_code) + ": " + o + separator + e;
}

Result<std::string> print_pdf_native_dialog(Context& ctx, const std::string& path,
                                            const std::optional<std::string>& printer) {
  ctx.log("[print_pdf_native_dialog] win path=" + path);
  if (printer) ctx.log("[print_pdf_native_dialog] preselect printer=" + optional_form(printer));
  auto exe = ctx.folders.current_exe();
  if (!exe) return make_error("current_exe failed: " + exe.error());
  const fs::path folder = exe.value().parent_path();
  // A bare file name such as "mirelo" has an empty parent.
  if (folder.empty()) return make_error("current_exe has no parent dir");
  const fs::path viewer = folder / ctx.viewer_file_name;
  // With an error code the lookup does not throw; a failed one counts as a missing viewer.
  std::error_code ec;
  // Any entry counts (a folder too); starting it is what fails then.
  if (!fs::exists(fs::symlink_status(viewer, ec)))
    return make_error("SumatraPDF sidecar not found at " + viewer.string() +
                      "; reinstall or rebuild bundle");
  std::vector<std::string> args{"-silent", "-print-dialog"};
  if (printer) args.insert(args.end(), {kViewerPrinterFlag, *printer});
  args.insert(args.end(), {path, "-exit-when-done"});
  const platform::Command command{viewer.string(), std::move(args), 0, false};
  auto run = ctx.run_viewer ? ctx.run_viewer(command) : ctx.runner.run(command);
  if (!run) return make_error("spawn SumatraPDF failed: " + run.error());
  // Tested before the non-zero check, which would otherwise log a cancelled dialog as a failure
  // and answer "printed".
  if (run.value().exit_code == kViewerCancelledExitCode) {
    ctx.log("[print_pdf_native_dialog] SumatraPDF dialog cancelled");
    return std::string("cancelled");
  }
  // An absent exit code also differs from 0 and is logged as None.
  if (run.value().exit_code != 0)
    ctx.log("[print_pdf_native_dialog] SumatraPDF non-zero exit code=" +
            optional_form(run.value().exit_code));
  return std::string("printed");
}

Result<std::string> open_pdf_external(Context& ctx, const std::string& path) {
  ctx.log("[open_pdf_external] path=" + path);
  auto opened = ctx.launcher.open_with_default(path);
  if (!opened) return make_error("start spawn failed: " + opened.error());
  return std::string("opened");
}

Result<std::string> print_pdf(Context& ctx, const std::string& path,
                              const std::optional<std::string>& printer) {
  ctx.log("[print_pdf] path=" + path + " printer=" + optional_form(printer));
  const platform::Command command = ctx.printers.print_command(path, printer);
  auto run = ctx.runner.run(command);
  if (!run) return make_error(command.program + " spawn failed: " + run.error());
  if (run.value().exit_code == 0) return std::string("submitted");
  return make_error(print_verb_error(run.value().exit_code, run.value().out, run.value().err));
}

}  // namespace mirelo::printing
