// Embedded backend on SQLite's own C API: it is the cheapest way through a
// million rows, and the Oracle compatibility and server functions need the
// raw handle anyway.
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <unordered_map>

#include "drivers.h"
#include "error.h"
#include "sqlite_compat.h"
#include "sqlite_server_objects.h"

namespace trevo::db::drivers {

namespace {

// Maps declared type text to a Type by substring, in an order that matters: TIMESTAMP and DATETIME
// come before DATE because "DATETIME" contains "DATE", and INT comes next, so "VARCHAR2(30)" is
// Text and "NUMBER(10)" is Float; expressions have no declared type and give Null.
Type declaredType(const char* decl) {
  if (!decl) return Type::Null;
  std::string d;
  for (const char* p = decl; *p; ++p) d += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (d.find("TIMESTAMP") != std::string::npos || d.find("DATETIME") != std::string::npos) return Type::DateTime;
  if (d.find("DATE") != std::string::npos) return Type::Date;
  if (d.find("INT") != std::string::npos) return Type::Int;
  if (d.find("CHAR") != std::string::npos || d.find("TEXT") != std::string::npos || d.find("CLOB") != std::string::npos)
    return Type::Text;
  if (d.find("BLOB") != std::string::npos) return Type::Blob;
  if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos || d.find("DOUB") != std::string::npos ||
      d.find("NUM") != std::string::npos || d.find("DEC") != std::string::npos)
    return Type::Float;
  return Type::Null;
}

// Owns the sqlite3 handle, a statement cache and the SqliteConnState that the registered functions
// read; state_ is a member, so it stays alive until the destructor body closes db_.
class SqliteConnection final : public Connection {
 public:
  SqliteConnection(sqlite3* db, std::string path, std::string user) : db_(db), path_(std::move(path)) {
    state_.user = std::move(user);
    // Waits up to 5000 ms on a locked database before a call fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // Foreign key enforcement is off by default in SQLite and has to be enabled on each
    // connection.
    sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    installOracleCompat(db_, &state_);
    installServerObjects(db_, &state_);
  }
  ~SqliteConnection() override {
    // Cached statements are finalized before the close, so no statement is left open on the
    // handle.
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
  }

  Dialect dialect() const override { return Dialect::SQLite; }
  std::string describe() const override { return "sqlite:" + path_; }
  std::string user() const override { return state_.user; }
  void* native() override { return db_; }

