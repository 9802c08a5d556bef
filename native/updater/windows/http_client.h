#pragma once
// The one HTTP call the Windows updater makes: a GET whose answer is read as it arrives.
// WinHTTP implements it on Windows (winhttp_client.cpp); tests give their own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace mirelo::updater::windows {

struct HttpGet {
  std::string url;
  long timeout_seconds = 60;  // for the whole answer; 0: none (a stall still ends it)
  // The final answer's status and announced length, before any of its body; false stops there.
  std::function<bool(long status, std::optional<std::uint64_t> length)> on_head;
  // Each piece of the body in order; false stops the transfer.
  std::function<bool(const char* data, std::size_t size)> on_data;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // The final status (redirects are followed, each target checked by `url_allowed`), or why the
  // request failed. A transfer stopped by a callback gives the status it had.
  virtual Result<long> get(const HttpGet& request) = 0;
};

// localhost, [::1] or an IPv4 address 127.x.x.x (not a name that merely begins with "127.").
bool is_loopback_host(const std::string& host);

// Only https, or plain http to a loopback host, for the endpoint and the packages.
bool url_allowed(const std::string& url);

}  // namespace mirelo::updater::windows
