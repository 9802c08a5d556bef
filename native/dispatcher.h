#pragma once
// The program's own commands: recognises the seven names, reads their arguments, runs the body on
// the calling (main) thread and answers the call.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "native_commands.h"
#include "shell/ipc/ipc.h"

namespace mirelo::native {

// The bodies the dispatcher calls; the real ones by default, fakes in tests.
struct CommandBodies {
  std::function<Result<std::string>(const std::string& path, const std::optional<std::string>& printer)> print_pdf;
  std::function<Result<std::string>(const std::string& path, const std::optional<std::string>& printer)>
      print_pdf_native_dialog;
  std::function<Result<std::string>(const std::string& path)> open_pdf_external;
  std::function<Result<nlohmann::ordered_json>()> list_printers;
  std::function<Result<std::string>(const AppInfo& app)> get_device_id;
  std::function<Result<nlohmann::ordered_json>(const AppInfo& app)> get_device_info;
};

CommandBodies system_command_bodies();

std::string greet(const std::string& name);

// Handles the call when it names one of the seven commands (and answers it); false otherwise.
bool dispatch(shell::Invocation& call, const CommandBodies& bodies, const AppInfo& app);

shell::CommandHandler make_dispatcher(CommandBodies bodies, AppInfo app);

}  // namespace mirelo::native
