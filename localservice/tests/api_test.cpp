// The service's paths as the page reads them, against a running server.
#include <gtest/gtest.h>

#include <set>

#include "harness.h"

using namespace lstest;

namespace {

const char* kSend = "/api/v1/user/send-code";
const char* kVerify = "/api/v1/user/verify-register";
const char* kRefresh = "/api/api-mall/v1/user/refresh-token";

// The address goes out exactly as given, so a test can pad it with spaces to see how the service
// treats them.
json send_body(const std::string& email) { return {{"application_id", 5}, {"type", "email"}, {"account", email}}; }
// The same fields as the send request plus the code; a code is checked against the address named
// here.
json verify_body(const std::string& email, const std::string& code) {
  return {{"application_id", 5}, {"type", "email"}, {"account", email}, {"verify_code", code}};
}
// The result differs from the right code whatever that is, and it still has six digits, so a
// refusal is about the value and not about the form.
std::string wrong_code(const std::string& right) { return right == "000000" ? "000001" : "000000"; }

class Api : public ::testing::Test {
 protected:
  // Declared before the server so that it is destroyed after it: members go in reverse order, and
  // the process object is gone before its data directory.
  TempDir dir;
  std::unique_ptr<ServerProcess> server;
  // Each call uses the same data directory, so a restarted server finds what the previous one
  // stored. The new process is created before the assignment lets go of the old one, so a test
  // that restarts must call stop() first. A failed ASSERT here leaves only this helper; from SetUp
  // it also keeps the test body from running.
  void start(std::vector<std::string> extra = {}) {
    server = std::make_unique<ServerProcess>(dir.path() / "data", std::move(extra));
    ASSERT_TRUE(server->running()) << server->log();
  }
  // Most cases ask for several codes in a row; the wait between two is tested on its own.
  void SetUp() override { start({"--code-interval", "0"}); }
};

TEST_F(Api, SignInWithTheMailedCode) {
  const std::string email = "parent@example.com";
  Reply sent = server->call("POST", kSend, send_body("  " + email + " "));  // trimmed like the page does
  ASSERT_EQ(sent.body["code"], 0) << sent.raw;
  // The lookup uses the address without the spaces that were sent, so it finds a code only if the
  // service trimmed the address.
  std::string code = server->last_code(email);
  ASSERT_EQ(code.size(), 6u);
  EXPECT_NE(server->log().find("to=" + email + " code=" + code), std::string::npos);

  Reply wrong = server->call("POST", kVerify, verify_body(email, wrong_code(code)));
  EXPECT_NE(wrong.body["code"], 0);
  // A refusal must leave the key out altogether; the test does not accept a null or empty
  // token_data.
  EXPECT_FALSE(wrong.body.contains("token_data"));
  EXPECT_TRUE(wrong.body["msg"].is_string());

  Reply ok = server->call("POST", kVerify, verify_body(email, code));
  ASSERT_EQ(ok.body["code"], 0) << ok.raw;
  const json& t = ok.body["token_data"];
  ASSERT_TRUE(t["access_token"].is_string() && t["refresh_token"].is_string());
  EXPECT_GE(t["access_token"].get<std::string>().size(), 40u);
  EXPECT_NE(t["access_token"], t["refresh_token"]);
  ASSERT_TRUE(t["user_id"].is_number_integer());
  // The account id is given in two places of the reply, and both must agree.
  EXPECT_EQ(ok.body["data"]["user_id"], t["user_id"]);

  // A code works once; signing in again finds the same account.
  EXPECT_NE(server->call("POST", kVerify, verify_body(email, code)).body["code"], 0);
  // sign_in goes through a new code, so an equal id shows that the account is found by its address
  // and not created anew at each sign-in.
  EXPECT_EQ(server->sign_in(email).user_id, t["user_id"].get<std::int64_t>());
  EXPECT_NE(server->sign_in("other@example.com").user_id, t["user_id"].get<std::int64_t>());

  // Tokens are stored only as digests.
  std::string db = read_file(dir.path() / "data" / "localservice.sqlite3") + read_file(dir.path() / "data" / "localservice.sqlite3-wal");
  // The server is still running, and SQLite may hold recent commits only in the write-ahead log
  // until a checkpoint. That is why the text searched joins the main file and the log: a token
  // written in clear could be in either.
  EXPECT_EQ(db.find(t["access_token"].get<std::string>()), std::string::npos);
  EXPECT_EQ(db.find(t["refresh_token"].get<std::string>()), std::string::npos);
}

TEST_F(Api, TooManyWrongTriesSpendTheCode) {
  const std::string email = "tries@example.com";
  server->call("POST", kSend, send_body(email));
  std::string code = server->last_code(email);
  // Five is the number of wrong tries that spends one code. The loop stays below the ten an hour
  // that lock the whole address, so the refusal after it comes from the code's own count.
  for (int i = 0; i < 5; ++i) {
    Reply r = server->call("POST", kVerify, verify_body(email, wrong_code(code)));
    EXPECT_NE(r.body["code"], 0);
  }
  Reply late = server->call("POST", kVerify, verify_body(email, code));
  EXPECT_NE(late.body["code"], 0) << "the right code after five wrong tries must not sign in";
  // A new code starts with tries of its own.
  server->call("POST", kSend, send_body(email));
  std::string fresh = server->last_code(email);
  // This also shows that the five earlier failures have not locked the address itself.
  EXPECT_EQ(server->call("POST", kVerify, verify_body(email, fresh)).body["code"], 0);
}

TEST_F(Api, EarlierCodeStaysValidWhenANewOneIsAsked) {
  // The parent receives a code; a stranger then asks for another one for the same address.
  const std::string email = "twice@example.com";
  server->call("POST", kSend, send_body(email));
  // Read before the second request, because last_code returns the newest code and the first could
  // not be fetched afterwards.
  std::string parents = server->last_code(email);
  ASSERT_EQ(server->call("POST", kSend, send_body(email)).body["code"], 0);
  // Two codes may turn out equal by chance. The check that this one is refused after the sign-in
  // is therefore made only when they differ; otherwise it would just repeat the test that a code
  // works once.
  std::string strangers = server->last_code(email);
  Reply r = server->call("POST", kVerify, verify_body(email, parents));
  ASSERT_EQ(r.body["code"], 0) << r.raw;
  // Once signed in, no outstanding code of the address is of further use.
  if (strangers != parents) EXPECT_NE(server->call("POST", kVerify, verify_body(email, strangers)).body["code"], 0);
  // The newer code works as well when it is the one used.
  const std::string other = "newer@example.com";
  // A second address is needed here, since the sign-in above has used up the codes of the first.
  server->call("POST", kSend, send_body(other));
  server->call("POST", kSend, send_body(other));
  EXPECT_EQ(server->call("POST", kVerify, verify_body(other, server->last_code(other))).body["code"], 0);
}

TEST_F(Api, CodeRequestsAreLimitedPerAddress) {
  // As many as five codes an hour for one address.
  const std::string email = "many@example.com";
  // Five sends in a row get through only because SetUp turned off the wait between two codes; with
  // the wait, the second would already be refused.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(server->call("POST", kSend, send_body(email)).body["code"], 0) << i;
  Reply sixth = server->call("POST", kSend, send_body(email));
  EXPECT_EQ(sixth.status, 429);
  EXPECT_EQ(sixth.body["code"], 1005);
  // Only the end of the message is compared, as the number of seconds before it depends on how
  // much of the hour has passed.
  EXPECT_NE(sixth.body["msg"].get<std::string>().find("秒后再试"), std::string::npos) << sixth.raw;
  // The limit belongs to the address: another one can still ask while the first is blocked.
  EXPECT_EQ(server->call("POST", kSend, send_body("someone-else@example.com")).body["code"], 0);
  // With the page's wait between two sends: a second code at once is refused, with the wait.
  server->stop();
  // Without options the service uses its own interval, which the message below shows to be 60
  // seconds. The data directory is kept and the first address has used up its hour, so the paced
  // case takes a new address.
  start();
  const std::string paced = "paced@example.com";
  ASSERT_EQ(server->call("POST", kSend, send_body(paced)).body["code"], 0);
  std::string first = server->last_code(paced);
  Reply again = server->call("POST", kSend, send_body(paced));
  EXPECT_EQ(again.status, 429);
  // The wait between two sends and the hourly limit share the code 1005; only the seconds in the
  // message tell them apart.
  EXPECT_EQ(again.body["code"], 1005);
  EXPECT_NE(again.body["msg"].get<std::string>().find("请 60 秒后再试"), std::string::npos) << again.raw;
  EXPECT_EQ(server->last_code(paced), first) << "no second code is mailed";
  // A refused request must not harm the code already mailed: it still signs in.
  EXPECT_EQ(server->call("POST", kVerify, verify_body(paced, first)).body["code"], 0);
}

TEST_F(Api, WrongTriesCountAcrossCodes) {
  // Ten wrong tries an hour per address, however many codes were asked for in between.
  const std::string email = "guesser@example.com";
  // Codes are asked for at i = 0, 4 and 8. The first two see four wrong tries each and the third
  // sees two, so no code reaches its own limit of five, and three sends stay below the five an
  // hour. Only the total for the address can trigger the lock.
  for (int i = 0; i < 10; ++i) {
    if (i % 4 == 0) ASSERT_EQ(server->call("POST", kSend, send_body(email)).body["code"], 0) << i;
    Reply r = server->call("POST", kVerify, verify_body(email, wrong_code(server->last_code(email))));
    // Each of the ten tries must be answered as an ordinary wrong code. A 429 here would mean that
    // the lock came too early.
    ASSERT_EQ(r.status, 400) << i << r.raw;
  }
  // The newest code has seen only two wrong tries, yet the address is locked.
  Reply locked = server->call("POST", kVerify, verify_body(email, server->last_code(email)));
  EXPECT_EQ(locked.status, 429) << locked.raw;
  // 1006 is the lock after wrong tries, distinct from 1005 for asking too often.
  EXPECT_EQ(locked.body["code"], 1006);
  EXPECT_FALSE(locked.body.contains("token_data"));
  // Another address is not affected.
  EXPECT_NE(server->sign_in("bystander@example.com").access, "");
}

TEST_F(Api, ExpiredCodeIsRefused) {
  server->stop();
  // The lifetime is set when the process starts, hence the restart. This also brings back the
  // default wait between codes, which does not matter as only one is asked for.
  start({"--code-ttl", "1"});
  const std::string email = "late@example.com";
  server->call("POST", kSend, send_body(email));
  std::string code = server->last_code(email);
  // The pause is longer than the one-second lifetime by a margin, so the result does not hang on
  // timing at the boundary.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  Reply r = server->call("POST", kVerify, verify_body(email, code));
  EXPECT_NE(r.body["code"], 0);
  // The message has to say that the code has expired, so that the parent can tell this from a
  // mistyped code.
  EXPECT_NE(r.body["msg"].get<std::string>().find("过期"), std::string::npos) << r.raw;
}

TEST_F(Api, RefreshRotatesBothTokens) {
  auto s = server->sign_in("rotate@example.com");
  Reply r = server->call("POST", kRefresh, {{"refresh_token", s.refresh}});
  ASSERT_EQ(r.body["code"], 0) << r.raw;
  // Both values are copied out as strings, because the checks below use the new pair alongside the
  // old one.
  std::string access = r.body["data"]["access_token"], refresh = r.body["data"]["refresh_token"];
  EXPECT_NE(access, s.access);
  EXPECT_NE(refresh, s.refresh);
  // The old pair stops working; the new one works.
  EXPECT_NE(server->call("POST", kRefresh, {{"refresh_token", s.refresh}}).body["code"], 0);
  // The old access token was issued moments ago and has not run out; it fails because the refresh
  // replaced it.
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/child/list", nullptr, s.access).status, 401);
  // The old refresh token was presented again just before. That must be refused without costing
  // the account its new pair, which this call and the next one confirm.
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/child/list", nullptr, access).body["code"], 0);
  EXPECT_EQ(server->call("POST", kRefresh, {{"refresh_token", refresh}}).body["code"], 0);
  EXPECT_NE(server->call("POST", kRefresh, {{"refresh_token", "not-a-token"}}).body["code"], 0);
}

TEST_F(Api, RefreshTokenMayComeInTheHeader) {
  auto s = server->sign_in("header@example.com");
  httplib::Client cli("127.0.0.1", server->port());
  // The request is built by hand to set the header. Its body is an empty object, so the token can
  // have come only from x-refresh-token.
  auto r = cli.Post(kRefresh, {{"x-refresh-token", s.refresh}}, "{}", "application/json");
  ASSERT_TRUE(r);
  json body = json::parse(r->body);
  EXPECT_EQ(body["code"], 0) << r->body;
  EXPECT_TRUE(body["data"]["access_token"].is_string());
  // A token taken from the header is spent like one from the body: the second use is refused.
  auto again = cli.Post(kRefresh, {{"x-refresh-token", s.refresh}}, "{}", "application/json");
  EXPECT_NE(json::parse(again->body)["code"], 0);
}

TEST_F(Api, ShortAccessTokenExpiresAndRefreshRecovers) {
  server->stop();
  start({"--access-ttl", "1"});
  auto s = server->sign_in("short@example.com");
  // Shows that the token worked at first, so that the 401 after the pause can only come from its
  // age. The call must be made within the one-second lifetime.
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/favorite/list", nullptr, s.access).status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/favorite/list", nullptr, s.access).status, 401);
  // Only the access token was given a short life; the refresh token outlasts it and brings the
  // session back without a new code.
  Reply r = server->call("POST", kRefresh, {{"refresh_token", s.refresh}});
  ASSERT_EQ(r.body["code"], 0) << r.raw;
  // The new access token lives for one second as well, so it is used at once.
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/favorite/list", nullptr, r.body["data"]["access_token"]).status, 200);
}

