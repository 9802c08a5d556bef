/*
 * Binds the HTTP paths to the store, the picture pack and the release folder. Most API routes go
 * through run(), which checks the token, parses the body, calls the handler and wraps the outcome
 * in a JSON envelope of code, msg and data. Handlers read their fields through small helpers that
 * throw ApiError on bad input, so a handler body holds just the good path. File routes, the
 * updater and cached catalogue answers bypass run() and write their responses themselves. Handlers
 * run on several threads at once; the answer cache guards its map with its own lock.
 */
#include "service.h"

#include <httplib.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <shared_mutex>

#include "content.h"
#include "releases.h"
#include "text.h"

namespace mirelo::localservice {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

// Lives for one call of run(): `req` is a reference, so a handler must not keep the Ctx.
struct Ctx {
  const httplib::Request& req;
  json body;                      // the request's JSON object (POST) or an empty object (GET)
  std::int64_t user = 0;          // the signed-in account, for paths behind the token
};

using Handler = std::function<json(Ctx&)>;  // returns the whole envelope

// Null data leaves the key out altogether: ok() gives {"code":0,"msg":"ok"}.
json ok(json data = nullptr) {
  json reply = {{"code", 0}, {"msg", "ok"}};
  if (!data.is_null()) reply["data"] = std::move(data);
  return reply;
}

// Built here and thrown by the callers; run() turns it into a response with status 400.
ApiError bad(const std::string& field) { return ApiError{400, 400, "参数错误：" + field}; }

void send(httplib::Response& res, int http, const json& body) {
  res.status = http;
  // The replace handler swaps invalid UTF-8 for the replacement character. By default dump() would
  // throw, and that could happen while an error is already being answered.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
}

// ---- reading fields: each throws a 400 naming the field -------------------------------------

std::optional<std::string> opt_string(const json& o, const char* key, std::size_t max_units) {
  auto it = o.find(key);
  // A null field counts as missing, while a wrong type is an error.
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw bad(key);
  std::string s = it->get<std::string>();
  // Counted in UTF-16 units, so an emoji outside the basic plane takes two.
  if (utf16_length(s) > max_units) throw ApiError{400, 400, std::string(key) + " 过长"};
  return s;
}

// Refuses a missing or null field, but an empty string passes; callers that mind check for it
// themselves.
std::string req_string(const json& o, const char* key, std::size_t max_units) {
  auto s = opt_string(o, key, max_units);
  if (!s) throw bad(key);
  return *s;
}

std::optional<std::int64_t> opt_int(const json& o, const char* key, std::int64_t lo, std::int64_t hi) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::nullopt;
  // A number written as 5.0 is a float to the parser and is refused.
  if (!it->is_number_integer()) throw bad(key);
  // Compared while still unsigned, because the conversion below would turn 18446744073709551615
  // into -1. The cast needs `hi` to be zero or more.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) throw bad(key);
  std::int64_t v = it->get<std::int64_t>();
  if (v < lo || v > hi) throw bad(key);
  return v;
}

std::int64_t req_int(const json& o, const char* key, std::int64_t lo, std::int64_t hi) {
  auto v = opt_int(o, key, lo, hi);
  if (!v) throw bad(key);
  return *v;
}

std::optional<bool> opt_bool(const json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) throw bad(key);
  return it->get<bool>();
}

// For fields that are strings holding JSON, such as "{\"a\":1}". The text is checked for syntax
// and returned unchanged; a value other than an object passes too.
std::string json_text(const json& o, const char* key, std::size_t max_bytes, bool required) {
  auto s = opt_string(o, key, max_bytes);
  if (!s) {
    if (required) throw bad(key);
    return "{}";
  }
  // opt_string counted UTF-16 units, this counts bytes: 2000 Chinese characters are within 4096
  // units, but take about 6000 bytes and are refused.
  if (s->size() > max_bytes) throw ApiError{400, 400, std::string(key) + " 过长"};
  if (!json::accept(*s)) throw ApiError{400, 400, std::string(key) + " 不是 JSON"};
  return *s;
}

