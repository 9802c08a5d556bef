// Process entry. The test build (MIRELO_AUTOMATION) lets WebKitWebDriver drive the window and
// can be told to fail its configuration build (the start-up failure path) or to quit once its
// page has loaded (the start-up benchmark).
#include <cstdlib>

#include "run.h"

int main() {
  mirelo::native::RunOptions options;
#ifdef MIRELO_AUTOMATION
  options.allow_automation = true;
  if (const char* fail = std::getenv("MIRELO_TEST_FAIL_CONFIG"); fail && *fail) {
    options.build_config = []() -> mirelo::Result<mirelo::config::AppConfig> {
      return mirelo::make_error("the built-in data was rejected (test switch MIRELO_TEST_FAIL_CONFIG)");
    };
  }
  if (const char* bench = std::getenv("MIRELO_BENCH_EXIT_AFTER_LOAD"); bench && *bench) {
    options.exit_after_load = true;
  }
#endif
  return mirelo::native::run(std::move(options));
}
