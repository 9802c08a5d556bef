// The picture pack and the cross-origin answers, as a page fetches them.
#include <gtest/gtest.h>

#include "harness.h"

using namespace lstest;

namespace {

// The smallest PNG: 1x1, transparent.
const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                              0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                              0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0d, 0x0a, 0x2d, 0xb4, 0x00,
                              0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Replaces the file if it exists. The temporary stream is closed at the end of the statement, so
// the bytes have been handed to the system before the next request asks for them.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Builds a small picture pack on disk and starts the server on it through --content. The tests
// then compare HTTP answers with the files, and some change the pack or swap the server while
// running.
class Content : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<ServerProcess> server;
  // Pointer and length are both needed: the picture contains zero bytes, and a string built from
  // the pointer alone would end after the first 8.
  std::string png{reinterpret_cast<const char*>(kPng), sizeof kPng};
  void SetUp() override {
    fs::path pack = dir.path() / "pack";
    write(pack / "mirelo/flashcard/fruits/apple.png", png);
    write(pack / "mirelo/flashcard-outline/fruits/apple.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    write(pack / "mirelo/coloring/animals/cat.png", png);
    write(pack / "mirelo/poems/set-1/jing-ye-si.png", png);
    // From here on come files that must not be served: a wrong type, a hidden name, one beside
    // mirelo/ and one above the pack. They really exist, so a 404 for them is a refusal and not
    // just a missing file.
    write(pack / "mirelo/flashcard/fruits/notes.txt", "not a picture");
    write(pack / "mirelo/.hidden.png", png);
    write(pack / "secret.png", "outside mirelo/");
    write(dir.path() / "secret.png", "outside the pack");
    server = std::make_unique<ServerProcess>(dir.path() / "data", std::vector<std::string>{"--content", pack.string()});
    ASSERT_TRUE(server->running()) << server->log();
  }
};

TEST_F(Content, ServesPicturesWithTypesCorsAndCaching) {
  struct Case {
    const char* path;
    const char* type;
  };
  // The first two cases are the same file with and without a query, which must not become part of
  // the file name.
  const Case cases[] = {{"/mirelo/flashcard/fruits/apple.png?v=20260607", "image/png"},
                        {"/mirelo/flashcard/fruits/apple.png", "image/png"},
                        {"/mirelo/flashcard-outline/fruits/apple.svg", "image/svg+xml"},
                        {"/mirelo/coloring/animals/cat.png", "image/png"},
                        {"/mirelo/poems/set-1/jing-ye-si.png", "image/png"}};
  httplib::Client cli("127.0.0.1", server->port());
  for (const auto& c : cases) {
    auto r = cli.Get(c.path, {{"Origin", "mirelo://localhost"}});
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, 200) << c.path;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*") << c.path;
    EXPECT_NE(r->get_header_value("Cache-Control").find("max-age="), std::string::npos) << c.path;
    EXPECT_FALSE(r->get_header_value("ETag").empty());
  }
  auto r = cli.Get("/mirelo/flashcard/fruits/apple.png");
  EXPECT_EQ(r->body, png);
  // Sending the ETag back asks for the picture only if it changed; 304 tells the page to use its
  // own copy.
  auto again = cli.Get("/mirelo/flashcard/fruits/apple.png", {{"If-None-Match", r->get_header_value("ETag")}});
  EXPECT_EQ(again->status, 304);
}

