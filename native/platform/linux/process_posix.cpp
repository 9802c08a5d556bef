/*
 * Starts a child with posix_spawnp, collects its output, waits for its end, and turns errno values
 * into the shared error text. With capture on, two pipes carry the child's output and error
 * streams: the child gets the write ends, the parent drops its own copies, and one poll loop
 * drains both read ends before waitpid reaps the child. Small owning types hold the descriptors
 * and spawn actions, so an early return releases them.
 */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/linux.h"
#include "platform/text.h"

extern char** environ;

namespace mirelo::platform {

std::string os_error_text(int code) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return os_error_form(message, code);
}

std::string last_os_error_text() { return os_error_text(errno); }

std::string library_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

long process_id() { return static_cast<long>(getpid()); }

namespace linux_impl {
namespace {

// Sole owner of a descriptor, with -1 for none. A move leaves -1 behind, so a number is closed
// once and cannot hit a later descriptor that was given the same number.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  // O_CLOEXEC closes the pipe ends in the child at exec. The copies that dup2 makes on 1 and 2 do
  // not carry the flag, so those survive.
  if (pipe2(fds, O_CLOEXEC) != 0) return make_error(os_error_text(errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&a_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&a_); }
  posix_spawn_file_actions_t* get() { return &a_; }

 private:
  posix_spawn_file_actions_t a_;
};

}  // namespace

Result<ProcessResult> PosixProcessRunner::run(const Command& command) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  SpawnActions actions;
  Pipe out, err;
  if (command.capture) {
    auto o = make_pipe();
    if (!o) return make_error(o.error());
    auto e = make_pipe();
    if (!e) return make_error(e.error());
    out = std::move(o.value());
    err = std::move(e.value());
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1);
    posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), 2);
  }

  pid_t pid = 0;
  // posix_spawnp reports a failed exec (missing file, a folder, no permission) as its result.
  const int rc = posix_spawnp(&pid, command.program.c_str(), actions.get(), nullptr, argv.data(),
                              environ);
  if (rc != 0) return make_error(os_error_text(rc));

  ProcessResult result;
  if (command.capture) {
    // A read end reports end of file once no write end is open. If the parent kept its copies, the
    // loop below would never finish.
    out.write.reset();
    err.write.reset();
    pollfd fds[2] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    char buffer[8192];
    // Both pipes are drained together: reading one to its end first could deadlock when the child
    // fills the other and blocks on it.
    while (open_count > 0) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          // poll skips negative descriptors, so a finished stream drops out while the other goes
          // on.
          fds[i].fd = -1;
          --open_count;
        }
      }
    }
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace linux_impl
}  // namespace mirelo::platform
