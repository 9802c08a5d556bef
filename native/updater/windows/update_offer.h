#pragma once
// The update endpoint's side of a Windows update, kept free of Windows calls: the request URL
// and the answer read into an offer.
#include <optional>
#include <string>

#include "common/result.h"
#include "updater/offer.h"

namespace mirelo::updater::windows {

using updater::Offer;
using updater::parse_offer;

// The configured endpoint as it is asked: https, except plain http for a loopback host (the
// local stand-in service).
std::string endpoint_for_host(const std::string& endpoint);

// The endpoint template with {{target}}, {{arch}} and {{current_version}} filled in, each
// percent-encoded.
std::string endpoint_url(const std::string& endpoint, const std::string& target, const std::string& arch,
                         const std::string& current_version);

}  // namespace mirelo::updater::windows
