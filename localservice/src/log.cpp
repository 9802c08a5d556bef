#include "log.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace mirelo::localservice {

void log_line(std::string_view line) {
  static std::mutex mu;
  std::string out;
  out.reserve(line.size() + 1);
  out.append(line).push_back('\n');
  std::lock_guard lock(mu);
  // One write for the line; a short write (a full pipe) goes on where it stopped.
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
