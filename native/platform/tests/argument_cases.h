#pragma once
// Paths and names that a shell, a script or a command-line parser would treat specially. One
// table for every system: the Linux tests and the Windows program (under Wine) both run it.
#include <string>
#include <vector>

namespace mirelo::testing {

inline const std::vector<std::string>& awkward_texts() {
  static const std::vector<std::string> texts = {
      "with space.pdf",
      "it's \"quoted\".pdf",
      "$HOME $(id).pdf",
      "`whoami`.pdf",
      "line\nbreak.pdf",
      "-leading-dash.pdf",
      "练习 – ‘页’.pdf",
      "semi;colon&amp|pipe>.pdf",
      "“typographic” ‚low‛ quotes.pdf",
      "trailing backslash\\",
      "two \\\\\"backslashes then quote",
      "tab\tand %PATH% !x!",
      "emoji \U0001F5A8 beyond 16 bits.pdf",
  };
  return texts;
}

// Whether the text can be a file name on Windows (no reserved characters or controls).
inline bool windows_file_name(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string("<>:\"/\\|?*").find(c) != std::string::npos) return false;
  }
  return !text.empty();
}

}  // namespace mirelo::testing
