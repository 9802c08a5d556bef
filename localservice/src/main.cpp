// mirelo-localservice: the stand-in for the maker's web service and content host, on loopback.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <iostream>
#include <thread>

#include "crypto.h"
#include "gated_server.h"
#include "log.h"
#include "options.h"
#include "service.h"

namespace mirelo::localservice {
// Declared by hand here, so it must keep matching its definition; main passes the text to
// Store::open.
std::string_view seed_json();
}

namespace fs = std::filesystem;
using namespace mirelo::localservice;

namespace {

// Follows the kernel's link to the running binary, so the working directory and the way the
// program was started do not matter. If the link can't be read, argv0 is made absolute against the
// working directory: "bin/x" started in /srv gives /srv/bin.
fs::path exe_dir(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path();
}

}  // namespace

// Exit codes: 2 for a bad command line, 1 when starting or listening fails, 0 for --help and an
// orderly stop.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = parse_options(args, exe_dir(argv[0]));
  if (!parsed) {
    std::cerr << "mirelo-localservice: " << parsed.error() << "\n" << kUsage;
    return 2;
  }
  Options opt = parsed.value();
  if (opt.help) {
    std::cout << kUsage;
    return 0;
  }
  if (!crypto_init()) {
    std::cerr << "mirelo-localservice: libsodium could not start\n";
    return 1;
  }
  std::error_code ec;
  // An existing folder is no error, so ec is set when the folder really can't be had.
  fs::create_directories(opt.data, ec);
  if (ec) {
    std::cerr << "mirelo-localservice: cannot create data folder " << opt.data.string() << ": " << ec.message()
              << "\n";
    return 1;
  }
  fs::path db_path = opt.data / "localservice.sqlite3";
  StoreSettings settings;
  // Options count in seconds and the store in milliseconds: 7200 becomes 7200000.
  settings.access_ttl_ms = opt.access_ttl_s * 1000;
  settings.refresh_ttl_ms = opt.refresh_ttl_s * 1000;
  settings.code_ttl_ms = opt.code_ttl_s * 1000;
  settings.code_interval_ms = opt.code_interval_s * 1000;
  settings.outbox_path = opt.outbox.string();
  auto store = Store::open(db_path.string(), settings, seed_json());
  if (!store) {
    std::cerr << "mirelo-localservice: cannot open database " << db_path.string() << ": " << store.error() << "\n";
    return 1;
  }

  // SIGTERM and SIGINT are taken by one thread that stops the server; the others never see them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Threads inherit this mask, so it must be set before the first one starts. In a thread that had
  // the signals unblocked, their default action would end the process without an orderly stop.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  // Threads see only whole requests; slow or silent clients are cut off by the gate.
  GateLimits limits;
  limits.threads = 32;
  // A loop per core, as a standard server runs a worker per core; the gate's waits are per loop.
  limits.loops = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  limits.header_timeout = std::chrono::seconds(opt.header_timeout_s);
  GatedServer server(limits);
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(2);
  server.set_read_timeout(10);
  server.set_write_timeout(10);
  // Port 0 returns the port the kernel chose, a fixed port returns itself, and a failure is -1, so
  // one test covers both ways.
  int port = opt.port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", opt.port) ? opt.port : -1);
  if (port <= 0) {
    std::cerr << "mirelo-localservice: cannot listen on 127.0.0.1:" << opt.port
              << " (is another mirelo-localservice running?)\n";
    return 1;
  }
  ServiceConfig config;
  config.content = opt.content;
  config.releases = opt.releases;
  // Built from the port really bound, not opt.port, so update links also work with --port 0.
  config.public_base = "http://127.0.0.1:" + std::to_string(port);
  install_routes(server, *store.value(), config);
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    log_line("[http] " + req.method + " " + req.path + " " + std::to_string(res.status));
  });

  std::atomic<bool> stopping{false};
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    // Set before stop() lets listen_after_bind() return, so main sees it and sends no second
    // signal.
    stopping = true;
    log_line("mirelo-localservice stopping");
    server.stop();
  });
  log_line("mirelo-localservice data " + db_path.string());
  log_line("mirelo-localservice content " + (opt.content.empty() ? std::string("(none)") : opt.content.string()));
  log_line("mirelo-localservice releases " + opt.releases.string());
  log_line("mirelo-localservice listening on " + config.public_base);
  bool clean = server.listen_after_bind();
  // The stopper would still sit in sigwait() and join() would never return. SIGTERM is blocked in
  // that thread, so it wakes the wait instead of ending the process.
  if (!stopping) pthread_kill(stopper.native_handle(), SIGTERM);  // listening ended by itself
  stopper.join();
  log_line("mirelo-localservice stopped");
  return clean ? 0 : 1;
}
