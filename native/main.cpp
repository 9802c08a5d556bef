// Process entry. The test build (MIRELO_AUTOMATION) lets WebKitWebDriver drive the window and
// can be told to fail its configuration build, to exercise the start-up failure path.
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
#endif
  return mirelo::native::run(std::move(options));
}
