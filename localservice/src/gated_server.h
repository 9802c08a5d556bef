#pragma once
// An httplib server whose threads only ever see whole requests. A few event loops gather the
// headers and the body of every connection (new ones and keep-alive ones between requests), so
// clients that send them slowly, or not at all, hold no thread and are cut off after a deadline.
// The loops answer quick reads themselves (pictures from memory, lists) and hand writes and
// downloads to a pool of workers; no thread waits on a slow reader except a worker.
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

namespace mirelo::localservice {

struct GateLimits {
  std::size_t threads = 32;                        // workers that run requests
  std::size_t loops = 4;                           // threads that gather requests and answer quick ones
  // From connecting (or the last answer) to the headers' end, and again from there for the body.
  std::chrono::milliseconds header_timeout{10000};
  std::size_t max_waiting = 512;                    // connections gathering at once (within the fd limit)
  std::size_t max_header_bytes = 64 << 10;          // more is handed on, and refused by the parser
  std::size_t max_body_bytes = 1 << 20;             // a longer body is handed on at once, to be refused
  std::size_t max_gathered_bytes = 64 << 20;        // all connections' bodies held by the gate at once
  int backlog = 1024;                               // connections not yet accepted (the kernel caps it)
};

// Where the request at the front of `buf` stands: still arriving, or whole (with its length).
struct RequestExtent {
  enum State { kPartial, kWhole, kHandOn } state = kPartial;  // kHandOn: let the parser judge it now
  std::size_t length = 0;                                     // kWhole: headers and body
  bool expects_continue = false;                              // "Expect: 100-continue" with a body to come
};
RequestExtent request_extent(const std::string& buf, const GateLimits& limits);

class GatedServer : public httplib::Server {
 public:
  explicit GatedServer(GateLimits limits = {});
  ~GatedServer() override;

  class Queue;  // the workers and the gathering loops
  class Loop;
  struct Connection;

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Answers the whole requests at the front of the connection's buffer, then gives it back;
  // `on_loop`: on a gathering loop, which never waits on the client.
  void serve(Connection* conn, bool on_loop);
  // After an answer: true to answer the next request here at once; otherwise the connection has
  // been passed on.
  bool carry_on(Connection* conn, bool on_loop);

  GateLimits limits_;
  Queue* queue_ = nullptr;  // owned by httplib while it listens
};

}  // namespace mirelo::localservice