TEST_F(Api, AccountPathsNeedABearerToken) {
  struct Case {
    const char* method;
    const char* path;
  };
  const Case cases[] = {{"GET", "/api/v1/mirelo/child/list"},      {"POST", "/api/v1/mirelo/child/create"},
                        {"POST", "/api/v1/mirelo/child/update"},   {"POST", "/api/v1/mirelo/child/delete"},
                        {"GET", "/api/v1/mirelo/history/list"},    {"POST", "/api/v1/mirelo/history/create"},
                        {"POST", "/api/v1/mirelo/history/delete"}, {"GET", "/api/v1/mirelo/favorite/list"},
                        {"POST", "/api/v1/mirelo/favorite/add"},   {"POST", "/api/v1/mirelo/favorite/remove"},
                        {"POST", "/api/v1/mirelo/device/bind"}};
  for (const auto& c : cases) {
    // Both a missing token value and an unknown one must be turned away, and in the same manner.
    for (const std::string token : {"", "garbage-token"}) {
      // The body is an empty object even for paths that need fields. A 401 instead of a complaint
      // about the fields shows that the token is checked first.
      Reply r = server->call(c.method, c.path, json::object(), token);
      EXPECT_EQ(r.status, 401) << c.path;
      // The refusal is given twice, as the HTTP status and as the code in the body, and both must
      // say 401.
      EXPECT_EQ(r.body["code"], 401) << c.path;
    }
  }
  // The catalogue, topics and device registration are open.
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/template/list").body["code"], 0);
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/topic/active").body["code"], 0);
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/device/register",
                         {{"device_id", "dev-1"}, {"platform", "mac"}, {"app_version", "0.2.0"}, {"os_version", "x"}})
                .body["code"],
            0);
}

