/*
 * Checks text decoding, UTF-8 validation, system error messages and PowerShell quoting with tables
 * of inputs and exact expected outputs. The decoding cases fix how many replacement characters
 * each kind of broken sequence yields, not just that it is replaced.
 */
#include <gtest/gtest.h>

#include "platform/ps_literal.h"
#include "platform/text.h"

namespace mirelo::platform {
namespace {

TEST(ChildText, DecodesLossilyAndTrims) {
  // Some literals are split, as in "a\xFF" "b", because a hex escape would otherwise take the
  // following b as another digit.
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"  hello \r\n", "hello"},
      {"\t\n", ""},
      {"", ""},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},              // stray byte
      {"\xE4\xBD", "\xEF\xBF\xBD"},                    // cut-off sequence: one replacement
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},        // overlong: each byte replaced
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE3\x80\x80中文\xC2\xA0", "中文"},            // ideographic and no-break spaces
      {"Microsoft Windows [Version 10.0.19045.4046]\r\n", "Microsoft Windows [Version 10.0.19045.4046]"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_child_text(c.bytes), c.text) << c.bytes;
}

TEST(ChildText, Utf8Validity) {
  EXPECT_TRUE(is_valid_utf8("qzf_练习"));
  EXPECT_FALSE(is_valid_utf8("\xFF"));
  // The first three bytes of a four-byte sequence: a correct start is still invalid when the text
  // ends early.
  EXPECT_FALSE(is_valid_utf8("\xF0\x9F\x98"));
}

TEST(OsErrorText, SystemMessageWithCode) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(13), "Permission denied (os error 13)");
}

// PowerShell also accepts U+2018 to U+201B as single quotes, so each is doubled with itself. Two
// plain quotes become six: four inside and two around them.
TEST(QuotePsLiteral, DoublesEveryKindOfSingleQuote) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "''"},
      {"C:\\a b\\x.pdf", "'C:\\a b\\x.pdf'"},
      {"it's", "'it''s'"},
      {"a\u2019b", "'a\u2019\u2019b'"},
      {"\u2018x\u2019", "'\u2018\u2018x\u2019\u2019'"},
      {"\u201Alow", "'\u201A\u201Alow'"},
      {"\u201Brev", "'\u201B\u201Brev'"},
      {"$env:USERNAME $(calc)", "'$env:USERNAME $(calc)'"},
      {"`n`0", "'`n`0'"},
      {"say \"hi\"", "'say \"hi\"'"},
      {"\u201C\u201D", "'\u201C\u201D'"},  // double typographic quotes are not string ends here
      {"''", "''''''"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_ps_literal(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace mirelo::platform
