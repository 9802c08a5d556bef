/*
 * Decodes, validates and trims UTF-8 by hand, one sequence at a time. All these functions walk the
 * text with valid_sequence, which gives either the length of a good sequence or the number of bad
 * bytes to step over. Trimming also turns each sequence into a code point to test it for white
 * space.
 */
#include "platform/text.h"

#include <cstdint>

namespace mirelo::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence at s[i], or 0 when it is not valid; `bad` gets the length of the
// maximal invalid prefix, which is replaced by one U+FFFD.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t c = b(i);
  // Covers bytes that cannot start a sequence: 80 to C1 and F5 to FF are each replaced alone.
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t need;
  // Bounds for the second byte only. They shut out overlong forms after E0 and F0, surrogates
  // after ED and values above U+10FFFF after F4.
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      // E4 BD at the end of the text stops at k = 2, so both bytes make one replacement.
      bad = k;
      return 0;
    }
    const std::uint8_t t = b(i + k);
    const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (t < l || t > h) {
      // The offending byte is not counted, as it may start a sequence: F0 9F 41 gives one
      // replacement and then "A".
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the valid UTF-8 sequence starting at i.
char32_t code_point(std::string_view s, std::size_t i, std::size_t len) {
  // Does no checks; len must come from valid_sequence. E4 B8 AD gives 4000 + E00 + 2D = U+4E2D.
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  // Only a first guess: a single bad byte grows to three.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad;
    const std::size_t n = valid_sequence(bytes, i, bad);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      // bad is at least 1, so the loop moves on.
      i += bad;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad;
    const std::size_t n = valid_sequence(bytes, i, bad);
    if (!n) return false;
    i += n;
  }
  return true;
}

std::string trim(std::string_view text) {
  // Only valid UTF-8 is trimmed by code point; callers decode first.
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    std::size_t bad;
    const std::size_t n = valid_sequence(text, begin, bad);
    if (!n || !is_space(code_point(text, begin, n))) break;
    begin += n;
  }
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t bad;
    const std::size_t n = valid_sequence(text, start, bad);
    // The length must match exactly: after "a" and a stray 80 byte, the step back lands on "a"
    // with n = 1 but two bytes left, and trimming stops.
    if (n != end - start || !is_space(code_point(text, start, n))) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string decode_child_text(std::string_view bytes) { return trim(lossy_utf8(bytes)); }

}  // namespace mirelo::platform
