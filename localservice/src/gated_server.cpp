#include "gated_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace mirelo::localservice {

namespace {

using Clock = std::chrono::steady_clock;

void close_socket(socket_t fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

int poll_one(socket_t fd, short events, long long usec) {
  pollfd p{fd, events, 0};
  int ms = static_cast<int>((usec + 999) / 1000);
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

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// End of the header block (past its blank line), or npos.
std::size_t header_end(const std::string& buf) {
  auto crlf = buf.find("\r\n\r\n");
  auto lf = buf.find("\n\n");
  std::size_t end = std::string::npos;
  if (crlf != std::string::npos) end = crlf + 4;
  if (lf != std::string::npos) end = std::min(end, lf + 2);
  return end;
}

// Where a chunked body starting at `at` ends (trailers included), npos while it is incomplete.
std::size_t chunked_end(const std::string& buf, std::size_t at) {
  for (;;) {
    auto eol = buf.find('\n', at);
    if (eol == std::string::npos) return std::string::npos;
    std::string_view line(buf.data() + at, eol - at);
    line = trim(line.substr(0, line.find(';')));
    std::size_t size = 0;
    if (line.empty() || line.size() > 15) return 0;  // not a chunk size: the parser will say so
    for (char c : line) {
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : (c >= 'a' && c <= 'f')                     ? c - 'a' + 10
              : (c >= 'A' && c <= 'F')                     ? c - 'A' + 10
                                                           : -1;
      if (d < 0) return 0;
      size = size * 16 + static_cast<std::size_t>(d);
    }
    at = eol + 1;
    if (size == 0) {  // trailer lines, then a blank one
      for (;;) {
        auto end = buf.find('\n', at);
        if (end == std::string::npos) return std::string::npos;
        bool blank = trim(std::string_view(buf.data() + at, end - at)).empty();
        at = end + 1;
        if (blank) return at;
      }
    }
    if (buf.size() < at + size) return std::string::npos;
    at += size;
    auto after = buf.find('\n', at);
    if (after == std::string::npos) return std::string::npos;
    at = after + 1;
  }
}

// Drops the header line `name` from the block ending at `end`; gives the bytes removed.
std::size_t erase_header(std::string& buf, std::size_t end, std::string_view name) {
  std::size_t at = buf.find('\n');
  while (at != std::string::npos && at + 1 < end) {
    std::size_t start = at + 1;
    std::size_t eol = buf.find('\n', start);
    if (eol == std::string::npos || eol >= end) break;
    std::string_view line(buf.data() + start, eol - start);
    auto colon = line.find(':');
    if (colon != std::string_view::npos && iequals(trim(line.substr(0, colon)), name)) {
      buf.erase(start, eol + 1 - start);
      return eol + 1 - start;
    }
    at = eol;
  }
  return 0;
}

// Sends what the socket takes now; npos on a broken connection.
std::size_t send_now(socket_t fd, const std::string& out) {
  std::size_t sent = 0;
  while (sent < out.size()) {
    ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return std::string::npos;
    sent += static_cast<std::size_t>(n);
  }
  return sent;
}

bool send_all(socket_t fd, const char* p, std::size_t left, int flags, long long write_usec) {
  while (left > 0) {
    ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT | flags);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!poll_one(fd, POLLOUT, write_usec)) return false;
      continue;
    }
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// A socket with what the gate already read in front of it; what is written is sent in as few
// pieces as it can.
class BufferedSocketStream : public httplib::Stream {
 public:
  // Reads end at `read_deadline` whatever the pace, so a body sent a byte at a time cannot hold
  // the worker either (only bodies the gate could not hold reach a worker unfinished).
  // `hold`: on a gathering loop, which never waits on a client; the whole answer is held and
  // the caller sends it, and reads never go past what was gathered.
  BufferedSocketStream(socket_t fd, std::string buffered, long long read_usec, long long write_usec,
                       Clock::time_point read_deadline, bool hold)
      : fd_(fd), buf_(std::move(buffered)), read_usec_(read_usec), write_usec_(write_usec),
        read_deadline_(read_deadline), hold_(hold) {}

  bool is_readable() const override { return pos_ < buf_.size() || (!hold_ && wait_readable()); }
  bool is_writable() const override { return poll_one(fd_, POLLOUT, write_usec_); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ >= buf_.size()) {
      if (hold_) return -1;
      if (!flush(false)) return -1;  // the client may wait for what we wrote (100 Continue)
      buf_.clear();
      pos_ = 0;
      if (!wait_readable()) return -1;
      char chunk[16384];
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
    if (hold_) {
      if (out_.size() + size > kHeldBytes) return -1;
      out_.append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    if (out_.size() + size <= kOutBytes) {
      out_.append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    if (!flush(true)) return -1;
    if (size <= kOutBytes) {
      out_.append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    return send_all(fd_, ptr, size, 0, write_usec_) ? static_cast<ssize_t>(size) : -1;
  }

  // What is written and not yet sent.
  std::string take_output() { return std::move(out_); }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, false, ip, port); }
  socket_t socket() const override { return fd_; }

  // Bytes read past the answered request (the start of a pipelined one).
  std::string leftover() && {
    buf_.erase(0, pos_);
    return std::move(buf_);
  }

 private:
  static constexpr std::size_t kOutBytes = 32 << 10;
  static constexpr std::size_t kHeldBytes = 16 << 20;

  // Sends what is buffered; `more` tells the kernel that more follows at once.
  bool flush(bool more) {
    if (out_.empty()) return true;
    bool ok = send_all(fd_, out_.data(), out_.size(), more ? MSG_MORE : 0, write_usec_);
    out_.clear();
    return ok;
  }

  bool wait_readable() const {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(read_deadline_ - Clock::now()).count();
    if (left <= 0) return false;
    return poll_one(fd_, POLLIN, std::min<long long>(left, read_usec_));
  }

  socket_t fd_;
  std::string buf_;
  size_t pos_ = 0;
  std::string out_;
  long long read_usec_, write_usec_;
  Clock::time_point read_deadline_;
  bool hold_;
};

}  // namespace

RequestExtent request_extent(const std::string& buf, const GateLimits& limits) {
  RequestExtent out;
  std::size_t end = header_end(buf);
  if (end == std::string::npos) {
    if (buf.size() > limits.max_header_bytes) out.state = RequestExtent::kHandOn;
    return out;
  }
  if (end > limits.max_header_bytes + 4) {
    out.state = RequestExtent::kHandOn;
    return out;
  }
  std::optional<std::size_t> length;
  bool chunked = false, expect = false;
  std::size_t at = buf.find('\n') + 1;  // past the request line
  while (at < end) {
    std::size_t eol = buf.find('\n', at);
    std::string_view line(buf.data() + at, eol - at);
    at = eol + 1;
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
    if (iequals(name, "Content-Length")) {
      if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), [](char c) {
            return c >= '0' && c <= '9';
          }))
        return {RequestExtent::kHandOn};
      std::size_t n = std::stoull(std::string(value));
      if (length && *length != n) return {RequestExtent::kHandOn};
      length = n;
    } else if (iequals(name, "Transfer-Encoding")) {
      if (!iequals(value, "chunked")) return {RequestExtent::kHandOn};
      chunked = true;
    } else if (iequals(name, "Expect")) {
      expect = iequals(value, "100-continue");
    }
  }
  if (chunked) {
    if (length) return {RequestExtent::kHandOn};
    std::size_t body_end = chunked_end(buf, end);
    if (body_end == 0) return {RequestExtent::kHandOn};
    if (body_end == std::string::npos) {
      // The framing is a few bytes per chunk; far past the limit the parser refuses it.
      if (buf.size() - end > limits.max_body_bytes + limits.max_body_bytes / 4 + 4096)
        return {RequestExtent::kHandOn};
      out.expects_continue = expect;
      return out;
    }
    return {RequestExtent::kWhole, body_end};
  }
  std::size_t body = length.value_or(0);
  if (body > limits.max_body_bytes) return {RequestExtent::kHandOn};
  if (buf.size() >= end + body) return {RequestExtent::kWhole, end + body};
  out.expects_continue = expect;
  return out;
}

