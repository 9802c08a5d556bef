#pragma once
// The service's log on standard output: one call writes one whole line, so lines from
// concurrent requests never interleave, and each is out before the call returns.
#include <string_view>

namespace mirelo::localservice {

void log_line(std::string_view line);

}  // namespace mirelo::localservice
