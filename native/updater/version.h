#pragma once
// Release versions in semantic-version order (MAJOR.MINOR.PATCH, an optional pre-release after
// '-', build metadata after '+' ignored).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirelo::updater {

struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers; empty for a release
};

std::optional<Version> parse_version(std::string_view text);

// <0, 0 or >0 as a is older than, equal to or newer than b.
int compare_versions(const Version& a, const Version& b);

}  // namespace mirelo::updater
