/*
 * Asks update endpoints for a newer release and, on request, downloads, verifies and installs it,
 * then has the new program start once this one ends. A check stores its offer under a number, and
 * the page passes that number back, so the address and signature used come from the stored offer.
 * Both jobs run on queues of their own and fetch through one curl wrapper. Nothing is unpacked
 * until the key, the signed version and the digest of the received bytes have been accepted. `mu_`
 * guards the stored offers, and `installing_` lets one install run at a time.
 */
#include "shell/plugins/updater_plugin.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/json_depth.h"
#include "config/app_config.h"
#include "shell/scopes/acl.h"
#include "shell/plugins/core_plugins.h"
#include "shell/plugins/known_folders.h"
#include "updater/install.h"
#include "updater/minisign.h"
#include "updater/signed_version.h"
#include "updater/version.h"

namespace mirelo::shell::plugins {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxAnswer = 1u << 20;           // the endpoint's JSON
constexpr std::size_t kProgressStep = 64u << 10;       // bytes gathered per Progress event

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// A name that only begins like a loopback address (127.0.0.1.example.com) is someone else's host.
bool is_loopback(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  in_addr v4{};
  // inet_pton() accepts only a complete dotted address, so a name with more behind the digits
  // fails. The top eight bits are the first octet, and the whole 127 block is loopback.
  return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// The search goes on after the inserted text, so a value that contains the placeholder itself is
// not expanded again. `from` must not be empty: an empty string is found at each position and the
// loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size()))
    s.replace(i, from.size(), to);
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

// One transfer with every request (redirects too) held to the updater's URL rule.
struct Transfer {
  CURL* curl = nullptr;
  std::function<bool(const char*, std::size_t)> on_data;  // false stops the transfer
  std::function<bool(long status, curl_off_t length)> on_head;  // false stops before the body
  // Stays true once a final answer was seen and is not cleared by run(), so a Transfer serves one
  // fetch.
  bool head_seen = false;

  static bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  }

  // The end of a final answer's headers: its announced length is judged before any body.
  static size_t on_header(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    std::string_view line(data, size * n);
    if (line != "\r\n" && line != "\n") return size * n;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    // Skips interim 1xx answers, redirects, and header blocks after the final answer's own, such
    // as trailers, so on_head runs at most once here.
    if (status < 200 || is_redirect(status) || t->head_seen) return size * n;
    t->head_seen = true;
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // Returning less than was passed in makes curl stop with CURLE_WRITE_ERROR, which run() turns
    // back into a plain status.
    if (t->on_head && !t->on_head(status, length)) return 0;
    return size * n;
  }

  static size_t on_body(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (is_redirect(status)) return size * n;  // a redirect's own body is not the answer
    return t->on_data(data, size * n) ? size * n : 0;
  }

  // The HTTP status, or the error. Redirects are followed here, each target checked before
  // anything connects to it.
  Result<long> run(const std::string& first_url, long timeout_seconds) {
    static CurlGlobal global;
    std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) return make_error("cannot start an HTTP request");
    std::string url = first_url;
    // Hop 0 is the first request, so up to five redirects are followed and a sixth ends in the
    // error below. The URL rule comes first in each round, for the first address as well as for
    // redirect targets.
    for (int hop = 0;; ++hop) {
      if (!updater_url_allowed(url)) return make_error(url_not_allowed(url));
      if (hop > 5) return make_error("too many redirects");
      // Drops the options of the round before, among them the pointer to its error buffer, which
      // no longer exists; open connections are kept for reuse.
      curl_easy_reset(handle.get());
      curl = handle.get();
      char errbuf[CURL_ERROR_SIZE] = {0};
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      // curl must not follow redirects itself, or it would connect to a target before the loop has
      // checked it.
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
      // The limit counts for one hop. 0 means none, as for packages, which may take long and rely
      // on the stall limit below.
      if (timeout_seconds > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_seconds);
      // A stalled download ends instead of hanging: under 1 byte/s for a minute.
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
      curl_easy_setopt(curl, CURLOPT_USERAGENT, "mirelo-updater");
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
      curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
      curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
      CURLcode rc = curl_easy_perform(curl);
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      char* next = nullptr;
      if (rc == CURLE_OK && is_redirect(status) && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next) == CURLE_OK &&
          next) {
        // Copied at once, because the string belongs to the handle, which the next round resets. A
        // redirect without a target does not get here and is returned as its 3xx status.
        url = next;
        continue;
      }
      curl = nullptr;
      if (rc == CURLE_WRITE_ERROR) return status;  // stopped by on_head or on_data; the caller knows why
      if (rc != CURLE_OK) return make_error(errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc));
      return status;
    }
  }
};

bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The kernel lists the arguments with a zero byte after each, so `mirelo` and `--flag` give just
// `--flag`. The first is dropped because start_after_exit() puts the program's path there.
std::vector<std::string> own_arguments() {
  std::vector<std::string> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  bool first = true;
  while (std::getline(in, arg, '\0')) {
    if (!first) args.push_back(arg);
    first = false;
  }
  return args;
}

}  // namespace

// Starts the new program from its file's descriptor once this process has ended: the two never
// share the window's data folders or ports, and what runs is exactly the file that was unpacked.
// The new program keeps this one's environment, standard output and standard error.
Status start_after_exit(int program_fd, const std::string& exe, const std::vector<std::string>& args) {
  std::vector<std::string> strings;
  strings.push_back(exe);
  strings.insert(strings.end(), args.begin(), args.end());
  // The array is built before the fork, since the child must not allocate memory. Its pointers
  // refer into `strings`, which must not change once they are taken.
  std::vector<char*> argv;
  for (auto& a : strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // This process holds the gate's writing end until it ends; then the waiting child goes on.
  [[maybe_unused]] static int gate_write = -1;
  int gate[2];
  // Close-on-exec keeps other programs started by this process from inheriting the writing end,
  // which would hold the gate shut after this process has ended.
  if (::pipe2(gate, O_CLOEXEC) != 0) return make_error(std::string("cannot relaunch the application: ") + std::strerror(errno));
  pid_t middle = ::fork();
  if (middle < 0) {
    // close() may overwrite errno, so it is saved first.
    int err = errno;
    ::close(gate[0]);
    ::close(gate[1]);
    return make_error(std::string("cannot relaunch the application: ") + std::strerror(err));
  }
  if (middle == 0) {
    // Only async-signal-safe calls from here on.
    ::setsid();
    // The second fork lets the middle process end at once, so this process can reap it without
    // waiting for the new program; the exit code tells whether that fork worked.
    pid_t pid = ::fork();
    if (pid != 0) ::_exit(pid < 0 ? 1 : 0);
    // Closes the descriptors from 3 up except the two still needed: with 5 and 8 the ranges are 3
    // to 4, 6 to 7, and 9 upward. The inherited copy of the gate's writing end goes with them; if
    // it stayed open, the child would hold its own gate shut and wait out the full time.
    const unsigned lo = static_cast<unsigned>(std::min(program_fd, gate[0]));
    const unsigned hi = static_cast<unsigned>(std::max(program_fd, gate[0]));
    if (lo > 3) ::close_range(3, lo - 1, 0);
    if (hi > lo + 1) ::close_range(lo + 1, hi - 1, 0);
    ::close_range(hi + 1, ~0U, 0);
    // A blocked mask and ignored signals survive an exec, so both are put back to the defaults for
    // the new program. The kernel refuses this for SIGKILL and SIGSTOP, which does no harm.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    // Nothing is written to the gate: the hang-up that poll() reports when the last writing end
    // closes is the sign to go on.
    struct pollfd wait_for_end = {gate[0], POLLIN, 0};
    // The old program normally ends within a second; a hung exit does not keep the new one away.
    while (::poll(&wait_for_end, 1, 30000) < 0 && errno == EINTR) {
    }
    ::fexecve(program_fd, argv.data(), environ);
    ::_exit(127);
  }
  ::close(gate[0]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // This tells whether the waiting process exists. Its exec normally comes after this process has
  // ended, so that outcome is not reported here.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::close(gate[1]);
    return make_error("cannot relaunch the application: the new process could not be started");
  }
  // Closing this end now would let the new program start while this one still runs.
  gate_write = gate[1];
  return ok_status();
}

std::string endpoint_for_host(const std::string& endpoint) {
  auto u = parse_url(endpoint);
  if (u && u->scheme == "https" && is_loopback(u->host)) return "http" + endpoint.substr(5);
  return endpoint;
}

bool updater_url_allowed(const std::string& url) {
  auto u = parse_url(url);
  if (!u || !u->has_authority || u->host.empty() || u->has_userinfo) return false;
  return u->scheme == "https" || (u->scheme == "http" && is_loopback(u->host));
}

UpdaterSettings built_in_updater_settings() {
  UpdaterSettings s;
  if (auto c = config::build_config()) {
    for (const auto& e : c.value().updater.endpoints) s.endpoints.push_back(endpoint_for_host(e));
    s.pubkey = c.value().updater.pubkey;
  }
  s.target = "linux";
  s.arch = "x86_64";
  s.current_version = built_in_app_facts().version;
  g_autofree char* self = g_file_read_link("/proc/self/exe", nullptr);
  // If the link cannot be read the folder stays empty, and install_release() refuses before it
  // downloads.
  if (self) {
    fs::path exe(self);
    s.install_dir = exe.parent_path().string();
    s.executable_name = exe.filename().string();
  }
  s.relaunch_args = own_arguments();
  // Beside the log folder, not inside it: no page scope reaches it.
  s.work_dir = std::string(g_get_user_state_dir()) + "/" + kAppIdentifier + "/update";
  return s;
}

Result<std::optional<Release>> parse_release(long status, const std::string& body, const std::string& current,
                                             const std::string& target_key) {
  return updater::parse_offer(status, body, current, target_key);
}

UpdaterPlugin::UpdaterPlugin() : UpdaterPlugin(built_in_updater_settings()) {}

// An empty `relaunch` stands for the real start_after_exit(). Separate queues keep a check from
// waiting behind a long download.
UpdaterPlugin::UpdaterPlugin(UpdaterSettings settings, Relaunch relaunch)
    : CommandPlugin("updater"),
      settings_(std::move(settings)),
      relaunch_(relaunch ? std::move(relaunch) : Relaunch(&start_after_exit)),
      checks_(std::make_unique<WorkQueue>()),
      installs_(std::make_unique<WorkQueue>()) {
  on("check", [this](Invocation& call) { check(call); });
  on("download_and_install", [this](Invocation& call) { download_and_install(call); });
}

UpdaterPlugin::~UpdaterPlugin() {
  // Let running jobs finish before the members they use go.
  installs_.reset();
  checks_.reset();
}

// Tries the endpoints in order and stops at the first usable answer, whether that is an offer or
// nothing newer. A failure moves on to the next endpoint, and the page hears only the last error,
// once all have failed.
void UpdaterPlugin::check(Invocation& call) {
  auto reply = call.reply;
  checks_->post([this, reply] {
    if (settings_.endpoints.empty()) return reply->reject("no update endpoint is configured");
    std::string target_key = settings_.target + "-" + settings_.arch;
    std::string last_error;
    for (const auto& tmpl : settings_.endpoints) {
      std::string url = replace_all(tmpl, "{{target}}", url_escape(settings_.target));
      url = replace_all(url, "{{arch}}", url_escape(settings_.arch));
      url = replace_all(url, "{{current_version}}", url_escape(settings_.current_version));
      std::string body;
      bool too_big = false;
      Transfer t;
      t.on_data = [&](const char* d, std::size_t n) {
        // Sets the flag and returns false in one step, which stops the transfer. run() then still
        // returns a status, so the flag has to be looked at before the body is parsed.
        if (body.size() + n > kMaxAnswer) return !(too_big = true);
        body.append(d, n);
        return true;
      };
      auto status = t.run(url, 60);
      if (!status) {
        last_error = "update check failed: " + status.error();
        continue;
      }
      if (too_big) {
        last_error = "update check failed: the update endpoint's answer is too large";
        continue;
      }
      auto release = parse_release(status.value(), body, settings_.current_version, target_key);
      if (!release) {
        last_error = "update check failed: " + release.error();
        continue;
      }
      if (!release.value()) return reply->resolve(nullptr);
      Release r = std::move(*release.value());
      long long rid;
      {
        std::lock_guard lock(mu_);
        rid = next_rid_++;
        pending_[rid] = r;
      }
      nlohmann::ordered_json answer;
      answer["rid"] = rid;
      answer["currentVersion"] = settings_.current_version;
      answer["version"] = r.version;
      answer["date"] = r.date.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.date);
      answer["body"] = r.notes;
      answer["rawJson"] = nlohmann::ordered_json::parse(r.raw_json);
      return reply->resolve_json_text(answer.dump());
    }
    reply->reject(last_error);
  });
}

