#pragma once
#include <memory>

#include "shell/acl.h"
#include "shell/plugins/command_plugin.h"
#include "shell/plugins/known_folders.h"

namespace mirelo::shell::plugins {

// Writes `bytes` to `path` so that the file is either complete or absent: a temporary file
// beside it, flushed, then renamed over it. `append` keeps the old content in front.
Status write_file_atomically(const std::string& path, const Bytes& bytes, bool append,
                             bool create, int mode);

// "plugin:fs|…": file operations on paths inside the fs scope.
class FsPlugin : public CommandPlugin {
 public:
  FsPlugin(std::shared_ptr<FsScope> scope, KnownFolders folders);

  // The real path a call may touch: `path` under `baseDir` when given, checked against the
  // scope. Rejects with "forbidden path: " + the given path.
  Result<std::string> target(const std::string& path, const Json& base_dir) const;

 private:
  std::shared_ptr<FsScope> scope_;
  KnownFolders folders_;
};

}  // namespace mirelo::shell::plugins
