/*
 * Opens one SQLite connection and runs SQL over it, through exec for plain text or through a
 * Statement that is prepared, bound, stepped and then read by column. Failures throw SqlError,
 * except that open catches them and returns an error result. Statements and transactions keep a
 * reference to their Database, so it must outlive them.
 */
#include "database.h"

namespace mirelo::localservice {

Result<std::unique_ptr<Database>> Database::open(const std::string& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  auto db = std::make_unique<Database>(raw);  // owns the handle even on failure, to close it
  if (rc != SQLITE_OK) return make_error(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  sqlite3_busy_timeout(raw, 5000);
  try {
    // The first real read fails here when the file is not a database.
    db->exec("PRAGMA journal_mode=WAL");
    db->exec("PRAGMA synchronous=NORMAL");
    db->exec("PRAGMA foreign_keys=ON");
  } catch (const SqlError& e) {
    return make_error(e.what());
  }
  return db;
}

Database::~Database() {
  if (db_) sqlite3_close_v2(db_);
}

void Database::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // Copied before sqlite3_free releases the text; the connection's own message serves when none
    // was allocated.
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw SqlError(msg);
  }
}

Statement::Statement(Database& db, const char* sql) : db_(db) {
  check(sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::check(int rc) {
  if (rc != SQLITE_OK) throw SqlError(sqlite3_errmsg(db_.handle()));
}

Statement& Statement::bind(int index, std::int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may go away before
  // step().
  check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
  check(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
  return value ? bind(index, std::string_view(*value)) : bind(index, std::nullopt);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SqlError(sqlite3_errmsg(db_.handle()));
}

void Statement::run() {
  while (step()) {
  }
}

std::int64_t Statement::int_at(int col) const { return sqlite3_column_int64(stmt_, col); }

std::string Statement::text_at(int col) const {
  const auto* p = sqlite3_column_text(stmt_, col);
  if (!p) return {};
  // The byte count is asked for after the text, since fetching the text may convert the value;
  // using it keeps embedded NULs.
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

// IMMEDIATE takes the write lock now, so a competing writer is met here, after the busy timeout,
// and not halfway through the work.
Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!done_) {
    char* err = nullptr;
    // Called directly because exec would throw on failure, and a destructor must not.
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, &err);
    sqlite3_free(err);
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  // Reached only if COMMIT succeeded; when it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace mirelo::localservice
