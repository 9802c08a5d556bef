/*
 * Builds the PowerShell and cmd commands, quotes command lines, and turns registry data and child
 * output into UTF-8 text. The builders only describe a child; PowerShellPrinters and CmdVersion
 * hand those descriptions to a ProcessRunner they hold by reference, which must outlive them.
 * Listing passes the output on undecoded, while the version is decoded and trimmed first.
 */
#include "platform/windows/commands.h"

#include "platform/ps_literal.h"
#include "platform/text.h"

namespace mirelo::platform::windows {

const char* const kListPrintersScript =
    "@(Get-Printer | Select-Object Name,PrinterStatus,@{Name='IsDefault';Expression={"
    "(Get-WmiObject -Query (\"SELECT * FROM Win32_Printer WHERE Name='\" + "
    "($_.Name -replace \"'\", \"''\") + \"'\")).Default}}) | ConvertTo-Json -Compress";

namespace {
// The script must stay last, because PowerShell takes everything after -Command as script text.
Command powershell(std::string script) {
  return Command{"powershell",
                 {"-NoProfile", "-NonInteractive", "-Command", std::move(script)},
                 kNoConsoleWindow,
                 true};
}
}  // namespace

Command list_printers_command() { return powershell(kListPrintersScript); }

Command print_verb_command(const std::string& path, const std::optional<std::string>& printer) {
  // Outside values enter the script only as single-quoted literals.
  std::string script = "$doc = " + quote_ps_literal(path) + "; ";
  if (printer) {
    // The name is assigned before Start-Process reads it, and goes in as a variable so that its
    // blanks do not split it.
    script += "$printer = " + quote_ps_literal(*printer) +
              "; Start-Process -FilePath $doc -Verb PrintTo -ArgumentList @($printer)";
  } else {
    script += "Start-Process -FilePath $doc -Verb Print";
  }
  return powershell(std::move(script));
}

// cmd gets no creation flags: it is the one child started with a console.
Command version_command() { return Command{"cmd", {"/c", "ver"}, 0, true}; }

namespace {
void append_quoted(std::string& line, const std::string& arg) {
  // An empty argument takes the quoted path, or it would vanish from the line. Backslashes alone
  // need no quotes.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  // A run of backslashes is held back until the next character shows whether it must be doubled.
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless they end up before a quote.
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows, so a trailing run is doubled; otherwise the last backslash would
  // escape that quote.
  line.append(backslashes * 2, '\\');
  line += '"';
}
}  // namespace

std::string windows_command_line(const std::string& program, const std::vector<std::string>& args) {
  std::string line;
  append_quoted(line, program);
  for (const auto& arg : args) {
    line += ' ';
    append_quoted(line, arg);
  }
  return line;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each half of a surrogate pair carries ten bits: D83D DE00 gives 10000 + F400 + 200 =
      // U+1F600. The extra step of i skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A half without its partner becomes the replacement character, since UTF-8 cannot hold
      // surrogates.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::optional<std::string> decode_registry_string(unsigned long type, std::u16string_view data) {
  constexpr unsigned long kSz = 1, kExpandSz = 2, kMultiSz = 7;
  if (type != kSz && type != kExpandSz && type != kMultiSz) return std::nullopt;
  while (!data.empty() && data.back() == u'\0') data.remove_suffix(1);
  // A copy, because the view is read-only and the separators are overwritten. The trailing NULs
  // are gone by now, so they leave no empty lines at the end.
  std::u16string text(data);
  if (type == kMultiSz) {
    for (auto& c : text)
      if (c == u'\0') c = u'\n';
  }
  return utf16_to_utf8(text);
}

Result<PrinterListing> PowerShellPrinters::listing() {
  auto run = runner_.run(list_printers_command());
  // Only a failed start is an error here. A nonzero exit code is returned with the output for the
  // caller to judge.
  if (!run) return make_error("powershell spawn failed: " + run.error());
  return PrinterListing{run.value().exit_code, std::move(run.value().out)};
}

std::optional<std::string> CmdVersion::version_line() {
  auto run = runner_.run(version_command());
  // The start is checked first, as a failed run has no value to read.
  if (!run || run.value().exit_code != 0) return std::nullopt;
  std::string text = decode_child_text(run.value().out);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace mirelo::platform::windows
