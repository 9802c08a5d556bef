#pragma once
#include <memory>

#include "shell/builder.h"

namespace mirelo::shell {

// The page origin and the IPC endpoint the injected script posts to.
inline constexpr const char* kPageScheme = "mirelo";
inline constexpr const char* kIpcScheme = "mirelo-ipc";
inline constexpr const char* kPageOrigin = "mirelo://localhost";

// The GTK + WebKitGTK window backend.
Result<std::unique_ptr<Application>> create_gtk_application(config::AppConfig config, std::unique_ptr<Router> router,
                                                            ShellOptions options);

}  // namespace mirelo::shell
