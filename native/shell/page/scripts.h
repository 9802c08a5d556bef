#pragma once
// The scripts the shell injects into the page (sources in scripts/).
#include <string>
#include <vector>

namespace mirelo::shell {

extern const char* const kIpcScriptTemplate;  // "__MIRELO_IPC_TOKEN__" marks the per-run token
extern const char* const kAppScriptTemplate;  // "__MIRELO_APP_INFO__" marks the JSON of the app facts
extern const char* const kOpenerScript;

std::string ipc_script(const std::string& token);
std::string app_script(const std::string& app_info_json);

// Content-Security-Policy hash sources ('sha256-<44 Base64 characters>') of the three injected
// scripts as given; no policy is configured, so they take part in nothing yet.
std::vector<std::string> script_hashes(const std::vector<std::string>& scripts);

// The statement that hands one message to a page channel ("__CHANNEL__:<n>" or "<n>").
std::string emit_script(const std::string& channel_id, const std::string& message_json);

}  // namespace mirelo::shell
