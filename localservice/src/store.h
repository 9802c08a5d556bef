#pragma once
// The service's data: accounts, sign-in codes, sessions, children, history, favourites, devices,
// the catalogue and topics, in one SQLite file. Every method runs under one lock and every write
// in one transaction, so a request either happens whole or not at all.
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "database.h"

namespace mirelo::localservice {

using json = nlohmann::json;

// A failure the caller sees: HTTP status, the envelope's `code` and its message.
struct ApiError {
  int http;
  int code;
  std::string msg;
};

struct StoreSettings {
  std::int64_t access_ttl_ms = 2 * 3600 * 1000LL;
  std::int64_t refresh_ttl_ms = 30 * 24 * 3600 * 1000LL;
  std::int64_t code_ttl_ms = 10 * 60 * 1000LL;
  int max_code_attempts = 5;
  // Per e-mail address, so that nobody can guess a code by asking for new ones without end.
  std::int64_t code_interval_ms = 60 * 1000LL;  // between two codes
  int max_codes_per_window = 5;                 // codes asked for within the window
  int max_misses_per_window = 10;               // wrong codes, across all codes, within the window
  std::int64_t limit_window_ms = 3600 * 1000LL;
  std::string outbox_path;
};

struct ChildFields {
  std::optional<std::string> name;
  std::optional<int> gender;
  std::optional<std::string> birthday;  // empty optional: none / cleared
  std::optional<std::string> avatar_emoji;
  std::optional<bool> is_default;
  std::optional<std::string> preferences;
};

struct HistoryFields {
  std::string template_code, template_title, params;
  std::int64_t page_count = 0;
  std::optional<std::int64_t> child_id;
};

struct DeviceFields {
  std::string device_id, platform, app_version, os_version;
};

class Store {
 public:
  static Result<std::unique_ptr<Store>> open(const std::string& path, StoreSettings settings,
                                             std::string_view seed_json);
  Store(std::unique_ptr<Database> db, StoreSettings settings) : db_(std::move(db)), s_(std::move(settings)) {}

  // Sign-in. Each throws ApiError for the caller's mistakes.
  void send_code(const std::string& email);
  json verify_code(const std::string& email, const std::string& code);  // {data, token_data}
  json refresh(const std::string& refresh_token);                       // {access_token, refresh_token}
  std::optional<std::int64_t> user_for_access(const std::string& access_token);

  json list_children(std::int64_t user);
  json create_child(std::int64_t user, const ChildFields& f);
  json update_child(std::int64_t user, std::int64_t id, const ChildFields& f, bool birthday_given);
  void delete_child(std::int64_t user, std::int64_t id);

  json create_history(std::int64_t user, const HistoryFields& f);
  json list_history(std::int64_t user, std::int64_t page, std::int64_t page_size, std::optional<std::int64_t> child);
  void delete_history(std::int64_t user, std::int64_t id);

  json add_favorite(std::int64_t user, const std::string& code, const std::string& params,
                    const std::optional<std::string>& note);
  void remove_favorite(std::int64_t user, const std::string& code);
  json list_favorites(std::int64_t user);

  json list_templates(const std::optional<std::string>& category, std::optional<std::int64_t> status);
  json active_topic();  // null when none
  json get_topic(const std::string& slug);

  void register_device(const DeviceFields& f);
  void bind_device(std::int64_t user, const std::string& device_id);

 private:
  void create_schema();
  void load_seed(std::string_view seed_json);
  json issue_tokens(std::int64_t user);  // inside a transaction
  json child_json(std::int64_t id);
  json topic_json(Statement& row);

  std::mutex mu_;
  std::unique_ptr<Database> db_;
  StoreSettings s_;
};

}  // namespace mirelo::localservice
