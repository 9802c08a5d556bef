#pragma once
#include "shell/plugins/command_plugin.h"
#include "shell/plugins/known_folders.h"

namespace mirelo::shell::plugins {

// "plugin:path|…": folder resolution and path text operations ('/' separated).
class PathPlugin : public CommandPlugin {
 public:
  explicit PathPlugin(KnownFolders folders);

 private:
  KnownFolders folders_;
};

// Joins with '/' and normalises, as the page's join expects ("a", "../b" -> "b").
std::string join_paths(const std::vector<std::string>& parts);

}  // namespace mirelo::shell::plugins
