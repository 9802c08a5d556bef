/*
 * Decides who answers a page call. The name is split first, and a plugin command must pass the
 * access check before its plugin is looked up. Other names go to the handler, which returns false
 * to decline, and the call is then rejected.
 */
#include "shell/ipc/router.h"

namespace mirelo::shell {

// For "plugin:fs|read" the bar is at index 9, so the group is "fs" and the command "read". With no
// bar the command is empty, which route rejects.
std::optional<PluginCommand> parse_plugin_command(const std::string& name) {
  constexpr std::string_view prefix = "plugin:";
  if (name.rfind(prefix, 0) != 0) return std::nullopt;
  std::size_t bar = name.find('|', prefix.size());
  if (bar == std::string::npos) return PluginCommand{name.substr(prefix.size()), ""};
  return PluginCommand{name.substr(prefix.size(), bar - prefix.size()), name.substr(bar + 1)};
}

bool Router::takes_body_stream(const std::string& command) const {
  auto pc = parse_plugin_command(command);
  if (!pc || pc->group.empty() || pc->command.empty()) return false;
  for (auto& p : plugins_)
    if (p->name() == pc->group) return p->takes_body_stream(pc->command);
  return false;
}

void Router::route(Invocation call) {
  auto reply = call.reply;
  if (auto pc = parse_plugin_command(call.command)) {
    if (pc->group.empty() || pc->command.empty()) {
      reply->reject("invalid plugin command " + call.command + ": expected plugin:<group>|<command>");
      return;
    }
    // With no access check set, plugin commands are refused rather than let through.
    if (!access_check_) {
      reply->reject("Command " + pc->command + " not allowed by ACL");
      return;
    }
    if (auto refusal = access_check_(call.command, call.caller)) {
      reply->reject(*refusal);
      return;
    }
    for (auto& p : plugins_) {
      if (p->name() == pc->group) {
        p->handle(std::move(call));
        return;
      }
    }
    reply->reject("plugin " + pc->group + " not found");
    return;
  }
  if (handler_ && handler_(call)) return;
  reply->reject("Command " + call.command + " not found");
}

}  // namespace mirelo::shell
