#pragma once
// Small text helpers shared by the handlers: lengths as the page counts them, versions, times.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirelo::localservice {

// Length in UTF-16 code units of valid UTF-8 text (what the page's input limits count).
std::size_t utf16_length(std::string_view utf8);
// Characters as the page counts a child's name: code points, an emoji counting once.
std::size_t code_point_length(std::string_view utf8);

bool is_email(std::string_view text);

// Whole-string decimal integer (a leading minus allowed); nothing for spaces, "+", overflow.
std::optional<std::int64_t> parse_int(std::string_view text);

// Semantic version: major.minor.patch with an optional pre-release after "-".
struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
};
std::optional<Version> parse_version(std::string_view text);
// Negative, zero or positive as a is older than, equal to or newer than b.
int compare_versions(const Version& a, const Version& b);

std::int64_t now_ms();
// "2026-06-07T09:05:00Z" for a time in milliseconds since the epoch.
std::string iso_time(std::int64_t ms);

bool is_valid_date(std::string_view ymd);  // YYYY-MM-DD of a real calendar day

std::string trim(std::string_view text);

}  // namespace mirelo::localservice
