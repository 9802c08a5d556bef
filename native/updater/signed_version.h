#pragma once
// The release a signature vouches for. The endpoint's stated version is not signed, so the
// package's own trusted comment ("mirelo <version> <target> <file>", verified by the global
// signature) decides which version is being installed.
#include <string>
#include <string_view>

#include "common/result.h"
#include "updater/minisign.h"

namespace mirelo::updater {

struct SignedRelease {
  std::string version;
  std::string target;  // "linux-x86_64"
  std::string file;    // the package's file name, may be empty
};

// Reads a trusted comment written by the release script.
Result<SignedRelease> parse_trusted_comment(std::string_view comment);

// Checks the global signature over the trusted comment, then that the comment names `offered`
// for `target` and that this version is newer than `running`. Needs no package bytes, so it runs
// before anything is downloaded.
Status check_signed_release(const PublicKey& key, const Signature& sig, const std::string& offered,
                            const std::string& running, const std::string& target);

}  // namespace mirelo::updater
