/*
 * Covers startup: the thread that builds the configuration, and the exit code and message when
 * startup fails. Some cases run in this process or a gtest death-test child; the others start the
 * separate test host through spawn_host, with no display and a temporary home, and examine its
 * exit code and output.
 */
#include "run.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

namespace mirelo::native {
namespace {

TEST(Startup, ConfigurationIsBuiltOnAThreadWithAn8MiBStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t main_thread = pthread_self();
  // The callback writes to locals by reference, which works because the call hands back the
  // finished configuration, so the thread's work is done before they are read.
  auto cfg = build_config_on_thread([&]() -> Result<config::AppConfig> {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(pthread_self(), main_thread);
    return config::build_config();
  });
  EXPECT_TRUE(other_thread);
  // At least, not exactly: the system may round a stack size up.
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(cfg.windows.at(0).label, "main");
}

TEST(StartupDeathTest, FailedConfigurationExits101) {
  // This style runs the test binary afresh for the child instead of continuing from a bare fork,
  // which matters once other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunOptions options;
  options.build_config = []() -> Result<config::AppConfig> { return make_error("broken built-in data"); };
  EXPECT_EXIT(run(options), ::testing::ExitedWithCode(101), "error while creating the configuration: broken built-in data");
}

struct Spawned {
  // Stays -1 when the host could not be started or was ended by a signal, so it cannot be mistaken
  // for a real exit code.
  int exit_code = -1;
  std::string out;
  std::string err;
};

Spawned spawn_host(std::vector<std::string> env_extra) {
  // A private copy, so the test process keeps its own environment. Each change may reallocate the
  // array, hence the reassignments.
  gchar** env = g_get_environ();
  env = g_environ_unsetenv(env, "DISPLAY");
  env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
  for (const auto& kv : env_extra) {
    // Splits at the first equals sign, so a value may contain more of them; each entry needs at
    // least one.
    auto eq = kv.find('=');
    env = g_environ_setenv(env, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), TRUE);
  }
  g_autofree gchar* tmp_home = g_dir_make_tmp("mirelo-run-XXXXXX", nullptr);
  env = g_environ_setenv(env, "HOME", tmp_home, TRUE);
  env = g_environ_setenv(env, "XDG_DATA_HOME", tmp_home, TRUE);
  env = g_environ_setenv(env, "XDG_CACHE_HOME", tmp_home, TRUE);
  char host[] = MIRELO_TEST_HOST_PATH;
  char* argv[] = {host, nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  Spawned s;
  if (g_spawn_sync(nullptr, argv, env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status, &error)) {
    s.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    s.out = out ? out : "";
    s.err = err ? err : "";
  } else {
    s.err = error->message;
    g_error_free(error);
  }
  g_free(out);
  g_free(err);
  g_strfreev(env);
  g_rmdir(tmp_home);
  return s;
}

TEST(Startup, TestHostWithFailingConfigurationExits101BeforeAnyWindow) {
  // No display at all: reaching the window would fail differently, so the message proves the
  // process stopped before it.
  Spawned s = spawn_host({"MIRELO_TEST_FAIL_CONFIG=1"});
  EXPECT_EQ(s.exit_code, 101) << s.err;
  // Compares the whole of stderr, so any additional output fails the test too.
  EXPECT_EQ(s.err, "error while creating the configuration: the built-in data was rejected (test switch "
                   "MIRELO_TEST_FAIL_CONFIG)\n");
  EXPECT_EQ(s.out, "");
}

TEST(Startup, NoDisplayIsARunFailure) {
  Spawned s = spawn_host({});
  EXPECT_EQ(s.exit_code, 101) << s.err;
  // Searches rather than compares, so other lines on stderr are tolerated.
  EXPECT_NE(s.err.find("error while running the application: cannot open the display"), std::string::npos) << s.err;
}

}  // namespace
}  // namespace mirelo::native