TEST_F(Api, CatalogueHasTheFortyTemplates) {
  Reply r = server->call("GET", "/api/v1/mirelo/template/list");
  ASSERT_EQ(r.body["code"], 0);
  const json& list = r.body["data"]["list"];
  ASSERT_EQ(list.size(), 40u);
  // These two sets list the values an entry may use. The loop checks that nothing else occurs, not
  // that each value is used.
  const std::set<std::string> categories = {"learn", "puzzle", "craft", "card", "story", "family"};
  const std::set<std::string> icons = {"calculator", "pen-tool", "git-branch", "dot", "languages", "image",
                                       "search", "grid-3x3", "palette", "bird", "pencil", "list-checks",
                                       "scissors", "help-circle", "message-circle-question", "scroll-text",
                                       "leaf", "book-marked", "users", "feather", "globe", "baby", "award", "mail"};
  std::map<std::string, std::string> titles;
  std::set<std::int64_t> ids;
  for (const auto& t : list) {
    for (const char* key : {"code", "title", "description", "category", "icon"}) ASSERT_TRUE(t[key].is_string()) << key;
    EXPECT_TRUE(categories.count(t["category"])) << t["code"];
    EXPECT_TRUE(icons.count(t["icon"])) << t["code"];
    ASSERT_TRUE(t["tags"].is_array());
    EXPECT_GE(t["tags"].size(), 2u);
    EXPECT_FALSE(t["description"].get<std::string>().empty());
    EXPECT_EQ(t["status"], 1);
    EXPECT_TRUE(t["sort_order"].is_number_integer());
    // insert reports false for an id that is already in the set, so a repeated id fails here.
    EXPECT_TRUE(ids.insert(t["id"].get<std::int64_t>()).second);
    // A repeated code would overwrite the earlier title and leave fewer than 40 entries, which the
    // comparison with the registry would then catch.
    titles[t["code"]] = t["title"];
  }
  // The registry's codes and titles, exactly as written.
  const std::map<std::string, std::string> registry = {
      {"arithmetic", "口算练习"},         {"tracing", "描红字帖"},           {"dot", "连点成图"},
      {"maze", "趣味迷宫"},               {"sudoku", "儿童数独"},            {"coloring", "涂色画"},
      {"pinyin", "拼音练习"},             {"picture-words", "看图识字"},     {"spot-diff", "找不同"},
      {"flashcard", "认知闪卡"},          {"matching", "连一连·找相同"},     {"number-trail", "按顺序连一连"},
      {"cutout", "剪一剪 · 贴纸"},        {"color-trace", "实物涂色"},       {"find-piece", "找碎片"},
      {"compare-quantity", "比较多少"},   {"match-by-quantity", "量与量的对应"}, {"eye-count", "眼识数"},
      {"dot-quantity-match", "点数对应"}, {"pattern-coloring", "找规律涂色"}, {"spot-extra", "找多的物品"},
      {"odd-one-out", "找不同种类"},      {"cross-out", "划消乐"},           {"grid-merge", "方格推理"},
      {"number-grid", "数字填空格"},      {"visual-tracing", "视觉追踪"},    {"peekaboo", "藏猫猫·猜一猜"},
      {"poem-75", "古诗 75 首"},          {"circle-target", "我说你圈"},     {"number-bonds", "数的分解与组合"},
      {"who-hid-it", "谁藏起来了"},       {"measure-words", "量词练习卡"},   {"vertical-calc", "竖式计算"},
      {"word-sum-diff", "和差问题"},      {"pinyin-to-word", "看拼音写词语"}, {"grade-oral", "年级口算"},
      {"grade-worksheet", "数学综合练习卷"}, {"schulte", "舒尔特方格"},     {"stroop", "颜色挑战"},
      {"picture-memory", "看图记忆"}};
  // Comparing whole maps finds a missing code, an extra one and a changed title in one check.
  EXPECT_EQ(titles, registry);

  Reply craft = server->call("GET", "/api/v1/mirelo/template/list?category=craft");
  // Without this, an empty answer would skip the loop below and pass.
  ASSERT_FALSE(craft.body["data"]["list"].empty());
  std::int64_t last = -1;
  for (const auto& t : craft.body["data"]["list"]) {
    EXPECT_EQ(t["category"], "craft");
    // The order may stay equal from one entry to the next but must not fall. Starting from -1 lets
    // the first entry have 0.
    EXPECT_GE(t["sort_order"].get<std::int64_t>(), last);
    last = t["sort_order"];
  }
  // An unknown category is not an error; it matches no entries.
  EXPECT_TRUE(server->call("GET", "/api/v1/mirelo/template/list?category=nope").body["data"]["list"].empty());
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/template/list?status=1").body["data"]["list"].size(), 40u);
  // Each entry has status 1, as checked above, so the filter for 1 keeps all 40 and the filter for
  // 2 keeps none.
  EXPECT_TRUE(server->call("GET", "/api/v1/mirelo/template/list?status=2").body["data"]["list"].empty());
}

