#include "log.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace mirelo::localservice {

namespace {

// Lines that fit in one pipe write (PIPE_BUF) go out in one write(), which the kernel keeps whole
// on pipes and files alike, so they need no order among themselves and share the lock: a writer
// that is preempted then holds no other request up, which a plain mutex did on a busy machine
// (every loop queued behind it). A longer line may be split by the kernel, so it writes alone.
// The writers' preference keeps a long line from waiting behind an endless stream of short ones.
class LogLock {
 public:
  LogLock() {
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&lock_, &attr);
    pthread_rwlockattr_destroy(&attr);
  }
  ~LogLock() { pthread_rwlock_destroy(&lock_); }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;

  class Held {
   public:
    Held(LogLock& l, bool alone) : l_(l) {
      alone ? pthread_rwlock_wrlock(&l_.lock_) : pthread_rwlock_rdlock(&l_.lock_);
    }
    ~Held() { pthread_rwlock_unlock(&l_.lock_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    LogLock& l_;
  };

 private:
  pthread_rwlock_t lock_;
};

}  // namespace

void log_line(std::string_view line) {
  static LogLock lock;
  std::string out;
  out.reserve(line.size() + 1);
  out.append(line).push_back('\n');
  LogLock::Held held(lock, out.size() > PIPE_BUF);
  // One write for the line; a short write (a full pipe, only for a line that writes alone) goes
  // on where it stopped.
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to log to
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace mirelo::localservice
