#pragma once
// The fs service's threads. Calls start in the order they came and normally finish in it; a call
// still running after `patience` (a slow disk, a huge file) stops holding up the calls behind
// it, which then go on beside it, except calls on the same path (`key`), which still wait for
// it so that the last write of a file wins. At most `threads` calls run at once.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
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

  // `key`: the path the call touches; empty for none.
  void post(std::function<void()> job, std::string key = {}) {
    {
      std::lock_guard lock(mu_);
      jobs_.push_back(Job{std::move(job), std::move(key)});
    }
    cv_.notify_all();
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Job {
    std::function<void()> run;
    std::string key;
  };

  bool key_busy(const std::string& key) const {
    if (key.empty()) return false;
    for (const auto& k : running_)
      if (k == key) return true;
    return false;
  }

  void loop() {
    std::unique_lock lock(mu_);
    for (;;) {
      // The next job may start once the one before it has finished or has run out of patience;
      // a job whose path is busy lets the ones behind it go first.
      auto next = jobs_.end();
      for (;;) {
        if (jobs_.empty()) {
          if (stop_) return;
          cv_.wait(lock);
          continue;
        }
        next = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return !key_busy(j.key); });
        if (next == jobs_.end()) {
          cv_.wait(lock);  // woken when a call ends
        } else if (last_done_ || Clock::now() >= last_started_ + patience_) {
          break;
        } else {
          cv_.wait_until(lock, last_started_ + patience_);
        }
      }
      Job job = std::move(*next);
      jobs_.erase(next);
      const unsigned long long mine = ++started_;
      last_started_ = Clock::now();
      last_done_ = false;
      running_.push_back(job.key);
      lock.unlock();
      job.run();
      lock.lock();
      running_.erase(std::find(running_.begin(), running_.end(), job.key));
      if (started_ == mine) last_done_ = true;
      cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  std::vector<std::string> running_;  // keys of the calls under way
  std::chrono::milliseconds patience_;
  Clock::time_point last_started_{};
  unsigned long long started_ = 0;
  bool last_done_ = true;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last: start once the rest is ready
};

}  // namespace mirelo::shell::plugins
