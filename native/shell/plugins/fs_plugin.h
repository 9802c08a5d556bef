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

// "plugin:fs|…": file operations on paths inside the fs scope, run one after another on a
// worker thread so large writes do not hold up the window (`background` false runs them in
// the caller, for tests).
class FsPlugin : public CommandPlugin {
 public:
  FsPlugin(std::shared_ptr<FsScope> scope, KnownFolders folders, bool background = true);
  void handle(Invocation call) override;

  // The real path a call may touch: `path` under `baseDir` when given, checked against the
  // scope. Rejects with "forbidden path: " + the given path.
  Result<std::string> target(const std::string& path, const Json& base_dir) const;

 private:
  std::shared_ptr<FsScope> scope_;
  KnownFolders folders_;
  std::unique_ptr<WorkQueue> queue_;  // last: its thread stops before the rest goes
};

}  // namespace mirelo::shell::plugins
