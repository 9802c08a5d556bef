#pragma once
// The HTTP face of the service: every path the page calls, the update endpoint, the release
// packages and the picture pack.
#include <filesystem>
#include <string>

#include "store.h"

namespace httplib {
class Server;
}

namespace mirelo::localservice {

constexpr std::size_t kMaxBodyBytes = 1 << 20;

struct ServiceConfig {
  std::filesystem::path content;   // empty: no picture pack
  std::filesystem::path releases;  // empty: never an update
  std::string public_base;         // e.g. http://127.0.0.1:10003, for download addresses
};

void install_routes(httplib::Server& server, Store& store, const ServiceConfig& config);

}  // namespace mirelo::localservice
