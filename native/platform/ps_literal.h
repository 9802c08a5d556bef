#pragma once
#include <string>
#include <string_view>

namespace mirelo::platform {

// The text as a PowerShell single-quoted literal. PowerShell takes U+2018..U+201B for quotes
// as well, so those are doubled like the ASCII one; nothing inside such a literal expands.
std::string quote_ps_literal(std::string_view text);

}  // namespace mirelo::platform
