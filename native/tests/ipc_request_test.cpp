#include "shell/ipc_request.h"

#include <gtest/gtest.h>

namespace mirelo::shell {
namespace {

const Headers kJson = {{"content-type", "application/json"}};
const Headers kRaw = {{"content-type", "application/octet-stream"}};

TEST(IpcRequest, JsonAndRawCalls) {
  auto p = parse_ipc_call("POST", "/plugin%3Afs%7Cwrite_file", kJson, R"({"path":"a"})");
  ASSERT_TRUE(p.call) << p.error;
  EXPECT_EQ(p.call->command, "plugin:fs|write_file");
  EXPECT_EQ(std::get<Json>(p.call->body), Json({{"path", "a"}}));

  Headers raw = kRaw;
  raw["path"] = "%2Fhome%2Fa.pdf";
  raw[kIpcTokenHeader] = "secret";
  std::string bytes("%PDF\0\xff\x01", 7);
  auto r = parse_ipc_call("POST", "/plugin%3Afs%7Cwrite_file", raw, bytes);
  ASSERT_TRUE(r.call) << r.error;
  EXPECT_EQ(std::get<Bytes>(r.call->body), Bytes(bytes.begin(), bytes.end()));
  EXPECT_EQ(r.call->headers.at("path"), "%2Fhome%2Fa.pdf");
  EXPECT_EQ(r.call->headers.count(kIpcTokenHeader), 0u);

  auto empty = parse_ipc_call("POST", "/list_printers", kJson, "");
  ASSERT_TRUE(empty.call);
  EXPECT_EQ(std::get<Json>(empty.call->body), Json::object());
  auto untyped = parse_ipc_call("POST", "/greet", {}, R"({"name":"x"})");
  ASSERT_TRUE(untyped.call);
  EXPECT_EQ(std::get<Json>(untyped.call->body)["name"], "x");
}

TEST(IpcRequest, MalformedMessagesGetAStatusAndAClearError) {
  struct Case {
    std::string method, path;
    Headers headers;
    std::string body;
    int status;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"GET", "/greet", kJson, "", 405, "IPC calls are POST requests"},
      {"POST", "/", kJson, "{}", 400, "invalid IPC call: no command name"},
      {"POST", "", kJson, "{}", 400, "invalid IPC call: no command name"},
      {"POST", "/gr%zzeet", kJson, "{}", 400, "invalid IPC call: the command name is not well encoded"},
      {"POST", "/greet%", kJson, "{}", 400, "invalid IPC call: the command name is not well encoded"},
      {"POST", "/gr%00eet", kJson, "{}", 400, "invalid IPC call: control characters in the command name"},
      {"POST", "/greet", kJson, "{\"name\":", 400, "invalid IPC call: the body is not valid JSON"},
      {"POST", "/greet", kJson, std::string("\x89PNG\r\n\x1a\n\0\0", 10), 400,
       "invalid IPC call: the body is not valid JSON"},
      {"POST", "/greet", kJson, "{\"name\":\"\xff\xfe\"}", 400, "invalid IPC call: the body is not valid JSON"},
      {"POST", "/greet", {{"content-type", "multipart/form-data"}}, "x", 415,
       "invalid IPC call: unsupported content type multipart/form-data"},
  };
  for (const auto& c : cases) {
    auto p = parse_ipc_call(c.method, c.path, c.headers, c.body);
    EXPECT_FALSE(p.call) << c.path;
    EXPECT_EQ(p.status, c.status) << c.path << " " << c.body;
    EXPECT_EQ(p.error, c.error) << c.path << " " << c.body;
  }
}

TEST(IpcRequest, OversizedJsonBodyIsRefused) {
  std::string big(kMaxJsonBody + 1, ' ');
  auto p = parse_ipc_call("POST", "/greet", kJson, std::move(big));
  EXPECT_FALSE(p.call);
  EXPECT_EQ(p.status, 413);
  EXPECT_EQ(body_limit(kJson), kMaxJsonBody);
  EXPECT_EQ(body_limit(kRaw), kMaxRawBody);
  EXPECT_TRUE(is_raw_body({{"content-type", "Application/Octet-Stream; x=1"}}));
}

TEST(IpcRequest, DeeplyNestedJsonIsRefusedBeforeParsing) {
  auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  struct Case {
    std::string body;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"{\"a\":" + nested(kMaxJsonDepth - 1, '[', ']') + "}", true},
      {"{\"a\":" + nested(kMaxJsonDepth, '[', ']') + "}", false},
      {nested(100000, '[', ']'), false},
      {std::string(100000, '['), false},  // unbalanced as well
      {"{\"a\":" + std::string(100000, '{'), false},
      // Brackets inside strings, escaped quotes included, are text.
      {"{\"name\":\"" + std::string(100000, '[') + "\\\"{{{\"}", true},
  };
  for (const auto& c : cases) {
    auto p = parse_ipc_call("POST", "/greet", kJson, c.body);
    EXPECT_EQ(p.call.has_value(), c.accepted) << c.body.substr(0, 40);
    if (!c.accepted) {
      EXPECT_EQ(p.status, 400);
      EXPECT_EQ(p.error, "invalid IPC call: JSON nested deeper than 256 levels");
    }
  }
}

TEST(IpcRequest, JsonAnswersThatNestTooDeepAreRejected) {
  struct Capture : Reply {
    std::optional<Json> value;
    std::string error;
    void resolve(Json v) override { value = std::move(v); }
    void resolve_bytes(Bytes) override {}
    void reject(std::string e) override { error = std::move(e); }
  };
  Capture deep;
  deep.resolve_json_text(std::string(50000, '[') + std::string(50000, ']'));
  EXPECT_FALSE(deep.value);
  EXPECT_EQ(deep.error, "invalid JSON answer: JSON nested deeper than 256 levels");
  Capture fine;
  fine.resolve_json_text(R"({"name":"x","is_default":true})");
  ASSERT_TRUE(fine.value);
  EXPECT_EQ((*fine.value)["name"], "x");
}

}  // namespace
}  // namespace mirelo::shell
