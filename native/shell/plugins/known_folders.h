#pragma once
// The folders the path service resolves and the fs scope's "$NAME" variables stand for.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace mirelo::shell::plugins {

inline constexpr const char* kAppIdentifier = "dore.mirelo.app";

// The page's directory codes (`baseDir`, `directory`).
//
//   code  name           Linux folder
//   1     Audio          XDG music folder
//   2     Cache          $XDG_CACHE_HOME
//   3     Config         $XDG_CONFIG_HOME
//   4     Data           $XDG_DATA_HOME
//   5     LocalData      $XDG_DATA_HOME
//   6     Document       XDG documents folder
//   7     Download       XDG download folder
//   8     Picture        XDG pictures folder
//   9     Public         XDG public-share folder
//   10    Video          XDG videos folder
//   11    Resource       the executable's folder
//   12    Temp           $TMPDIR or /tmp
//   13    AppConfig      $XDG_CONFIG_HOME/<identifier>
//   14    AppData        $XDG_DATA_HOME/<identifier>
//   15    AppLocalData   $XDG_DATA_HOME/<identifier>
//   16    AppCache       $XDG_CACHE_HOME/<identifier>
//   17    AppLog         $XDG_STATE_HOME/<identifier>/logs
//   18    Desktop        XDG desktop folder
//   19    Executable     the executable's folder
//   20    Font           $XDG_DATA_HOME/fonts
//   21    Home           $HOME
//   22    Runtime        $XDG_RUNTIME_DIR
//   23    Template       XDG templates folder
enum class BaseDirectory : int {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

// What the folders are computed from; replaced by fakes in tests.
struct FolderSources {
  std::function<std::optional<std::string>(const std::string&)> env;  // environment variable
  // XDG user folder by its key ("DOWNLOAD", "DOCUMENTS", "DESKTOP", "PICTURES", "MUSIC",
  // "VIDEOS", "PUBLICSHARE", "TEMPLATES"); nullopt when the desktop has none configured.
  std::function<std::optional<std::string>(const std::string&)> user_dir;
  std::string executable_dir;
};

// The real environment, GLib's user folders and the running executable.
FolderSources system_folder_sources();

class KnownFolders {
 public:
  explicit KnownFolders(FolderSources sources);
  // Absolute folder for a directory code; nullopt for an unknown code or a folder this
  // machine does not have.
  std::optional<std::string> resolve(int code) const;
  // "$APPCACHE" and the other scope variables.
  std::optional<std::string> variable(const std::string& name) const;

 private:
  std::map<int, std::string> folders_;
};

}  // namespace mirelo::shell::plugins
