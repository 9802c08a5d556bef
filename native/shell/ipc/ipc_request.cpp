/*
 * Judges a request by its caller, method, path and headers and turns its body into a typed call,
 * without any I/O of its own. refuse_call weighs the caller, plan_body decides from the headers
 * how the body is to be read, and parse_ipc_call then builds the command, the headers and the JSON
 * or byte body. The last two both tell raw from JSON through is_raw_body, so the reading plan and
 * the parse agree. Malformed input comes back as a status and text, not as an exception.
 */
#include "shell/ipc/ipc_request.h"

#include "common/json_depth.h"
#include "shell/ipc/schemes.h"

namespace mirelo::shell {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" gives 4 * 16 + 1 = 65, the letter A, while "%4" has too few characters and yields nothing.
// A plus sign stays a plus sign.
std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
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

// Only ASCII letters are lowered, and parameters such as a charset stay in the text, which is why
// callers compare prefixes. A missing header gives an empty string.
std::string content_type(const Headers& headers) {
  auto it = headers.find("content-type");
  if (it == headers.end()) return "";
  std::string t;
  for (char c : it->second) t.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  return t;
}

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool is_raw_body(const Headers& headers) { return starts_with(content_type(headers), "application/octet-stream"); }

std::size_t body_limit(const Headers& headers) { return is_raw_body(headers) ? kMaxRawBody : kMaxJsonBody; }

std::string body_too_large(std::size_t limit) {
  return "invalid IPC call: the body is larger than " + std::to_string(limit) + " bytes";
}
std::string body_shorter_than_declared(std::size_t length) {
  return "invalid IPC call: the body is shorter than its declared " + std::to_string(length) + " bytes";
}
std::string body_longer_than_declared(std::size_t length) {
  return "invalid IPC call: the body is longer than its declared " + std::to_string(length) + " bytes";
}

namespace {

// A decimal header value; nothing when it is not a plain number. Values past `cap` stop
// counting early (never overflow) and come back as cap + 1.
std::optional<std::uint64_t> decimal(const std::string& text, std::uint64_t cap) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // With cap 100, "1234" counts 1, 12, 123 and then stops, giving 101; the remaining characters
    // are still checked to be digits.
    if (n <= cap) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n <= cap ? n : cap + 1;
}

bool stream_id_ok(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
      return false;
  return true;
}

// Moves the caller's plan out, so the caller has to return the result at once. Clearing the length
// leaves no declared size on a refused plan.
BodyPlan refuse(BodyPlan& plan, int status, std::string error) {
  plan.status = status;
  plan.error = std::move(error);
  plan.length.reset();
  return std::move(plan);
}

}  // namespace

BodyPlan plan_body(const Headers& headers) {
  BodyPlan plan;
  plan.raw = is_raw_body(headers);
  plan.limit = body_limit(headers);
  auto it = headers.find(kBodyLengthHeader);
  auto stream = headers.find(kBodyStreamHeader);
  // A length header on a JSON body is ignored, and such a body is read up to the limit instead.
  if (!plan.raw || it == headers.end()) {
    if (stream != headers.end()) return refuse(plan, 400, "invalid IPC call: a body part needs a raw body of declared length");
    return plan;
  }
  auto n = decimal(it->second, plan.limit);
  if (!n) return refuse(plan, 400, "invalid IPC call: the body length header is not a number");
  if (*n > plan.limit) return refuse(plan, 413, body_too_large(plan.limit));
  plan.length = static_cast<std::size_t>(*n);
  if (stream == headers.end()) return plan;

  StreamPart part;
  part.id = stream->second;
  if (!stream_id_ok(part.id)) return refuse(plan, 400, "invalid IPC call: the body stream id is not well formed");
  auto offset = headers.find(kBodyOffsetHeader);
  auto total = headers.find(kBodyTotalHeader);
  std::optional<std::uint64_t> o = offset == headers.end() ? std::nullopt : decimal(offset->second, plan.limit);
  std::optional<std::uint64_t> t = total == headers.end() ? std::nullopt : decimal(total->second, plan.limit);
  if (!o || !t) return refuse(plan, 400, "invalid IPC call: a body part needs its offset and the body's length");
  // Comes before the range check so that an oversized total answers 413. An offset over the limit
  // arrives here as limit + 1, which is larger than any accepted total and fails the next test.
  if (*t > plan.limit) return refuse(plan, 413, body_too_large(plan.limit));
  // For total 100 and offset 90, a length of 20 is refused since 20 > 10. Testing the offset
  // against the total first keeps the unsigned subtraction from wrapping.
  if (*plan.length == 0 || *o > *t || *plan.length > *t - *o)
    return refuse(plan, 400, "invalid IPC call: the body part lies outside the body");
  part.offset = *o;
  part.total = *t;
  plan.part = std::move(part);
  return plan;
}

