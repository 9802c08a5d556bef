#pragma once
// Turns one HTTP request of the IPC scheme into a call, or into the status and error text that
// answer it. No GTK here, so every malformed message is unit-tested.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc.h"

namespace mirelo::shell {

inline constexpr std::size_t kMaxJsonBody = 64u << 20;  // JSON arguments
inline constexpr std::size_t kMaxRawBody = 512u << 20;  // raw byte bodies (PDFs, pictures)
inline constexpr const char* kIpcTokenHeader = "x-mirelo-ipc-token";

struct ParsedCall {
  std::string command;
  std::variant<Json, Bytes> body;
  Headers headers;  // lower-case names, the token left out
};

struct IpcParse {
  std::optional<ParsedCall> call;
  int status = 200;  // when there is no call: the answer's status and text
  std::string error;
};

// Whether the call's body is raw bytes (by its content type).
bool is_raw_body(const Headers& headers);
std::size_t body_limit(const Headers& headers);

// path is the request's path, "/" + the URI-encoded command name.
IpcParse parse_ipc_call(std::string_view method, std::string_view path, Headers headers, std::string body);

}  // namespace mirelo::shell
