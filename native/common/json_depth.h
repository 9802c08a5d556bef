#pragma once
// Deeply nested JSON exhausts the stack of recursive readers, writers and destructors long
// before any size limit is reached, so every JSON body the host reads from outside is measured
// with this before it is parsed.
//
//   if (!json_depth_within(body)) return make_error(json_too_deep());
//   Json v = Json::parse(body, nullptr, false);
#include <cstddef>
#include <string>
#include <string_view>

namespace mirelo {

// Far deeper than any argument, answer or update record the host exchanges.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Whether no array or object in `text` is nested deeper than `max_depth` levels. Brackets
// inside strings (escapes included) do not count. Text that is not JSON may pass; the parser
// refuses it afterwards.
inline bool json_depth_within(std::string_view text, std::size_t max_depth = kMaxJsonDepth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

inline std::string json_too_deep(std::size_t max_depth = kMaxJsonDepth) {
  return "JSON nested deeper than " + std::to_string(max_depth) + " levels";
}

}  // namespace mirelo
