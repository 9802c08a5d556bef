// Pure helpers: text limits, versions, safe paths, where a request ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include "content.h"
#include "gated_server.h"
#include "options.h"
#include "releases.h"
#include "text.h"

namespace ls = mirelo::localservice;

// Checks helpers by calling them directly, with no server running: text lengths, parsing and
// validation, version order, path joining, command-line options and finding where an HTTP request
// ends. Most tests pair a few accepted inputs with a list of refused ones and name the bad input
// on failure. The options test alone touches the environment and the disk, and clears both at its
// end. This first test counts UTF-16 units, so "a🐰豆" gives 1 + 2 + 1 = 4.
TEST(Text, Utf16LengthCountsSurrogatePairs) {
  EXPECT_EQ(ls::utf16_length("abc"), 3u);
  EXPECT_EQ(ls::utf16_length("豆豆"), 2u);
  EXPECT_EQ(ls::utf16_length("🐰"), 2u);              // outside the BMP
  EXPECT_EQ(ls::utf16_length("a🐰豆"), 4u);
}

// Differs from the UTF-16 count for characters outside the BMP: the last string has eleven such
// single-unit characters and one emoji, 12 here but 13 in UTF-16 units.
TEST(Text, CodePointLengthCountsAnEmojiOnce) {
  EXPECT_EQ(ls::code_point_length("豆豆"), 2u);
  EXPECT_EQ(ls::code_point_length("小😀明"), 3u);
  EXPECT_EQ(ls::code_point_length("一二三四五六七八九十壹😀"), 12u);
}

TEST(Text, EmailAndDates) {
  EXPECT_TRUE(ls::is_email("kid.parent+1@example.com"));
  for (const char* bad : {"", "a@b", "a b@c.com", "@example.com", "a@example.c", "a@@example.com"})
    EXPECT_FALSE(ls::is_email(bad)) << bad;
  EXPECT_TRUE(ls::is_valid_date("2020-02-29"));
  for (const char* bad : {"2021-02-29", "2020-13-01", "2020-1-01", "20200101", "2020-01-32", "1800-01-01"})
    EXPECT_FALSE(ls::is_valid_date(bad)) << bad;
}

// Stricter than strtol, which skips leading blanks, takes a plus sign and stops at the first other
// character. The last entry has twenty digits and exceeds 64 bits, so overflow must give no value
// rather than a clamped one.
TEST(Text, ParseIntIsWholeString) {
  EXPECT_EQ(ls::parse_int("42"), 42);
  EXPECT_EQ(ls::parse_int("-3"), -3);
  for (const char* bad : {"", " 1", "1 ", "+1", "1e3", "0x10", "99999999999999999999"})
    EXPECT_FALSE(ls::parse_int(bad).has_value()) << bad;
}

