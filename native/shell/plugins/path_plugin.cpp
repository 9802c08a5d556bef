/*
 * Answers path questions as text work on '/' separated paths. The constructor registers one
 * handler per command; each reads its arguments from the call and returns a JSON value or an error
 * text. Only resolve_directory consults the known folders, and only resolve asks the system for
 * the working directory, so the other handlers give an answer whether or not the path exists. A
 * ".." is settled by text, without following links.
 */
#include "shell/plugins/path_plugin.h"

#include <unistd.h>

#include <climits>

#include "shell/scopes/acl.h"

namespace mirelo::shell::plugins {
namespace {

// One entry that is not a text refuses the whole list. An empty array passes as an empty list,
// which join answers with "." and resolve with the working directory.
Result<std::vector<std::string>> string_list(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_array()) return make_error(std::string("missing `") + key + "`");
  std::vector<std::string> out;
  for (const auto& v : *it) {
    if (!v.is_string()) return make_error(std::string("`") + key + "` must hold texts");
    out.push_back(v.get<std::string>());
  }
  return out;
}

Result<std::string> path_arg(const Json& args) {
  auto p = string_arg(args, "path");
  if (!p) return make_error("missing `path`");
  return *p;
}

// Trailing slashes go first, so "/a/b/" gives "b". The size test stops at "/" itself, which then
// yields an empty name.
std::string base_name(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

std::string join_paths(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    // A later part that starts with '/' does not restart the path: "a", "/b" becomes "a//b" and
    // then "a/b". The resolve command differs here.
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += part;
  }
  return joined.empty() ? "." : normalize_lexically(joined);
}

PathPlugin::PathPlugin(KnownFolders folders) : CommandPlugin("path"), folders_(std::move(folders)) {
  on_sync("resolve_directory", [this](const Invocation& call) -> Result<Json> {
    const Json& args = args_of(call);
    auto code = int_arg(args, "directory");
    if (!code) return make_error("missing `directory`");
    auto dir = folders_.resolve(static_cast<int>(*code));
    if (!dir) return make_error("unknown path");
    auto sub = string_arg(args, "path");
    // An absent or empty sub path returns the folder just as it was resolved, without normalising.
    if (sub && !sub->empty()) return Json(join_paths({*dir, *sub}));
    return Json(*dir);
  });
  on_sync("join", [](const Invocation& call) -> Result<Json> {
    auto parts = string_list(args_of(call), "paths");
    if (!parts) return make_error(parts.error());
    return Json(join_paths(parts.value()));
  });
  on_sync("normalize", [](const Invocation& call) -> Result<Json> {
    auto p = path_arg(args_of(call));
    if (!p) return make_error(p.error());
    return Json(p.value().empty() ? std::string(".") : normalize_lexically(p.value()));
  });
  on_sync("resolve", [](const Invocation& call) -> Result<Json> {
    auto parts = string_list(args_of(call), "paths");
    if (!parts) return make_error(parts.error());
    std::string acc;
    for (const auto& p : parts.value()) {
      if (p.empty()) continue;
      // An absolute part replaces all gathered before it: "a", "/b", "c" gives "/b/c".
      acc = (p[0] == '/' || acc.empty()) ? p : acc + "/" + p;
    }
    if (acc.empty() || acc[0] != '/') {
      char buf[PATH_MAX];
      // If the working directory can't be read, "/" takes its place. The doubled slash in "//a" is
      // removed by the normalising below.
      std::string cwd = ::getcwd(buf, sizeof buf) ? buf : "/";
      acc = acc.empty() ? cwd : cwd + "/" + acc;
    }
    return Json(normalize_lexically(acc));
  });
  on_sync("basename", [](const Invocation& call) -> Result<Json> {
    auto p = path_arg(args_of(call));
    if (!p) return make_error(p.error());
    std::string name = base_name(p.value());
    if (auto ext = string_arg(args_of(call), "ext")) {
      // The name must be longer than the ending, so ".pdf" with ext ".pdf" stays whole. The ending
      // is taken literally: "a.pdf" with ext "pdf" leaves "a.".
      if (name.size() > ext->size() && name.compare(name.size() - ext->size(), ext->size(), *ext) == 0)
        name.resize(name.size() - ext->size());
    }
    return Json(name);
  });
  on_sync("dirname", [](const Invocation& call) -> Result<Json> {
    auto p = path_arg(args_of(call));
    if (!p) return make_error(p.error());
    std::string s = p.value();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    // "a" gives ".", "/a" gives "/" and "/a/b/" gives "/a", its trailing slash being gone already.
    auto slash = s.find_last_of('/');
    if (slash == std::string::npos) return Json(".");
    if (slash == 0) return Json("/");
    return Json(s.substr(0, slash));
  });
  on_sync("extname", [](const Invocation& call) -> Result<Json> {
    auto p = path_arg(args_of(call));
    if (!p) return make_error(p.error());
    std::string name = base_name(p.value());
    auto dot = name.find_last_of('.');
    // A dot in first place marks a hidden file, not an extension: ".profile" is refused, while
    // "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0) return make_error("path has no extension");
    return Json(name.substr(dot + 1));
  });
  on_sync("is_absolute", [](const Invocation& call) -> Result<Json> {
    auto p = path_arg(args_of(call));
    if (!p) return make_error(p.error());
    return Json(!p.value().empty() && p.value()[0] == '/');
  });
}

}  // namespace mirelo::shell::plugins
