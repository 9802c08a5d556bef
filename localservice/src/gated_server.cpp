#include "gated_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace mirelo::localservice {

namespace {

using Clock = std::chrono::steady_clock;

void close_socket(socket_t fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

bool headers_complete(const std::string& buf) {
  return buf.find("\r\n\r\n") != std::string::npos || buf.find("\n\n") != std::string::npos;
}

int poll_one(socket_t fd, short events, time_t sec, time_t usec) {
  pollfd p{fd, events, 0};
  int ms = static_cast<int>(sec * 1000 + usec / 1000);
  int r;
  do r = ::poll(&p, 1, ms);
  while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (events | POLLHUP | POLLERR)) ? 1 : 0;
}

void address_of(socket_t fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
               : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (r != 0) return;
  char text[INET6_ADDRSTRLEN] = {0};
  if (addr.ss_family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    port = ntohs(a->sin6_port);
  }
  ip = text;
}

// A socket with what the gate already read in front of it.
class BufferedSocketStream : public httplib::Stream {
 public:
  // Reads end at `read_deadline` whatever the pace, so a body sent a byte at a time cannot hold
  // the worker either.
  BufferedSocketStream(socket_t fd, std::string buffered, time_t read_sec, time_t read_usec, time_t write_sec,
                       time_t write_usec, Clock::time_point read_deadline)
      : fd_(fd), buf_(std::move(buffered)), rs_(read_sec), rus_(read_usec), ws_(write_sec), wus_(write_usec),
        read_deadline_(read_deadline) {}

  bool is_readable() const override { return pos_ < buf_.size() || wait_readable(); }
  bool is_writable() const override { return poll_one(fd_, POLLOUT, ws_, wus_); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ >= buf_.size()) {
      buf_.clear();
      pos_ = 0;
      if (!wait_readable()) return -1;
      char chunk[4096];
      ssize_t n;
      do n = ::recv(fd_, chunk, sizeof chunk, 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      buf_.assign(chunk, static_cast<size_t>(n));
    }
    size_t n = std::min(size, buf_.size() - pos_);
    std::copy_n(buf_.data() + pos_, n, ptr);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, false, ip, port); }
  socket_t socket() const override { return fd_; }

  // Bytes read past the answered request (the start of a pipelined one).
  std::string leftover() const { return buf_.substr(pos_); }

 private:
  bool wait_readable() const {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(read_deadline_ - Clock::now()).count();
    if (left <= 0) return false;
    auto limit = static_cast<long long>(rs_) * 1000000 + rus_;
    left = std::min<long long>(left, limit);
    return poll_one(fd_, POLLIN, static_cast<time_t>(left / 1000000), static_cast<time_t>(left % 1000000));
  }

  socket_t fd_;
  std::string buf_;
  size_t pos_ = 0;
  time_t rs_, rus_, ws_, wus_;
  Clock::time_point read_deadline_;
};

}  // namespace

