#pragma once
#include <memory>

#include "shell/app/builder.h"
#include "shell/ipc/schemes.h"

namespace mirelo::shell {

// The GTK + WebKitGTK window backend.
Result<std::unique_ptr<Application>> create_gtk_application(config::AppConfig config, std::unique_ptr<Router> router,
                                                            ShellOptions options);

}  // namespace mirelo::shell
