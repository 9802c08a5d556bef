/*
 * Builds two scripts from templates by putting the caller's text in place of a mark.
 */
#include "shell/scripts.h"

namespace mirelo::shell {

namespace {
std::string fill_mark(std::string text, const std::string& mark, const std::string& value) {
  // The search resumes after the inserted value, so a mark inside the value is not filled again.
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
  return text;
}
}  // namespace

std::string ipc_script(const std::string& token) { return fill_mark(kIpcScriptTemplate, "__MIRELO_IPC_TOKEN__", token); }

std::string app_script(const std::string& app_info_json) {
  return fill_mark(kAppScriptTemplate, "__MIRELO_APP_INFO__", app_info_json);
}

}  // namespace mirelo::shell
