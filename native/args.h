#pragma once
// Reading a command's arguments from the call's JSON object, with the errors the page sees.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/ipc/ipc.h"

namespace mirelo::native {

// "invalid args `key` for command `command`: reason"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The JSON reader's wording for a value of the wrong kind, e.g. "invalid type: integer `5`,
// expected a string".
std::string json_type_error(const shell::Json& found, std::string_view expected);

// The key's value when it is a string.
Result<std::string> read_string(const shell::Invocation& call, std::string_view command, std::string_view key);

// Nothing when the key is absent or null; the value when it is a string.
Result<std::optional<std::string>> read_optional_string(const shell::Invocation& call, std::string_view command,
                                                        std::string_view key);

}  // namespace mirelo::native
