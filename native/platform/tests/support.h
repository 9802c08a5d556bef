/*
 * Gives tests a self-deleting folder, whole-file reads and writes, and fakes for the platform
 * interfaces. A test presets a fake's public fields or answer, hands the fake to the code under
 * test, then looks at what it recorded. The fakes start no process and ask nothing of the system.
 */
#pragma once
// Fakes and temporary folders for the native command tests.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "argument_cases.h"
#include "platform/system.h"

namespace mirelo::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "mirelo-test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs a mutable buffer
    // and path_ is set only afterwards.
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would remove the folder while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// Binary mode keeps NULs and line ends as written. A file that cannot be opened reads as an empty
// string.
inline std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records every command and answers with `respond`.
class FakeRunner final : public platform::ProcessRunner {
 public:
  std::vector<platform::Command> calls;
  // Until a test sets an answer, each command succeeds with exit code 0 and empty output.
  std::function<Result<platform::ProcessResult>(const platform::Command&)> respond =
      [](const platform::Command&) { return Result<platform::ProcessResult>(platform::ProcessResult{0, "", ""}); };

  Result<platform::ProcessResult> run(const platform::Command& command) override {
    // Recorded before answering, so commands whose spawn is made to fail are in the list too.
    calls.push_back(command);
    return respond(command);
  }
  void answer(std::optional<int> code, std::string out = "", std::string err = "") {
    // The closure holds copies of the arguments and gives the same answer to each later command,
    // until answer or fail_spawn replaces it.
    respond = [=](const platform::Command&) {
      return Result<platform::ProcessResult>(platform::ProcessResult{code, out, err});
    };
  }
  void fail_spawn(std::string text) {
    respond = [=](const platform::Command&) { return Result<platform::ProcessResult>(make_error(text)); };
  }
};

class FakeFolders final : public platform::Folders {
 public:
  Result<fs::path> exe = fs::path("/opt/mirelo/mirelo");
  // Starts as a failure; a test that needs a config folder has to set one.
  Result<fs::path> config = make_error("unknown path");
  Result<fs::path> current_exe() override { return exe; }
  std::string asked_identifier;
  Result<fs::path> app_config_dir(const std::string& identifier) override {
    asked_identifier = identifier;
    return config;
  }
};

class FakeIdentity final : public platform::MachineIdentity {
 public:
  std::optional<std::string> value;
  std::optional<std::string> machine_guid() override { return value; }
};

class FakeLauncher final : public platform::Launcher {
 public:
  std::vector<std::string> opened;
  Status result = ok_status();
  Status open_with_default(const std::string& path) override {
    opened.push_back(path);
    return result;
  }
};

class FakeVersion final : public platform::SystemVersion {
 public:
  std::optional<std::string> line;
  int calls = 0;
  std::optional<std::string> version_line() override {
    ++calls;
    return line;
  }
};

// The fixture program built beside the tests (see tests/CMakeLists.txt).
inline fs::path fixture(const char* name) {
  // Without the variable the fixture is looked for in the current folder.
  const char* dir = std::getenv("MIRELO_FIXTURE_DIR");
  return fs::path(dir ? dir : ".") / name;
}

// Arguments the argv probe wrote: one per NUL-terminated record.
inline std::vector<std::string> split_records(const std::string& text) {
  // A record counts only once its NUL is seen: "a\0\0" gives "a" and an empty record, while "a\0b"
  // gives just "a".
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    if (c == '\0') {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return out;
}

}  // namespace mirelo::testing