TEST_F(Api, TopicsActiveAndBySlug) {
  Reply active = server->call("GET", "/api/v1/mirelo/topic/active");
  ASSERT_EQ(active.body["code"], 0);
  // The data is a single topic, not a list of them.
  const json& t = active.body["data"];
  for (const char* key : {"slug", "title", "subtitle", "description", "cover_emoji", "theme_color"})
    EXPECT_TRUE(t[key].is_string()) << key;
  ASSERT_TRUE(t["items"].is_array());
  ASSERT_GE(t["items"].size(), 2u);
  for (const auto& item : t["items"]) {
    EXPECT_TRUE(item["id"].is_number_integer());
    EXPECT_TRUE(item["template_code"].is_string());
    // The parameters come as JSON text inside a string, not as a nested object, so the string is
    // checked to be well-formed JSON of its own.
    ASSERT_TRUE(item["recommended_params"].is_string());
    EXPECT_TRUE(json::accept(item["recommended_params"].get<std::string>()));
    EXPECT_TRUE(item["caption"].is_string());
  }
  // The slug from the active topic must lead back to that same topic.
  Reply same = server->call("GET", "/api/v1/mirelo/topic/get?slug=" + t["slug"].get<std::string>());
  EXPECT_EQ(same.body["data"]["title"], t["title"]);
  Reply other = server->call("GET", "/api/v1/mirelo/topic/get?slug=mid-autumn");
  ASSERT_EQ(other.body["code"], 0);
  EXPECT_EQ(other.body["data"]["items"].size(), 3u);
  Reply missing = server->call("GET", "/api/v1/mirelo/topic/get?slug=no-such-topic");
  EXPECT_EQ(missing.body["code"], 404);
  EXPECT_TRUE(missing.body["msg"].is_string());
  // Leaving the slug out is an error too, not a request for some default topic.
  EXPECT_NE(server->call("GET", "/api/v1/mirelo/topic/get").body["code"], 0);
}

