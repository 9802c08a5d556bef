/*
 * Builds JavaScript text for the page: fills marks in templates, hashes scripts and wraps messages
 * in a call. Apart from the channel id, values are inserted as they stand, so callers must pass
 * text that fits its place in the script.
 */
#include "shell/page/scripts.h"

#include <sodium.h>

namespace mirelo::shell {

namespace {
std::string fill_mark(std::string text, const std::string& mark, const std::string& value) {
  // The search goes on after the inserted value, so a value that contains the mark is not filled
  // again and the loop ends.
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

std::vector<std::string> script_hashes(const std::vector<std::string>& scripts) {
  std::vector<std::string> out;
  for (const std::string& text : scripts) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // The 32 digest bytes give 44 characters, and the buffer length also counts the closing NUL
    // that std::string(b64) relies on.
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    out.push_back("'sha256-" + std::string(b64) + "'");
  }
  return out;
}

std::string emit_script(const std::string& channel_id, const std::string& message_json) {
  // The id travels as a JSON string so nothing in it can end the statement.
  std::string quoted = "\"";
  for (unsigned char c : channel_id) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // Control characters are dropped, not escaped: "a", a line feed and "b" are sent as "ab".
      continue;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  quoted += "\"";
  // The && makes the statement do nothing in a document without the IPC object.
  return "window.__MIRELO_IPC__&&window.__MIRELO_IPC__.__emit(" + quoted + "," + message_json + ");";
}

}  // namespace mirelo::shell