  void run(const std::string& sql, std::span<const Value> params, ResultSet* out) override {
    // With no parameters, no result wanted and more than one statement, the text runs as a script
    // through sqlite3_exec; otherwise the single statement is prepared.
    if (params.empty() && !out && !looksSingle(sql)) {
      // Scripts: several statements, no parameters.
      char* err = nullptr;
      if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DbError(m);
      }
      return;
    }
    sqlite3_stmt* st = prepare(sql);
    // Resets and unbinds the statement on every exit, including a throw, so the cached statement
    // is ready for its next use.
    struct Reset {
      sqlite3_stmt* s;
      ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      }
    } reset{st};
    int n = sqlite3_bind_parameter_count(st);
    // Placeholders beyond the supplied values bind as NULL, and extra supplied values are ignored.
    for (int i = 1; i <= n; ++i) bind(st, i, i - 1 < static_cast<int>(params.size()) ? params[i - 1] : Value());
    int cols = sqlite3_column_count(st);
    if (out) {
      std::vector<std::string> names;
      std::vector<Type> types;
      for (int c = 0; c < cols; ++c) {
        names.push_back(oracleColumnName(sqlite3_column_name(st, c)));
        types.push_back(declaredType(sqlite3_column_decltype(st, c)));
      }
      out->setColumns(std::move(names), types);
    }
    // Steps to the end even when no rows are wanted, so that writes take effect.
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) throw DbError(sqlite3_errmsg(db_));
      if (!out) continue;
      out->beginRow();
      // Each cell is read with its column's declared type, which decides whether date conversion
      // is tried.
      for (int c = 0; c < cols; ++c) read(st, c, out->declaredType(c), *out);
    }
  }

 private:
  static bool looksSingle(const std::string& sql) {
    // A trailing statement after the first ';' means a script.
    auto p = sql.find(';');
    if (p == std::string::npos) return true;
    for (std::size_t i = p + 1; i < sql.size(); ++i)
      if (!std::isspace(static_cast<unsigned char>(sql[i]))) return false;
    return true;
  }

  sqlite3_stmt* prepare(const std::string& sql) {
    // The cache key is the exact SQL text.
    if (auto it = cache_.find(sql); it != cache_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
      throw DbError(sqlite3_errmsg(db_));
    // Text that holds no statement, such as only whitespace or comments, prepares to a null
    // handle.
    if (!st) throw DbError("Empty statement");
    // At 64 entries the whole cache is finalized and emptied, rather than evicting a single entry.
    if (cache_.size() >= 64) {
      for (auto& [s, p] : cache_) sqlite3_finalize(p);
      cache_.clear();
    }
    cache_.emplace(sql, st);
    return st;
  }

  void bind(sqlite3_stmt* st, int i, const Value& v) {
    int rc = SQLITE_OK;
    if (v.isNull()) rc = sqlite3_bind_null(st, i);
    else if (auto p = v.get<std::int64_t>()) rc = sqlite3_bind_int64(st, i, *p);
    else if (auto p = v.get<double>()) rc = sqlite3_bind_double(st, i, *p);
    else if (auto p = v.get<Date>()) rc = sqlite3_bind_text(st, i, isoDate(*p).c_str(), -1, SQLITE_TRANSIENT);
    else if (auto p = v.get<DateTime>()) rc = sqlite3_bind_text(st, i, isoDateTime(*p).c_str(), -1, SQLITE_TRANSIENT);
    else if (auto p = v.get<std::string>())
      rc = sqlite3_bind_text(st, i, p->data(), static_cast<int>(p->size()), SQLITE_TRANSIENT);
    else if (auto p = v.blob())
      rc = sqlite3_bind_blob(st, i, p->bytes.data(), static_cast<int>(p->bytes.size()), SQLITE_TRANSIENT);
    // A value that matches none of these types binds nothing, and after clear_bindings that slot
    // reads as NULL.
    if (rc != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
  }

  static void read(sqlite3_stmt* st, int c, Type declared, ResultSet& out) {
    switch (sqlite3_column_type(st, c)) {
      case SQLITE_NULL: out.putNull(c); return;
      case SQLITE_INTEGER: out.putInt(c, sqlite3_column_int64(st, c)); return;
      case SQLITE_FLOAT: out.putFloat(c, sqlite3_column_double(st, c)); return;
      case SQLITE_BLOB:
        out.putBlob(c, std::string_view(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                        static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
        return;
      default: break;
    }
    std::string_view t(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                       static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
    // Dates live as ISO text; a declared date column, or an expression whose
    // text has exactly a date's shape, reads back as a date.
    if (declared == Type::Date || declared == Type::DateTime || declared == Type::Null) {
      if (t.size() == 10) {
        if (auto d = parseIsoDate(t)) {
          out.putDate(c, *d);
          return;
        }
      } else if (t.size() >= 19 && t.size() <= 23 && t[10] == ' ') {
        if (auto d = parseIsoDateTime(t)) {
          out.putDateTime(c, *d);
          return;
        }
      }
    }
    out.putText(c, t);
  }

  sqlite3* db_;
  std::string path_;
  SqliteConnState state_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

std::string defaultUser() {
  const char* u = std::getenv("USER");
  // USER comes first, then LOGNAME; when both are unset or empty a fixed name is used, and the
  // result is upper-cased.
  if (!u || !*u) u = std::getenv("LOGNAME");
  std::string s = (u && *u) ? u : "TREVO";
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path, const ConnectOptions& o, bool create) {
  // Without create, a missing file fails here with a clear message; ":memory:" has no file to
  // check.
  if (!create && path != ":memory:" && !std::filesystem::exists(path))
    throw DbError("Database file not found: " + path);
  sqlite3* db = nullptr;
  // A connection is never shared between threads: skip SQLite's per-call mutex.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A failed open can still return a handle that carries the error text, and it is closed here;
    // a null handle means allocation failed.
    std::string m = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw DbError("Cannot open " + path + ": " + m);
  }
  std::string user = o.user.empty() ? defaultUser() : o.user;
  // A name given in the options is upper-cased too, so user() reports the same form as defaultUser
  // produces.
  for (auto& ch : user) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return std::make_unique<SqliteConnection>(db, path, std::move(user));
}

}  // namespace trevo::db::drivers
