#pragma once
// Routes one page call: "plugin:<group>|<cmd>" through the access check to that plugin, every
// other name to the program's own command handler.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ipc/ipc.h"

namespace mirelo::shell {

// Returns a rejection text, or nothing when the call may go on.
using AccessCheck = std::function<std::optional<std::string>(const std::string& command, const CallerContext&)>;

// Always completes call.reply.
class Router {
 public:
  void add_plugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
  void set_handler(CommandHandler handler) { handler_ = std::move(handler); }
  void set_access_check(AccessCheck check) { access_check_ = std::move(check); }
  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

  void route(Invocation call);
  // Whether the plugin a command goes to reads a large raw body as a stream.
  bool takes_body_stream(const std::string& command) const;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  AccessCheck access_check_;
};

// Splits "plugin:<group>|<cmd>"; nothing for other names.
struct PluginCommand {
  std::string group;
  std::string command;
};
std::optional<PluginCommand> parse_plugin_command(const std::string& name);

}  // namespace mirelo::shell
