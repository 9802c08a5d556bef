#pragma once
// Published releases: <releases>/<version>/manifest.json beside the package files and their
// minisign signatures (<package>.minisig). Read afresh on every check, so publishing is copying
// a folder in.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace mirelo::localservice {

struct UpdateOffer {
  std::string version, notes, pub_date;
  std::string package;    // file name inside the version's folder
  std::string signature;  // the .minisig file's text
};

bool is_valid_target(const std::string& target);

// The newest release newer than current_version with a signed package for target, if any.
// Releases that are malformed are skipped with a warning on standard error.
std::optional<UpdateOffer> find_update(const std::filesystem::path& releases, const std::string& target,
                                       const std::string& current_version);

}  // namespace mirelo::localservice
