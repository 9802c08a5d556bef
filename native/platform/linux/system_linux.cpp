/*
 * Answers questions about the running system from environment variables, small system files and,
 * as a last resort, a child process. The folder lookups take the first usable variable; the
 * machine id and version lookups go through a list of candidate files in order. make_platform()
 * ties these classes to the other Linux implementations in one Platform.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/linux/linux.h"
#include "platform/text.h"

namespace mirelo::platform {
namespace linux_impl {

std::optional<std::string> real_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

Result<fs::path> XdgFolders::current_exe() {
  std::string exe = executable_path();
  if (exe.empty()) return make_error(os_error_text(errno));
  return fs::path(exe);
}

Result<fs::path> XdgFolders::app_config_dir(const std::string& identifier) {
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
  if (auto xdg = env_("XDG_CONFIG_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute())
    return fs::path(*xdg) / identifier;
  if (auto home = env_("HOME"); home && !home->empty())
    return fs::path(*home) / ".config" / identifier;
  return make_error("unknown path");
}

std::optional<std::string> MachineIdFile::machine_guid() {
  for (const auto& file : files_) {
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    // Trimming serves the blank test alone: a file of "  \n" is passed over for the next one,
    // while "abc\n" is returned with its newline.
    if (!trim(text.str()).empty()) return text.str();
  }
  return std::nullopt;
}

std::optional<std::string> os_release_pretty_name(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(lines, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=", so raw starts at the value or its opening quote.
    std::string raw = line.substr(12);
    std::string value;
    if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
      const char quote = raw.front();
      for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
        // A backslash in double quotes is dropped and the next character kept, even a quote: "Say
        // \"hi\"" gives Say "hi". In single quotes it is an ordinary character.
        if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
      }
    } else {
      value = raw;
    }
    found = value;  // the last assignment wins, as in a shell
  }
  return found;
}

std::optional<std::string> OsReleaseVersion::version_line() {
  for (const auto& file : files_) {
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    if (auto name = os_release_pretty_name(text.str())) {
      std::string line = decode_child_text(*name);
      if (!line.empty()) return line;
    }
    // A file that opens but holds no usable name leads to uname, not to the next file in the list.
    break;  // the first os-release that exists is the system's
  }
  auto run = runner_.run(Command{"uname", {"-sr"}, 0, true});
  if (!run || run.value().exit_code != 0) return std::nullopt;
  std::string line = decode_child_text(run.value().out);
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace linux_impl

Platform make_platform() {
  using namespace linux_impl;
  Platform p;
  p.runner = std::make_unique<PosixProcessRunner>();
  p.folders = std::make_unique<XdgFolders>();
  p.identity = std::make_unique<MachineIdFile>();
  p.launcher = std::make_unique<GioLauncher>();
  p.printers = std::make_unique<CupsPrinters>();
  // The version lookup runs uname through this runner, so p.runner has to be set before this line.
  p.version = std::make_unique<OsReleaseVersion>(*p.runner);
  p.name = "linux";
  p.fallback_os_version = "Linux";
  p.viewer_file_name = kViewerFileName;
  return p;
}

}  // namespace mirelo::platform
