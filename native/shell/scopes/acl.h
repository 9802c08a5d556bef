#pragma once
// The permission check in front of every plugin call: command grants and the rejection texts.
// The scopes the plugins match against live beside it (path_scope.h, url_scope.h).
#include <optional>
#include <string>

#include "config/permissions.h"
#include "shell/ipc/ipc.h"
#include "shell/scopes/path_scope.h"
#include "shell/scopes/url_scope.h"

namespace mirelo::shell {

// The rejection texts the page sees.
std::string command_not_allowed(const std::string& command);  // "Command {} not allowed by ACL"
std::string url_not_allowed(const std::string& url);
std::string forbidden_path(const std::string& path);
std::string not_allowed_to_open_url(const std::string& url);
std::string not_allowed_to_open_path(const std::string& path);

// Simple label glob: '*' matches any run of characters.
bool glob_match(const std::string& pattern, const std::string& text);

// Step 1 of a plugin call: nullopt when some grant of the command applies to the caller,
// otherwise the rejection text. A call that is not from our own page in a granted window is
// refused whatever the command.
std::optional<std::string> check_command(const config::GrantTable& table,
                                         const std::string& command, const CallerContext& caller);

}  // namespace mirelo::shell