void UpdaterPlugin::download_and_install(Invocation& call) {
  const Json& args = args_of(call);
  auto rid = int_arg(args, "rid");
  std::string channel;
  // A channel may come as a string, a number or an object with `id`: 7 and {"id": 7} both give
  // "7". Any other form leaves it empty, and then no events are sent.
  if (auto it = args.find("onEvent"); it != args.end()) {
    if (it->is_string()) channel = it->get<std::string>();
    else if (it->is_number_integer()) channel = std::to_string(it->get<long long>());
    else if (it->is_object() && it->contains("id")) {
      const Json& id = (*it)["id"];
      channel = id.is_string() ? id.get<std::string>() : id.dump();
    }
  }
  if (!rid) return call.reply->reject("missing `rid`");
  // One install at a time; after a successful one the program is about to end.
  if (installing_) return call.reply->reject("an update is already being installed");
  Release release;
  {
    std::lock_guard lock(mu_);
    auto p = pending_.find(*rid);
    if (p == pending_.end()) return call.reply->reject("unknown update id " + std::to_string(*rid));
    release = p->second;
  }
  // The earlier test only gives a quick answer. This exchange decides: of two callers that both
  // got this far, one sees false and goes on.
  if (installing_.exchange(true)) return call.reply->reject("an update is already being installed");
  auto reply = call.reply;
  installs_->post([this, reply, release, channel] {
    // Everything downloaded is gone again before the page hears how it ended.
    Status done = install_release(release, channel);
    if (!done) {
      // Cleared before the answer, so the page may try again as soon as it hears of the failure.
      installing_ = false;
      return reply->reject(done.error());
    }
    if (!host_) return reply->resolve(nullptr);
    HostServices* host = host_;
    host->run_on_main([host, reply] {
      reply->resolve(nullptr);
      host->exit(0);
    });
  });
}

