/*
 * Works out the user's and the application's folders once, in the KnownFolders constructor, and
 * afterwards only looks them up. Values come from the FolderSources callbacks, which are read
 * during construction and not kept, so a later change of the environment does not show in an
 * existing object. A folder that cannot be determined gets no entry, and both lookups then answer
 * nullopt. Lookups by variable name are translated to a directory code and go through the same
 * table.
 */
#include "shell/plugins/known_folders.h"

#include <glib.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/files.h"

namespace mirelo::shell::plugins {
namespace {

// An empty `env` callback counts as "nothing set", because calling an empty std::function would
// throw.
std::optional<std::string> absolute_env(const FolderSources& s, const char* name) {
  if (!s.env) return std::nullopt;
  auto v = s.env(name);
  // XDG says relative values are invalid and must be ignored.
  if (!v || v->empty() || (*v)[0] != '/') return std::nullopt;
  return v;
}

// Drops all trailing slashes so that "/" plus a name can be appended: "/data//" becomes "/data".
// The size check keeps the root "/" from turning into an empty string.
std::string strip_trailing_slash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

FolderSources system_folder_sources() {
  FolderSources s;
  s.env = [](const std::string& name) -> std::optional<std::string> {
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  s.user_dir = [](const std::string& key) -> std::optional<std::string> {
    static const std::map<std::string, GUserDirectory> keys = {
        {"DESKTOP", G_USER_DIRECTORY_DESKTOP},     {"DOCUMENTS", G_USER_DIRECTORY_DOCUMENTS},
        {"DOWNLOAD", G_USER_DIRECTORY_DOWNLOAD},   {"MUSIC", G_USER_DIRECTORY_MUSIC},
        {"PICTURES", G_USER_DIRECTORY_PICTURES},   {"PUBLICSHARE", G_USER_DIRECTORY_PUBLIC_SHARE},
        {"TEMPLATES", G_USER_DIRECTORY_TEMPLATES}, {"VIDEOS", G_USER_DIRECTORY_VIDEOS},
    };
    auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    const char* dir = g_get_user_special_dir(it->second);
    if (!dir) return std::nullopt;
    // GLib answers $HOME for folders that are not configured; treat that as "none".
    const char* home = g_get_home_dir();
    // With nullopt here the constructor uses its own subfolder of the home folder, so an
    // unconfigured download folder becomes "Downloads" below home and not home itself.
    if (home && std::string(dir) == home) return std::nullopt;
    return std::string(dir);
  };
  std::string exe = platform::executable_path();
  // Cuts the file name off: "/opt/app/bin/shell" gives "/opt/app/bin".
  if (!exe.empty()) s.executable_dir = exe.substr(0, exe.find_last_of('/'));
  return s;
}

KnownFolders::KnownFolders(FolderSources s) {
  auto home = absolute_env(s, "HOME");
  // The XDG variable wins over the home folder. With HOME=/home/u/ and no usable XDG_CONFIG_HOME,
  // the config folder is "/home/u/.config"; with neither, there is none.
  auto under_home = [&](const char* xdg, const char* fallback) -> std::optional<std::string> {
    if (auto v = absolute_env(s, xdg)) return strip_trailing_slash(*v);
    if (home) return strip_trailing_slash(*home) + "/" + fallback;
    return std::nullopt;
  };
  // Same order for the user folders: a configured absolute path first, then the English default
  // name below home.
  auto user = [&](const char* key, const char* fallback) -> std::optional<std::string> {
    if (s.user_dir)
      if (auto v = s.user_dir(key); v && !v->empty() && (*v)[0] == '/')
        return strip_trailing_slash(*v);
    if (home) return strip_trailing_slash(*home) + "/" + fallback;
    return std::nullopt;
  };
  // Storing nothing for a missing path is what makes resolve() report it as absent; an empty
  // string would pass for a folder.
  auto put = [&](BaseDirectory code, const std::optional<std::string>& path) {
    if (path) folders_[static_cast<int>(code)] = *path;
  };
  const std::string id = kAppIdentifier;
  auto config = under_home("XDG_CONFIG_HOME", ".config");
  auto data = under_home("XDG_DATA_HOME", ".local/share");
  auto cache = under_home("XDG_CACHE_HOME", ".cache");
  auto state = under_home("XDG_STATE_HOME", ".local/state");
  auto temp = absolute_env(s, "TMPDIR");

  put(BaseDirectory::Audio, user("MUSIC", "Music"));
  put(BaseDirectory::Cache, cache);
  put(BaseDirectory::Config, config);
  put(BaseDirectory::Data, data);
  put(BaseDirectory::LocalData, data);
  put(BaseDirectory::Document, user("DOCUMENTS", "Documents"));
  put(BaseDirectory::Download, user("DOWNLOAD", "Downloads"));
  put(BaseDirectory::Picture, user("PICTURES", "Pictures"));
  put(BaseDirectory::Public, user("PUBLICSHARE", "Public"));
  put(BaseDirectory::Video, user("VIDEOS", "Videos"));
  if (!s.executable_dir.empty()) {
    folders_[static_cast<int>(BaseDirectory::Resource)] = s.executable_dir;
    folders_[static_cast<int>(BaseDirectory::Executable)] = s.executable_dir;
  }
  // Temp does not depend on the home folder, so it has an entry even when the environment is
  // empty.
  put(BaseDirectory::Temp, temp ? strip_trailing_slash(*temp) : std::string("/tmp"));
  // The application folders exist only if their base folder does; the check must precede the
  // dereference of the optional.
  if (config) put(BaseDirectory::AppConfig, *config + "/" + id);
  if (data) put(BaseDirectory::AppData, *data + "/" + id);
  if (data) put(BaseDirectory::AppLocalData, *data + "/" + id);
  if (cache) put(BaseDirectory::AppCache, *cache + "/" + id);
  if (state) put(BaseDirectory::AppLog, *state + "/" + id + "/logs");
  put(BaseDirectory::Desktop, user("DESKTOP", "Desktop"));
  if (data) put(BaseDirectory::Font, *data + "/fonts");
  if (home) put(BaseDirectory::Home, strip_trailing_slash(*home));
  if (auto rt = absolute_env(s, "XDG_RUNTIME_DIR")) put(BaseDirectory::Runtime, strip_trailing_slash(*rt));
  put(BaseDirectory::Template, user("TEMPLATES", "Templates"));
}

std::optional<std::string> KnownFolders::resolve(int code) const {
  auto it = folders_.find(code);
  if (it == folders_.end()) return std::nullopt;
  return it->second;
}

// The whole name has to match, dollar sign included, so "$APPDATA/x" gives nullopt. Codes without
// a name here, such as Audio or Runtime, are reachable through resolve() alone.
std::optional<std::string> KnownFolders::variable(const std::string& name) const {
  static const std::map<std::string, BaseDirectory> names = {
      {"$APPCONFIG", BaseDirectory::AppConfig}, {"$APPDATA", BaseDirectory::AppData},
      {"$APPLOCALDATA", BaseDirectory::AppLocalData}, {"$APPCACHE", BaseDirectory::AppCache},
      {"$APPLOG", BaseDirectory::AppLog},       {"$TEMP", BaseDirectory::Temp},
      {"$DOWNLOAD", BaseDirectory::Download},   {"$DOCUMENT", BaseDirectory::Document},
      {"$DESKTOP", BaseDirectory::Desktop},     {"$PICTURE", BaseDirectory::Picture},
      {"$HOME", BaseDirectory::Home},           {"$CACHE", BaseDirectory::Cache},
      {"$CONFIG", BaseDirectory::Config},       {"$DATA", BaseDirectory::Data},
      {"$LOCALDATA", BaseDirectory::LocalData}, {"$RESOURCE", BaseDirectory::Resource},
  };
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return resolve(static_cast<int>(it->second));
}

}  // namespace mirelo::shell::plugins
