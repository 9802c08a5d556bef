#pragma once
// Turns one HTTP request of the IPC scheme into a call, or into the status and error text that
// answer it. No GTK here, so every malformed message is unit-tested.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/ipc/ipc.h"

namespace mirelo::shell {

inline constexpr std::size_t kMaxJsonBody = 64u << 20;  // JSON arguments
inline constexpr std::size_t kMaxRawBody = 512u << 20;  // raw byte bodies (PDFs, pictures)
inline constexpr const char* kIpcTokenHeader = "x-mirelo-ipc-token";
// The byte length of a raw body, sent by the page so that the body is read once into one buffer.
inline constexpr const char* kBodyLengthHeader = "x-mirelo-body-length";
// A large raw body may come in parts, each a request of its own carrying the same stream id, its
// byte offset in the whole and the whole's length; the part at offset 0 is the call itself.
inline constexpr const char* kBodyStreamHeader = "x-mirelo-body-stream";
inline constexpr const char* kBodyOffsetHeader = "x-mirelo-body-offset";
inline constexpr const char* kBodyTotalHeader = "x-mirelo-body-total";

struct StreamPart {
  std::string id;
  std::uint64_t offset = 0;
  std::uint64_t total = 0;
  bool head() const { return offset == 0; }
};

struct ParsedCall {
  std::string command;
  CallBody body;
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

// How a call's body is to be read, decided from its headers before any byte is read.
struct BodyPlan {
  bool raw = false;
  std::size_t limit = 0;
  std::optional<std::size_t> length;  // the declared length of a raw body
  std::optional<StreamPart> part;      // the body is this part of a stream
  int status = 0;                     // not 0: the call is answered so without reading
  std::string error;
};
BodyPlan plan_body(const Headers& headers);

// A body as read: text for JSON calls, bytes for raw ones (moved on, never copied).
using IpcBody = std::variant<std::string, Bytes>;

// The answer when the bytes read do not fit the plan (413 over the limit, 400 off the declared
// length).
std::string body_too_large(std::size_t limit);
std::string body_shorter_than_declared(std::size_t length);
std::string body_longer_than_declared(std::size_t length);

// path is the request's path, "/" + the URI-encoded command name.
IpcParse parse_ipc_call(std::string_view method, std::string_view path, Headers headers, IpcBody body);

// Why a POST of the IPC scheme may not go on, or nothing. `page_uri` is what the web view shows
// (null when nothing); `origin` and `token` are the request's headers (null when absent).
struct CallerFacts {
  bool from_our_view = false;
  const char* page_uri = nullptr;
  const char* origin = nullptr;
  const char* token = nullptr;
};
std::optional<std::string> refuse_call(const CallerFacts& facts, std::string_view expected_token);

}  // namespace mirelo::shell