TEST_F(Api, HistoryPagesNewestFirst) {
  auto s = server->sign_in("history@example.com");
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 45; ++i) {
    // The seed numbers the entries from 1 to 45 in the order they are made, so an entry read back
    // later tells its own position.
    json params = {{"seed", i + 1}, {"pages", 1}};
    Reply r = server->call("POST", "/api/v1/mirelo/history/create",
                           {{"template_code", "arithmetic"}, {"template_title", "口算练习"},
                            {"params", params.dump()}, {"page_count", i % 3 + 1}},
                           s.access);
    ASSERT_EQ(r.body["code"], 0) << r.raw;
    ids.push_back(r.body["data"]["id"]);
  }
  std::vector<std::int64_t> seen;
  // 45 entries at 20 a page give 20, 20 and 5. The fourth page lies past the end and must be an
  // empty list with the total still 45, not an error.
  const std::size_t sizes[] = {20, 20, 5, 0};
  for (int page = 1; page <= 4; ++page) {
    Reply r = server->call("GET", "/api/v1/mirelo/history/list?page=" + std::to_string(page) + "&page_size=20",
                           nullptr, s.access);
    ASSERT_EQ(r.body["code"], 0);
    EXPECT_EQ(r.body["data"]["total"], 45);
    const json& list = r.body["data"]["list"];
    ASSERT_EQ(list.size(), sizes[page - 1]) << "page " << page;
    for (const auto& e : list) {
      for (const char* key : {"template_code", "template_title", "params", "created_at"})
        EXPECT_TRUE(e[key].is_string()) << key;
      EXPECT_TRUE(e["page_count"].is_number_integer());
      seen.push_back(e["id"]);
    }
  }
  std::vector<std::int64_t> expected(ids.rbegin(), ids.rend());
  // Equality with the reversed list of created ids shows more than the order: no entry is repeated
  // or skipped where one page ends and the next begins. Entries made in quick succession may share
  // a timestamp, so the order must hold among equal times too.
  EXPECT_EQ(seen, expected);
  // Defaults are page 1 and size 20; the params come back as the same JSON text.
  Reply first = server->call("GET", "/api/v1/mirelo/history/list", nullptr, s.access);
  EXPECT_EQ(first.body["data"]["list"].size(), 20u);
  // The first entry of the first page is the last one made, i = 44, whose seed is 45.
  EXPECT_EQ(json::parse(first.body["data"]["list"][0]["params"].get<std::string>())["seed"], 45);

  // Deleting one leaves 44; deleting it again or another account's entry is 404.
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/history/delete", {{"id", ids[0]}}, s.access).body["code"], 0);
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/history/delete", {{"id", ids[0]}}, s.access).body["code"], 404);
  auto other = server->sign_in("intruder@example.com");
  // ids[1] still exists, yet the other account gets the same 404 as for an entry that is gone, so
  // the answer does not reveal that it is there.
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/history/delete", {{"id", ids[1]}}, other.access).body["code"], 404);
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/history/list", nullptr, other.access).body["data"]["total"], 0);
  // Of the three delete requests only the first took effect, hence 45 - 1 = 44.
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/history/list", nullptr, s.access).body["data"]["total"], 44);
}

