#pragma once
// The update endpoint's answer, read the same way on every system.
#include <optional>
#include <string>

#include "common/result.h"

namespace mirelo::updater {

// What the endpoint offers, checked: the package's address and its signature.
struct Offer {
  std::string version;
  std::string date;  // empty when not given
  std::string notes;
  std::string url;
  std::string signature;  // the .minisig text, or its Base64
  std::string raw_json;
};

// HTTP 204, or a version not newer than `current`, is no offer. The answer is
// `{version, notes, pub_date, url, signature}`, or the same with the package under
// `platforms[target_key]`.
Result<std::optional<Offer>> parse_offer(long status, const std::string& body, const std::string& current,
                                         const std::string& target_key);

}  // namespace mirelo::updater
