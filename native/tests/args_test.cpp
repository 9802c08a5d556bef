/*
 * Pins down how string arguments are read from a call's body and the exact wording sent back when
 * one can't be read. The tests build a call, pass it to read_string or read_optional_string with a
 * command name and a key, and check either the value or the error text. The two readers differ in
 * what they make of an absent or null key: an error for the first, an empty optional for the
 * second. Both refuse a value of another type and a raw byte body.
 */
#include "args.h"

#include <gtest/gtest.h>

#include "fake_reply.h"

namespace mirelo::native {
namespace {

using shell::Json;
using testing::json_call;
using testing::raw_call;

// The reply is null because reading arguments looks at the body and reports through the returned
// result, so nothing here gets answered.
shell::Invocation call_with(Json args) { return json_call("print_pdf", std::move(args), nullptr); }

TEST(ReadString, TakesAStringValue) {
  auto r = read_string(call_with({{"path", "C:/a b/ü.pdf"}, {"other", 1}}), "print_pdf", "path");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), "C:/a b/ü.pdf");
  // An empty string counts as present. It must come back as a value and not be confused with a
  // missing key.
  auto empty = read_string(call_with({{"path", ""}}), "print_pdf", "path");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value(), "");
}

TEST(ReadString, RejectsWithTheInvalidArgsText) {
  struct Case {
    Json args;
    std::string error;
  };
  const std::string pre = "invalid args `path` for command `print_pdf`: ";
  // Keys match by exact case, so "Path" doesn't satisfy "path". An array has no keys and reads as
  // a missing key, not as a wrong type. For a required string, null is a wrong type rather than an
  // absence. Scalars are quoted in the text, as in integer `-12`, while sequences and maps are
  // named without their contents.
  const std::vector<Case> cases = {
      {Json::object(), pre + "command print_pdf missing required key path"},
      {{{"Path", "x"}}, pre + "command print_pdf missing required key path"},
      {Json::array({"x"}), pre + "command print_pdf missing required key path"},
      {{{"path", nullptr}}, pre + "invalid type: null, expected a string"},
      {{{"path", 5}}, pre + "invalid type: integer `5`, expected a string"},
      {{{"path", -12}}, pre + "invalid type: integer `-12`, expected a string"},
      {{{"path", 1.5}}, pre + "invalid type: floating point `1.5`, expected a string"},
      {{{"path", true}}, pre + "invalid type: boolean `true`, expected a string"},
      {{{"path", Json::array({1})}}, pre + "invalid type: sequence, expected a string"},
      {{{"path", {{"a", 1}}}}, pre + "invalid type: map, expected a string"},
  };
  for (const auto& c : cases) {
    auto r = read_string(call_with(c.args), "print_pdf", "path");
    // The arguments are dumped on failure because the cases share one loop and would otherwise be
    // hard to tell apart.
    ASSERT_FALSE(r) << c.args.dump();
    EXPECT_EQ(r.error(), c.error) << c.args.dump();
  }
}

TEST(ReadString, RawBodyHasNoKeys) {
  auto r = read_string(raw_call("print_pdf", {1, 2, 3}, nullptr), "print_pdf", "path");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "invalid args `path` for command `print_pdf`: command print_pdf expected a value for key path but the "
            "IPC call used a bytes payload");
}

TEST(ReadOptionalString, AbsentNullStringAndWrongType) {
  auto absent = read_optional_string(call_with({{"path", "p"}}), "print_pdf", "printer");
  ASSERT_TRUE(absent);
  // The outer result says the read succeeded; the inner optional is empty because no printer was
  // given. Callers have to check both levels.
  EXPECT_FALSE(absent.value());
  auto null = read_optional_string(call_with({{"printer", nullptr}}), "print_pdf", "printer");
  ASSERT_TRUE(null);
  EXPECT_FALSE(null.value());
  auto given = read_optional_string(call_with({{"printer", "HP LaserJet"}}), "print_pdf", "printer");
  ASSERT_TRUE(given);
  EXPECT_EQ(given.value(), std::optional<std::string>("HP LaserJet"));
  // Optional means the key may be left out, not that a bad value is ignored: 3 is an error and
  // doesn't fall back to "no printer".
  auto wrong = read_optional_string(call_with({{"printer", 3}}), "print_pdf", "printer");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "invalid args `printer` for command `print_pdf`: invalid type: integer `3`, expected a string");
  // Even an empty byte payload is an error for an optional key, since the kind of body decides and
  // not its size.
  auto raw = read_optional_string(raw_call("print_pdf", {}, nullptr), "print_pdf", "printer");
  ASSERT_FALSE(raw);
  EXPECT_NE(raw.error().find("used a bytes payload"), std::string::npos);
}

}  // namespace
}  // namespace mirelo::native
