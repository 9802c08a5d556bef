/*
 * Runs the server as a child process and gives tests a small HTTP client for it. Constructing a
 * ServerProcess forks, sends the program's output to a log file and polls that log for the line
 * with the chosen port; requests then go to that port and come back as a Reply. sign_in also reads
 * the outbox file, where the server leaves the codes it mails. A TempDir has to outlive the
 * servers that keep their data in it.
 */
#pragma once
// Starts the real mirelo-localservice on a free loopback port in a temporary folder and talks
// HTTP to it.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lstest {

namespace fs = std::filesystem;
using json = nlohmann::json;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // A random number plus the process id keeps tests that run at the same time out of each
    // other's folders.
    path_ = fs::temp_directory_path() / ("mirelo-ls-test-" + std::to_string(rd()) + std::to_string(getpid()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // With an error_code remove_all reports a failure instead of throwing, which in a destructor
    // would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // With a copy, whichever object is destroyed first would delete the folder the other still uses.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened gives an empty string; start() counts on that while the log does
// not exist yet.
inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Reply {
  int status = 0;  // 0 when the request did not get through
  json body;       // null when the body is empty or not JSON
  std::string raw;
  httplib::Headers headers;
};

class ServerProcess {
 public:
  // Extra arguments follow --port 0 --data DIR --outbox DIR/outbox.log.
  explicit ServerProcess(fs::path data_dir, std::vector<std::string> extra = {}) : data_(std::move(data_dir)) {
    // Beside the data folder and not in it, because the child opens the log before the server runs
    // and the data folder may not exist by then. For dir/data it is dir/data-server.log.
    log_ = data_.parent_path() / (data_.filename().string() + "-server.log");
    std::vector<std::string> args = {MIRELO_LOCALSERVICE_EXE, "--port", "0", "--data", data_.string(),
                                     "--outbox", outbox().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    start(args);
  }
  ~ServerProcess() {
    // SIGKILL cannot be caught, so the wait ends, and waiting also clears the zombie. After stop()
    // pid_ is -1 and nothing is done.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // The server's peak resident memory so far, in KiB (VmHWM); 0 when unknown.
  long peak_rss_kib() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
  }
  fs::path outbox() const { return data_ / "outbox.log"; }
  std::string log() const { return read_file(log_); }

  // Sends sig and waits for the exit; gives the exit code (or 128 + signal).
  int stop(int sig = SIGTERM) {
    // Besides making a second stop() harmless, this keeps -1 away from kill, where it means every
    // process the user may signal.
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // Death by a signal stays distinguishable from an ordinary exit: SIGKILL, number 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  Reply call(const std::string& method, const std::string& path, const json& body = nullptr,
             const std::string& token = {}) const {
    httplib::Client cli("127.0.0.1", port_);
    patient(cli);
    return call_with(cli, method, path, body, token);
  }

  // A client that waits long for an answer: on a loaded machine a correct answer can take more
  // than the library's five seconds, and "no answer" must mean the server gave none.
  static void patient(httplib::Client& cli) {
    cli.set_read_timeout(120, 0);
    cli.set_write_timeout(120, 0);
  }

  // Takes the client from the caller, so several requests can share one, while call makes a new
  // one each time. Any method other than "GET" is sent as a POST, and a GET ignores body.
  static Reply call_with(httplib::Client& cli, const std::string& method, const std::string& path, const json& body,
                         const std::string& token) {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET" ? cli.Get(path.c_str(), h)
                                        : cli.Post(path.c_str(), h, body.is_null() ? std::string() : body.dump(),
                                                   "application/json");
    return to_reply(r);
  }

  static Reply to_reply(const httplib::Result& r) {
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.raw = r->body;
    out.headers = r->headers;
    // The false turns exceptions off: bad JSON gives a discarded value, which the next line makes
    // null so that callers have one case to test.
    out.body = json::parse(r->body, nullptr, false);
    if (out.body.is_discarded()) out.body = nullptr;
    return out;
  }

  // The newest code mailed to email.
  std::string last_code(const std::string& email) const {
    std::istringstream in(read_file(outbox()));
    std::string line, code;
    const std::string key = " to=" + email + " code=";
    while (std::getline(in, line))
      if (auto at = line.find(key); at != std::string::npos) code = line.substr(at + key.size());
    return code;
  }

  struct Session {
    std::string access, refresh;
    std::int64_t user_id = 0;
  };

  // The code is read from the outbox right after send-code answers, so the server must have
  // written it by then. Any refusal throws, which ends the test at the sign-in.
  Session sign_in(const std::string& email) const {
    Reply sent = call("POST", "/api/v1/user/send-code", {{"application_id", 5}, {"type", "email"}, {"account", email}});
    if (sent.status != 200 || sent.body.value("code", -1) != 0) throw std::runtime_error("send-code failed: " + sent.raw);
    Reply v = call("POST", "/api/v1/user/verify-register",
                   {{"application_id", 5}, {"type", "email"}, {"account", email}, {"verify_code", last_code(email)}});
    if (v.body.is_null() || v.body.value("code", -1) != 0) throw std::runtime_error("verify failed: " + v.raw);
    const json& t = v.body["token_data"];
    return {t["access_token"], t["refresh_token"], t["user_id"]};
  }

 private:
  void start(const std::vector<std::string>& args) {
    std::error_code ec;
    fs::remove(log_, ec);  // a previous run's "listening" line must not be read as this one's
    // From here the child only redirects its output and becomes the server, while the parent polls
    // the log. There are three ends: the port is found, the program exits early, or 10 s pass.
    pid_ = fork();
    if (pid_ == 0) {
      int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied from
      // the test program; the parent sees 127 as the exit code.
      _exit(127);
    }
    const std::string key = "listening on http://127.0.0.1:";
    // 200 rounds of 50 ms, so 10 s in all.
    for (int i = 0; i < 200; ++i) {
      std::string text = read_file(log_);
      if (auto at = text.find(key); at != std::string::npos) {
        port_ = std::stoi(text.substr(at + key.size()));
        return;
      }
      int status = 0;
      // An early exit does not throw: running() turns false and exit_code() keeps the result, so a
      // test can expect a start to fail.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The constructor is about to throw, so the destructor will not run and the child has to be
    // ended here.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("server did not start: " + read_file(log_));
  }

 public:
  bool running() const { return pid_ > 0 && port_ > 0; }
  int exit_code() const { return exit_code_; }

 private:
  fs::path data_, log_;
  pid_t pid_ = -1;
  int port_ = 0;
  int exit_code_ = -1;
};

// A raw request line, for targets an HTTP client library would rewrite.
inline int raw_status(int port, const std::string& target, const std::string& method = "GET") {
  httplib::Client probe("127.0.0.1", port);  // only to have sockets initialised the same way
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return 0;
  }
  // "Connection: close" makes the server end the connection after its answer; the read loop below
  // stops only at that end or on an error.
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  (void)!write(fd, req.data(), req.size());
  std::string resp;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) resp.append(buf, static_cast<std::size_t>(n));
  close(fd);
  // "HTTP/1.1 " is 9 characters, so the status is the three digits at 9: "HTTP/1.1 404 Not Found"
  // gives 404. Anything else, an empty answer included, gives 0.
  if (resp.rfind("HTTP/1.1 ", 0) != 0) return 0;
  return std::stoi(resp.substr(9, 3));
}

}  // namespace lstest
