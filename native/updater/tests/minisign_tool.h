/*
 * Each helper works through files in a directory the caller supplies: make_key writes a key pair
 * there, sign_file writes a signature beside the file it signs, and both read the result back as
 * text. Both go through run_tool, which throws when the program cannot be started or ends in
 * failure. A key has to be made before anything can be signed with it.
 */
#pragma once
// Test helper: key pairs and signatures made by the real `minisign` program.
#include <glib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirelo::updater::testing {

// A file that cannot be opened gives an empty string, not an error.
inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline void run_tool(std::vector<std::string> args) {
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn
  // returns; the closing null pointer ends the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  g_autofree char* out = nullptr;
  g_autofree char* err = nullptr;
  int status = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status,
                    &error) ||
      !g_spawn_check_wait_status(status, nullptr)) {
    // A failed start leaves its reason in error. A program that ran and ended badly leaves error
    // null, so the message falls back to its stderr.
    throw std::runtime_error(args[0] + " failed: " + (error ? error->message : (err ? err : "")));
  }
}

struct MinisignKey {
  std::string pub_path, sec_path;
  std::string pub_file;  // the public-key file's text
  std::string setting;   // Base64 of that text, as the build setting holds it
};

inline MinisignKey make_key(const std::string& dir, const std::string& name) {
  MinisignKey k{dir + "/" + name + ".pub", dir + "/" + name + ".key", "", ""};
  // -W makes a secret key without a password, so neither this run nor a later signing waits for
  // input.
  run_tool({"minisign", "-G", "-f", "-W", "-p", k.pub_path, "-s", k.sec_path});
  k.pub_file = read_text(k.pub_path);
  g_autofree char* b64 = g_base64_encode(reinterpret_cast<const guchar*>(k.pub_file.data()), k.pub_file.size());
  k.setting = b64;
  return k;
}

// The .minisig text for `file`.
inline std::string sign_file(const MinisignKey& k, const std::string& file, bool legacy = false,
                             const std::string& trusted = "timestamp:1 file:package") {
  std::vector<std::string> args = {"minisign", "-S", "-s", k.sec_path, "-m", file, "-x", file + ".minisig", "-t", trusted};
  if (legacy) args.push_back("-l");
  run_tool(args);
  return read_text(file + ".minisig");
}

}  // namespace mirelo::updater::testing
