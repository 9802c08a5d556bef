#include "updater/signed_version.h"

#include <vector>

#include "updater/version.h"

namespace mirelo::updater {
namespace {

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (!s.empty()) {
    auto start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    s.remove_prefix(start);
    auto end = s.find_first_of(" \t");
    out.push_back(s.substr(0, end));
    if (end == std::string_view::npos) break;
    s.remove_prefix(end);
  }
  return out;
}

}  // namespace

Result<SignedRelease> parse_trusted_comment(std::string_view comment) {
  auto w = words(comment);
  if (w.size() < 3 || w.size() > 4 || w[0] != "mirelo" || !parse_version(w[1])) {
    return make_error("the package's signature does not name its version (trusted comment \"" +
                      std::string(comment) + "\")");
  }
  SignedRelease r;
  r.version = std::string(w[1]);
  r.target = std::string(w[2]);
  if (w.size() == 4) r.file = std::string(w[3]);
  return r;
}

Status check_signed_release(const PublicKey& key, const Signature& sig, const std::string& offered,
                            const std::string& running, const std::string& target) {
  if (Status s = verify_trusted_comment(key, sig); !s) return s;
  auto signed_release = parse_trusted_comment(sig.trusted_comment);
  if (!signed_release) return make_error(signed_release.error());
  const SignedRelease& r = signed_release.value();
  auto signed_version = parse_version(r.version);
  auto offered_version = parse_version(offered);
  if (!offered_version || compare_versions(*signed_version, *offered_version) != 0) {
    return make_error("the package is signed as version " + r.version + ", not as the offered version " + offered);
  }
  if (r.target != target) return make_error("the package is signed for " + r.target + ", not for " + target);
  auto running_version = parse_version(running);
  if (!running_version) return make_error("the running version is not a version: " + running);
  if (compare_versions(*signed_version, *running_version) <= 0) {
    return make_error("the package is signed as version " + r.version + ", which is not newer than the running version " +
                      running);
  }
  return ok_status();
}

}  // namespace mirelo::updater