TEST_F(Api, FavouritesAddAndRemoveAreIdempotent) {
  auto s = server->sign_in("fav@example.com");
  // Fetches the list anew on each call and returns it by value, so a list kept from before does
  // not change with later requests.
  auto list = [&] { return server->call("GET", "/api/v1/mirelo/favorite/list", nullptr, s.access).body["data"]["list"]; };
  json add = {{"template_code", "maze"}, {"params", R"({"seed":3})"}};
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/favorite/add", add, s.access).body["code"], 0);
  // The second add names the same template with other parameters. It must replace the stored ones
  // and not create a second entry: the list below has two entries, and maze carries seed 4.
  add["params"] = R"({"seed":4})";
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/favorite/add", add, s.access).body["code"], 0);
  server->call("POST", "/api/v1/mirelo/favorite/add", {{"template_code", "sudoku"}, {"params", "{}"}, {"note", "周末"}},
               s.access);
  json l = list();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0]["template_code"], "sudoku");  // newest first
  EXPECT_EQ(l[0]["note"], "周末");
  // A favourite saved without a note has no such key in the reply, not even a null.
  EXPECT_FALSE(l[1].contains("note"));
  EXPECT_EQ(l[1]["params"], R"({"seed":4})");
  EXPECT_TRUE(l[1]["created_at"].is_string());
  // The second round removes what is no longer there and must succeed just like the first.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(server->call("POST", "/api/v1/mirelo/favorite/remove", {{"template_code", "maze"}}, s.access).body["code"], 0);
  l = list();
  ASSERT_EQ(l.size(), 1u);
  // Removing one template leaves the other favourite in place.
  EXPECT_EQ(l[0]["template_code"], "sudoku");
}