// Groups of lower-case letters and digits joined by single hyphens: "a-b1" passes, "a--b" and "-a"
// do not.
std::string template_code(const json& o) {
  static const std::regex re("^[a-z0-9]+(-[a-z0-9]+)*$");
  std::string code = req_string(o, "template_code", 64);
  if (!std::regex_match(code, re)) throw bad("template_code");
  return code;
}

// An empty parameter counts as missing, so ?status= is the same as no status. The limit is in
// bytes.
std::optional<std::string> query(const httplib::Request& req, const char* key, std::size_t max) {
  if (!req.has_param(key)) return std::nullopt;
  std::string v = req.get_param_value(key);
  if (v.empty()) return std::nullopt;
  if (v.size() > max) throw bad(key);
  return v;
}

std::optional<std::int64_t> query_int(const httplib::Request& req, const char* key, std::int64_t lo, std::int64_t hi) {
  // Twenty characters hold the longest 64-bit number, a minus sign and 19 digits.
  auto v = query(req, key, 20);
  if (!v) return std::nullopt;
  auto n = parse_int(*v);
  if (!n || *n < lo || *n > hi) throw bad(key);
  return n;
}

std::string email_of(const json& body) {
  auto app = opt_int(body, "application_id", 0, 1 << 30);
  if (app && *app != 5) throw ApiError{400, 400, "不支持的应用"};
  auto type = opt_string(body, "type", 16);
  if (type && *type != "email") throw ApiError{400, 400, "不支持的登录方式"};
  std::string email = trim(req_string(body, "account", 254));
  if (!is_email(email)) throw ApiError{400, 400, "请输入正确的邮箱"};
  // tolower() is undefined for negative values, which a plain char can hold, hence the cast.
  for (auto& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return email;
}

// Fields that were not sent stay unset. The name is required when creating, but when updating it
// may be missing, though not blank.
ChildFields child_fields(const json& b, bool creating) {
  ChildFields f;
  if (auto name = opt_string(b, "name", 64)) {
    std::string t = trim(*name);
    if (t.empty()) throw ApiError{400, 400, "请填写孩子姓名"};
    // The limit of 12 is in code points after trimming; the 64 units above are a first bound on
    // the raw text.
    if (code_point_length(t) > 12) throw ApiError{400, 400, "姓名最多 12 个字符"};
    f.name = t;
  } else if (creating) {
    throw ApiError{400, 400, "请填写孩子姓名"};
  }
  if (auto g = opt_int(b, "gender", 0, 2)) f.gender = static_cast<int>(*g);
  // An empty birthday passes and leaves the field unset, the same as a missing one; the update
  // route tells them apart with a flag.
  if (auto bd = opt_string(b, "birthday", 32); bd && !bd->empty()) {
    if (!is_valid_date(*bd)) throw bad("birthday");
    f.birthday = *bd;
  }
  if (auto e = opt_string(b, "avatar_emoji", 16)) {
    if (e->empty()) throw bad("avatar_emoji");
    f.avatar_emoji = *e;
  }
  f.is_default = opt_bool(b, "is_default");
  // Null has to be ruled out first, since json_text would refuse it as a missing required field.
  if (b.contains("preferences") && !b["preferences"].is_null()) f.preferences = json_text(b, "preferences", 4096, true);
  return f;
}

std::string device_id_of(const json& b) {
  static const std::regex re("^[A-Za-z0-9._:{}-]{1,128}$");
  std::string id = req_string(b, "device_id", 128);
  if (!std::regex_match(id, re)) throw bad("device_id");
  return id;
}

// ---- wiring ---------------------------------------------------------------------------------

void run(Store& store, const httplib::Request& req, httplib::Response& res, bool auth, bool has_body,
         const Handler& h) {
  try {
    Ctx ctx{req, json::object()};
    if (auth) {
      std::string header = req.get_header_value("Authorization");
      std::optional<std::int64_t> user;
      // The scheme is matched without regard to case. Seven is the length of "Bearer ", so
      // something must follow it before the store is asked.
      if (header.size() > 7 && header.size() < 512 && strncasecmp(header.c_str(), "Bearer ", 7) == 0)
        user = store.user_for_access(trim(header.substr(7)));
      if (!user) return send(res, 401, {{"code", 401}, {"msg", "请先登录"}});
      ctx.user = *user;
    }
    if (has_body) {
      // Parsing without exceptions: broken JSON gives a discarded value, so one test covers it as
      // well as arrays and bare values.
      ctx.body = json::parse(req.body, nullptr, false);
      if (!ctx.body.is_object()) return send(res, 400, {{"code", 400}, {"msg", "请求体必须是 JSON 对象"}});
    }
    send(res, 200, h(ctx));
  } catch (const ApiError& e) {
    send(res, e.http, {{"code", e.code}, {"msg", e.msg}});
  } catch (const std::exception& e) {
    // The cause goes to standard error, while the client gets a general message.
    std::cerr << "[http] " << req.method << " " << req.path << " failed: " << e.what() << std::endl;
    send(res, 500, {{"code", 500}, {"msg", "服务内部错误"}});
  }
}

// Read by every gathering loop at once: readers share the lock, so one that is preempted while
// holding it holds no other up, and the answer is copied out after the lock is let go.
class AnswerCache {
 public:
  // Returns shared ownership of an immutable string, so the text stays valid after the lock is
  // released.
  std::shared_ptr<const std::string> find(const std::string& key) {
    std::shared_lock lock(mu_);
    auto it = answers_.find(key);
    return it == answers_.end() ? nullptr : it->second;
  }
  void keep(const std::string& key, const std::string& body) {
    std::unique_lock lock(mu_);
    // Keys come from the client's query, so the cap bounds the memory; once 64 are held, new ones
    // are computed each time. If two threads work out the same answer, emplace keeps the first.
    if (answers_.size() < 64) answers_.emplace(key, std::make_shared<const std::string>(body));
  }

 private:
  // Guards the map; the strings it points to never change once stored.
  std::shared_mutex mu_;
  std::map<std::string, std::shared_ptr<const std::string>> answers_;
};

// The registered lambdas capture the store's address and a copy of the handler, not the Router,
// which is a local of install_routes and gone by the time requests arrive.
struct Router {
  httplib::Server& s;
  Store& store;
  void get(const char* path, bool auth, Handler h) {
    s.Get(path, [st = &store, auth, h](const httplib::Request& req, httplib::Response& res) {
      run(*st, req, res, auth, false, h);
    });
  }
  void post(const char* path, bool auth, Handler h) {
    s.Post(path, [st = &store, auth, h](const httplib::Request& req, httplib::Response& res) {
      run(*st, req, res, auth, true, h);
    });
  }
};

}  // namespace

