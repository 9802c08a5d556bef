/*
 * Hands byte ranges from the reading threads to the command through a queue guarded by one mutex
 * and a condition variable. add() checks a range and queues it, next() takes parts in arrival
 * order rather than offset order, and fail() empties the queue for good. A part leaves next() with
 * its ack still attached, so whoever takes it has to call that ack.
 */
#include "shell/ipc/body_stream.h"

#include <iterator>

namespace mirelo::shell {

namespace {

void tell(std::deque<BodyStream::Part>& parts, const std::string& why) {
  for (auto& p : parts)
    if (p.ack) p.ack(&why);
  parts.clear();
}

}  // namespace

std::string parts_stopped_arriving() { return "IPC failure: the rest of the body stopped arriving"; }

BodyStream::BodyStream(std::uint64_t total) : total_(total) {}

BodyStream::~BodyStream() {
  const std::string why = failed_ ? error_ : std::string("IPC failure: the call ended without using this part");
  tell(waiting_, why);
}

std::optional<std::string> BodyStream::add(Part part) {
  const std::uint64_t begin = part.offset;
  const std::uint64_t size = part.bytes.size();
  {
    std::lock_guard lock(mu_);
    if (failed_) return error_;
    if (size == 0) return std::string("invalid IPC call: an empty part of a body");
    // Subtracting from total_ avoids an overflow in begin + size: with total_ 10, a part at 8 of 3
    // bytes is refused because 3 > 2.
    if (begin > total_ || size > total_ - begin)
      return "invalid IPC call: a part at byte " + std::to_string(begin) + " runs past the body's " +
             std::to_string(total_) + " bytes";
    const std::uint64_t end = begin + size;
    // The nearest part starting at or after `begin`, and the one before it.
    auto after = ranges_.lower_bound(begin);
    // Touching ranges are fine: with [0,4) and [8,12) stored, a part at 4 of 4 bytes ends at 8 and
    // overlaps neither neighbour. Ranges stay stored after their part is taken, so a resent part
    // is refused too.
    bool overlaps = after != ranges_.end() && (after->first < end || after->first == begin);
    if (after != ranges_.begin() && std::prev(after)->second > begin) overlaps = true;
    if (overlaps) return "invalid IPC call: a part at byte " + std::to_string(begin) + " overlaps another";
    ranges_.emplace(begin, end);
    added_ += size;
    waiting_.push_back(std::move(part));
  }
  cv_.notify_all();
  return std::nullopt;
}

void BodyStream::fail(const std::string& why) {
  std::deque<Part> dropped;
  {
    std::lock_guard lock(mu_);
    if (failed_ || taken_ == total_) return;  // nothing left that could still come
    failed_ = true;
    error_ = why;
    dropped.swap(waiting_);
  }
  cv_.notify_all();
  // The acks run after the lock is released, so one that calls back into the stream cannot
  // deadlock.
  tell(dropped, why);
}

BodyStream::Next BodyStream::next(Part& out, std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  // With a total of 0 the condition holds at once and the answer is End.
  cv_.wait_for(lock, wait, [&] { return failed_ || !waiting_.empty() || taken_ == total_; });
  if (failed_) return Next::Failed;
  if (!waiting_.empty()) {
    out = std::move(waiting_.front());
    waiting_.pop_front();
    taken_ += out.bytes.size();
    return Next::Part;
  }
  if (taken_ == total_) return Next::End;
  return Next::Timeout;
}

bool BodyStream::failed() const {
  std::lock_guard lock(mu_);
  return failed_;
}

std::string BodyStream::error() const {
  std::lock_guard lock(mu_);
  return error_;
}

bool BodyStream::complete() const {
  std::lock_guard lock(mu_);
  return added_ == total_;
}

StreamedBody::~StreamedBody() {
  if (stream) stream->fail("IPC failure: the call ended before all of its body arrived");
}

}  // namespace mirelo::shell