TEST_F(Api, ChildrenKeepOneDefault) {
  auto s = server->sign_in("kids@example.com");
  auto post = [&](const char* path, const json& body) { return server->call("POST", path, body, s.access); };
  // The page's create request, birthday left out.
  Reply a = post("/api/v1/mirelo/child/create", {{"name", "豆豆"}, {"gender", 1}, {"avatar_emoji", "🐼"},
                                                  {"is_default", true}, {"preferences", "{}"}});
  ASSERT_EQ(a.body["code"], 0) << a.raw;
  const json& child = a.body["data"];
  // A birthday that was left out comes back as null.
  EXPECT_TRUE(child["birthday"].is_null());
  EXPECT_EQ(child["name"], "豆豆");
  EXPECT_EQ(child["gender"], 1);
  EXPECT_EQ(child["avatar_emoji"], "🐼");
  EXPECT_EQ(child["is_default"], true);
  EXPECT_EQ(child["preferences"], "{}");
  // The id is kept because later steps edit this child and expect it to become the default again.
  std::int64_t first = child["id"];

  // This child also asks to be the default while the first one still is, so the service has to
  // take the mark from the first.
  Reply b = post("/api/v1/mirelo/child/create",
                 {{"name", "小米"}, {"gender", 2}, {"birthday", "2019-05-04"}, {"avatar_emoji", "🐱"}, {"is_default", true}});
  ASSERT_EQ(b.body["code"], 0);
  std::int64_t second = b.body["data"]["id"];
  // Collects each child marked as default, not just the first found, so that having none or two
  // fails the comparison as well.
  auto defaults = [&] {
    std::vector<std::int64_t> d;
    Reply r = server->call("GET", "/api/v1/mirelo/child/list", nullptr, s.access);
    for (const auto& c : r.body["data"]["list"])
      if (c["is_default"] == true) d.push_back(c["id"]);
    return d;
  };
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{second});

  // The edit form sends the whole record; a cleared birthday is left out.
  Reply u = post("/api/v1/mirelo/child/update", {{"id", second}, {"name", "小米粒"}, {"gender", 2}, {"avatar_emoji", "🦊"}});
  ASSERT_EQ(u.body["code"], 0) << u.raw;
  EXPECT_EQ(u.body["data"]["name"], "小米粒");
  EXPECT_TRUE(u.body["data"]["birthday"].is_null());
  EXPECT_EQ(u.body["data"]["avatar_emoji"], "🦊");
  // Gender is left out here and, unlike the birthday, must keep its value. The date is a leap day,
  // which exists because 2020 is divisible by 4 and not by 100.
  Reply u2 = post("/api/v1/mirelo/child/update", {{"id", first}, {"name", "豆豆"}, {"birthday", "2020-02-29"}});
  EXPECT_EQ(u2.body["data"]["birthday"], "2020-02-29");
  EXPECT_EQ(u2.body["data"]["gender"], 1);  // left as it was
  // Twelve characters, an emoji among them, are a name; a thirteenth is refused.
  Reply twelve = post("/api/v1/mirelo/child/update", {{"id", first}, {"name", "一二三四五六七八九十壹😀"}});
  ASSERT_EQ(twelve.body["code"], 0) << twelve.raw;
  EXPECT_EQ(twelve.body["data"]["name"], "一二三四五六七八九十壹😀");
  Reply thirteen = post("/api/v1/mirelo/child/update", {{"id", first}, {"name", "一二三四五六七八九十壹😀贰"}});
  EXPECT_EQ(thirteen.body["code"], 400);
  EXPECT_EQ(thirteen.body["msg"], "姓名最多 12 个字符");

  // Deleting the default hands it on.
  EXPECT_EQ(post("/api/v1/mirelo/child/delete", {{"id", second}}).body["code"], 0);
  // The remaining child was not marked in any request since it lost the default; the deletion
  // alone gives it back.
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{first});
  // A deleted id is unknown from then on, for another deletion as well as for an update.
  EXPECT_EQ(post("/api/v1/mirelo/child/delete", {{"id", second}}).body["code"], 404);
  EXPECT_EQ(post("/api/v1/mirelo/child/update", {{"id", second}, {"name", "x"}}).body["code"], 404);
  // Another account sees none of them.
  auto other = server->sign_in("other-kids@example.com");
  EXPECT_TRUE(server->call("GET", "/api/v1/mirelo/child/list", nullptr, other.access).body["data"]["list"].empty());
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/child/delete", {{"id", first}}, other.access).body["code"], 404);
  // ... and cannot rename one: the record stays as its own account left it.
  EXPECT_EQ(post("/api/v1/mirelo/child/update", {{"id", first}, {"name", "豆豆"}, {"birthday", "2020-02-29"}}).body["code"], 0);
  // This request also leaves the birthday out. Had it gone through, both the name and the birthday
  // would have changed, and the checks below look at both.
  Reply foreign = server->call("POST", "/api/v1/mirelo/child/update", {{"id", first}, {"name", "别人家"}}, other.access);
  EXPECT_EQ(foreign.body["code"], 404) << foreign.raw;
  Reply mine = server->call("GET", "/api/v1/mirelo/child/list", nullptr, s.access);
  ASSERT_EQ(mine.body["data"]["list"].size(), 1u) << mine.raw;
  EXPECT_EQ(mine.body["data"]["list"][0]["id"], first);
  EXPECT_EQ(mine.body["data"]["list"][0]["name"], "豆豆");
  EXPECT_EQ(mine.body["data"]["list"][0]["birthday"], "2020-02-29");
}

