#pragma once
// The fs service's threads. Calls start in the order they came and normally finish in it; a call
// still running after `patience` (a slow disk, a huge file) stops holding up the calls behind
// it, which then go on beside it. At most `threads` calls run at once.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mirelo::shell::plugins {

class FsWorkers {
 public:
  explicit FsWorkers(std::size_t threads = 4,
                     std::chrono::milliseconds patience = std::chrono::milliseconds(250))
      : patience_(patience) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
  }
  // What is still queued runs before this returns.
  ~FsWorkers() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }
  FsWorkers(const FsWorkers&) = delete;
  FsWorkers& operator=(const FsWorkers&) = delete;

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(job));
    }
    cv_.notify_all();
  }

 private:
  using Clock = std::chrono::steady_clock;

  void loop() {
    std::unique_lock lock(mu_);
    for (;;) {
      // The next job may start once the one before it has finished or has run out of patience.
      bool may_start = false;
      while (!may_start) {
        if (jobs_.empty()) {
          if (stop_) return;
          cv_.wait(lock);
          continue;
        }
        if (last_done_ || Clock::now() >= last_started_ + patience_) {
          may_start = true;
        } else {
          cv_.wait_until(lock, last_started_ + patience_);
        }
      }
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      const unsigned long long mine = ++started_;
      last_started_ = Clock::now();
      last_done_ = false;
      lock.unlock();
      job();
      lock.lock();
      if (started_ == mine) last_done_ = true;
      cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::chrono::milliseconds patience_;
  Clock::time_point last_started_{};
  unsigned long long started_ = 0;
  bool last_done_ = true;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last: start once the rest is ready
};

}  // namespace mirelo::shell::plugins
