/*
 * Looks through the release folders for the newest one that can be offered to a given target and
 * version. Each folder has to pass a chain of checks (manifest, name, version, package, signature)
 * before it replaces the best found so far, so a broken newer release never hides a good older
 * one. Nothing is kept between calls.
 */
#include "releases.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>

#include "content.h"
#include "text.h"

namespace mirelo::localservice {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Exactly one hyphen is allowed: "linux-x86_64" passes, "linux-x86-64" does not. The length is
// tested first, so the regex never runs on long text.
bool is_valid_target(const std::string& target) {
  static const std::regex re("^[a-z0-9_]+-[a-z0-9_]+$");
  return target.size() <= 64 && std::regex_match(target, re);
}

namespace {

// A file of exactly `limit` bytes still passes. If the size can't be read, file_size returns the
// largest value, which fails the test too.
std::optional<std::string> read_text(const fs::path& p, std::size_t limit) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) > limit) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return s;
}

void warn(const fs::path& dir, const std::string& why) {
  std::cerr << "[releases] skip " << dir.filename().string() << ": " << why << std::endl;
}

}  // namespace

std::optional<UpdateOffer> find_update(const fs::path& releases, const std::string& target,
                                       const std::string& current_version) {
  auto current = parse_version(current_version);
  if (!current || releases.empty()) return std::nullopt;
  std::error_code ec;
  std::optional<UpdateOffer> best;
  std::optional<Version> best_version;
  // With the error code passed in, a missing folder gives an empty loop and so no offer.
  for (const auto& entry : fs::directory_iterator(releases, ec)) {
    if (!entry.is_directory(ec)) continue;
    const fs::path dir = entry.path();
    auto text = read_text(dir / "manifest.json", 1 << 20);
    if (!text) continue;
    // Parsing without exceptions: broken text gives a discarded value, which is not an object.
    json m = json::parse(*text, nullptr, false);
    if (!m.is_object() || !m.contains("version") || !m["version"].is_string()) {
      warn(dir, "manifest.json is not a manifest");
      continue;
    }
    std::string version = m["version"].get<std::string>();
    auto v = parse_version(version);
    // The download link uses the version as the folder name, so the two must be equal.
    if (!v || dir.filename().string() != version) {
      warn(dir, "the folder must be named after a valid version");
      continue;
    }
    if (compare_versions(*v, *current) <= 0) continue;
    // Folders come in no set order, hence the running best: from 1.2.0, with 1.4.0 and 1.3.0
    // published, 1.4.0 wins either way.
    if (best_version && compare_versions(*v, *best_version) <= 0) continue;
    const json packages = m.value("packages", json::object());
    if (!packages.is_object() || !packages.contains(target) || !packages[target].is_string()) continue;
    std::string package = packages[target].get<std::string>();
    if (package.find('/') != std::string::npos || !safe_join(dir, package)) {
      warn(dir, "bad package name");
      continue;
    }
    if (!fs::is_regular_file(dir / package, ec)) {
      warn(dir, "package " + package + " is missing");
      continue;
    }
    auto sig = read_text(dir / (package + ".minisig"), 64 * 1024);
    if (!sig) {
      warn(dir, "package " + package + " has no signature");
      continue;
    }
    UpdateOffer offer;
    offer.version = version;
    offer.notes = m.value("notes", std::string());
    offer.pub_date = m.value("pub_date", std::string());
    offer.package = package;
    offer.signature = *sig;
    if (offer.pub_date.empty()) {
      auto t = fs::last_write_time(dir / package, ec);
      // The count is in milliseconds, despite the variable's name.
      auto secs = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::file_clock::to_sys(t).time_since_epoch());
      offer.pub_date = iso_time(secs.count());
    }
    best = std::move(offer);
    best_version = v;
  }
  return best;
}

}  // namespace mirelo::localservice