namespace {

// Answers the loops give themselves: reads that the page repeats (pictures, lists) and that end
// quickly. Writes, and release packages that may run to hundreds of megabytes, go to a worker.
bool answered_on_loop(const std::string& buf) {
  auto space = buf.find(' ');
  if (space == std::string::npos) return false;
  std::string_view method(buf.data(), space);
  if (method != "GET" && method != "HEAD" && method != "OPTIONS") return false;
  return std::string_view(buf).substr(space + 1, 10) != "/releases/";
}

}  // namespace

struct GatedServer::Connection {
  Connection(socket_t f, std::size_t left) : fd(f), requests_left(left) {}
  socket_t fd;
  std::size_t requests_left;
  std::string buf;
  Clock::time_point deadline;
  bool headers_in = false;  // the deadline now counts for the body
  bool continued = false;   // "100 Continue" sent by the gate
  std::size_t counted = 0;  // bytes of buf counted against the gate's budget
  bool registered = false;  // known to its loop's epoll set
  Loop* loop = nullptr;     // the gathering thread it belongs to
};

class GatedServer::Queue : public httplib::TaskQueue {
 public:
  Queue(GatedServer& server, const GateLimits& limits);
  ~Queue() override;

  // Called by the accepting thread: taking a connection in never blocks.
  void enqueue(std::function<void()> fn) override { fn(); }

