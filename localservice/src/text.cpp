/*
 * Counts, parses, compares and formats short pieces of text without throwing on bad input: the
 * parsers answer with an empty optional and the checks with false. Version handling runs in two
 * steps: parse_version splits the text into three numbers and a list of pre-release identifiers,
 * and compare_versions ranks two such results. is_valid_date relies on parse_int for its numbers.
 * The functions share no changing state, so they can be called in any order.
 */
#include "text.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <regex>

namespace mirelo::localservice {

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // "a😀" is five bytes but 1 + 2 = 3 units, while code_point_length counts 2 for it.
    units += (c >= 0xF0) ? 2 : 1;      // four-byte sequences need a surrogate pair
  }
  return units;
}

std::size_t code_point_length(std::string_view utf8) {
  std::size_t points = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++points;
  return points;
}

bool is_email(std::string_view text) {
  static const std::regex re("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$");
  return text.size() <= 254 && std::regex_match(text.begin(), text.end(), re);
}

std::optional<std::int64_t> parse_int(std::string_view text) {
  // Any 18 characters fit in 64 bits, so the size limit rules out overflow; longer text is refused
  // even when it is only zero-padded.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {
std::optional<std::uint64_t> parse_number_part(std::string_view part) {
  if (part.empty() || part.size() > 9) return std::nullopt;
  // "0" passes but "01" does not, so each number has a single spelling.
  if (part.size() > 1 && part[0] == '0') return std::nullopt;
  for (char c : part)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t v = 0;
  std::from_chars(part.data(), part.data() + part.size(), v);
  return v;
}

bool is_numeric(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}
}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  if (text.size() > 64) return std::nullopt;
  std::string_view core = text;
  std::string_view pre;
  // The "+" part is cut before the dash is sought, so "1.0.0+a-b" has no pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) core = core.substr(0, plus);
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    if (pre.empty()) return std::nullopt;
  }
  Version v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    std::string_view part = i < 2 ? core.substr(0, dot) : core;
    if (i < 2 && dot == std::string_view::npos) return std::nullopt;
    auto n = parse_number_part(part);
    if (!n) return std::nullopt;
    *parts[i] = *n;
    if (i < 2) core = core.substr(dot + 1);
  }
  while (!pre.empty()) {
    auto dot = pre.find('.');
    std::string id(pre.substr(0, dot));
    if (id.empty() || id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") !=
                          std::string::npos)
      return std::nullopt;
    v.pre.push_back(id);
    if (dot == std::string_view::npos) break;
    pre = pre.substr(dot + 1);
    // A trailing dot, as in "1.0.0-rc.", would otherwise end the loop unnoticed.
    if (pre.empty()) return std::nullopt;
  }
  return v;
}

int compare_versions(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release is newer than any of its pre-releases.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    bool nx = is_numeric(x), ny = is_numeric(y);
    if (nx && ny) {
      // The shorter run of digits is the smaller number: "9" ranks before "10", which plain text
      // order would reverse. Without a conversion, long runs cannot overflow.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (x != y) return x < y ? -1 : 1;
    } else if (nx != ny) {
      // A numeric identifier ranks below one with letters, so 1.0.0-1 is older than 1.0.0-rc.
      return nx ? -1 : 1;
    } else if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  if (a.pre.size() == b.pre.size()) return 0;
  // With all shared identifiers equal, the longer list is newer: rc.1 follows rc.
  return a.pre.size() < b.pre.size() ? -1 : 1;
}

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string iso_time(std::int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

bool is_valid_date(std::string_view ymd) {
  if (ymd.size() != 10 || ymd[4] != '-' || ymd[7] != '-') return false;
  // parse_int lets a minus through, so "-1" as a month gets this far and is stopped by the range
  // checks.
  auto y = parse_int(ymd.substr(0, 4)), m = parse_int(ymd.substr(5, 2)), d = parse_int(ymd.substr(8, 2));
  if (!y || !m || !d || *y < 1900 || *m < 1 || *m > 12 || *d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year through the 400 rule, 1900 is not.
  bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  int max = days[*m - 1] + ((*m == 2 && leap) ? 1 : 0);
  return *d <= max;
}

std::string trim(std::string_view text) {
  const char* ws = " \t\r\n\f\v";
  auto b = text.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = text.find_last_not_of(ws);
  return std::string(text.substr(b, e - b + 1));
}

}  // namespace mirelo::localservice
