/*
 * Registers the page's three opener commands. Opening a URL passes the scope check and then goes
 * to the injected launcher, while both path commands answer every call with a refusal.
 */
#include "shell/plugins/opener_plugin.h"

#include <gio/gio.h>

namespace mirelo::shell::plugins {

UrlLauncher default_url_launcher() {
  return [](const std::string& url) -> Status {
    // g_autoptr frees the error on return; its message is copied into a std::string before that.
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
      return make_error(error ? error->message : "no default program for " + url);
    return ok_status();
  };
}

OpenerPlugin::OpenerPlugin(UrlScope scope, UrlLauncher launcher)
    : CommandPlugin("opener"), scope_(std::move(scope)), launcher_(std::move(launcher)) {
  on_sync("open_url", [this](const Invocation& call) -> Result<Json> {
    auto url = string_arg(args_of(call), "url");
    if (!url) return make_error("missing `url`");
    // The scope check has to come before the launcher, which starts a program for whatever URL it
    // gets.
    if (!scope_.allows(*url)) return make_error(not_allowed_to_open_url(*url));
    if (auto s = launcher_(*url); !s) return make_error(s.error());
    return Json(nullptr);
  });
  on_sync("open_path", [](const Invocation& call) -> Result<Json> {
    return make_error(not_allowed_to_open_path(string_arg(args_of(call), "path").value_or("")));
  });
  on_sync("reveal_item_in_dir", [](const Invocation& call) -> Result<Json> {
    const Json& args = args_of(call);
    std::string path = string_arg(args, "path").value_or("");
    auto it = args.find("paths");
    // The path only fills in the refusal text: `path` wins, otherwise the first entry of `paths`.
    if (path.empty() && it != args.end() && it->is_array() && !it->empty() && (*it)[0].is_string())
      path = (*it)[0].get<std::string>();
    return make_error(not_allowed_to_open_path(path));
  });
}

}  // namespace mirelo::shell::plugins