Status UpdaterPlugin::install_release(const Release& release, const std::string& channel) {
  auto emit = [&](Json message) {
    if (host_ && !channel.empty()) host_->emit(channel, std::move(message));
  };
  auto fail = [](const std::string& why) -> Status { return make_error(why); };

  // Nothing is fetched before the key and the signature are known to be usable.
  auto key = updater::parse_public_key(settings_.pubkey);
  if (!key) return fail("the updater's public key is not usable: " + key.error());
  auto sig = updater::parse_signature(release.signature);
  if (!sig) return fail("the update's signature is not usable: " + sig.error());
  if (sig.value().key_id != key.value().key_id) {
    return fail("the update's signature is not usable: the package was signed with key " +
                updater::key_id_hex(sig.value().key_id) + ", not with the configured key " +
                updater::key_id_hex(key.value().key_id));
  }
  // The offered version is only the endpoint's word: the signed one must match it and be newer.
  if (Status s = updater::check_signed_release(key.value(), sig.value(), release.version, settings_.current_version,
                                               settings_.target + "-" + settings_.arch);
      !s) {
    return fail("the update was refused: " + s.error());
  }
  if (settings_.install_dir.empty()) return fail("cannot install the update: the install folder is unknown");

  // The download has no name and lives in a private folder: only this descriptor reaches it, so
  // the bytes unpacked below are the bytes hashed here.
  auto download = updater::open_private_download(settings_.work_dir);
  if (!download) return fail("cannot install the update: " + download.error());
  const int package_fd = download.value().get();
  bool write_failed = false;
  int write_errno = 0;

  updater::Blake2b512 hash;
  curl_off_t received = 0;
  std::size_t pending_progress = 0;
  long head_status = 0;
  bool too_big = false;
  curl_off_t announced = -1;
  // Signed like curl's length, so an unknown length of -1 does not count as above the cap.
  const curl_off_t cap = settings_.max_package_bytes;
  Transfer t;
  t.on_head = [&](long status, curl_off_t length) {
    head_status = status;
    if (status < 200 || status >= 300) return true;  // on_data stops it
    announced = length;
    if (length > cap) return false;  // refused before any of the body is fetched
    emit(Json{{"event", "Started"},
              {"data", {{"contentLength", length >= 0 ? Json(length) : Json(nullptr)}}}});
    return true;
  };
  t.on_data = [&](const char* d, std::size_t n) {
    if (head_status < 200 || head_status >= 300) return false;
    // A server need not announce a length, so the received bytes are counted as well.
    if (announced > cap || received + static_cast<curl_off_t>(n) > cap) return !(too_big = true);
    if (!write_all(package_fd, d, n)) {
      write_errno = errno;
      return !(write_failed = true);
    }
    // Hashing goes along with writing, so the digest covers the same bytes in the same order as
    // the file.
    hash.update(reinterpret_cast<const std::uint8_t*>(d), n);
    received += static_cast<curl_off_t>(n);
    pending_progress += n;
    // Pieces are gathered into steps: four pieces of 16384 bytes reach 65536 and give one event.
    // The rest is sent after the transfer, so the lengths add up to the whole package.
    if (pending_progress >= kProgressStep) {
      emit(Json{{"event", "Progress"}, {"data", {{"chunkLength", pending_progress}}}});
      pending_progress = 0;
    }
    return true;
  };
  auto status = t.run(release.url, 0);
  if (!status) return fail("download failed: " + status.error());
  // on_head is not called for a redirect without a target, so its status is taken here and
  // reported below, for instance as HTTP 302.
  if (!t.head_seen) {
    head_status = status.value();
    if (head_status >= 200 && head_status < 300) t.on_head(head_status, 0);
  }
  if (head_status < 200 || head_status >= 300)
    return fail("download failed: the server answered HTTP " + std::to_string(head_status));
  // A transfer stopped by a callback comes back from run() as a status, so the reason is read from
  // the variables the callbacks left.
  if (announced > cap) {
    return fail("download failed: the package announces " + std::to_string(announced) + " bytes, more than the " +
                std::to_string(cap) + " allowed");
  }
  if (too_big) return fail("download failed: the package is larger than allowed");
  if (write_failed) return fail("download failed: cannot write the package: " + std::string(std::strerror(write_errno)));
  if (pending_progress > 0) emit(Json{{"event", "Progress"}, {"data", {{"chunkLength", pending_progress}}}});
  emit(Json{{"event", "Finished"}});

  if (Status s = updater::verify_digest(key.value(), sig.value(), hash.finish()); !s) {
    std::printf("[updater] signature check failed: %s\n", s.error().c_str());
    std::fflush(stdout);
    return fail("the update was refused: " + s.error());
  }
  auto installed = updater::install_package(package_fd, settings_.install_dir, settings_.executable_name);
  if (!installed) return fail("cannot install the update: " + installed.error());
  {
    std::lock_guard lock(mu_);
    pending_.clear();
  }
  std::printf("[updater] installed %s into %s\n", release.version.c_str(), settings_.install_dir.c_str());
  std::fflush(stdout);

  std::string exe = (fs::path(settings_.install_dir) / settings_.executable_name).string();
  // A failure here leaves the new files in place, and since the offers are already cleared, a
  // retry begins with a new check.
  if (Status s = relaunch_(installed.value().program.get(), exe, settings_.relaunch_args); !s)
    return fail("the update is installed, but " + s.error());
  return ok_status();
}

}  // namespace mirelo::shell::plugins
