#include "updater/windows/update_offer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/json_depth.h"
#include "updater/windows/http_client.h"
#include "updater/version.h"

namespace mirelo::updater::windows {
namespace {

using Json = nlohmann::json;

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
  return s;
}

std::string url_escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::optional<std::string> text(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string endpoint_for_host(const std::string& endpoint) {
  const std::string https = "https://";
  if (endpoint.rfind(https, 0) != 0) return endpoint;
  const std::size_t end = std::min(endpoint.find_first_of("/?#", https.size()), endpoint.size());
  std::string host = endpoint.substr(https.size(), end - https.size());
  if (host.rfind('[', 0) != 0) host = host.substr(0, host.rfind(':'));
  else host = host.substr(0, host.find(']') + 1);
  if (is_loopback_host(lower(host))) return "http://" + endpoint.substr(https.size());
  return endpoint;
}

std::string endpoint_url(const std::string& endpoint, const std::string& target, const std::string& arch,
                         const std::string& current_version) {
  std::string url = replace_all(endpoint, "{{target}}", url_escape(target));
  url = replace_all(url, "{{arch}}", url_escape(arch));
  return replace_all(url, "{{current_version}}", url_escape(current_version));
}

Result<std::optional<Offer>> parse_offer(long status, const std::string& body, const std::string& current,
                                         const std::string& target_key) {
  if (status == 204) return std::optional<Offer>();
  if (status != 200) return make_error("the update endpoint answered HTTP " + std::to_string(status));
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
  return std::optional<Offer>(std::move(offer));
}

}  // namespace mirelo::updater::windows
