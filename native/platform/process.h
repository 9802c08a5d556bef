#pragma once
// Child processes: one argument vector in, exit code and captured streams out.
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace mirelo::platform {

// Windows CREATE_NO_WINDOW; other systems ignore it.
inline constexpr unsigned kNoConsoleWindow = 0x08000000;

struct Command {
  std::string program;  // searched on PATH when it names no folder
  std::vector<std::string> args;
  unsigned creation_flags = 0;
  // true: standard input empty, standard output and error captured;
  // false: the child inherits the host's three streams.
  bool capture = true;

  bool operator==(const Command&) const = default;
};

struct ProcessResult {
  std::optional<int> exit_code;  // none when the child ended without one (a signal)
  std::string out;               // raw bytes
  std::string err;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts the child and waits for it. Fails only when it cannot be started; the text is the
  // system's error text.
  virtual Result<ProcessResult> run(const Command& command) = 0;
};

long process_id();

}  // namespace mirelo::platform