std::optional<std::string> refuse_call(const CallerFacts& facts, std::string_view expected_token) {
  if (!facts.from_our_view) return "unknown web view";
  // The closing slash ends the host, so a longer host name that merely begins like ours does not
  // match.
  const std::string own = std::string(kPageOrigin) + "/";
  if (!facts.page_uri || std::string_view(facts.page_uri).substr(0, own.size()) != own)
    return "the page is not the application's own";
  // A missing origin passes, but a missing token is refused below, and so is any token when the
  // expected one is empty.
  if (facts.origin && std::string_view(facts.origin) != kPageOrigin) return "foreign origin";
  if (facts.token && !expected_token.empty()) {
    std::string_view given(facts.token);
    if (given.size() == expected_token.size()) {
      // Compared in constant time, so the answer's timing tells nothing of the token.
      unsigned char diff = 0;
      for (std::size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ expected_token[i]);
      if (diff == 0) return std::nullopt;
    }
  }
  return "missing or wrong call token";
}

IpcParse parse_ipc_call(std::string_view method, std::string_view path, Headers headers, IpcBody body) {
  if (method != "POST") return fail(405, "IPC calls are POST requests");
  if (path.empty() || path.front() != '/') return fail(400, "invalid IPC call: no command name");
  auto command = percent_decode(path.substr(1));
  if (!command) return fail(400, "invalid IPC call: the command name is not well encoded");
  if (command->empty()) return fail(400, "invalid IPC call: no command name");
  // Runs on the decoded name, so an encoded control character such as "%0A" is caught as well.
  for (unsigned char c : *command) {
    if (c < 0x20 || c == 0x7f) return fail(400, "invalid IPC call: control characters in the command name");
  }
  const std::string type = content_type(headers);
  const bool raw = is_raw_body(headers);
  // A call without a content type passes and is treated as JSON.
  if (!raw && !type.empty() && !starts_with(type, "application/json") && !starts_with(type, "text/plain")) {
    return fail(415, "invalid IPC call: unsupported content type " + type);
  }
  const std::size_t size = std::visit([](const auto& b) { return b.size(); }, body);
  if (size > body_limit(headers)) return fail(413, body_too_large(body_limit(headers)));
  ParsedCall call;
  call.command = std::move(*command);
  // Dropped here so that neither the token nor the transfer bookkeeping reaches the command.
  headers.erase(kIpcTokenHeader);
  for (const char* name : {kBodyLengthHeader, kBodyStreamHeader, kBodyOffsetHeader, kBodyTotalHeader}) headers.erase(name);
  call.headers = std::move(headers);
  if (raw) {
    if (auto* bytes = std::get_if<Bytes>(&body)) {
      call.body = std::move(*bytes);
    } else {
      const auto& text = std::get<std::string>(body);
      call.body = Bytes(text.begin(), text.end());
    }
  } else if (size == 0) {
    // A JSON call without a body gets an empty object, since empty text would fail to parse.
    call.body = Json::object();
  } else {
    std::string_view text = std::visit(
        [](const auto& b) { return std::string_view(reinterpret_cast<const char*>(b.data()), b.size()); }, body);
    if (!json_depth_within(text)) return fail(400, "invalid IPC call: " + json_too_deep());
    // The last argument turns exceptions off: bad text yields a discarded value, which is tested
    // next.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return fail(400, "invalid IPC call: the body is not valid JSON");
    call.body = std::move(parsed);
  }
  IpcParse ok;
  ok.call = std::move(call);
  return ok;
}

}  // namespace mirelo::shell
