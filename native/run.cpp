#include "run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "dispatcher.h"
#include "shell/app/builder.h"
#include "printing/prints_folder.h"
#include "shell/plugins/plugins.h"
#include "shell/plugins/known_folders.h"

namespace mirelo::native {

namespace {

constexpr std::size_t kConfigStack = 8 * 1024 * 1024;

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::fflush(stdout);
  std::_Exit(kStartupFailure);
}

struct ConfigJob {
  const std::function<Result<config::AppConfig>()>* build;
  std::optional<config::AppConfig> result;
};

void* config_thread(void* arg) {
  auto* job = static_cast<ConfigJob*>(arg);
  auto r = (*job->build)();
  if (!r) die("error while creating the configuration: " + r.error());
  job->result.emplace(std::move(r.value()));
  return nullptr;
}

}  // namespace

config::AppConfig build_config_on_thread(const std::function<Result<config::AppConfig>()>& fn) {
  ConfigJob job{&fn, std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0) die("unable to create thread with 8MiB stack");
  bool created = pthread_attr_setstacksize(&attr, kConfigStack) == 0 &&
                 pthread_create(&thread, &attr, &config_thread, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) die("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.result) die("error while creating the configuration: no result");
  return std::move(*job.result);
}

int run(RunOptions options) {
  shell::Builder builder;

  // ---- plugin services: opener, fs, process, updater, dialog, http, then the core groups ----
  {
    auto services = shell::plugins::make_plugins(shell::plugins::KnownFolders(shell::plugins::system_folder_sources()));
    for (auto& p : services.plugins) builder.plugin(std::move(p));
    builder.access_check(shell::plugins::make_access_check());
  }
  // ---- end of plugin services ----

  // Print files are only needed until their print queue has read them.
  if (auto cache = shell::plugins::KnownFolders(shell::plugins::system_folder_sources())
                       .resolve(static_cast<int>(shell::plugins::BaseDirectory::AppCache)))
    printing::remove_old_prints(std::filesystem::path(*cache) / "prints", std::filesystem::file_time_type::clock::now());

  builder.setup([](shell::Application&) { return ok_status(); });
  // The AppInfo of the device commands is taken from the configuration once it is built.
  auto app_info = std::make_shared<AppInfo>();
  builder.invoke_handler([bodies = system_command_bodies(), app_info](shell::Invocation& call) {
    return dispatch(call, bodies, *app_info);
  });

  config::AppConfig config = build_config_on_thread(options.build_config);
  *app_info = AppInfo{config.identity.identifier, config.identity.product_name, config.identity.version};

  // The permission check in front of every plugin call; without one, all are refused.
  // builder.access_check(...);

  builder.options(shell::ShellOptions{options.allow_automation, options.exit_after_load});
  auto app = builder.build(std::move(config));
  if (!app) die("error while running the application: " + app.error());
  auto code = app.value()->run();
  if (!code) die("error while running the application: " + code.error());
  return code.value();
}

}  // namespace mirelo::native
