#pragma once
// Process start-up: assembles the shell, builds the configuration on its own thread and runs the
// event loop. Every start-up failure ends the process with exit code 101.
#include <functional>

#include "common/result.h"
#include "config/app_config.h"

namespace mirelo::native {

inline constexpr int kStartupFailure = 101;

struct RunOptions {
  bool allow_automation = false;
  bool exit_after_load = false;
  // Builds the configuration on the configuration thread.
  std::function<Result<config::AppConfig>()> build_config = &config::build_config;
};

// Returns the process's exit code; does not come back while the window is open.
int run(RunOptions options = {});

// Runs fn on a new thread with an 8 MiB stack and waits for it. On failure to create the thread,
// or when fn fails, writes the message to standard error and ends the process with code 101.
config::AppConfig build_config_on_thread(const std::function<Result<config::AppConfig>()>& fn);

}  // namespace mirelo::native
