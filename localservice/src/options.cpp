/*
 * Turns the argument list into an Options value, or into an error text for the first argument that
 * is wrong. One pass reads names with their values and notes which paths were given; the missing
 * paths are filled in afterwards, because two of them depend on the data folder. Numbers are
 * checked against their ranges as they are read, so the caller can use them as they are. Nothing
 * is created on disk here.
 */
#include "options.h"

#include <cstdlib>

#include "text.h"

namespace mirelo::localservice {

namespace fs = std::filesystem;

// The defaults quoted here are plain text, while the numeric ones in force are the initialisers in
// Options, so a change has to be made in both places.
const char* const kUsage =
    "usage: mirelo-localservice [--port N] [--data DIR] [--outbox FILE] [--releases DIR] [--content DIR]\n"
    "                           [--access-ttl SECONDS] [--refresh-ttl SECONDS] [--code-ttl SECONDS]\n"
    "                           [--code-interval SECONDS] [--header-timeout SECONDS]\n"
    "  --port N          listen on 127.0.0.1:N (default 10003; 0 picks a free port)\n"
    "  --data DIR        folder of the database (default $XDG_DATA_HOME/mirelo-localservice)\n"
    "  --outbox FILE     where sign-in codes are written (default DIR/outbox.log)\n"
    "  --releases DIR    published releases for the update endpoint (default DIR/releases)\n"
    "  --content DIR     the picture pack served under /mirelo/ (default <exe dir>/../content)\n"
    "  --access-ttl S    lifetime of an access token (default 7200)\n"
    "  --refresh-ttl S   lifetime of a refresh token (default 2592000)\n"
    "  --code-ttl S      lifetime of a sign-in code (default 600)\n"
    "  --code-interval S least time between two codes for one address (default 60; 0 for none)\n"
    "  --header-timeout S time a client has to send a request's headers, and again its body (default 10)\n";

namespace {
// An empty or relative XDG_DATA_HOME is ignored and HOME is used; without HOME the folder lies
// under the working directory.
fs::path default_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "mirelo-localservice";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "mirelo-localservice";
}
}  // namespace

// A repeated option keeps its last value.
Result<Options> parse_options(const std::vector<std::string>& args, const fs::path& exe_dir) {
  Options o;
  bool outbox_set = false, releases_set = false, content_set = false, data_set = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Parsing goes on, so a bad argument after --help is still reported as an error.
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    // Tested before the name is looked at: an unknown option in last place is reported as missing
    // its value.
    if (i + 1 >= args.size()) return make_error("missing value after " + a);
    const std::string& v = args[++i];
    // Shared by the three lifetimes: one second to ten years of 365 days. The cap leaves ample
    // room for the later conversion to milliseconds, and `out` is untouched on failure.
    auto seconds = [&](std::int64_t& out) -> Status {
      auto n = parse_int(v);
      if (!n || *n < 1 || *n > 10LL * 365 * 24 * 3600) return make_error("bad number of seconds for " + a + ": " + v);
      out = *n;
      return ok_status();
    };
    if (a == "--port") {
      auto n = parse_int(v);
      if (!n || *n < 0 || *n > 65535) return make_error("bad port: " + v);
      o.port = static_cast<int>(*n);
    } else if (a == "--data") {
      o.data = v, data_set = true;
    } else if (a == "--outbox") {
      o.outbox = v, outbox_set = true;
    } else if (a == "--releases") {
      o.releases = v, releases_set = true;
    } else if (a == "--content") {
      o.content = v, content_set = true;
    } else if (a == "--access-ttl") {
      if (auto s = seconds(o.access_ttl_s); !s) return make_error(s.error());
    } else if (a == "--refresh-ttl") {
      if (auto s = seconds(o.refresh_ttl_s); !s) return make_error(s.error());
    } else if (a == "--code-ttl") {
      if (auto s = seconds(o.code_ttl_s); !s) return make_error(s.error());
    } else if (a == "--code-interval") {
      auto n = parse_int(v);
      // Zero is allowed here, unlike for the lifetimes, and the limit is one day.
      if (!n || *n < 0 || *n > 24 * 3600) return make_error("bad number of seconds for " + a + ": " + v);
      o.code_interval_s = *n;
    } else if (a == "--header-timeout") {
      auto n = parse_int(v);
      if (!n || *n < 1 || *n > 600) return make_error("bad number of seconds for " + a + ": " + v);
      o.header_timeout_s = *n;
    } else {
      return make_error("unknown option " + a);
    }
  }
  // Done after the loop so that the place of --data among the arguments doesn't matter: --data /d
  // alone gives /d/outbox.log and /d/releases.
  if (!data_set) o.data = default_data_dir();
  if (!outbox_set) o.outbox = o.data / "outbox.log";
  if (!releases_set) o.releases = o.data / "releases";
  if (!content_set) {
    std::error_code ec;
    fs::path beside = exe_dir / ".." / "content";
    // Without such a folder the path stays empty, which main logs as "(none)". Otherwise the ".."
    // is resolved: /opt/bin leads to /opt/content.
    if (fs::is_directory(beside, ec)) o.content = fs::weakly_canonical(beside, ec);
  }
  return o;
}

}  // namespace mirelo::localservice
