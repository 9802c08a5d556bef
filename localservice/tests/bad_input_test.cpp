// Bad input answers an ApiReply with a non-zero code, never crashes and never writes half.
#include <gtest/gtest.h>

#include "harness.h"

using namespace lstest;

namespace {

// Each test gets its own server process on an empty data folder with one signed-in account, so a
// list of size 0 at the end means that the refused requests of this test left nothing behind.
// Bodies go out through raw_post or ServerProcess::call, expect_failure judges the answers, and
// count looks for leftovers.
class BadInput : public ::testing::Test {
 protected:
  // Declared before server, so it is destroyed after it: the process is killed before its folder
  // is removed.
  TempDir dir;
  std::unique_ptr<ServerProcess> server;
  ServerProcess::Session s;
  void SetUp() override {
    server = std::make_unique<ServerProcess>(dir.path() / "data");
    // A fatal failure in SetUp keeps the test body from running, and it returns before sign_in
    // would talk to a server that is not there.
    ASSERT_TRUE(server->running()) << server->log();
    s = server->sign_in("bad@example.com");
  }
  // Sends body byte for byte. ServerProcess::call takes a json value and dumps it, so cut-off text
  // or invalid UTF-8 could not be sent that way. The token goes along so that a missing sign-in is
  // not what gets the request refused.
  Reply raw_post(const std::string& path, const std::string& body) const {
    httplib::Client cli("127.0.0.1", server->port());
    ServerProcess::patient(cli);
    httplib::Headers h = {{"Authorization", "Bearer " + s.access}};
    return ServerProcess::to_reply(cli.Post(path.c_str(), h, body, "application/json"));
  }
  std::int64_t count(const char* path) const {
    Reply r = server->call("GET", path, nullptr, s.access);
    return static_cast<std::int64_t>(r.body["data"]["list"].size());
  }
  // The order matters: status 0 means no response came back, and value() throws on anything but an
  // object, so both are asserted first. An absent code reads as 0 and fails like a success would.
  // ASSERT_ leaves only this helper, so a caller's loop goes on with its next case.
  void expect_failure(const Reply& r, const std::string& what) const {
    ASSERT_NE(r.status, 0) << what << ": no answer (crash?)";
    EXPECT_GE(r.status, 400) << what;
    ASSERT_TRUE(r.body.is_object()) << what << ": " << r.raw;
    EXPECT_NE(r.body.value("code", 0), 0) << what;
    EXPECT_TRUE(r.body["msg"].is_string()) << what;
  }
};

const char* kPosts[] = {"/api/v1/user/send-code",          "/api/v1/user/verify-register",
                        "/api/api-mall/v1/user/refresh-token", "/api/v1/mirelo/child/create",
                        "/api/v1/mirelo/child/update",      "/api/v1/mirelo/child/delete",
                        "/api/v1/mirelo/history/create",    "/api/v1/mirelo/history/delete",
                        "/api/v1/mirelo/favorite/add",      "/api/v1/mirelo/favorite/remove",
                        "/api/v1/mirelo/device/register",   "/api/v1/mirelo/device/bind"};

TEST_F(BadInput, BodiesThatAreNotAJsonObject) {
  // Never closed, so a parser can find the error only at the end of the input, when it is already
  // 200000 levels down.
  std::string deep(200000, '[');
  // Correct JSON, but an array and not an object. Code that recurses once per level, in parsing or
  // in freeing the value, could run out of stack here.
  std::string nested = std::string(300000, '[') + std::string(300000, ']');  // valid, 300000 levels deep
  // The kinds of damage differ: nothing at all, no JSON, an object cut short, valid JSON of
  // another type (array, string, number, null), an extra brace after a complete object, extreme
  // depth, and the bytes 0xff 0xfe, which never occur in UTF-8.
  const std::string bodies[] = {"", "not json", "{\"a\":", "[]", "\"text\"", "42", "null", "{\"a\":1}}", deep, nested,
                                std::string("{\"name\":\"\xff\xfe\"}")};
  // 12 paths with 11 bodies make 132 requests to one server process, so a crash shows up as "no
  // answer" in the cases after it too. The label takes 20 characters because two of the bodies are
  // hundreds of thousands long.
  for (const char* path : kPosts)
    for (const auto& body : bodies) expect_failure(raw_post(path, body), std::string(path) + " <- " + body.substr(0, 20));
  EXPECT_EQ(count("/api/v1/mirelo/child/list"), 0);
  EXPECT_EQ(count("/api/v1/mirelo/history/list"), 0);
}

TEST_F(BadInput, WrongTypesMissingFieldsAndLimits) {
  struct Case {
    const char* path;
    json body;
  };
  // 13 characters, one over the 12-unit limit for a name, and 39 bytes in UTF-8.
  const std::string thirteen = "一二三四五六七八九十一二三";
  // A braced list of pairs that start with a string becomes a json object, so {{"name", 7}} is
  // sent as {"name":7}. Some cases give the right value in the wrong type, such as params as an
  // object where the accepted form is a string holding JSON. 18446744073709551615 is 2^64-1, which
  // does not fit a signed 64-bit integer; 2021-02-30 has the form of a date but is none.
  const Case cases[] = {
      {"/api/v1/user/send-code", {{"application_id", 5}, {"type", "email"}}},
      {"/api/v1/user/send-code", {{"application_id", 5}, {"type", "email"}, {"account", "not-an-address"}}},
      {"/api/v1/user/send-code", {{"application_id", 5}, {"type", "email"}, {"account", 12}}},
      {"/api/v1/user/send-code", {{"application_id", 6}, {"type", "email"}, {"account", "a@example.com"}}},
      {"/api/v1/user/send-code", {{"application_id", 5}, {"type", "sms"}, {"account", "a@example.com"}}},
      {"/api/v1/user/verify-register", {{"account", "bad@example.com"}, {"verify_code", 123456}}},
      {"/api/v1/user/verify-register", {{"account", "bad@example.com"}, {"verify_code", "12345"}}},
      {"/api/v1/user/verify-register", {{"account", "bad@example.com"}, {"verify_code", "12a456"}}},
      {"/api/api-mall/v1/user/refresh-token", {{"refresh_token", 5}}},
      {"/api/v1/mirelo/child/create", json::object()},
      {"/api/v1/mirelo/child/create", {{"name", "   "}}},
      {"/api/v1/mirelo/child/create", {{"name", thirteen}}},
      {"/api/v1/mirelo/child/create", {{"name", 7}}},
      {"/api/v1/mirelo/child/create", {{"name", "豆豆"}, {"gender", 3}}},
      {"/api/v1/mirelo/child/create", {{"name", "豆豆"}, {"gender", "1"}}},
      {"/api/v1/mirelo/child/create", {{"name", "豆豆"}, {"birthday", "2021-02-30"}}},
      {"/api/v1/mirelo/child/create", {{"name", "豆豆"}, {"is_default", "yes"}}},
      {"/api/v1/mirelo/child/create", {{"name", "豆豆"}, {"preferences", "{oops"}}},
      {"/api/v1/mirelo/child/create", {{"name", "豆豆"}, {"preferences", json::object()}}},
      {"/api/v1/mirelo/child/update", {{"name", "豆豆"}}},
      {"/api/v1/mirelo/child/update", {{"id", "1"}, {"name", "豆豆"}}},
      {"/api/v1/mirelo/child/update", {{"id", 999999}, {"name", "豆豆"}}},
      {"/api/v1/mirelo/child/update", {{"id", 1.5}, {"name", "豆豆"}}},
      {"/api/v1/mirelo/child/delete", {{"id", -1}}},
      {"/api/v1/mirelo/child/delete", {{"id", 18446744073709551615ULL}}},
      {"/api/v1/mirelo/history/create", {{"template_title", "x"}, {"params", "{}"}, {"page_count", 1}}},
      {"/api/v1/mirelo/history/create", {{"template_code", "Maze!"}, {"template_title", "x"}, {"params", "{}"}, {"page_count", 1}}},
      {"/api/v1/mirelo/history/create", {{"template_code", "maze"}, {"template_title", "x"}, {"params", json::object()}, {"page_count", 1}}},
      {"/api/v1/mirelo/history/create", {{"template_code", "maze"}, {"template_title", "x"}, {"params", "{"}, {"page_count", 1}}},
      {"/api/v1/mirelo/history/create", {{"template_code", "maze"}, {"template_title", "x"}, {"params", "{}"}, {"page_count", -1}}},
      {"/api/v1/mirelo/history/create", {{"template_code", "maze"}, {"template_title", "x"}, {"params", "{}"}, {"page_count", "2"}}},
      {"/api/v1/mirelo/history/create", {{"template_code", "maze"}, {"template_title", std::string(101, 'x')}, {"params", "{}"}, {"page_count", 1}}},
      {"/api/v1/mirelo/history/create", {{"template_code", "maze"}, {"template_title", "x"}, {"params", "{}"}, {"page_count", 1}, {"child_id", 424242}}},
      {"/api/v1/mirelo/history/delete", {{"id", 424242}}},
      {"/api/v1/mirelo/favorite/add", {{"params", "{}"}}},
      {"/api/v1/mirelo/favorite/add", {{"template_code", "maze"}, {"params", "not json"}}},
      {"/api/v1/mirelo/favorite/add", {{"template_code", "maze"}, {"note", std::string(201, 'n')}}},
      {"/api/v1/mirelo/favorite/remove", {{"template_code", std::string(65, 'a')}}},
      {"/api/v1/mirelo/device/register", {{"device_id", "d1"}, {"platform", "amiga"}, {"app_version", "1"}, {"os_version", "x"}}},
      {"/api/v1/mirelo/device/register", {{"device_id", "d 1"}, {"platform", "mac"}, {"app_version", "1"}, {"os_version", "x"}}},
      {"/api/v1/mirelo/device/register", {{"device_id", "d1"}, {"platform", "mac"}}},
      {"/api/v1/mirelo/device/bind", {{"device_id", ""}}},
  };
  for (const auto& c : cases) expect_failure(server->call("POST", c.path, c.body, s.access), c.body.dump());
  struct GetCase {
    const char* path;
  };
  // Bad query values must be answered with an error, not replaced by a default or the nearest
  // allowed value: page=0 may not quietly become page 1.
  for (const char* path : {"/api/v1/mirelo/history/list?page=0", "/api/v1/mirelo/history/list?page=abc",
                           "/api/v1/mirelo/history/list?page_size=1000", "/api/v1/mirelo/history/list?page=-1",
                           "/api/v1/mirelo/template/list?status=x", "/api/v1/mirelo/topic/get?slug="})
    expect_failure(server->call("GET", path, nullptr, s.access), path);
  // Nothing of the refused requests was written.
  EXPECT_EQ(count("/api/v1/mirelo/child/list"), 0);
  EXPECT_EQ(count("/api/v1/mirelo/history/list"), 0);
  EXPECT_EQ(count("/api/v1/mirelo/favorite/list"), 0);
}

TEST_F(BadInput, SqlMetacharactersAreJustText) {
  // Holds a quote and bracket that would end a string literal, a second statement, a comment mark,
  // a double quote, the LIKE wildcards % and _, and one backslash at the end.
  const std::string evil = "'); DROP TABLE children;--\"%_\\";
  const std::string name = "x'--;%";  // within the 12-unit limit
  // preferences is JSON text inside a JSON body, so evil is escaped twice on its way out: by
  // dump() here and again when call_with dumps the whole body.
  Reply c = server->call("POST", "/api/v1/mirelo/child/create",
                         {{"name", name}, {"avatar_emoji", "';--"}, {"preferences", json({{"k", evil}}).dump()}}, s.access);
  ASSERT_EQ(c.body["code"], 0) << c.raw;
  Reply h = server->call("POST", "/api/v1/mirelo/history/create",
                         {{"template_code", "maze"}, {"template_title", evil}, {"params", json({{"q", evil}}).dump()},
                          {"page_count", 1}},
                         s.access);
  ASSERT_EQ(h.body["code"], 0) << h.raw;
  Reply f = server->call("POST", "/api/v1/mirelo/favorite/add",
                         {{"template_code", "maze"}, {"params", "{}"}, {"note", evil}}, s.access);
  ASSERT_EQ(f.body["code"], 0);
  Reply d = server->call("POST", "/api/v1/mirelo/device/register",
                         {{"device_id", "x'or'1'='1"}, {"platform", "mac"}, {"app_version", evil}, {"os_version", evil}});
  EXPECT_NE(d.body["code"], 0);  // quotes are not part of a device id
  // No token is passed, and the request is still accepted with evil as os_version: free text may
  // hold what a device id may not.
  d = server->call("POST", "/api/v1/mirelo/device/register",
                   {{"device_id", "dev-1"}, {"platform", "mac"}, {"app_version", "0.2.0"}, {"os_version", evil}});
  EXPECT_EQ(d.body["code"], 0);
  // The slug decodes to ' OR 1=1-- and would match some topic if it were pasted into the query; as
  // plain text it matches none, hence 404.
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/topic/get?slug=%27%20OR%201%3D1--").body["code"], 404);
  // Decodes to ' OR '1'='1, which as SQL would select templates of every category. As text it
  // names no category, so the list is empty.
  EXPECT_TRUE(server->call("GET", "/api/v1/mirelo/template/list?category=%27%20OR%20%271%27%3D%271").body["data"]["list"].empty());
  EXPECT_NE(server->call("POST", "/api/v1/user/send-code", {{"account", "a'--@example.com"}}).body["code"], 0);

  Reply children = server->call("GET", "/api/v1/mirelo/child/list", nullptr, s.access);
  // Shows that the table is still there and holds just the one row. It is an ASSERT because the
  // next lines index element 0.
  ASSERT_EQ(children.body["data"]["list"].size(), 1u);
  EXPECT_EQ(children.body["data"]["list"][0]["name"], name);
  // The reverse of the double escaping above: the answer's own parse yields a string, and this
  // second parse yields evil again.
  EXPECT_EQ(json::parse(children.body["data"]["list"][0]["preferences"].get<std::string>())["k"], evil);
  Reply history = server->call("GET", "/api/v1/mirelo/history/list", nullptr, s.access);
  EXPECT_EQ(history.body["data"]["list"][0]["template_title"], evil);
  Reply favs = server->call("GET", "/api/v1/mirelo/favorite/list", nullptr, s.access);
  EXPECT_EQ(favs.body["data"]["list"][0]["note"], evil);
}

TEST_F(BadInput, HugeBodiesAndUnknownPaths) {
  // 3 << 20 is 3145728 letters, about 3 MiB of valid JSON. The name is far too long as well, so
  // the test asks for 413 exactly, which tells the size refusal from a field error.
  std::string huge = "{\"name\":\"" + std::string(3 << 20, 'a') + "\"}";
  Reply r = raw_post("/api/v1/mirelo/child/create", huge);
  EXPECT_EQ(r.status, 413);
  EXPECT_NE(r.body.value("code", 0), 0) << r.raw.substr(0, 80);
  for (const char* path : {"/api/v1/mirelo/nothing", "/api/v2/user/send-code", "/nothing"}) {
    // Sent without a token: an unknown path must give 404 and not the 401 that a known, protected
    // one gives.
    Reply g = server->call("GET", path);
    EXPECT_EQ(g.status, 404) << path;
  }
  Reply unknown = server->call("GET", "/api/v1/mirelo/nothing");
  EXPECT_EQ(unknown.body["code"], 404);
  // The path exists for POST only; another method on it counts as not found, 404 and not 405.
  Reply wrong_method = server->call("GET", "/api/v1/mirelo/child/create", nullptr, s.access);
  EXPECT_EQ(wrong_method.status, 404);
  // Still serving, nothing written.
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/template/list").body["code"], 0);
  EXPECT_EQ(count("/api/v1/mirelo/child/list"), 0);
}

}  // namespace