TEST_F(Api, DeviceBindNeedsRegistration) {
  auto s = server->sign_in("device@example.com");
  json bind = {{"device_id", "3f2a-device"}};
  // A device must be registered before an account can bind it; until then the service does not
  // know the id.
  Reply unknown = server->call("POST", "/api/v1/mirelo/device/bind", bind, s.access);
  EXPECT_EQ(unknown.body["code"], 404);
  Reply reg = server->call("POST", "/api/v1/mirelo/device/register",
                           {{"device_id", "3f2a-device"}, {"platform", "windows"}, {"app_version", "0.2.0"},
                            {"os_version", "Debian GNU/Linux 12 (bookworm)"}});
  EXPECT_EQ(reg.body["code"], 0) << reg.raw;
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/device/bind", bind, s.access).body["code"], 0);
  // Registering again is fine and keeps the device known.
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/device/register",
                         {{"device_id", "3f2a-device"}, {"platform", "mac"}, {"app_version", "0.2.1"}, {"os_version", "y"}})
                .body["code"],
            0);
  // The device was already bound to this account and then registered anew with other details;
  // binding it again must still succeed.
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/device/bind", bind, s.access).body["code"], 0);
}

TEST_F(Api, AnotherAccountCannotTakeOverABoundDevice) {
  auto a = server->sign_in("owner@example.com");
  auto b = server->sign_in("stranger@example.com");
  json bind = {{"device_id", "owned-device"}};
  ASSERT_EQ(server->call("POST", "/api/v1/mirelo/device/register",
                         {{"device_id", "owned-device"}, {"platform", "windows"}, {"app_version", "0.2.0"}, {"os_version", "x"}})
                .body["code"],
            0);
  // The first account to bind the device becomes its owner, so this has to succeed before the
  // other account tries.
  ASSERT_EQ(server->call("POST", "/api/v1/mirelo/device/bind", bind, a.access).body["code"], 0);
  Reply taken = server->call("POST", "/api/v1/mirelo/device/bind", bind, b.access);
  EXPECT_EQ(taken.status, 403);
  // 1007 marks a device held by another account, distinct from the 404 for one that was never
  // registered.
  EXPECT_EQ(taken.body["code"], 1007) << taken.raw;
  // Registering the device again does not loosen the binding either.
  server->call("POST", "/api/v1/mirelo/device/register",
               {{"device_id", "owned-device"}, {"platform", "mac"}, {"app_version", "0.2.1"}, {"os_version", "y"}});
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/device/bind", bind, b.access).body["code"], 1007);
  // The owner binds again as often as it likes.
  EXPECT_EQ(server->call("POST", "/api/v1/mirelo/device/bind", bind, a.access).body["code"], 0);
}

TEST_F(Api, DataSurvivesARestart) {
  auto s = server->sign_in("keep@example.com");
  server->call("POST", "/api/v1/mirelo/child/create", {{"name", "豆豆"}, {"is_default", true}}, s.access);
  server->call("POST", "/api/v1/mirelo/favorite/add", {{"template_code", "maze"}, {"params", "{}"}}, s.access);
  // The server has to shut down in good order, with stop() returning 0, before the next one opens
  // the same data.
  EXPECT_EQ(server->stop(), 0);
  // The same data directory is used again, so what follows is read from disk by a new process. The
  // tokens from before the restart must still be accepted, since nobody signs in again.
  start();
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/child/list", nullptr, s.access).body["data"]["list"].size(), 1u);
  EXPECT_EQ(server->call("GET", "/api/v1/mirelo/favorite/list", nullptr, s.access).body["data"]["list"].size(), 1u);
  // The refresh comes last because it replaces both tokens; made earlier, it would leave the two
  // list requests with an access token that no longer works.
  EXPECT_EQ(server->call("POST", kRefresh, {{"refresh_token", s.refresh}}).body["code"], 0);
}

}  // namespace