  void shutdown() override;

  void admit(Connection* c);
  void give(Connection* c, std::chrono::milliseconds deadline);
  void run(std::function<void()> fn) { pool_.enqueue(std::move(fn)); }
  std::size_t loops() const { return loops_.size(); }

 private:
  void stop_loops();

  GateLimits limits_;
  httplib::ThreadPool pool_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::size_t next_ = 0;  // the accepting thread's only
};

// One gathering thread: reads requests of its connections until they are whole, answers the
// quick ones itself and hands the others to the workers.
class GatedServer::Loop {
 public:
  Loop(GatedServer& server, Queue& queue, const GateLimits& limits)
      : server_(server), queue_(queue), limits_(limits), ep_(::epoll_create1(EPOLL_CLOEXEC)),
        wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;
    ::epoll_ctl(ep_, EPOLL_CTL_ADD, wake_, &ev);
    thread_ = std::thread([this] { gather(); });
  }
  ~Loop() {
    stop();
    if (wake_ >= 0) ::close(wake_);
    if (ep_ >= 0) ::close(ep_);
  }

  // A new connection, or one whose answer is sent: its next request is gathered here.
  void give(Connection* c, std::chrono::milliseconds deadline, std::size_t max_waiting) {
    c->deadline = Clock::now() + deadline;
    c->headers_in = false;
    c->continued = false;
    c->counted = 0;
    std::unique_lock lock(mu_);
    if (stopping_ || waiting_.size() >= max_waiting) {
      lock.unlock();
      close_socket(c->fd);
      delete c;
      return;
    }
    waiting_.insert(c);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.ptr = c;
    // Armed under the lock, so that the sweep cannot cut the connection off in between.
    if (::epoll_ctl(ep_, c->registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c->fd, &ev) != 0) {
      waiting_.erase(c);
      lock.unlock();
      close_socket(c->fd);
      delete c;
      return;
    }
    c->registered = true;
  }

  void stop() {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
      stopping_ = true;
    }
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
  }

 private:
  void take(Connection* c) {
    {
      std::lock_guard lock(mu_);
      waiting_.erase(c);
    }
    gathered_ -= c->counted;
    c->counted = 0;
  }

  // The request's time runs from here, waiting for a worker included.
  void hand_on(Connection* c) {
    take(c);
    c->deadline = Clock::now() + limits_.header_timeout;
    if (answered_on_loop(c->buf) && request_extent(c->buf, limits_).state == RequestExtent::kWhole)
      server_.serve(c, true);
    else
      queue_.run([this, c] { server_.serve(c, false); });
  }

  void drop(Connection* c) {
    take(c);
    close_socket(c->fd);
    delete c;
  }

  // Reads what has come; hands the connection on once a request is whole.
  void readable(Connection* c) {
    bool eof = false;
    char chunk[16384];
    for (;;) {
      ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        c->buf.append(chunk, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof chunk) break;
        if (c->buf.size() > limits_.max_header_bytes + limits_.max_body_bytes * 2) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      eof = true;  // closed by the client, or broken
      break;
    }
    RequestExtent ext = request_extent(c->buf, limits_);
    if (ext.state != RequestExtent::kPartial) {
      if (c->continued) erase_header(c->buf, header_end(c->buf), "Expect");
      return hand_on(c);
    }
    if (eof) return drop(c);
    if (!c->headers_in && header_end(c->buf) != std::string::npos) {
      c->headers_in = true;
      c->deadline = Clock::now() + limits_.header_timeout;
    }
    if (ext.expects_continue && !c->continued) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      (void)!::send(c->fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      c->continued = true;
    }
    gathered_ += c->buf.size() - c->counted;
    c->counted = c->buf.size();
    // Beyond what the gate may hold, a worker reads the rest within the time left.
    if (gathered_ > limits_.max_gathered_bytes / queue_.loops()) {
      if (c->continued) erase_header(c->buf, header_end(c->buf), "Expect");
      take(c);
      c->deadline = Clock::now() + limits_.header_timeout;
      return queue_.run([this, c] { server_.serve(c, false); });
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.ptr = c;
    if (::epoll_ctl(ep_, EPOLL_CTL_MOD, c->fd, &ev) != 0) drop(c);
  }

  // Past their deadline: cut off.
  void sweep() {
    auto now = Clock::now();
    std::vector<Connection*> late;
    {
      std::lock_guard lock(mu_);
      for (Connection* c : waiting_)
        if (c->deadline <= now) late.push_back(c);
    }
    for (Connection* c : late) drop(c);
  }

  void gather() {
    constexpr auto kSweep = std::chrono::milliseconds(100);
    epoll_event events[128];
    auto next_sweep = Clock::now() + kSweep;
    for (;;) {
      int ms = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(next_sweep - Clock::now()).count()));
      int n = ::epoll_wait(ep_, events, 128, ms + 1);
      if (n < 0 && errno != EINTR) break;
      bool stop = false;
      for (int i = 0; i < n; ++i) {
        if (events[i].data.ptr == nullptr) {
          std::uint64_t v;
          (void)!::read(wake_, &v, sizeof v);
          std::lock_guard lock(mu_);
          stop = stopping_;
          continue;
        }
        readable(static_cast<Connection*>(events[i].data.ptr));
      }
      if (stop) break;
      if (Clock::now() >= next_sweep) {
        sweep();
        next_sweep = Clock::now() + kSweep;
      }
    }
    std::lock_guard lock(mu_);
    for (Connection* c : waiting_) {
      close_socket(c->fd);
      delete c;
    }
    waiting_.clear();
  }

  GatedServer& server_;
  Queue& queue_;
  GateLimits limits_;
  int ep_;
  int wake_;
  std::mutex mu_;
  bool stopping_ = false;
  std::unordered_set<Connection*> waiting_;  // owned by this loop while here
  std::size_t gathered_ = 0;                 // touched by this loop's thread only
  std::thread thread_;
};

