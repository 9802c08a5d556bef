#pragma once
// A raw body that arrives in parts, each its own request, so that the command can write the
// first parts while later ones are still in transfer. Parts may arrive in any order; each
// covers its own byte range of the whole. Thread-safe: parts are added on reading threads and
// taken on the command's thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirelo::shell {

class BodyStream {
 public:
  // Told once what became of a part: null when it was taken and used, else why not.
  using Ack = std::function<void(const std::string* error)>;
  struct Part {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
    Ack ack;
  };
  enum class Next { Part, End, Failed, Timeout };

  explicit BodyStream(std::uint64_t total);
  // Parts still waiting are told the stream's error, or that they went unused.
  ~BodyStream();
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;

  std::uint64_t total() const { return total_; }
  // The part is refused (and its ack not called) when it runs past the end, overlaps a part
  // already given, or the stream has failed: the reason is returned.
  std::optional<std::string> add(Part part);
  // No more parts: waiting parts are told `why`, the reader gets Failed.
  void fail(const std::string& why);
  // Blocks until a part can be taken, every byte has been taken (End), the stream fails, or
  // `wait` passes without a new part (Timeout, the stream left as it is).
  Next next(Part& out, std::chrono::milliseconds wait);

  bool failed() const;
  std::string error() const;
  // Every byte has been added (not necessarily taken).
  bool complete() const;

 private:
  const std::uint64_t total_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Part> waiting_;
  std::map<std::uint64_t, std::uint64_t> ranges_;  // offset -> end of every part added
  std::uint64_t added_ = 0;
  std::uint64_t taken_ = 0;
  bool failed_ = false;
  std::string error_;
};

// What a call holds of a streamed body. When the call ends before taking all of it (refused,
// failed), the stream fails, so parts still coming are answered instead of waiting.
struct StreamedBody {
  std::shared_ptr<BodyStream> stream;
  explicit StreamedBody(std::shared_ptr<BodyStream> s) : stream(std::move(s)) {}
  ~StreamedBody();
  StreamedBody(const StreamedBody&) = delete;
  StreamedBody& operator=(const StreamedBody&) = delete;
};

// How long a reader waits for the next part before giving the call up.
inline constexpr std::chrono::milliseconds kPartWait{20000};
std::string parts_stopped_arriving();

}  // namespace mirelo::shell
