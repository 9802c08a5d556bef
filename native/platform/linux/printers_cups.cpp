#include <cups/cups.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/linux/linux.h"

namespace mirelo::platform::linux_impl {

std::string cups_state_text(const char* printer_state, const char* state_reasons,
                            const char* accepting_jobs) {
  const std::string reasons = state_reasons ? state_reasons : "";
  if (reasons.find("offline") != std::string::npos) return "Offline";
  if (accepting_jobs && std::strcmp(accepting_jobs, "false") == 0) return "Error";
  if (!printer_state) return "Unknown";
  if (std::strcmp(printer_state, "3") == 0) return "Normal";
  if (std::strcmp(printer_state, "4") == 0) return "Printing";
  if (std::strcmp(printer_state, "5") == 0) return "Paused";
  return "Unknown";
}

Result<PrinterListing> CupsPrinters::listing() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  struct Free {
    int n;
    cups_dest_t* d;
    ~Free() { cupsFreeDests(n, d); }
  } free_dests{count, dests};
  // No destinations and an error means the server could not be asked: like a failing script.
  if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
    return PrinterListing{1, {}};

  nlohmann::json entries = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& d = dests[i];
    std::string name = d.name;
    if (d.instance) name += std::string("/") + d.instance;
    const auto option = [&](const char* key) { return cupsGetOption(key, d.num_options, d.options); };
    entries.push_back({{"Name", name},
                       {"PrinterStatus", cups_state_text(option("printer-state"),
                                                         option("printer-state-reasons"),
                                                         option("printer-is-accepting-jobs"))},
                       {"IsDefault", d.is_default != 0}});
  }
  return PrinterListing{0, entries.dump()};
}

Command lp_command(const std::string& path, const std::optional<std::string>& printer) {
  Command c{"lp", {}, 0, true};
  if (printer) {
    c.args.push_back("-d");
    c.args.push_back(*printer);
  }
  // The sheets are A4: on A4 paper whatever the queue's default, and at their size, never
  // fitted to another paper.
  c.args.insert(c.args.end(), {"-o", "media=A4", "-o", "fit-to-page=false", "-o", "print-scaling=none"});
  // "--" ends the options, so a file name starting with a dash stays a file name.
  c.args.push_back("--");
  c.args.push_back(path);
  return c;
}

Command CupsPrinters::print_command(const std::string& path,
                                    const std::optional<std::string>& printer) {
  return lp_command(path, printer);
}

}  // namespace mirelo::platform::linux_impl
