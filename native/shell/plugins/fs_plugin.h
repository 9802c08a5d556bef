#pragma once
#include <memory>

#include "platform/files.h"
#include "shell/scopes/acl.h"
#include "shell/plugins/command_plugin.h"
#include "shell/plugins/fs_workers.h"
#include "shell/plugins/known_folders.h"

namespace mirelo::shell::plugins {

// The most a read loads at once; a larger file is refused with file_too_large.
inline constexpr unsigned long long kMaxReadBytes = 256ull << 20;

std::string not_a_regular_file(const std::string& path);  // "not a regular file: " + path
std::string file_too_large(const std::string& path, unsigned long long size);

// Writes `bytes` to `path` (a path the host chose) so that the file is either complete or
// absent: a temporary file beside it, flushed, then renamed over it. `append` keeps the old
// content in front; `mode` (-1: 0666) gives a new file's permission bits, less the umask.
Status write_file_atomically(const std::string& path, const Bytes& bytes, bool append,
                             bool create, int mode);

// "plugin:fs|…": file operations on paths inside the fs scope. Every command opens its path
// relative to the scope folder that allows it and never follows a link out of that folder;
// the install folder is never changed. Calls run on worker threads so large or slow ones do not
// hold up the window or one another (`background` false runs them in the caller, for tests).
class FsPlugin : public CommandPlugin {
 public:
  FsPlugin(std::shared_ptr<FsScope> scope, KnownFolders folders, bool background = true);
  void handle(Invocation call) override;
  // A large file is written while the rest of it is still arriving.
  bool takes_body_stream(const std::string& command) const override {
    return command == "write_file" || command == "write_text_file";
  }

  // The path a call may touch: `path` under `baseDir` when given, checked against the scope.
  // Rejects with "forbidden path: " + the given path.
  Result<std::string> target(const std::string& path, const Json& base_dir) const;

 private:
  // A checked path with its scope folder open.
  struct Target {
    std::string given;
    ScopedPath where;
    platform::UniqueFd folder;
  };
  // `make_folder`: create the scope folder itself when it is missing (recursive mkdir).
  Result<Target> open_target(const std::string& path, const Json& base_dir, Access access,
                             bool make_folder = false) const;
  Result<platform::Parent> open_parent(const Target& t, const std::string& relative, Access access) const;
  Result<platform::UniqueFd> open_file(const Target& t, int flags, Access access) const;
  std::string failure(const Target& t, int err) const;

  std::shared_ptr<FsScope> scope_;
  KnownFolders folders_;
  std::unique_ptr<FsWorkers> workers_;  // last: its threads stop before the rest goes
};

}  // namespace mirelo::shell::plugins