GatedServer::Queue::Queue(GatedServer& server, const GateLimits& limits) : limits_(limits), pool_(limits.threads) {
  for (std::size_t i = 0; i < std::max<std::size_t>(1, limits.loops); ++i)
    loops_.push_back(std::make_unique<Loop>(server, *this, limits));
}

GatedServer::Queue::~Queue() { stop_loops(); }

void GatedServer::Queue::shutdown() {
  stop_loops();  // first, so that nothing more is handed to the workers
  pool_.shutdown();
}

void GatedServer::Queue::stop_loops() {
  for (auto& l : loops_) l->stop();
}

void GatedServer::Queue::admit(Connection* c) {
  c->loop = loops_[next_++ % loops_.size()].get();
  give(c, limits_.header_timeout);
}

void GatedServer::Queue::give(Connection* c, std::chrono::milliseconds deadline) {
  c->loop->give(c, deadline, std::max<std::size_t>(1, limits_.max_waiting / loops_.size()));
}

GatedServer::GatedServer(GateLimits limits) : limits_(limits) {
  // A connection serves many requests, as common servers allow; the idle time still ends it.
  set_keep_alive_max_count(1000);
  new_task_queue = [this] {
    // Called once the socket listens. The library's backlog of five drops the handshakes of a
    // burst of new connections (clients that reconnect after a connection's last request), and
    // each waits for a retransmission; take a backlog of a standard server's size.
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, limits_.backlog);
    auto q = std::make_unique<Queue>(*this, limits_);
    queue_ = q.get();
    return q.release();  // httplib owns and deletes it
  };
}

