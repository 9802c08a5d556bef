#pragma once
// An httplib server whose worker threads only ever see complete request headers. One thread
// gathers the headers of every connection (new ones and keep-alive ones between requests), so
// clients that send them slowly, or not at all, hold no worker and are cut off after a deadline.
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

namespace mirelo::localservice {

struct GateLimits {
  std::size_t threads = 32;                        // workers that run requests
  // From connecting (or the last answer) to the headers' end, and again from there for the body.
  std::chrono::milliseconds header_timeout{10000};
  std::size_t max_waiting = 512;                    // connections gathering headers at once (within the fd limit)
  std::size_t max_header_bytes = 64 << 10;          // more is handed on, and refused by the parser
};

class GatedServer : public httplib::Server {
 public:
  explicit GatedServer(GateLimits limits = {});
  ~GatedServer() override;

  class Queue;  // the workers and the header-gathering thread

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Answers one request whose headers are in `buffered`; its reads end at `read_deadline`.
  void serve(socket_t sock, std::string buffered, std::size_t requests_left,
             std::chrono::steady_clock::time_point read_deadline);

  GateLimits limits_;
  Queue* queue_ = nullptr;  // owned by httplib while it listens
};

}  // namespace mirelo::localservice
