#pragma once
// Command line of mirelo-localservice.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace mirelo::localservice {

struct Options {
  int port = 10003;
  std::filesystem::path data;      // folder of the database (and the default outbox)
  std::filesystem::path outbox;    // where sign-in codes are "mailed"
  std::filesystem::path releases;  // published update releases
  std::filesystem::path content;   // the picture pack (holds mirelo/...)
  std::int64_t access_ttl_s = 2 * 3600;
  std::int64_t refresh_ttl_s = 30 * 24 * 3600;
  std::int64_t code_ttl_s = 10 * 60;
  std::int64_t code_interval_s = 60;  // the page's own wait between two sends
  std::int64_t header_timeout_s = 10;
  bool help = false;
};

extern const char* const kUsage;

// Parses the arguments (without the program name); defaults come from the environment and the
// executable's own folder.
Result<Options> parse_options(const std::vector<std::string>& args, const std::filesystem::path& exe_dir);

}  // namespace mirelo::localservice