// Handlers keep a pointer to the store, so it must outlive the server's listening. The
// configuration is copied into them and may go.
void install_routes(httplib::Server& server, Store& store, const ServiceConfig& config) {
  server.set_payload_max_length(kMaxBodyBytes);
  // Pictures are public and the API carries no cookies, so any origin may read them; the page
  // runs from the host's own scheme or from a plain browser.
  server.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
  server.Options(".*", [](const httplib::Request&, httplib::Response& res) {
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, x-refresh-token");
    res.set_header("Access-Control-Max-Age", "600");
  });
  server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // httplib calls this for error statuses set by handlers as well, so a body already written by
    // run() must be left alone.
    if (!res.body.empty()) return;
    std::string msg = res.status == 413 ? "请求体过大" : res.status == 404 ? "接口不存在" : "请求无效";
    // rfind at position 0 is a prefix test: API paths get the JSON envelope, others a line of
    // text.
    if (req.path.rfind("/api/", 0) == 0)
      send(res, res.status, {{"code", res.status}, {"msg", msg}});
    else
      res.set_content(std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
  });
  // Covers the routes that don't pass through run().
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    send(res, 500, {{"code", 500}, {"msg", "服务内部错误"}});
  });

  // Routes are tried in order: the ones asked for most come first.
  ServiceConfig cfg = config;
  // The picture pack; queries such as ?v=20260607 are not part of the path.
  server.Get("/mirelo/(.+)", [cfg](const httplib::Request& req, httplib::Response& res) {
    // The pack folder itself holds mirelo/, so the prefix taken off by the pattern is put back:
    // /mirelo/a/b.png is read from mirelo/a/b.png below the content folder.
    serve_file(req, res, cfg.content, "mirelo/" + req.matches[1].str(), "public, max-age=86400", false);
  });

  Router router{server, store};
  Router* r = &router;
  Store* st = &store;

  // The catalogue is seeded when the program starts and never changes while it runs, so its
  // answers are kept (a few, by query).
  auto catalogue = std::make_shared<AnswerCache>();
  // Runs on a cache miss, so the query is checked before its answer can be kept.
  Handler list_templates = [st](Ctx& c) {
    auto category = query(c.req, "category", 32);
    auto status = query_int(c.req, "status", 0, 2);
    return ok({{"list", st->list_templates(category, status)}});
  };
  server.Get("/api/v1/mirelo/template/list",
             [st, catalogue, list_templates](const httplib::Request& req, httplib::Response& res) {
               // The line break keeps the two values apart: category "a1" alone gives "a1\n",
               // category "a" with status "1" gives "a\n1". Missing and empty parameters share a
               // key, as query() treats them alike.
               std::string key = req.get_param_value("category") + '\n' + req.get_param_value("status");
               if (auto kept = catalogue->find(key)) {
                 res.status = 200;
                 res.set_content(*kept, kJsonType);
                 return;
               }
               run(*st, req, res, false, false, list_templates);
               // Refused queries are not kept, so they use up none of the places.
               if (res.status == 200) catalogue->keep(key, res.body);
             });

  // Sign-in.
  r->post("/api/v1/user/send-code", false, [st](Ctx& c) {
    // A failure has to come as an exception, since the reply after this call is a plain success.
    st->send_code(email_of(c.body));
    return ok();
  });
  r->post("/api/v1/user/verify-register", false, [st](Ctx& c) {
    std::string email = email_of(c.body);
    std::string code = req_string(c.body, "verify_code", 16);
    static const std::regex six("^[0-9]{6}$");
    // The code stays a string, so leading zeros count: "004211" is six digits.
    if (!std::regex_match(code, six)) throw ApiError{400, 400, "验证码应为 6 位数字"};
    json r = st->verify_code(email, code);
    json reply = ok(r["data"]);
    // The tokens sit beside "data" in the envelope, not inside it.
    reply["token_data"] = r["token_data"];
    return reply;
  });
  r->post("/api/api-mall/v1/user/refresh-token", false, [st](Ctx& c) {
    auto token = opt_string(c.body, "refresh_token", 256);
    // The body's token goes first, then the header. A missing header gives an empty string, which
    // the next line refuses.
    if (!token || token->empty()) token = c.req.get_header_value("x-refresh-token");
    if (token->empty() || token->size() > 256) throw bad("refresh_token");
    return ok(st->refresh(*token));
  });

  // Children.
  r->get("/api/v1/mirelo/child/list", true, [st](Ctx& c) { return ok({{"list", st->list_children(c.user)}}); });
  r->post("/api/v1/mirelo/child/create", true,
          [st](Ctx& c) { return ok(st->create_child(c.user, child_fields(c.body, true))); });
  r->post("/api/v1/mirelo/child/update", true, [st](Ctx& c) {
    std::int64_t id = req_int(c.body, "id", 1, INT64_MAX);
    ChildFields f = child_fields(c.body, false);
    // The flag says whether the birthday key was sent at all, because an empty or null one leaves
    // the field as unset as a missing one.
    return ok(st->update_child(c.user, id, f, c.body.contains("birthday")));
  });
  r->post("/api/v1/mirelo/child/delete", true, [st](Ctx& c) {
    std::int64_t id = req_int(c.body, "id", 1, INT64_MAX);
    st->delete_child(c.user, id);
    return ok({{"id", id}});
  });

  // Catalogue and topics.
  r->get("/api/v1/mirelo/topic/active", false, [st](Ctx&) { return ok(st->active_topic()); });
  r->get("/api/v1/mirelo/topic/get", false, [st](Ctx& c) {
    auto slug = query(c.req, "slug", 64);
    // An empty ?slug= ends here too, since query() reports it as missing.
    if (!slug) throw bad("slug");
    return ok(st->get_topic(*slug));
  });

  // History.
  r->get("/api/v1/mirelo/history/list", true, [st](Ctx& c) {
    // Defaults apply to missing or empty values; page=0 or page_size=101 is refused, not adjusted.
    std::int64_t page = query_int(c.req, "page", 1, 1000000).value_or(1);
    std::int64_t size = query_int(c.req, "page_size", 1, 100).value_or(20);
    auto child = query_int(c.req, "child_id", 1, INT64_MAX);
    return ok(st->list_history(c.user, page, size, child));
  });
  r->post("/api/v1/mirelo/history/create", true, [st](Ctx& c) {
    HistoryFields f;
    f.template_code = template_code(c.body);
    f.template_title = req_string(c.body, "template_title", 100);
    // Required here, whereas a favourite may leave params out and gets "{}".
    f.params = json_text(c.body, "params", 256 * 1024, true);
    f.page_count = req_int(c.body, "page_count", 0, 10000);
    f.child_id = opt_int(c.body, "child_id", 1, INT64_MAX);
    return ok(st->create_history(c.user, f));
  });
  r->post("/api/v1/mirelo/history/delete", true, [st](Ctx& c) {
    std::int64_t id = req_int(c.body, "id", 1, INT64_MAX);
    st->delete_history(c.user, id);
    return ok({{"id", id}});
  });

  // Favourites.
  r->get("/api/v1/mirelo/favorite/list", true, [st](Ctx& c) { return ok({{"list", st->list_favorites(c.user)}}); });
  r->post("/api/v1/mirelo/favorite/add", true, [st](Ctx& c) {
    std::string code = template_code(c.body);
    std::string params = json_text(c.body, "params", 256 * 1024, false);
    auto note = opt_string(c.body, "note", 200);
    return ok(st->add_favorite(c.user, code, params, note));
  });
  r->post("/api/v1/mirelo/favorite/remove", true, [st](Ctx& c) {
    std::string code = template_code(c.body);
    st->remove_favorite(c.user, code);
    return ok({{"template_code", code}});
  });

  // Devices.
  r->post("/api/v1/mirelo/device/register", false, [st](Ctx& c) {
    DeviceFields f;
    f.device_id = device_id_of(c.body);
    f.platform = req_string(c.body, "platform", 16);
    // The comparison is exact, so "Windows" is refused.
    if (f.platform != "windows" && f.platform != "mac" && f.platform != "linux") throw bad("platform");
    f.app_version = req_string(c.body, "app_version", 32);
    f.os_version = req_string(c.body, "os_version", 128);
    st->register_device(f);
    return ok({{"device_id", f.device_id}});
  });
  r->post("/api/v1/mirelo/device/bind", true, [st](Ctx& c) {
    std::string id = device_id_of(c.body);
    // The account comes from the token, never from the body; registering above needs no account.
    st->bind_device(c.user, id);
    return ok({{"device_id", id}});
  });

  // Update endpoint: 204 when nothing newer is published.
  server.Get("/api/v1/mirelo/updater", [cfg](const httplib::Request& req, httplib::Response& res) {
    std::string target = req.get_param_value("target");
    std::string current = req.get_param_value("current_version");
    // A missing parameter reads as an empty string, which is no valid target and gets the 400.
    if (!is_valid_target(target) || !parse_version(current))
      return send(res, 400, {{"code", 400}, {"msg", "target 或 current_version 无效"}});
    auto offer = find_update(cfg.releases, target, current);
    if (!offer) {
      res.status = 204;
      return;
    }
    res.set_header("Cache-Control", "no-store");
    // A success is a bare object without the code and msg envelope, unlike the 400 above. Version
    // 1.4.0 with package app.zip gives a link ending in /releases/1.4.0/app.zip.
    send(res, 200,
         {{"version", offer->version},
          {"notes", offer->notes},
          {"pub_date", offer->pub_date},
          {"url", cfg.public_base + "/releases/" + offer->version + "/" + offer->package},
          {"signature", offer->signature}});
  });
  server.Get("/releases/(.+)", [cfg](const httplib::Request& req, httplib::Response& res) {
    // The rest of the path is taken relative to the release folder, so the links built by the
    // updater, version folder and then package, lead here.
    serve_file(req, res, cfg.releases, req.matches[1].str(), "public, max-age=3600", true);
  });

}

}  // namespace mirelo::localservice
