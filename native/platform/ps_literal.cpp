/*
 * Builds a quoted PowerShell literal in one pass over the bytes, doubling quote characters and
 * copying the rest: it's becomes 'it''s'.
 */
#include "platform/ps_literal.h"

namespace mirelo::platform {

std::string quote_ps_literal(std::string_view text) {
  std::string out = "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      out += "''";
      continue;
    }
    // U+2018..U+201B are E2 80 98..9B in UTF-8.
    if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0x80) {
      const auto third = static_cast<unsigned char>(text[i + 2]);
      // The whole three-byte character is doubled, then i moves past its last two bytes; the
      // loop's own step covers the first.
      if (third >= 0x98 && third <= 0x9B) {
        const std::string_view quote = text.substr(i, 3);
        out.append(quote);
        out.append(quote);
        i += 2;
        continue;
      }
    }
    out += c;
  }
  out += "'";
  return out;
}

}  // namespace mirelo::platform