// Only neighbours are compared, in both directions, so each pair should differ by one rule:
// numeric parts compare as numbers (beta.2 before beta.11, 0.2.1 before 0.10.0), a number sorts
// before a word, a shorter pre-release before its extension, and a pre-release before its release.
TEST(Versions, OrderFollowsSemanticVersioning) {
  // Each row is strictly older than the next.
  const char* ordered[] = {"0.1.9", "0.2.0-alpha", "0.2.0-alpha.1", "0.2.0-alpha.beta", "0.2.0-beta.2",
                           "0.2.0-beta.11", "0.2.0-rc.1", "0.2.0", "0.2.1", "0.10.0", "1.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto a = ls::parse_version(ordered[i]), b = ls::parse_version(ordered[i + 1]);
    // Must be an ASSERT, since the lines below dereference both optionals.
    ASSERT_TRUE(a && b) << ordered[i];
    EXPECT_LT(ls::compare_versions(*a, *b), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(ls::compare_versions(*b, *a), 0);
  }
  // Build metadata is accepted but has no weight in the order.
  EXPECT_EQ(ls::compare_versions(*ls::parse_version("1.2.3+build"), *ls::parse_version("1.2.3")), 0);
  for (const char* bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1.2.3-a..b", "v1.2.3", "1.2.3.4"})
    EXPECT_FALSE(ls::parse_version(bad).has_value()) << bad;
}

// An absolute part such as "/etc/passwd" matters because the filesystem path operator / would drop
// the root and return that part alone. Dot names, empty segments, backslashes and a trailing slash
// are refused too.
TEST(Paths, SafeJoinRefusesEscapes) {
  std::filesystem::path root = "/srv/pack";
  EXPECT_EQ(ls::safe_join(root, "mirelo/flashcard/fruits/apple.png")->string(), "/srv/pack/mirelo/flashcard/fruits/apple.png");
  for (const char* bad : {"", "..", "mirelo/../etc/passwd", "mirelo//a.png", "/etc/passwd", "mirelo/.hidden",
                          "mirelo/a\\..\\b.png", "mirelo/a/", "c:/x.png"})
    EXPECT_FALSE(ls::safe_join(root, bad).has_value()) << bad;
  // The explicit length 14 keeps the NUL and what follows it; built from the pointer alone, the
  // view would end at "mirelo/a" and test nothing.
  EXPECT_FALSE(ls::safe_join(root, std::string_view("mirelo/a\0b.png", 14)).has_value());
}

// Works on the target before percent-decoding, when "..%2Fsecret.png" still looks like one
// segment; decoded, it would be "../secret.png". Both cases of the hex digits must be caught.
TEST(Paths, RawTargetRejectsEncodedSeparators) {
  EXPECT_TRUE(ls::raw_target_is_clean("/mirelo/flashcard/fruits/apple.png?v=20260607"));
  EXPECT_TRUE(ls::raw_target_is_clean("/mirelo/a.png?x=%2F"));  // only the path counts
  for (const char* bad : {"/mirelo/..%2Fsecret.png", "/mirelo/..%2fsecret.png", "/mirelo/a%5Cb.png", "/mirelo/a%00.png"})
    EXPECT_FALSE(ls::raw_target_is_clean(bad)) << bad;
}

// The extension is matched without regard to case, and an unknown or absent one gives no value
// instead of a general type.
TEST(Paths, ContentTypes) {
  EXPECT_EQ(ls::content_type_for("a/b.png"), "image/png");
  EXPECT_EQ(ls::content_type_for("a/b.SVG"), "image/svg+xml");
  EXPECT_FALSE(ls::content_type_for("a/b.txt").has_value());
  EXPECT_FALSE(ls::content_type_for("a/b").has_value());
}

// A target is two lower-case parts around a single dash, so "linux" has too few and "a-b-c" too
// many.
TEST(Releases, TargetNames) {
  EXPECT_TRUE(ls::is_valid_target("linux-x86_64"));
  EXPECT_TRUE(ls::is_valid_target("windows-x86_64"));
  for (const char* bad : {"", "linux", "../x", "linux-x86_64/..", "Linux-X86", "a-b-c"})
    EXPECT_FALSE(ls::is_valid_target(bad)) << bad;
}

TEST(Options, DefaultsFollowXdgAndTheExecutablesFolder) {
  // The process id keeps runs at the same time out of each other's folder.
  auto base = std::filesystem::temp_directory_path() / ("mirelo-ls-opts-" + std::to_string(getpid()));
  std::filesystem::create_directories(base / "app");
  std::filesystem::create_directories(base / "content");
  setenv("XDG_DATA_HOME", (base / "xdg").c_str(), 1);
  auto o = ls::parse_options({}, base / "app");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.value().port, 10003);
  EXPECT_EQ(o.value().data, base / "xdg" / "mirelo-localservice");
  EXPECT_EQ(o.value().outbox, base / "xdg" / "mirelo-localservice" / "outbox.log");
  EXPECT_EQ(o.value().releases, base / "xdg" / "mirelo-localservice" / "releases");
  // The expected path is made canonical, so a symbolic link in the temporary folder's path does
  // not upset the comparison.
  EXPECT_EQ(o.value().content, std::filesystem::weakly_canonical(base / "content"));
  EXPECT_EQ(o.value().access_ttl_s, 7200);

  auto given = ls::parse_options({"--port", "0", "--data", "d", "--outbox", "o.log", "--releases", "r", "--content",
                                  "c", "--access-ttl", "2", "--code-ttl", "3", "--code-interval", "0",
                                  "--header-timeout", "4"},
                                 base / "app");
  ASSERT_TRUE(given.ok());
  EXPECT_EQ(given.value().port, 0);
  EXPECT_EQ(given.value().outbox, "o.log");
  EXPECT_EQ(given.value().content, "c");
  EXPECT_EQ(given.value().access_ttl_s, 2);
  EXPECT_EQ(given.value().code_ttl_s, 3);
  // Zero is allowed for the interval, while the list below shows it refused for the access and
  // header times.
  EXPECT_EQ(given.value().code_interval_s, 0);
  EXPECT_EQ(given.value().header_timeout_s, 4);
  EXPECT_EQ(o.value().code_interval_s, 60);
  EXPECT_EQ(o.value().header_timeout_s, 10);

  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "70000"}, {"--port", "x"}, {"--access-ttl", "0"}, {"--bogus", "1"},
           {"--code-interval", "-1"}, {"--header-timeout", "0"}, {"--header-timeout", "x"}})
    EXPECT_FALSE(ls::parse_options(bad, base / "app").ok()) << bad[0];
  // Without a pack beside the executable there is no content folder.
  std::filesystem::remove_all(base / "content");
  // A missing pack is not an error: parsing still succeeds, with an empty content path.
  EXPECT_TRUE(ls::parse_options({}, base / "app").value().content.empty());
  std::filesystem::remove_all(base);
  unsetenv("XDG_DATA_HOME");
}

