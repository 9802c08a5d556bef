/*
 * Turns calls into SQL on one shared database object and hands rows back as JSON, throwing
 * ApiError where the caller must be refused. Store::open prepares everything first: it creates the
 * tables, merges the seed's catalogue and topics, and only then gives out the Store. Sign-in runs
 * from send_code through verify_code to a session row; refresh later replaces that session's token
 * pair, and user_for_access turns an access token into the user id that the account methods take.
 * The helpers that take no lock themselves rely on a caller that already holds mu_. Refusals are
 * thrown before commit(), except in verify_code, which commits first where a spent code or a wrong
 * try has to be remembered.
 */
#include "store.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <vector>

#include "crypto.h"
#include "log.h"
#include "text.h"

namespace mirelo::localservice {

namespace {

// IF NOT EXISTS lets this run at each start without touching stored rows, but it also means that
// an edited column list has no effect on a database that already has the table. Times that are
// compared are INTEGER milliseconds; times that are only shown are TEXT. history.child_id has no
// foreign key, so deleting a child leaves its history entries in place. The UNIQUE constraints on
// users, favorites, templates and topics are what the ON CONFLICT clauses below depend on.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS login_codes(
  id INTEGER PRIMARY KEY, email TEXT NOT NULL, code_digest TEXT NOT NULL,
  expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, spent INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS login_codes_email ON login_codes(email, id);
CREATE TABLE IF NOT EXISTS login_events(
  id INTEGER PRIMARY KEY, email TEXT NOT NULL, kind TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS login_events_email ON login_events(email, kind, at);
CREATE TABLE IF NOT EXISTS sessions(
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
  access_digest TEXT NOT NULL UNIQUE, refresh_digest TEXT NOT NULL UNIQUE,
  access_expires_at INTEGER NOT NULL, refresh_expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS children(
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), name TEXT NOT NULL,
  gender INTEGER NOT NULL, birthday TEXT, avatar_emoji TEXT NOT NULL, is_default INTEGER NOT NULL,
  preferences TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS children_user ON children(user_id, id);
CREATE TABLE IF NOT EXISTS history(
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), child_id INTEGER,
  template_code TEXT NOT NULL, template_title TEXT NOT NULL, params TEXT NOT NULL,
  page_count INTEGER NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS history_user ON history(user_id, id);
CREATE TABLE IF NOT EXISTS favorites(
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), template_code TEXT NOT NULL,
  params TEXT NOT NULL, note TEXT, created_at TEXT NOT NULL, UNIQUE(user_id, template_code));
CREATE TABLE IF NOT EXISTS devices(
  device_id TEXT PRIMARY KEY, platform TEXT NOT NULL, app_version TEXT NOT NULL, os_version TEXT NOT NULL,
  user_id INTEGER REFERENCES users(id), registered_at TEXT NOT NULL, last_seen_at TEXT NOT NULL, bound_at TEXT);
CREATE TABLE IF NOT EXISTS templates(
  id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, title TEXT NOT NULL, description TEXT NOT NULL,
  category TEXT NOT NULL, tags TEXT NOT NULL, icon TEXT NOT NULL, status INTEGER NOT NULL,
  sort_order INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS topics(
  id INTEGER PRIMARY KEY, slug TEXT NOT NULL UNIQUE, title TEXT NOT NULL, subtitle TEXT NOT NULL,
  description TEXT NOT NULL, cover_emoji TEXT NOT NULL, theme_color TEXT NOT NULL,
  active INTEGER NOT NULL, sort_order INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS topic_items(
  id INTEGER PRIMARY KEY, topic_id INTEGER NOT NULL REFERENCES topics(id), position INTEGER NOT NULL,
  template_code TEXT NOT NULL, recommended_params TEXT NOT NULL, caption TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS topic_items_topic ON topic_items(topic_id, position);
PRAGMA user_version = 1;
)sql";

ApiError not_found(std::string msg) { return ApiError{404, 404, std::move(msg)}; }

// The code's digest is bound to the address so a digest says nothing on its own.
std::string code_digest(const std::string& email, const std::string& code) { return digest_hex(email + "\n" + code); }

// Reads columns by position, so each SELECT passed here must list id, template_code,
// template_title, params, page_count, created_at, child_id in that order, and the statement must
// already stand on a row.
json history_json(Statement& q) {
  json j = {{"id", q.int_at(0)},         {"template_code", q.text_at(1)}, {"template_title", q.text_at(2)},
            {"params", q.text_at(3)},    {"page_count", q.int_at(4)},     {"created_at", q.text_at(5)},
            {"child_id", nullptr}};
  // An entry made for no child keeps the null set above, so the key is present either way.
  if (!q.is_null(6)) j["child_id"] = q.int_at(6);
  return j;
}

// Expects the column order id, template_code, params, note, created_at. Unlike child_id in a
// history entry, a missing note leaves its key out altogether instead of sending null.
json favorite_json(Statement& q) {
  json j = {{"id", q.int_at(0)},
            {"template_code", q.text_at(1)},
            {"params", q.text_at(2)},
            {"created_at", q.text_at(4)}};
  if (!q.is_null(3)) j["note"] = q.text_at(3);
  return j;
}

}  // namespace

// Failures come back as an error Result, not as an exception. A database error keeps its own
// message, while anything else thrown during setup, such as malformed JSON or an unknown category,
// gets the "seed data: " prefix to show where to look.
Result<std::unique_ptr<Store>> Store::open(const std::string& path, StoreSettings settings, std::string_view seed) {
  auto db = Database::open(path);
  if (!db) return make_error(db.error());
  auto store = std::make_unique<Store>(std::move(db.value()), std::move(settings));
  try {
    store->create_schema();
    store->load_seed(seed);
  } catch (const SqlError& e) {
    return make_error(e.what());
  } catch (const std::exception& e) {
    return make_error(std::string("seed data: ") + e.what());
  }
  return store;
}

void Store::create_schema() {
  Transaction tx(*db_);
  db_->exec(kSchema);
  tx.commit();
}

// Makes the catalogue and topics match the seed in one transaction, so a bad entry anywhere stops
// the load before commit(). at() throws when a field is missing, which makes that field mandatory;
// value() supplies a default and makes it optional.
void Store::load_seed(std::string_view seed_text) {
  json seed = json::parse(seed_text);
  static const std::set<std::string> categories = {"learn", "puzzle", "craft", "card", "story", "family"};
  Transaction tx(*db_);
  // Collects the codes seen in this seed: first to refuse duplicates, which the upsert would
  // otherwise silently merge, and afterwards to find the templates that are no longer listed.
  std::set<std::string> codes;
  for (const auto& t : seed.at("templates")) {
    std::string code = t.at("code").get<std::string>();
    std::string category = t.at("category").get<std::string>();
    if (!categories.count(category)) throw std::runtime_error("unknown category " + category + " of " + code);
    if (!codes.insert(code).second) throw std::runtime_error("template listed twice: " + code);
    // Updating on conflict, and not deleting and inserting again, keeps a template's id the same
    // across restarts.
    Statement q(*db_,
                "INSERT INTO templates(code,title,description,category,tags,icon,status,sort_order) "
                "VALUES(?1,?2,?3,?4,?5,?6,?7,?8) ON CONFLICT(code) DO UPDATE SET title=?2,description=?3,"
                "category=?4,tags=?5,icon=?6,status=?7,sort_order=?8");
    // Tags are stored as JSON text, which list_templates parses again. A template without a status
    // gets 1.
    q.bind(1, code)
        .bind(2, t.at("title").get<std::string>())
        .bind(3, t.at("description").get<std::string>())
        .bind(4, category)
        .bind(5, t.at("tags").dump())
        .bind(6, t.at("icon").get<std::string>())
        .bind(7, t.value("status", 1))
        .bind(8, t.at("sort_order").get<std::int64_t>())
        .run();
  }
  // Templates dropped from the seed leave the catalogue.
  {
    // The codes to remove are gathered before the first DELETE, so the table is not changed while
    // this SELECT is still walking through it.
    Statement all(*db_, "SELECT code FROM templates");
    std::vector<std::string> gone;
    while (all.step())
      if (!codes.count(all.text_at(0))) gone.push_back(all.text_at(0));
    for (const auto& code : gone) Statement(*db_, "DELETE FROM templates WHERE code=?1").bind(1, code).run();
  }
  // Items have no key of their own to match on, so they are all dropped and rebuilt from the seed;
  // their ids are therefore not stable between starts.
  db_->exec("DELETE FROM topic_items");
  // Topics are switched off, not deleted, and the loop below switches on those the seed marks
  // active. One that has left the seed keeps its row but ends up inactive and without items.
  db_->exec("UPDATE topics SET active=0");
  // The order in the seed becomes sort_order, counted from 0, and this decides which topic
  // active_topic picks when several are active.
  std::int64_t order = 0;
  for (const auto& t : seed.at("topics")) {
    std::string slug = t.at("slug").get<std::string>();
    Statement q(*db_,
                "INSERT INTO topics(slug,title,subtitle,description,cover_emoji,theme_color,active,sort_order) "
                "VALUES(?1,?2,?3,?4,?5,?6,?7,?8) ON CONFLICT(slug) DO UPDATE SET title=?2,subtitle=?3,"
                "description=?4,cover_emoji=?5,theme_color=?6,active=?7,sort_order=?8");
    q.bind(1, slug)
        .bind(2, t.at("title").get<std::string>())
        .bind(3, t.value("subtitle", std::string()))
        .bind(4, t.value("description", std::string()))
        .bind(5, t.value("cover_emoji", std::string()))
        .bind(6, t.value("theme_color", std::string()))
        .bind(7, t.value("active", false) ? 1 : 0)
        .bind(8, order++)
        .run();
    // The id is looked up by slug because the upsert may have updated an old row, in which case
    // SQLite's last insert id would not refer to this topic.
    Statement id(*db_, "SELECT id FROM topics WHERE slug=?1");
    id.bind(1, slug);
    id.step();
    std::int64_t topic_id = id.int_at(0);
    std::int64_t pos = 0;
    for (const auto& item : t.at("items")) {
      // value() returns a temporary; binding it to a const reference keeps it alive until the end
      // of this loop pass.
      const auto& rp = item.value("recommended_params", json::object());
      Statement ins(*db_,
                    "INSERT INTO topic_items(topic_id,position,template_code,recommended_params,caption) "
                    "VALUES(?1,?2,?3,?4,?5)");
      // The parameters may be given as ready-made text or as a JSON value. Text is stored
      // unchanged, since dump() would wrap it in a second pair of quotes; anything else is
      // serialised.
      ins.bind(1, topic_id)
          .bind(2, pos++)
          .bind(3, item.at("template_code").get<std::string>())
          .bind(4, rp.is_string() ? rp.get<std::string>() : rp.dump())
          .bind(5, item.value("caption", std::string()))
          .run();
    }
  }
  tx.commit();
}

// ---- sign-in -------------------------------------------------------------------------------

namespace {

// These words are stored in login_events and select which limit an event counts towards, so
// renaming one would make the rows already written stop counting.
constexpr const char* kSent = "send";
constexpr const char* kMissed = "miss";

// Opens no transaction of its own: the caller's commit decides whether the event is kept along
// with the change it belongs to.
void log_event(Database& db, const std::string& email, const char* kind, std::int64_t at) {
  Statement(db, "INSERT INTO login_events(email,kind,at) VALUES(?1,?2,?3)").bind(1, email).bind(2, kind).bind(3, at).run();
}

// How many events of a kind the address had since `since`, and when the latest was.
std::pair<std::int64_t, std::int64_t> events_since(Database& db, const std::string& email, const char* kind,
                                                   std::int64_t since) {
  // An aggregate without GROUP BY yields one row even when nothing matches, so step() needs no
  // check. MAX is NULL in that case, and COALESCE turns it into 0.
  Statement q(db, "SELECT COUNT(*), COALESCE(MAX(at),0) FROM login_events WHERE email=?1 AND kind=?2 AND at>=?3");
  q.bind(1, email).bind(2, kind).bind(3, since);
  q.step();
  return {q.int_at(0), q.int_at(1)};
}

// Rounds the wait up to whole seconds, so that a caller who waits as told is not early: 1001 ms
// gives 2 seconds. A wait of 0 would give 0 and is raised to 1.
ApiError too_many(int code, const std::string& msg, std::int64_t wait_ms) {
  std::int64_t seconds = std::max<std::int64_t>(1, (wait_ms + 999) / 1000);
  return ApiError{429, code, msg + "，请 " + std::to_string(seconds) + " 秒后再试"};
}

}  // namespace

// Applies two limits per address, a minimum gap between codes and a maximum number per window,
// then stores the code's digest and writes out the plain code. The code itself is never put in the
// database.
void Store::send_code(const std::string& email) {
  std::string code = random_code();
  std::int64_t now = now_ms();
  // Held to the end of the function, so the limit check and the insert cannot interleave with
  // another request, and lines from two requests do not mix in the outbox file.
  std::lock_guard lock(mu_);
  {
    Transaction tx(*db_);
    std::int64_t window_start = now - s_.limit_window_ms;
    auto [sent, last] = events_since(*db_, email, kSent, window_start);
    // With the default gap of 60000 ms and the last code sent 20000 ms ago, the caller is told to
    // wait 40 seconds. The sent > 0 test matters because last is 0 when there was no event.
    if (sent > 0 && now - last < s_.code_interval_ms)
      throw too_many(1005, "验证码发送过于频繁", s_.code_interval_ms - (now - last));
    if (sent >= s_.max_codes_per_window) {
      // The window slides, so a place comes free when its oldest event drops out. With a one-hour
      // window and the oldest send 50 minutes ago, the wait is 10 minutes, reported as 600
      // seconds.
      Statement first(*db_, "SELECT MIN(at) FROM login_events WHERE email=?1 AND kind=?2 AND at>=?3");
      first.bind(1, email).bind(2, kSent).bind(3, window_start);
      first.step();
      throw too_many(1005, "验证码发送过于频繁", first.int_at(0) + s_.limit_window_ms - now);
    }
    // Earlier codes stay valid until they expire or are used: whoever asks for a new one for
    // this address must not be able to spoil the one its owner just received.
    Statement(*db_, "DELETE FROM login_codes WHERE expires_at<?1").bind(1, std::int64_t{now - 24 * 3600 * 1000LL}).run();
    // Events are pruned after 24 hours, so limit_window_ms has to stay below that; a longer window
    // would count only the events that are left.
    Statement(*db_, "DELETE FROM login_events WHERE at<?1").bind(1, std::int64_t{now - 24 * 3600 * 1000LL}).run();
    Statement(*db_, "INSERT INTO login_codes(email,code_digest,expires_at) VALUES(?1,?2,?3)")
        .bind(1, email)
        .bind(2, code_digest(email, code))
        .bind(3, now + s_.code_ttl_ms)
        .run();
    // Logged in the same transaction as the code, so a stored code is always counted against the
    // limits.
    log_event(*db_, email, kSent, now);
    // Committed before the code is written out, so any code that reaches the outbox is one
    // verify_code can already find.
    tx.commit();
  }
  // There is no mail server: the outbox file and the log are the mail.
  std::string line = iso_time(now) + " to=" + email + " code=" + code;
  // With an empty outbox path the log line is the only delivery.
  if (!s_.outbox_path.empty()) {
    std::ofstream out(s_.outbox_path, std::ios::app);
    out << line << '\n';
    // Writes are buffered, so a full disk or a similar failure may only show in the stream's state
    // after the flush; the test has to come after it.
    out.flush();
    if (!out) throw ApiError{500, 500, "验证码发送失败"};
  }
  log_line("[mail] " + line);
}

// Checks the limit on wrong tries, retires expired codes, compares the given code with all live
// ones, and on a match creates the account if needed and opens a session. The limit comes first,
// so even the right code is refused while the address is blocked.
json Store::verify_code(const std::string& email, const std::string& code) {
  std::int64_t now = now_ms();
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  // Wrong tries count per address across all its codes, so new codes buy no new guesses.
  std::int64_t window_start = now - s_.limit_window_ms;
  if (auto [missed, last] = events_since(*db_, email, kMissed, window_start); missed >= s_.max_misses_per_window) {
    // Finds the miss whose ageing out brings the count below the limit. With a maximum of 10 this
    // is OFFSET 9, the tenth newest: once it leaves the window, nine remain and trying is allowed
    // again.
    Statement first(*db_,
                    "SELECT at FROM login_events WHERE email=?1 AND kind=?2 AND at>=?3 ORDER BY at DESC LIMIT 1 OFFSET ?4");
    first.bind(1, email).bind(2, kMissed).bind(3, window_start).bind(4, std::int64_t{s_.max_misses_per_window - 1});
    std::int64_t oldest_counted = first.step() ? first.int_at(0) : last;
    throw too_many(1006, "验证码错误次数过多", oldest_counted + s_.limit_window_ms - now);
  }
  Statement q(*db_,
              "SELECT id,code_digest,expires_at,attempts FROM login_codes WHERE email=?1 AND spent=0 ORDER BY id DESC");
  q.bind(1, email);
  struct Live {
    std::int64_t id, attempts;
    std::string digest;
  };
  std::vector<Live> live;
  std::vector<std::int64_t> expired;
  // Rows are sorted into two lists first and updated afterwards, so the loop does not modify the
  // table it is reading. A code is already expired at the exact millisecond of expires_at.
  while (q.step()) {
    if (now >= q.int_at(2)) expired.push_back(q.int_at(0));
    else live.push_back({q.int_at(0), q.int_at(3), q.text_at(1)});
  }
  for (std::int64_t id : expired) Statement(*db_, "UPDATE login_codes SET spent=1 WHERE id=?1").bind(1, id).run();
  bool expired_any = !expired.empty();
  if (live.empty()) {
    // Commits before throwing so the expired codes stay marked as spent. As a result the first try
    // after expiry answers 1002, and the next one, which finds no unspent code, answers 1001.
    tx.commit();
    if (expired_any) throw ApiError{400, 1002, "验证码已过期，请重新获取"};
    throw ApiError{400, 1001, "验证码无效，请重新获取"};
  }
  std::string given = code_digest(email, code);
  bool matched = false;
  // digests_equal stands on the left of || on purpose: the other way round, a match would
  // short-circuit the remaining comparisons.
  for (const auto& c : live) matched = digests_equal(c.digest, given) || matched;  // compare every one
  if (!matched) {
    // A wrong try counts against every live code of the address.
    bool all_spent = true;
    for (const auto& c : live) {
      std::int64_t attempts = c.attempts + 1;
      // With the default of 5, the fifth wrong try makes attempts 5 and spends the code. If an
      // older code stood at 4 and a newer one at 0, the older is spent, the newer moves to 1, and
      // the answer is 1003 because one code can still be used.
      bool spent = attempts >= s_.max_code_attempts;
      all_spent = all_spent && spent;
      Statement(*db_, "UPDATE login_codes SET attempts=?2, spent=?3 WHERE id=?1")
          .bind(1, c.id)
          .bind(2, attempts)
          .bind(3, spent ? 1 : 0)
          .run();
    }
    log_event(*db_, email, kMissed, now);
    // The refusal is thrown after the commit; otherwise the raised attempts and the logged miss
    // would be lost and neither limit would ever be reached.
    tx.commit();
    if (all_spent) throw ApiError{400, 1004, "错误次数过多，请重新获取验证码"};
    throw ApiError{400, 1003, "验证码错误"};
  }
  // Signed in: every outstanding code of the address is of no further use.
  Statement(*db_, "UPDATE login_codes SET spent=1 WHERE email=?1 AND spent=0").bind(1, email).run();
  Statement(*db_, "INSERT INTO users(email,created_at) VALUES(?1,?2) ON CONFLICT(email) DO NOTHING")
      .bind(1, email)
      .bind(2, iso_time(now))
      .run();
  // Looked up by address because the insert above does nothing for a returning user, so there may
  // be no new row to take an id from.
  Statement u(*db_, "SELECT id FROM users WHERE email=?1");
  u.bind(1, email);
  u.step();
  std::int64_t user = u.int_at(0);
  // Runs inside this transaction, so spending the codes, creating the account and opening the
  // session take effect together.
  json tokens = issue_tokens(user);
  tx.commit();
  tokens["user_id"] = user;
  return json{{"data", {{"user_id", user}, {"email", email}}}, {"token_data", tokens}};
}

// Takes neither lock nor transaction; verify_code and refresh call it with both in hand. Only
// digests are stored, so the returned JSON is the one place the plain tokens can be had.
json Store::issue_tokens(std::int64_t user) {
  std::int64_t now = now_ms();
  std::string access = random_token(), refresh = random_token();
  Statement(*db_,
            "INSERT INTO sessions(user_id,access_digest,refresh_digest,access_expires_at,refresh_expires_at) "
            "VALUES(?1,?2,?3,?4,?5)")
      .bind(1, user)
      .bind(2, digest_hex(access))
      .bind(3, digest_hex(refresh))
      .bind(4, now + s_.access_ttl_ms)
      .bind(5, now + s_.refresh_ttl_ms)
      .run();
  return json{{"access_token", access}, {"refresh_token", refresh}};
}

// Exchanges a refresh token for a new pair. The row is found by digest, since the token itself is
// not stored.
json Store::refresh(const std::string& refresh_token) {
  std::int64_t now = now_ms();
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  Statement q(*db_, "SELECT id,user_id,refresh_expires_at FROM sessions WHERE refresh_digest=?1");
  q.bind(1, digest_hex(refresh_token));
  // An unknown token and an expired one get the same answer. A token counts as expired at the very
  // millisecond of its expiry, the same rule user_for_access applies.
  if (!q.step() || q.int_at(2) <= now) throw ApiError{400, 4011, "登录已过期，请重新登录"};
  std::int64_t session = q.int_at(0), user = q.int_at(1);
  // Rotation: the old pair stops working the moment the new one exists.
  Statement(*db_, "DELETE FROM sessions WHERE id=?1").bind(1, session).run();
  json tokens = issue_tokens(user);
  // Also clears out lapsed sessions of all users, so they do not pile up.
  Statement(*db_, "DELETE FROM sessions WHERE refresh_expires_at<=?1").bind(1, now).run();
  tx.commit();
  return tokens;
}

// An unknown token and an expired one both give an empty optional, leaving the response to the
// caller.
std::optional<std::int64_t> Store::user_for_access(const std::string& access_token) {
  std::lock_guard lock(mu_);
  Statement q(*db_, "SELECT user_id FROM sessions WHERE access_digest=?1 AND access_expires_at>?2");
  q.bind(1, digest_hex(access_token)).bind(2, now_ms());
  if (!q.step()) return std::nullopt;
  return q.int_at(0);
}

// ---- children ------------------------------------------------------------------------------

json Store::child_json(std::int64_t id) {
  // Takes no lock, because its callers already hold mu_ and a std::mutex must not be locked twice
  // by one thread. It does not check who owns the child either, so callers pass only ids they have
  // selected for the user, checked or just inserted.
  Statement q(*db_,
              "SELECT id,name,gender,birthday,avatar_emoji,is_default,preferences,created_at FROM children "
              "WHERE id=?1");
  q.bind(1, id);
  if (!q.step()) throw not_found("孩子档案不存在");
  json j = {{"id", q.int_at(0)},         {"name", q.text_at(1)},
            {"gender", q.int_at(2)},     {"birthday", nullptr},
            {"avatar_emoji", q.text_at(4)}, {"is_default", q.int_at(5) != 0},
            {"preferences", q.text_at(6)}, {"created_at", q.text_at(7)}};
  if (!q.is_null(3)) j["birthday"] = q.text_at(3);
  return j;
}

json Store::list_children(std::int64_t user) {
  std::lock_guard lock(mu_);
  Statement q(*db_, "SELECT id FROM children WHERE user_id=?1 ORDER BY id");
  q.bind(1, user);
  json list = json::array();
  while (q.step()) list.push_back(child_json(q.int_at(0)));
  return list;
}

// f.name must be set, as it is dereferenced without a test; the other fields fall back to defaults
// or, for the birthday, to NULL. The first child of an account becomes the default even if the
// request says otherwise.
json Store::create_child(std::int64_t user, const ChildFields& f) {
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  Statement count(*db_, "SELECT COUNT(*) FROM children WHERE user_id=?1");
  count.bind(1, user);
  count.step();
  // An account with children always has exactly one default.
  bool make_default = f.is_default.value_or(false) || count.int_at(0) == 0;
  // The old default is cleared before the new row goes in, so two children never hold the flag
  // together.
  if (make_default) Statement(*db_, "UPDATE children SET is_default=0 WHERE user_id=?1").bind(1, user).run();
  Statement(*db_,
            "INSERT INTO children(user_id,name,gender,birthday,avatar_emoji,is_default,preferences,created_at) "
            "VALUES(?1,?2,?3,?4,?5,?6,?7,?8)")
      .bind(1, user)
      .bind(2, *f.name)
      .bind(3, f.gender.value_or(0))
      .bind(4, f.birthday)
      .bind(5, f.avatar_emoji.value_or("🐰"))
      .bind(6, make_default ? 1 : 0)
      .bind(7, f.preferences.value_or("{}"))
      .bind(8, iso_time(now_ms()))
      .run();
  // Reads the row back inside the transaction, so the reply shows what was stored, defaults
  // included.
  json child = child_json(db_->last_insert_id());
  tx.commit();
  return child;
}

// Changes only the fields that are set, with the birthday as the exception: a request with just a
// gender leaves it alone, while one with a name and no birthday sets it to NULL.
json Store::update_child(std::int64_t user, std::int64_t id, const ChildFields& f, bool birthday_given) {
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  Statement own(*db_, "SELECT is_default FROM children WHERE id=?1 AND user_id=?2");
  own.bind(1, id).bind(2, user);
  // Another account's child gives the same answer as a missing one. Once this check has passed,
  // the updates below can select by id alone.
  if (!own.step()) throw not_found("孩子档案不存在");
  bool was_default = own.int_at(0) != 0;
  if (f.name) Statement(*db_, "UPDATE children SET name=?2 WHERE id=?1").bind(1, id).bind(2, *f.name).run();
  if (f.gender) Statement(*db_, "UPDATE children SET gender=?2 WHERE id=?1").bind(1, id).bind(2, *f.gender).run();
  if (f.avatar_emoji)
    Statement(*db_, "UPDATE children SET avatar_emoji=?2 WHERE id=?1").bind(1, id).bind(2, *f.avatar_emoji).run();
  if (f.preferences)
    Statement(*db_, "UPDATE children SET preferences=?2 WHERE id=?1").bind(1, id).bind(2, *f.preferences).run();
  // The edit form always sends the whole record, leaving the birthday out when it was cleared.
  if (birthday_given || f.name)
    Statement(*db_, "UPDATE children SET birthday=?2 WHERE id=?1").bind(1, id).bind(2, f.birthday).run();
  if (f.is_default && *f.is_default && !was_default) {
    // The comparison yields 1 for the chosen child and 0 for the rest, so a single statement moves
    // the flag and keeps it on exactly one row.
    Statement(*db_, "UPDATE children SET is_default=(id=?2) WHERE user_id=?1").bind(1, user).bind(2, id).run();
  } else if (f.is_default && !*f.is_default && was_default) {
    // Hand the default to the oldest other child; a lone child stays the default.
    Statement next(*db_, "SELECT id FROM children WHERE user_id=?1 AND id<>?2 ORDER BY id LIMIT 1");
    next.bind(1, user).bind(2, id);
    if (next.step())
      Statement(*db_, "UPDATE children SET is_default=(id=?2) WHERE user_id=?1")
          .bind(1, user)
          .bind(2, next.int_at(0))
          .run();
  }
  json child = child_json(id);
  tx.commit();
  return child;
}

void Store::delete_child(std::int64_t user, std::int64_t id) {
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  Statement own(*db_, "SELECT is_default FROM children WHERE id=?1 AND user_id=?2");
  own.bind(1, id).bind(2, user);
  if (!own.step()) throw not_found("孩子档案不存在");
  bool was_default = own.int_at(0) != 0;
  Statement(*db_, "DELETE FROM children WHERE id=?1").bind(1, id).run();
  // The row is already gone here, so the subquery finds the oldest remaining child. After the last
  // child is deleted it yields NULL, and no row is updated.
  if (was_default)
    Statement(*db_,
              "UPDATE children SET is_default=1 WHERE id=(SELECT id FROM children WHERE user_id=?1 ORDER BY id "
              "LIMIT 1)")
        .bind(1, user)
        .run();
  tx.commit();
}

// ---- history -------------------------------------------------------------------------------

json Store::create_history(std::int64_t user, const HistoryFields& f) {
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  // An entry may only name a child of the same account. The check shares the transaction with the
  // insert, so the child cannot be removed by another request in between.
  if (f.child_id) {
    Statement own(*db_, "SELECT 1 FROM children WHERE id=?1 AND user_id=?2");
    own.bind(1, *f.child_id).bind(2, user);
    if (!own.step()) throw not_found("孩子档案不存在");
  }
  Statement ins(*db_,
                "INSERT INTO history(user_id,child_id,template_code,template_title,params,page_count,created_at) "
                "VALUES(?1,?2,?3,?4,?5,?6,?7)");
  ins.bind(1, user);
  if (f.child_id)
    ins.bind(2, *f.child_id);
  else
    ins.bind(2, std::nullopt);
  ins.bind(3, f.template_code)
      .bind(4, f.template_title)
      .bind(5, f.params)
      .bind(6, f.page_count)
      .bind(7, iso_time(now_ms()))
      .run();
  std::int64_t id = db_->last_insert_id();
  // The stored row is read back so that history_json builds this reply in the same shape as the
  // entries of list_history.
  Statement q(*db_,
              "SELECT id,template_code,template_title,params,page_count,created_at,child_id FROM history WHERE id=?1");
  q.bind(1, id);
  q.step();
  json entry = history_json(q);
  tx.commit();
  return entry;
}

json Store::list_history(std::int64_t user, std::int64_t page, std::int64_t page_size,
                         std::optional<std::int64_t> child) {
  std::lock_guard lock(mu_);
  // ?2 IS NULL keeps one statement for both the filtered and the whole list.
  Statement count(*db_, "SELECT COUNT(*) FROM history WHERE user_id=?1 AND (?2 IS NULL OR child_id=?2)");
  count.bind(1, user);
  if (child)
    count.bind(2, *child);
  else
    count.bind(2, std::nullopt);
  count.step();
  std::int64_t total = count.int_at(0);
  // The filter has to match the one in the count above, or total would not fit the pages.
  Statement q(*db_,
              "SELECT id,template_code,template_title,params,page_count,created_at,child_id FROM history "
              "WHERE user_id=?1 AND (?2 IS NULL OR child_id=?2) ORDER BY id DESC LIMIT ?3 OFFSET ?4");
  q.bind(1, user);
  if (child)
    q.bind(2, *child);
  else
    q.bind(2, std::nullopt);
  // Pages count from 1: page 3 with 20 per page skips 40 rows. A page past the end gives an empty
  // list, still with the full total.
  q.bind(3, page_size).bind(4, (page - 1) * page_size);
  json list = json::array();
  while (q.step()) list.push_back(history_json(q));
  return json{{"list", list}, {"total", total}, {"page", page}, {"page_size", page_size}};
}

void Store::delete_history(std::int64_t user, std::int64_t id) {
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  Statement(*db_, "DELETE FROM history WHERE id=?1 AND user_id=?2").bind(1, id).bind(2, user).run();
  // Zero changed rows means that the entry does not exist or belongs to someone else, and both get
  // the same answer. The count belongs to the latest statement, so nothing may run between the
  // DELETE and this line.
  if (db_->changes() == 0) throw not_found("记录不存在");
  tx.commit();
}

// ---- favourites ----------------------------------------------------------------------------

json Store::add_favorite(std::int64_t user, const std::string& code, const std::string& params,
                         const std::optional<std::string>& note) {
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  // One favourite per template: starring again keeps the entry and takes the newer parameters.
  Statement(*db_,
            "INSERT INTO favorites(user_id,template_code,params,note,created_at) VALUES(?1,?2,?3,?4,?5) "
            "ON CONFLICT(user_id,template_code) DO UPDATE SET params=?3, note=COALESCE(?4,note)")
      .bind(1, user)
      .bind(2, code)
      .bind(3, params)
      .bind(4, note)
      .bind(5, iso_time(now_ms()))
      .run();
  // Read back because a repeated star keeps the original id and created_at, and also the old note
  // when no new one was given; the arguments alone would not show this.
  Statement q(*db_,
              "SELECT id,template_code,params,note,created_at FROM favorites WHERE user_id=?1 AND template_code=?2");
  q.bind(1, user).bind(2, code);
  q.step();
  json entry = favorite_json(q);
  tx.commit();
  return entry;
}

// Removing a favourite that is not there succeeds quietly, unlike delete_history, so the call can
// be repeated.
void Store::remove_favorite(std::int64_t user, const std::string& code) {
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  Statement(*db_, "DELETE FROM favorites WHERE user_id=?1 AND template_code=?2").bind(1, user).bind(2, code).run();
  tx.commit();
}

json Store::list_favorites(std::int64_t user) {
  std::lock_guard lock(mu_);
  // Newest first by id. Starring a template again keeps its id, so it does not move to the top.
  Statement q(*db_,
              "SELECT id,template_code,params,note,created_at FROM favorites WHERE user_id=?1 ORDER BY id DESC");
  q.bind(1, user);
  json list = json::array();
  while (q.step()) list.push_back(favorite_json(q));
  return list;
}

// ---- catalogue and topics ------------------------------------------------------------------

json Store::list_templates(const std::optional<std::string>& category, std::optional<std::int64_t> status) {
  std::lock_guard lock(mu_);
  // A filter bound as NULL makes its condition true for each row, so one statement serves all four
  // combinations of the two filters. The id settles ties in sort_order.
  Statement q(*db_,
              "SELECT id,code,title,description,category,tags,icon,status,sort_order FROM templates "
              "WHERE (?1 IS NULL OR category=?1) AND (?2 IS NULL OR status=?2) ORDER BY sort_order, id");
  q.bind(1, category);
  if (status)
    q.bind(2, *status);
  else
    q.bind(2, std::nullopt);
  json list = json::array();
  while (q.step()) {
    // Tags go out as real JSON, not as text. The last argument of parse() turns exceptions off, so
    // one unreadable value does not make the whole list fail.
    list.push_back({{"id", q.int_at(0)},
                    {"code", q.text_at(1)},
                    {"title", q.text_at(2)},
                    {"description", q.text_at(3)},
                    {"category", q.text_at(4)},
                    {"tags", json::parse(q.text_at(5), nullptr, false)},
                    {"icon", q.text_at(6)},
                    {"status", q.int_at(7)},
                    {"sort_order", q.int_at(8)}});
  }
  return list;
}

// The statement must stand on a topic row with its columns in the order both callers select them.
// The items come from a second statement while the first is still open, sorted by their position
// in the seed. recommended_params goes out as text, unlike a template's tags.
json Store::topic_json(Statement& t) {
  json topic = {{"id", t.int_at(0)},          {"slug", t.text_at(1)},        {"title", t.text_at(2)},
                {"subtitle", t.text_at(3)},   {"description", t.text_at(4)}, {"cover_emoji", t.text_at(5)},
                {"theme_color", t.text_at(6)}, {"items", json::array()}};
  Statement items(*db_,
                  "SELECT id,template_code,recommended_params,caption FROM topic_items WHERE topic_id=?1 "
                  "ORDER BY position");
  items.bind(1, t.int_at(0));
  while (items.step())
    topic["items"].push_back({{"id", items.int_at(0)},
                              {"template_code", items.text_at(1)},
                              {"recommended_params", items.text_at(2)},
                              {"caption", items.text_at(3)}});
  return topic;
}

json Store::active_topic() {
  std::lock_guard lock(mu_);
  Statement t(*db_,
              "SELECT id,slug,title,subtitle,description,cover_emoji,theme_color FROM topics WHERE active=1 "
              "ORDER BY sort_order LIMIT 1");
  // nullptr becomes a JSON null, so having no active topic is an ordinary answer and not an error.
  if (!t.step()) return nullptr;
  return topic_json(t);
}

json Store::get_topic(const std::string& slug) {
  std::lock_guard lock(mu_);
  Statement t(*db_, "SELECT id,slug,title,subtitle,description,cover_emoji,theme_color FROM topics WHERE slug=?1");
  t.bind(1, slug);
  if (!t.step()) throw not_found("专题不存在或已下架");
  return topic_json(t);
}

// ---- devices -------------------------------------------------------------------------------

void Store::register_device(const DeviceFields& f) {
  // One timestamp serves both registered_at and last_seen_at, so they are equal on a first
  // registration. Later ones move only last_seen_at.
  std::string now = iso_time(now_ms());
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  // Registering again refreshes the facts and keeps the binding.
  Statement(*db_,
            "INSERT INTO devices(device_id,platform,app_version,os_version,registered_at,last_seen_at) "
            "VALUES(?1,?2,?3,?4,?5,?5) ON CONFLICT(device_id) DO UPDATE SET platform=?2,app_version=?3,"
            "os_version=?4,last_seen_at=?5")
      .bind(1, f.device_id)
      .bind(2, f.platform)
      .bind(3, f.app_version)
      .bind(4, f.os_version)
      .bind(5, now)
      .run();
  tx.commit();
}

// Ties a registered device to an account. Repeating the call for the same account succeeds, which
// lets a client bind at every sign-in.
void Store::bind_device(std::int64_t user, const std::string& device_id) {
  std::lock_guard lock(mu_);
  Transaction tx(*db_);
  Statement q(*db_, "SELECT user_id FROM devices WHERE device_id=?1");
  q.bind(1, device_id);
  if (!q.step()) throw not_found("设备未注册");
  // A device stays with the account that bound it first: a device id is no secret, so another
  // account naming it must not take it over.
  if (!q.is_null(0) && q.int_at(0) != user) throw ApiError{403, 1007, "该设备已绑定其他账号"};
  // COALESCE keeps the time of the first binding, while last_seen_at moves forward with each call.
  Statement(*db_, "UPDATE devices SET user_id=?2, bound_at=COALESCE(bound_at,?3), last_seen_at=?3 WHERE device_id=?1")
      .bind(1, device_id)
      .bind(2, user)
      .bind(3, iso_time(now_ms()))
      .run();
  tx.commit();
}

}  // namespace mirelo::localservice
