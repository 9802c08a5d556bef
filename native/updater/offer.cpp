#include "updater/offer.h"

#include <nlohmann/json.hpp>

#include "common/json_depth.h"
#include "updater/version.h"

namespace mirelo::updater {
namespace {

using Json = nlohmann::json;

std::optional<std::string> text(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

Result<std::optional<Offer>> parse_offer(long status, const std::string& body, const std::string& current,
                                         const std::string& target_key) {
  if (status == 204) return std::optional<Offer>();
  if (status != 200) return make_error("the update endpoint answered HTTP " + std::to_string(status));
  // A hostile endpoint could nest its answer deep enough to exhaust the parser's stack.
  if (!json_depth_within(body)) return make_error("the update endpoint's answer is " + json_too_deep());
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return make_error("the update endpoint's answer is not a JSON object");
  Offer offer;
  auto version = text(j, "version");
  if (!version) return make_error("the update endpoint's answer has no `version`");
  offer.version = *version;
  if (!offer.version.empty() && (offer.version[0] == 'v' || offer.version[0] == 'V')) offer.version.erase(0, 1);
  auto latest = parse_version(offer.version);
  if (!latest) return make_error("the update endpoint's `version` is not a version: " + *version);
  auto running = parse_version(current);
  if (!running) return make_error("the running version is not a version: " + current);
  if (compare_versions(*latest, *running) <= 0) return std::optional<Offer>();
  offer.date = text(j, "pub_date").value_or("");
  offer.notes = text(j, "notes").value_or("");
  // Either flat, or one entry per target under "platforms".
  const Json* where = &j;
  if (auto p = j.find("platforms"); p != j.end() && p->is_object() && !j.contains("url")) {
    auto t = p->find(target_key);
    if (t == p->end() || !t->is_object()) return make_error("the update endpoint offers no package for " + target_key);
    where = &*t;
  }
  auto url = text(*where, "url");
  auto sig = text(*where, "signature");
  if (!url || url->empty()) return make_error("the update endpoint's answer has no package `url`");
  if (!sig || sig->empty()) return make_error("the update endpoint's answer has no `signature`");
  offer.url = *url;
  offer.signature = *sig;
  offer.raw_json = j.dump();
  return std::optional<Offer>(std::move(offer));
}

}  // namespace mirelo::updater