// Lengths counted by hand: headers up to and with the blank line, then the body.
TEST(Gate, RequestExtentFindsTheEndOfEachRequest) {
  using E = ls::RequestExtent;
  // Small limits let short rows cross them. The 64 header bytes must still admit the longest good
  // head below, the "Expect" row with 17 + 19 + 22 + 2 = 60.
  ls::GateLimits limits;
  limits.max_header_bytes = 64;
  limits.max_body_bytes = 10;
  const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";  // 27 bytes
  struct Case {
    std::string buf;
    E::State state;
    std::size_t length;
    bool expects_continue;
  };
  const Case cases[] = {
      {"", E::kPartial, 0, false},
      {"GET / HTTP/1.1\r\nHost: x\r\n", E::kPartial, 0, false},
      {get, E::kWhole, 27, false},
      {get + "GET /next", E::kWhole, 27, false},                              // pipelined
      {"GET / HTTP/1.1\nHost: x\n\n", E::kWhole, 24, false},                // bare line feeds
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc", E::kPartial, 0, false},
      {"POST / HTTP/1.1\r\ncontent-length:  5 \r\n\r\nabcdeGET", E::kWhole, 45, false},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n", E::kPartial, 0, true},
      {"POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n", E::kHandOn, 0, false},  // above the body limit
      {"POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", E::kHandOn, 0, false},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", E::kHandOn, 0, false},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", E::kHandOn, 0, false},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", E::kPartial, 0, false},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n", E::kPartial, 0, false},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", E::kWhole, 60, false},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n0\r\nT: v\r\n\r\n", E::kWhole, 70,
       false},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", E::kHandOn, 0, false},
      {"GET / HTTP/1.1\r\nX: " + std::string(80, 'a'), E::kHandOn, 0, false},  // headers above the limit
  };
  for (const auto& c : cases) {
    E e = ls::request_extent(c.buf, limits);
    EXPECT_EQ(e.state, c.state) << c.buf;
    // The length is checked for whole requests alone; the zeros in the other rows are fillers.
    if (c.state == E::kWhole) {
      EXPECT_EQ(e.length, c.length) << c.buf;
    }
    EXPECT_EQ(e.expects_continue, c.expects_continue) << c.buf;
  }
}