GatedServer::~GatedServer() = default;

bool GatedServer::process_and_close_socket(socket_t sock) {
  queue_->admit(new Connection(sock, keep_alive_max_count_));
  return true;
}

void GatedServer::serve(Connection* c, bool on_loop) {
  auto usec = [](time_t s, time_t us) { return static_cast<long long>(s) * 1000000 + us; };
  const long long write_usec = usec(write_timeout_sec_, write_timeout_usec_);
  auto finish = [c] {
    close_socket(c->fd);
    delete c;
  };
  for (;;) {
    BufferedSocketStream strm(c->fd, std::move(c->buf), usec(read_timeout_sec_, read_timeout_usec_), write_usec,
                              c->deadline, on_loop);
    bool last = c->requests_left <= 1 || svr_sock_ == INVALID_SOCKET;
    bool closed = false;
    bool ok = process_request(strm, last, closed, nullptr);
    bool keep = ok && !closed && !last && svr_sock_ != INVALID_SOCKET;
    std::string out = strm.take_output();
    c->buf = std::move(strm).leftover();
    if (on_loop) {
      // A loop never waits on a client: what the socket cannot take now a worker sends.
      std::size_t sent = send_now(c->fd, out);
      if (sent == std::string::npos) return finish();
      if (sent < out.size()) {
        out.erase(0, sent);
        return queue_->run([this, c, out = std::move(out), keep, write_usec, finish] {
          if (!send_all(c->fd, out.data(), out.size(), 0, write_usec) || !keep) return finish();
          carry_on(c, false);
        });
      }
    } else if (!send_all(c->fd, out.data(), out.size(), 0, write_usec)) {
      return finish();
    }
    if (!keep) return finish();
    if (!carry_on(c, on_loop)) return;
  }
}

bool GatedServer::carry_on(Connection* c, bool on_loop) {
  --c->requests_left;
  // A pipelined request already here is answered at once, where such requests are answered.
  if (request_extent(c->buf, limits_).state != RequestExtent::kPartial) {
    c->deadline = std::chrono::steady_clock::now() + limits_.header_timeout;
    bool whole = request_extent(c->buf, limits_).state == RequestExtent::kWhole;
    if (!on_loop || (whole && answered_on_loop(c->buf))) return true;  // a worker may answer anything
    queue_->run([this, c] { serve(c, false); });
    return false;
  }
  // Keep-alive: the next request is gathered by its loop, within the keep-alive time.
  auto idle = std::chrono::seconds(keep_alive_timeout_sec_);
  queue_->give(c, std::min<std::chrono::milliseconds>(idle, limits_.header_timeout));
  return false;
}

}  // namespace mirelo::localservice