// Pictures are answered from memory: a file changed, removed or put back on disk is served as
// it now is, and a HEAD answer has the length and no body.
TEST_F(Content, AChangedPictureIsServedAsItNowIs) {
  fs::path file = dir.path() / "pack/mirelo/coloring/animals/cat.png";
  httplib::Client cli("127.0.0.1", server->port());
  auto first = cli.Get("/mirelo/coloring/animals/cat.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, png);
  // 1000 bytes longer, so the change shows in the file's size and does not rest on the clock step
  // of its modification time.
  std::string bigger = png + std::string(1000, 'x');
  write(file, bigger);
  auto second = cli.Get("/mirelo/coloring/animals/cat.png");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->body, bigger);
  EXPECT_NE(second->get_header_value("ETag"), first->get_header_value("ETag"));
  fs::remove(file);
  // The copy in memory must not outlive the file, and the write after this checks that the 404 is
  // not remembered either.
  EXPECT_EQ(cli.Get("/mirelo/coloring/animals/cat.png")->status, 404);
  write(file, png);
  auto back = cli.Get("/mirelo/coloring/animals/cat.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->body, png);
  auto head = cli.Head("/mirelo/coloring/animals/cat.png");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(png.size()));
  EXPECT_TRUE(head->body.empty());
}

TEST_F(Content, UnknownKeysAndEscapesAre404) {
  // %2e is a dot, %2f a slash, %5c a backslash and %00 a zero byte. Once decoded,
  // /mirelo/%2e%2e/secret.png points at the secret.png in the pack's root, and the form with two
  // %2e%2e at the one above the pack.
  for (const char* target :
       {"/mirelo/flashcard/fruits/pear.png", "/mirelo/flashcard/fruits/notes.txt", "/mirelo/flashcard/fruits",
        "/mirelo/.hidden.png", "/mirelo/../secret.png", "/mirelo/%2e%2e/secret.png", "/mirelo/..%2fsecret.png",
        "/mirelo/flashcard/..%2F..%2Fsecret.png", "/mirelo/%2e%2e/%2e%2e/secret.png", "/mirelo/a%00.png",
        "/mirelo/flashcard%5c..%5c..%5csecret.png", "/mirelo/flashcard//fruits/apple.png", "/secret.png",
        "/mirelo/"}) {
    // raw_status sends the target unchanged, where a client library might tidy up the dots. It
    // gives 0 when no answer came, which fails the check below, so a crash does not pass as a
    // refusal.
    int status = raw_status(server->port(), target);
    EXPECT_TRUE(status == 404 || status == 400) << target << " -> " << status;
  }
}

TEST_F(Content, NoPackMeansNotFound) {
  // Needed before the assignment, which starts the new process before it destroys the old one:
  // without it two servers would share one data folder and one log.
  server->stop();
  // The folder "none" is never created. The server has to start all the same, as raw_status would
  // give 0 and not 404 if it were down.
  server = std::make_unique<ServerProcess>(dir.path() / "data", std::vector<std::string>{"--content", (dir.path() / "none").string()});
  EXPECT_EQ(raw_status(server->port(), "/mirelo/flashcard/fruits/apple.png"), 404);
}

TEST_F(Content, PreflightAllowsThePageHeaders) {
  httplib::Client cli("127.0.0.1", server->port());
  // A browser asks with OPTIONS before a cross-origin POST that carries Authorization or a JSON
  // content type, and does not send the POST unless the answer allows it.
  httplib::Headers h = {{"Origin", "http://127.0.0.1:1422"},
                        {"Access-Control-Request-Method", "POST"},
                        {"Access-Control-Request-Headers", "authorization,content-type,x-refresh-token"}};
  auto r = cli.Options("/api/v1/mirelo/history/create", h);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
  std::string allowed = r->get_header_value("Access-Control-Allow-Headers");
  // find is case-sensitive, so the answer must spell the names this way, though the request had
  // them in lower case.
  for (const char* name : {"Authorization", "Content-Type", "x-refresh-token"})
    EXPECT_NE(allowed.find(name), std::string::npos) << name;
  EXPECT_NE(r->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
  // Ordinary answers, errors included, carry the origin header too.
  auto list = cli.Get("/api/v1/mirelo/child/list");
  // No token is sent, hence 401. Without the origin header on it, a page could not read the status
  // or the message.
  EXPECT_EQ(list->status, 401);
  EXPECT_EQ(list->get_header_value("Access-Control-Allow-Origin"), "*");
}

}  // namespace