class GatedServer::Queue : public httplib::TaskQueue {
 public:
  Queue(GatedServer& server, const GateLimits& limits)
      : server_(server), limits_(limits), pool_(limits.threads), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    gate_ = std::thread([this] { gather(); });
  }
  ~Queue() override {
    stop_gate();
    if (wake_ >= 0) ::close(wake_);
  }

  void enqueue(std::function<void()> fn) override { pool_.enqueue(std::move(fn)); }

  void shutdown() override {
    stop_gate();  // first, so that nothing more is handed to the workers
    pool_.shutdown();
  }

  // Waits in the gate for the next request's headers; closes the socket when it cannot.
  void wait_for_headers(socket_t fd, std::string buffered, std::size_t requests_left,
                        std::chrono::milliseconds deadline) {
    if (headers_complete(buffered)) {
      hand_on(fd, std::move(buffered), requests_left);
      return;
    }
    {
      std::lock_guard lock(mu_);
      if (!stopping_ && waiting_count_ + incoming_.size() < limits_.max_waiting) {
        incoming_.push_back({fd, std::move(buffered), Clock::now() + deadline, requests_left});
        fd = -1;
      }
    }
    if (fd >= 0) return close_socket(fd);
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }

 private:
  struct Waiting {
    socket_t fd;
    std::string buffer;
    Clock::time_point deadline;
    std::size_t requests_left;
  };

  // The request's time runs from here, waiting for a worker included.
  void hand_on(socket_t fd, std::string buffered, std::size_t requests_left) {
    auto deadline = Clock::now() + limits_.header_timeout;
    pool_.enqueue([this, fd, buffered = std::move(buffered), requests_left, deadline]() mutable {
      server_.serve(fd, std::move(buffered), requests_left, deadline);
    });
  }

  void stop_gate() {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
      stopping_ = true;
    }
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    if (gate_.joinable()) gate_.join();
  }

  void gather() {
    std::vector<Waiting> waiting;
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard lock(mu_);
        for (auto& w : incoming_) waiting.push_back(std::move(w));
        incoming_.clear();
        if (stopping_) break;
      }
      auto now = Clock::now();
      // Past their deadline: cut off.
      waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                   [&](Waiting& w) {
                                     if (w.deadline > now) return false;
                                     close_socket(w.fd);
                                     return true;
                                   }),
                    waiting.end());
      auto next = now + std::chrono::seconds(1);
      for (const auto& w : waiting) next = std::min(next, w.deadline);
      fds.assign(1, pollfd{wake_, POLLIN, 0});
      for (const auto& w : waiting) fds.push_back(pollfd{w.fd, POLLIN, 0});
      int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
      int r = ::poll(fds.data(), fds.size(), ms);
      if (r < 0 && errno != EINTR) break;
      if (fds[0].revents & POLLIN) {
        std::uint64_t n;
        (void)!::read(wake_, &n, sizeof n);
      }
      std::vector<Waiting> still;
      still.reserve(waiting.size());
      for (std::size_t i = 0; i < waiting.size(); ++i) {
        Waiting& w = waiting[i];
        if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
          still.push_back(std::move(w));
          continue;
        }
        char chunk[4096];
        ssize_t n = ::recv(w.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
          still.push_back(std::move(w));
          continue;
        }
        if (n <= 0) {  // closed by the client, or broken
          close_socket(w.fd);
          continue;
        }
        w.buffer.append(chunk, static_cast<std::size_t>(n));
        if (headers_complete(w.buffer) || w.buffer.size() > limits_.max_header_bytes) {
          hand_on(w.fd, std::move(w.buffer), w.requests_left);
        } else {
          still.push_back(std::move(w));
        }
      }
      waiting.swap(still);
      waiting_count_ = waiting.size();
    }
    for (auto& w : waiting) close_socket(w.fd);
    std::lock_guard lock(mu_);
    for (auto& w : incoming_) close_socket(w.fd);
    incoming_.clear();
  }

  GatedServer& server_;
  GateLimits limits_;
  httplib::ThreadPool pool_;
  int wake_;
  std::mutex mu_;
  bool stopping_ = false;
  std::vector<Waiting> incoming_;
  std::atomic<std::size_t> waiting_count_{0};
  std::thread gate_;
};

GatedServer::GatedServer(GateLimits limits) : limits_(limits) {
  new_task_queue = [this] {
    auto q = std::make_unique<Queue>(*this, limits_);
    queue_ = q.get();
    return q.release();  // httplib owns and deletes it
  };
}

GatedServer::~GatedServer() = default;

bool GatedServer::process_and_close_socket(socket_t sock) {
  queue_->wait_for_headers(sock, {}, keep_alive_max_count_, limits_.header_timeout);
  return true;
}

void GatedServer::serve(socket_t sock, std::string buffered, std::size_t requests_left,
                        std::chrono::steady_clock::time_point read_deadline) {
  BufferedSocketStream strm(sock, std::move(buffered), read_timeout_sec_, read_timeout_usec_, write_timeout_sec_,
                            write_timeout_usec_, read_deadline);
  bool last = requests_left <= 1 || svr_sock_ == INVALID_SOCKET;
  bool closed = false;
  bool ok = process_request(strm, last, closed, nullptr);
  if (!ok || closed || last || svr_sock_ == INVALID_SOCKET) return close_socket(sock);
  // Keep-alive: the next request's headers are gathered by the gate too, within the keep-alive time.
  auto idle = std::chrono::seconds(keep_alive_timeout_sec_);
  queue_->wait_for_headers(sock, strm.leftover(), requests_left - 1,
                           std::min<std::chrono::milliseconds>(idle, limits_.header_timeout));
}

}  // namespace mirelo::localservice
