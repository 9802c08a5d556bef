/*
 * Performs one blocking HTTP GET over WinHTTP and streams the body to the caller's callbacks
 * instead of collecting it. Each get opens its own session and loops over hops: check the URL,
 * connect, send, read the status, then either resolve a Location into the next URL or pass the
 * head to on_head and the body to on_data in chunks of up to 64 KiB. last_error builds its message
 * from the thread's last Windows error, so it must run before another API call replaces that code.
 * The client object has no fields, so no state passes from one get to the next.
 */
#include "updater/windows/winhttp_client.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <charconv>
#include <vector>

#include "platform/windows/wide_text.h"

namespace mirelo::updater::windows {
namespace {

// HINTERNET is a plain void pointer, so unique_ptr<void> can own it; the deleter is not run for a
// null handle.
struct CloseInternet {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, CloseInternet>;

using platform::windows::narrow;
using platform::windows::widen;

// WinHTTP's own errors (12xxx) have their texts in winhttp.dll.
Error last_error(const std::string& what) {
  // Taken first, because the calls below can replace the thread's error code.
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer to its own buffer in text, hence the cast
  // and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments
  // are passed for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string message;
  if (n > 0 && text) {
    message = narrow(std::wstring(text, n));
    // System messages end in a line break, which would split the error text before its "(os error
    // ...)" part.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
      message.pop_back();
  }
  if (text) LocalFree(text);
  if (message.empty()) message = "WinHTTP error";
  return make_error(what + ": " + message + " (os error " + std::to_string(code) + ")");
}

// Asks twice: once without a buffer to learn the size, then with one to fetch the value. An absent
// header gives nullopt.
std::optional<std::wstring> header_text(HINTERNET request, DWORD query) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  // Sizes are in bytes. For "abc" the first call reports 8 with the terminator, giving 8 / 2 + 1 =
  // 5 characters; the second reports 6 without it, so the value is cut to 3.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  return value;
}

// Other 3xx codes, such as 304, reach the caller as ordinary answers.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A Location relative to the URL it answered.
std::string resolve(const std::string& base, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  const auto scheme_end = base.find("://");
  const auto path_start = base.find('/', scheme_end + 3);
  const std::string origin = base.substr(0, path_start);
  if (!location.empty() && location.front() == '/') return location.rfind("//", 0) == 0 ? base.substr(0, scheme_end + 1) + location : origin + location;
  const std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

class WinHttpClient final : public HttpClient {
 public:
  // Returns the final status even for answers such as 404. A callback that returns false also ends
  // the call with the status, not an error, so the caller must remember that it stopped the
  // transfer itself.
  Result<long> get(const HttpGet& r) override {
    Internet session(WinHttpOpen(L"mirelo-updater", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return last_error("cannot start WinHTTP");
    // A stalled answer ends instead of hanging: a minute without a byte.
    WinHttpSetTimeouts(session.get(), 30000, 30000, 30000, 60000);
    const auto start = std::chrono::steady_clock::now();
    // One limit for the whole get, redirects included, tested before each read of the body; 0
    // turns it off.
    auto out_of_time = [&] {
      return r.timeout_seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(r.timeout_seconds);
    };
    std::string url = r.url;
    for (int hop = 0;; ++hop) {
      if (!url_allowed(url)) return make_error("the URL " + url + " is not allowed (only https, or http to this machine)");
      // Hop 0 is the caller's URL and hops 1 to 5 are redirects, so the sixth redirect is refused.
      if (hop > 5) return make_error("too many redirects");
      const std::wstring wide_url = widen(url);
      URL_COMPONENTS parts{};
      parts.dwStructSize = sizeof parts;
      // A length of -1 with a null pointer makes WinHttpCrackUrl point into wide_url instead of
      // copying. The parts are not terminated, so the strings below are built with explicit
      // lengths.
      parts.dwHostNameLength = static_cast<DWORD>(-1);
      parts.dwUrlPathLength = static_cast<DWORD>(-1);
      parts.dwExtraInfoLength = static_cast<DWORD>(-1);
      parts.dwSchemeLength = static_cast<DWORD>(-1);
      if (!WinHttpCrackUrl(wide_url.c_str(), static_cast<DWORD>(wide_url.size()), 0, &parts))
        return last_error("the URL " + url + " cannot be read");
      const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
      std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
      // The extra info carries the query: "/a" and "?b=1" are requested as "/a?b=1".
      path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
      if (path.empty()) path = L"/";
      const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
      // Declared inside the loop, so the request and then its connection are closed before the
      // next hop, while the session lives on.
      Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
      if (!connection) return last_error("cannot connect to " + url);
      Internet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
      if (!request) return last_error("cannot request " + url);
      // Redirects are followed here, so each target is checked before anything connects to it.
      DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
      WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
      if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
          !WinHttpReceiveResponse(request.get(), nullptr))
        return last_error("the request to " + url + " failed");
      DWORD status_code = 0;
      DWORD size = sizeof status_code;
      if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status_code, &size, WINHTTP_NO_HEADER_INDEX))
        return last_error("the answer of " + url + " has no status");
      const long status = static_cast<long>(status_code);
      if (is_redirect(status)) {
        auto location = header_text(request.get(), WINHTTP_QUERY_LOCATION);
        if (!location || location->empty()) return make_error("a redirect from " + url + " without a Location");
        url = resolve(url, narrow(*location));
        continue;
      }
      std::optional<std::uint64_t> length;
      if (auto text = header_text(request.get(), WINHTTP_QUERY_CONTENT_LENGTH)) {
        const std::string digits = narrow(*text);
        std::uint64_t v = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        // The length counts only if the entire header is a number that fits 64 bits; "12a" or an
        // overflow leaves it unset, like a missing header.
        if (ec == std::errc() && end == digits.data() + digits.size()) length = v;
      }
      if (r.on_head && !r.on_head(status, length)) return status;
      std::vector<char> buffer(64 * 1024);
      for (;;) {
        if (out_of_time()) return make_error("the answer of " + url + " took longer than " +
                                             std::to_string(r.timeout_seconds) + " s");
        DWORD got = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got))
          return last_error("reading the answer of " + url + " failed");
        // A successful read of zero bytes is how WinHTTP marks the end of the body.
        if (got == 0) return status;
        if (r.on_data && !r.on_data(buffer.data(), got)) return status;
      }
    }
  }
};

}  // namespace

std::unique_ptr<HttpClient> make_winhttp_client() { return std::make_unique<WinHttpClient>(); }

}  // namespace mirelo::updater::windows
