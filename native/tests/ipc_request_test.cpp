/*
 * Covers the checks an IPC request goes through on its way to becoming a call. plan_body() decides
 * from the headers alone how the body is to be read, refuse_call() decides whether the caller may
 * call at all, and parse_ipc_call() turns method, path, headers and body into a command with JSON
 * or raw bytes. These steps return a status or refusal text instead of throwing, and the tests fix
 * both the status and the wording. The size and nesting limits apply before any JSON is parsed.
 */
#include "shell/ipc/ipc_request.h"

#include <gtest/gtest.h>

namespace mirelo::shell {
namespace {

const Headers kJson = {{"content-type", "application/json"}};
const Headers kRaw = {{"content-type", "application/octet-stream"}};

TEST(IpcRequest, JsonAndRawCalls) {
  // The command name is the percent-encoded path without its leading slash: %3A decodes to a colon
  // and %7C to a vertical bar.
  auto p = parse_ipc_call("POST", "/plugin%3Afs%7Cwrite_file", kJson, R"({"path":"a"})");
  ASSERT_TRUE(p.call) << p.error;
  EXPECT_EQ(p.call->command, "plugin:fs|write_file");
  EXPECT_EQ(std::get<Json>(p.call->body), Json({{"path", "a"}}));

  Headers raw = kRaw;
  // Headers meant for the command are passed on as they came. This value stays percent-encoded, so
  // decoding it is the command's job.
  raw["path"] = "%2Fhome%2Fa.pdf";
  raw[kIpcTokenHeader] = "secret";
  // The length is given explicitly because the data contains a zero byte, at which a plain C
  // string would end after 4 bytes.
  std::string bytes("%PDF\0\xff\x01", 7);
  auto r = parse_ipc_call("POST", "/plugin%3Afs%7Cwrite_file", raw, bytes);
  ASSERT_TRUE(r.call) << r.error;
  EXPECT_EQ(std::get<Bytes>(r.call->body), Bytes(bytes.begin(), bytes.end()));
  EXPECT_EQ(r.call->headers.at("path"), "%2Fhome%2Fa.pdf");
  // The token belongs to the transport, so the command must not get to see it.
  EXPECT_EQ(r.call->headers.count(kIpcTokenHeader), 0u);

  // An empty JSON body becomes an empty object, so a command without arguments can be called
  // without sending "{}".
  auto empty = parse_ipc_call("POST", "/list_printers", kJson, "");
  ASSERT_TRUE(empty.call);
  EXPECT_EQ(std::get<Json>(empty.call->body), Json::object());
  // A request without a content type is treated as JSON.
  auto untyped = parse_ipc_call("POST", "/greet", {}, R"({"name":"x"})");
  ASSERT_TRUE(untyped.call);
  EXPECT_EQ(std::get<Json>(untyped.call->body)["name"], "x");
}

TEST(IpcRequest, ARawBodyIsPassedOnWithoutACopy) {
  Headers raw = kRaw;
  raw[kBodyLengthHeader] = "3";
  Bytes body = {1, 2, 3};
  // Noted before the move. The same address afterwards proves that the buffer itself was handed
  // on, which matters for raw bodies of up to 512 MiB.
  const std::uint8_t* where = body.data();
  auto r = parse_ipc_call("POST", "/plugin%3Afs%7Cwrite_file", raw, IpcBody(std::move(body)));
  ASSERT_TRUE(r.call) << r.error;
  const Bytes& got = std::get<Bytes>(r.call->body);
  EXPECT_EQ(got, Bytes({1, 2, 3}));
  EXPECT_EQ(got.data(), where);
  EXPECT_EQ(r.call->headers.count(kBodyLengthHeader), 0u);

  // JSON read as bytes parses the same as text.
  std::string text = R"({"name":"x"})";
  auto j = parse_ipc_call("POST", "/greet", kJson, IpcBody(Bytes(text.begin(), text.end())));
  ASSERT_TRUE(j.call) << j.error;
  EXPECT_EQ(std::get<Json>(j.call->body)["name"], "x");
}

TEST(IpcRequest, TheBodyPlanComesFromTheHeaders) {
  struct Case {
    Headers headers;
    bool raw;
    std::optional<std::size_t> length;
    int status;
    std::string error;
  };
  // Takes the headers by value, so the shared constants stay unchanged.
  auto with_length = [](Headers h, std::string n) {
    h[kBodyLengthHeader] = std::move(n);
    return h;
  };
  // A length equal to the limit passes and one more is refused with 413. The value
  // 18446744073709551617 is 2^64 + 1 and would wrap round to 1 in 64-bit arithmetic, so it has to
  // be caught as too large. The longer run of nines is reported as not a number instead, as are a
  // sign, a trailing letter and an empty value.
  const std::vector<Case> cases = {
      {kRaw, true, std::nullopt, 0, ""},
      {with_length(kRaw, "20971520"), true, 20971520u, 0, ""},
      {with_length(kRaw, "0"), true, 0u, 0, ""},
      {with_length(kRaw, std::to_string(kMaxRawBody)), true, kMaxRawBody, 0, ""},
      {with_length(kRaw, std::to_string(kMaxRawBody + 1)), true, std::nullopt, 413,
       "invalid IPC call: the body is larger than 536870912 bytes"},
      {with_length(kRaw, "99999999999999999999999"), true, std::nullopt, 400,
       "invalid IPC call: the body length header is not a number"},
      {with_length(kRaw, "18446744073709551617"), true, std::nullopt, 413,
       "invalid IPC call: the body is larger than 536870912 bytes"},
      {with_length(kRaw, "12a"), true, std::nullopt, 400, "invalid IPC call: the body length header is not a number"},
      {with_length(kRaw, "-1"), true, std::nullopt, 400, "invalid IPC call: the body length header is not a number"},
      {with_length(kRaw, ""), true, std::nullopt, 400, "invalid IPC call: the body length header is not a number"},
      // JSON bodies are read as they come; the header means nothing for them.
      {with_length(kJson, "5"), false, std::nullopt, 0, ""},
  };
  for (const auto& c : cases) {
    BodyPlan plan = plan_body(c.headers);
    const std::string what = c.headers.count(kBodyLengthHeader) ? c.headers.at(kBodyLengthHeader) : "(none)";
    EXPECT_EQ(plan.raw, c.raw) << what;
    // The limit follows the kind of body even when the plan is refused.
    EXPECT_EQ(plan.limit, c.raw ? kMaxRawBody : kMaxJsonBody) << what;
    EXPECT_EQ(plan.length, c.length) << what;
    EXPECT_EQ(plan.status, c.status) << what;
    EXPECT_EQ(plan.error, c.error) << what;
  }
}

TEST(IpcRequest, APartOfAStreamedBodySaysWhereItBelongs) {
  // An empty length leaves that header out, and an empty optional leaves out the offset or total.
  // The id is set even when empty, because an empty id must be refused rather than taken as "not a
  // streamed body".
  auto part = [](std::string length, std::string id, std::optional<std::string> offset,
                 std::optional<std::string> total, const Headers& base = kRaw) {
    Headers h = base;
    if (!length.empty()) h[kBodyLengthHeader] = std::move(length);
    h[kBodyStreamHeader] = std::move(id);
    if (offset) h[kBodyOffsetHeader] = *offset;
    if (total) h[kBodyTotalHeader] = *total;
    return h;
  };
  const std::string max = std::to_string(kMaxRawBody);
  struct Case {
    Headers headers;
    std::optional<StreamPart> part;  // offset and total when accepted
    int status;
    std::string error;
  };
  const std::string outside = "invalid IPC call: the body part lies outside the body";
  const std::string incomplete = "invalid IPC call: a body part needs its offset and the body's length";
  // A part must hold at least one byte and end within the total. Offset 20971519 with length 1
  // ends exactly at 20971520 and is accepted; offset 9 with length 2 would end at 11 of 10 and is
  // refused. The total is held to the raw body limit as well, so many small parts can't add up to
  // more than one large body could. Ids become lookup text, so "../x" and one of 65 characters are
  // turned down.
  const std::vector<Case> cases = {
      {part("2097152", "a1", "0", "20971520"), StreamPart{"a1", 0, 20971520}, 0, ""},
      {part("1", "Z-_9", "20971519", "20971520"), StreamPart{"Z-_9", 20971519, 20971520}, 0, ""},
      {part("1", "a", max, max), std::nullopt, 400, outside},
      {part("2", "a", "9", "10"), std::nullopt, 400, outside},
      {part("0", "a", "0", "10"), std::nullopt, 400, outside},
      {part("1", "a", "11", "10"), std::nullopt, 400, outside},
      {part("1", "a", "0", std::to_string(kMaxRawBody + 1)), std::nullopt, 413,
       "invalid IPC call: the body is larger than 536870912 bytes"},
      {part("1", "a", "0", std::nullopt), std::nullopt, 400, incomplete},
      {part("1", "a", std::nullopt, "10"), std::nullopt, 400, incomplete},
      {part("1", "a", "-1", "10"), std::nullopt, 400, incomplete},
      {part("1", "", "0", "10"), std::nullopt, 400, "invalid IPC call: the body stream id is not well formed"},
      {part("1", "../x", "0", "10"), std::nullopt, 400, "invalid IPC call: the body stream id is not well formed"},
      {part("1", std::string(65, 'a'), "0", "10"), std::nullopt, 400,
       "invalid IPC call: the body stream id is not well formed"},
      {part("", "a", "0", "10"), std::nullopt, 400, "invalid IPC call: a body part needs a raw body of declared length"},
      {part("1", "a", "0", "10", kJson), std::nullopt, 400,
       "invalid IPC call: a body part needs a raw body of declared length"},
  };
  for (const auto& c : cases) {
    BodyPlan plan = plan_body(c.headers);
    const std::string what = c.headers.at(kBodyStreamHeader) + " " +
                             (c.headers.count(kBodyOffsetHeader) ? c.headers.at(kBodyOffsetHeader) : "-");
    EXPECT_EQ(plan.status, c.status) << what;
    EXPECT_EQ(plan.error, c.error) << what;
    EXPECT_EQ(plan.part.has_value(), c.part.has_value()) << what;
    // Read only when both sides have a part; a mismatch was already reported by the check before.
    if (plan.part && c.part) {
      EXPECT_EQ(plan.part->id, c.part->id);
      EXPECT_EQ(plan.part->offset, c.part->offset);
      EXPECT_EQ(plan.part->total, c.part->total);
      // The part at offset 0 is the head, whichever part happens to arrive first.
      EXPECT_EQ(plan.part->head(), c.part->offset == 0);
    }
  }
  // The stream's headers are the transport's, not the command's.
  auto r = parse_ipc_call("POST", "/plugin%3Afs%7Cwrite_file", part("1", "a", "0", "10"), IpcBody(Bytes{1}));
  ASSERT_TRUE(r.call) << r.error;
  for (const char* h : {kBodyLengthHeader, kBodyStreamHeader, kBodyOffsetHeader, kBodyTotalHeader})
    EXPECT_EQ(r.call->headers.count(h), 0u) << h;
}

TEST(IpcRequest, OnlyThePageOfOurViewWithTheTokenMayCall) {
  const std::string token(48, 'a');
  // Differs from the token in its last character alone, so a comparison that stopped early would
  // let it through.
  const std::string wrong = std::string(47, 'a') + "b";
  struct Case {
    // In order: whether the view is ours, the page's address, the request's origin and the token.
    // A null pointer means that the value wasn't supplied.
    CallerFacts facts;
    std::optional<std::string> refusal;
  };
  // A missing origin is accepted as long as the page itself is ours, but a missing page is not.
  // The page must have a slash after the host, while the origin must not have one. Apart from the
  // accepted cases, each row has a single fault, so the refusal text shows which check caught it.
  const std::vector<Case> cases = {
      {{true, "mirelo://localhost/", "mirelo://localhost", token.c_str()}, std::nullopt},
      {{true, "mirelo://localhost/topic/a?x=1", nullptr, token.c_str()}, std::nullopt},
      {{false, "mirelo://localhost/", "mirelo://localhost", token.c_str()}, "unknown web view"},
      {{true, nullptr, "mirelo://localhost", token.c_str()}, "the page is not the application's own"},
      {{true, "mirelo://localhost", "mirelo://localhost", token.c_str()}, "the page is not the application's own"},
      {{true, "http://localhost/", "mirelo://localhost", token.c_str()}, "the page is not the application's own"},
      {{true, "mirelo://localhost/", "http://127.0.0.1:10003", token.c_str()}, "foreign origin"},
      {{true, "mirelo://localhost/", "mirelo://localhost", nullptr}, "missing or wrong call token"},
      {{true, "mirelo://localhost/", "mirelo://localhost", wrong.c_str()}, "missing or wrong call token"},
      {{true, "mirelo://localhost/", "mirelo://localhost", "aaaa"}, "missing or wrong call token"},
      {{true, "mirelo://localhost/", "mirelo://localhost", ""}, "missing or wrong call token"},
      // Origins and pages are compared whole: a longer or shorter name is another site.
      {{true, "mirelo://localhost/", "mirelo://localhostX", token.c_str()}, "foreign origin"},
      {{true, "mirelo://localhost/", "mirelo://localhost.evil.example", token.c_str()}, "foreign origin"},
      {{true, "mirelo://localhost/", "mirelo://localhost:8080", token.c_str()}, "foreign origin"},
      {{true, "mirelo://localhost/", "mirelo://localhost/", token.c_str()}, "foreign origin"},
      {{true, "mirelo://localhost/", "mirelo://localhos", token.c_str()}, "foreign origin"},
      {{true, "mirelo://localhost/", "", token.c_str()}, "foreign origin"},
      {{true, "mirelo://localhostX/", nullptr, token.c_str()}, "the page is not the application's own"},
      {{true, "mirelo://localhost.evil.example/", "mirelo://localhost", token.c_str()}, "the page is not the application's own"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refuse_call(c.facts, token), c.refusal)
        << (c.facts.page_uri ? c.facts.page_uri : "(no page)") << " " << (c.facts.token ? c.facts.token : "(no token)");
  }
  // No token of our own (never made): nothing matches, not even the empty text.
  EXPECT_EQ(refuse_call({true, "mirelo://localhost/", nullptr, ""}, ""), "missing or wrong call token");
}

TEST(IpcRequest, MalformedMessagesGetAStatusAndAClearError) {
  struct Case {
    std::string method, path;
    Headers headers;
    std::string body;
    int status;
    std::string error;
  };
  // The statuses separate the kinds of fault: 405 for the method, 415 for the content type and 400
  // for malformed content. %00 is well encoded but decodes to a control character, so it gets its
  // own message. The bytes ff fe sit inside a proper JSON string and still fail, because JSON text
  // has to be valid UTF-8.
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
  // Spaces alone aren't valid JSON and would give 400. The expected 413 shows that the size is
  // checked before the text is parsed.
  std::string big(kMaxJsonBody + 1, ' ');
  auto p = parse_ipc_call("POST", "/greet", kJson, std::move(big));
  EXPECT_FALSE(p.call);
  EXPECT_EQ(p.status, 413);
  EXPECT_EQ(body_limit(kJson), kMaxJsonBody);
  EXPECT_EQ(body_limit(kRaw), kMaxRawBody);
  // The content type is compared without regard to case, and parameters after the semicolon are
  // ignored.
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
  // The outer object counts as a level: with 255 arrays inside it the depth is 256 and passes,
  // with 256 arrays it is 257 and is refused. The unbalanced bodies get the nesting error rather
  // than the one for invalid JSON, which shows that the depth scan runs ahead of the parser. That
  // scan has to follow strings and their escapes, or the brackets in the last body would be
  // counted.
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
  // Leaves resolve_json_text() to the base class, which parses the text and then calls either
  // resolve() or reject() here. FakeReply overrides that method and so can't test this path.
  struct Capture : Reply {
    std::optional<Json> value;
    std::string error;
    void resolve(Json v) override { value = std::move(v); }
    void resolve_bytes(Bytes) override {}
    void reject(std::string e) override { error = std::move(e); }
  };
  Capture deep;
  // Answers are held to the same depth limit as requests. The text is balanced and valid, so the
  // nesting alone is what gets it rejected.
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
