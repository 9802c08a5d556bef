/*
 * Turns the platform's printer listing into PrinterInfo records. list_printers fetches the
 * listing, decodes and parses its JSON and hands each object to parse_printer_entry, which drops
 * virtual printers and entries without a string name and maps the state text. Only a listing that
 * could not be fetched is an error; a non-zero exit code or unusable JSON gives an empty list.
 */
#include <array>

#include "platform/text.h"
#include "printing/printing.h"

namespace mirelo::printing {

namespace {

// The fragments are ASCII, and no non-ASCII letter lower-cases onto the letters they use, so
// ASCII lower-casing filters exactly like full Unicode lower-casing would.
std::string lower(std::string text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool contains(const std::string& text, const char* fragment) {
  return text.find(fragment) != std::string::npos;
}

}  // namespace

bool is_virtual_printer(const std::string& name) {
  static constexpr std::array<const char*, 5> kFragments = {" pdf", "xps", "onenote", "fax",
                                                            "virtual"};
  // Trimming comes first, so the space in " pdf" needs a word before it: "Adobe PDF" matches,
  // while "PDF24" and " PDF lead" do not.
  const std::string key = lower(platform::trim(name));
  for (const char* fragment : kFragments)
    if (contains(key, fragment)) return true;
  return false;
}

std::string map_printer_state(const std::string& state_text) {
  // Stopped states are tested first, so "printing error" gives "disabled" rather than "printing".
  if (contains(state_text, "offline") || contains(state_text, "error") ||
      contains(state_text, "paused"))
    return "disabled";
  if (contains(state_text, "printing")) return "printing";
  if (contains(state_text, "normal")) return "idle";
  return "unknown";
}

std::optional<PrinterInfo> parse_printer_entry(const nlohmann::json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto name = entry.find("Name");
  if (name == entry.end() || !name->is_string()) return std::nullopt;
  const std::string& printer_name = name->get_ref<const std::string&>();
  if (is_virtual_printer(printer_name)) return std::nullopt;

  const auto state = entry.find("PrinterStatus");
  // A missing or non-string status counts as "Normal" and ends as "idle"; an empty string is kept
  // and ends as "unknown".
  const std::string state_text =
      state != entry.end() && state->is_string() ? state->get<std::string>() : "Normal";
  const auto is_default = entry.find("IsDefault");
  return PrinterInfo{printer_name, map_printer_state(lower(state_text)),
                     is_default != entry.end() && is_default->is_boolean() &&
                         is_default->get<bool>()};
}

Result<std::vector<PrinterInfo>> list_printers(Context& ctx) {
  auto listing = ctx.printers.listing();
  if (!listing) return make_error(listing.error());
  if (listing.value().exit_code != 0) return std::vector<PrinterInfo>{};

  const std::string text = platform::decode_child_text(listing.value().out);
  nlohmann::json parsed;
  std::string parse_error;
  try {
    parsed = nlohmann::json::parse(text);
    // A scalar such as 42 parses without an exception, so the shape needs its own check.
    if (!parsed.is_array() && !parsed.is_object())
      parse_error = std::string("expected a JSON array or object, found ") + parsed.type_name();
  } catch (const nlohmann::json::exception& e) {
    parse_error = e.what();
  }
  if (!parse_error.empty()) {
    ctx.log("[list_printers] json parse failed: " + parse_error + " stdout=" + text);
    return std::vector<PrinterInfo>{};
  }

  std::vector<PrinterInfo> printers;
  // A bare object stands for a single printer.
  if (parsed.is_object()) {
    if (auto info = parse_printer_entry(parsed)) printers.push_back(std::move(*info));
  } else {
    for (const auto& element : parsed)
      if (auto info = parse_printer_entry(element)) printers.push_back(std::move(*info));
  }
  return printers;
}

}  // namespace mirelo::printing
