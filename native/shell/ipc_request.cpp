/*
 * Checks a request and turns it into a ParsedCall. parse_ipc_call goes through method, path,
 * command name, content type and size before it looks into the body, and the first failed check
 * decides the status. The content type picks both the size limit and the form of the body: raw
 * bytes or JSON. A result without a call is a refusal.
 */
#include "shell/ipc_request.h"

#include "common/json_depth.h"

namespace mirelo::shell {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "fs%7Cread" gives "fs|read", as 7 * 16 + 12 is 124, the bar. A bad or cut-off escape fails the
// whole name.
std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Both digits must exist: "%4" has size 2 and fails at i = 0, while "%41" has size 3 and
    // passes.
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hex(s[i + 1]);
    int lo = hex(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

IpcParse fail(int status, std::string error) {
  IpcParse p;
  p.status = status;
  p.error = std::move(error);
  return p;
}

std::string content_type(const Headers& headers) {
  auto it = headers.find("content-type");
  if (it == headers.end()) return "";
  std::string t;
  for (char c : it->second) t.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  return t;
}

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// Matching the prefix lets parameters follow the type, as in "application/octet-stream; x=1".
bool is_raw_body(const Headers& headers) { return starts_with(content_type(headers), "application/octet-stream"); }

std::size_t body_limit(const Headers& headers) { return is_raw_body(headers) ? kMaxRawBody : kMaxJsonBody; }

IpcParse parse_ipc_call(std::string_view method, std::string_view path, Headers headers, std::string body) {
  if (method != "POST") return fail(405, "IPC calls are POST requests");
  if (path.empty() || path.front() != '/') return fail(400, "invalid IPC call: no command name");
  auto command = percent_decode(path.substr(1));
  if (!command) return fail(400, "invalid IPC call: the command name is not well encoded");
  if (command->empty()) return fail(400, "invalid IPC call: no command name");
  // Runs on the decoded name, so an escaped "%0A" is caught too. The unsigned type matters: as
  // signed chars, UTF-8 bytes from 0x80 up would be negative and count as below 0x20.
  for (unsigned char c : *command) {
    if (c < 0x20 || c == 0x7f) return fail(400, "invalid IPC call: control characters in the command name");
  }
  const std::string type = content_type(headers);
  const bool raw = is_raw_body(headers);
  if (!raw && !type.empty() && !starts_with(type, "application/json") && !starts_with(type, "text/plain")) {
    return fail(415, "invalid IPC call: unsupported content type " + type);
  }
  if (body.size() > body_limit(headers)) {
    return fail(413, "invalid IPC call: the body is larger than " + std::to_string(body_limit(headers)) + " bytes");
  }
  ParsedCall call;
  call.command = std::move(*command);
  // The token has done its work by now; erasing it keeps it from the commands that receive these
  // headers.
  headers.erase(kIpcTokenHeader);
  call.headers = std::move(headers);
  if (raw) {
    call.body = Bytes(body.begin(), body.end());
  } else if (body.empty()) {
    // Lets a command without arguments be called with no body; the parser would refuse empty text.
    call.body = Json::object();
  } else {
    // Depth is checked on the text, before the parser builds nested values from it.
    if (!json_depth_within(body)) return fail(400, "invalid IPC call: " + json_too_deep());
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return fail(400, "invalid IPC call: the body is not valid JSON");
    call.body = std::move(parsed);
  }
  IpcParse ok;
  ok.call = std::move(call);
  return ok;
}

}  // namespace mirelo::shell
