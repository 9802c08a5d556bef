#pragma once
// The update endpoint's side of a Windows update, kept free of Windows calls: the request URL
// and the answer read into an offer.
#include <optional>
#include <string>

#include "common/result.h"

namespace mirelo::updater::windows {

struct Offer {
  std::string version;
  std::string date;   // empty when not given
  std::string notes;
  std::string url;
  std::string signature;  // the .minisig text, or its Base64
};

// The configured endpoint as it is asked: https, except plain http for a loopback host (the
// local stand-in service).
std::string endpoint_for_host(const std::string& endpoint);

// The endpoint template with {{target}}, {{arch}} and {{current_version}} filled in, each
// percent-encoded.
std::string endpoint_url(const std::string& endpoint, const std::string& target, const std::string& arch,
                         const std::string& current_version);

// The endpoint's answer: HTTP 204, or a version not newer than `current`, is no offer. The
// answer is `{version, notes, pub_date, url, signature}`, or the same with the package under
// `platforms[target_key]`.
Result<std::optional<Offer>> parse_offer(long status, const std::string& body, const std::string& current,
                                         const std::string& target_key);

}  // namespace mirelo::updater::windows
