/*
 * Applies the schema scripts bundled as Qt resources for the connection's backend and reads the
 * recorded schema version. create() runs every script newer than the stored version, plus the
 * unversioned compatibility script each time. Each script runs in one BEGIN/COMMIT together with
 * the insert of its version row. exists() and version() probe the catalog through sqlite_master or
 * to_regclass.
 */
#include "schema/schema.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/value.h"

namespace trevo::schema {
namespace {

bool isSqlite(db::Connection& c) { return c.dialect() == db::Dialect::SQLite; }

// Names the resource folder for the scripts. Dialects other than these two are rejected.
std::string backendOf(db::Connection& c) {
  switch (c.dialect()) {
    case db::Dialect::SQLite: return "sqlite";
    case db::Dialect::Postgres: return "postgres";
    default: throw db::DbError("The schema scripts exist for SQLite and PostgreSQL only");
  }
}

// "003_server_objects.sql" -> 3; the compatibility script (00_...) has no
// version of its own.
int versionOf(const std::string& file) {
  // Needs at least three leading digits. "003_x.sql" gives 3, while "00_x.sql" or "12.sql" give 0.
  int v = 0;
  std::size_t i = 0;
  for (; i < file.size() && file[i] >= '0' && file[i] <= '9'; ++i) v = v * 10 + (file[i] - '0');
  return i >= 3 ? v : 0;
}

bool hasRow(db::Connection& c, const std::string& sql) {
  db::ResultSet rs;
  c.run(sql, {}, &rs);
  // to_regclass returns one row holding NULL for a missing table, so a row alone does not prove
  // the table exists.
  return rs.rowCount() > 0 && !rs.isNull(0, 0);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> scripts(const std::string& backend) {
  QDir dir(QStringLiteral(":/schema/") + QString::fromStdString(backend));
  // Sorted by name here; the stable sort below keeps that order among scripts with equal versions.
  QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  std::vector<std::pair<std::string, std::string>> out;
  for (const QString& n : names) {
    QFile f(dir.filePath(n));
    if (!f.open(QIODevice::ReadOnly)) throw db::DbError("Cannot read schema script " + n.toStdString());
    out.emplace_back(n.toStdString(), f.readAll().toStdString());
  }
  // The compatibility script (no version) comes first, then by version.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return versionOf(a.first) < versionOf(b.first); });
  return out;
}

// On SQLite, sqlite3_exec runs every statement in the text in turn. The message comes from err, or
// from the handle when err is null, and err is freed before the throw.
void runScript(db::Connection& c, const std::string& sql) {
  if (isSqlite(c)) {
    auto* h = static_cast<sqlite3*>(c.native());
    char* err = nullptr;
    if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errmsg(h);
      sqlite3_free(err);
      throw db::DbError(msg);
    }
    return;
  }
  c.run(sql, {}, nullptr);
}

bool exists(db::Connection& c) {
  if (isSqlite(c))
    return hasRow(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'trevo_mat__nota_entrada'");
  return hasRow(c, "SELECT to_regclass('trevo_mat.nota_entrada')::text");
}

int version(db::Connection& c) {
  const bool lite = isSqlite(c);
  // Without a version table, nothing has been applied and the version is 0.
  bool table = lite ? hasRow(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'trevo__versao_esquema'")
                    : hasRow(c, "SELECT to_regclass('trevo.versao_esquema')::text");
  if (!table) return 0;
  db::ResultSet rs;
  c.run(lite ? "SELECT max(versao) FROM trevo__versao_esquema" : "SELECT max(versao) FROM trevo.versao_esquema", {}, &rs);
  return rs.rowCount() ? static_cast<int>(rs.intAt(0, 0)) : 0;
}

// The newest version the bundled scripts can bring the schema to.
int latestVersion(db::Connection& c) {
  int v = 0;
  for (const auto& [name, text] : scripts(backendOf(c))) v = std::max(v, versionOf(name));
  return v;
}

void create(db::Connection& c) {
  const bool lite = isSqlite(c);
  auto all = scripts(backendOf(c));
  const int have = version(c);
  for (const auto& [name, text] : all) {
    const int v = versionOf(name);
    // Versioned scripts already recorded are skipped. The compatibility script, version 0, runs on
    // every call.
    if (v != 0 && v <= have) continue;
    // The script and its version row commit together, so a failed script leaves no version
    // recorded.
    std::string sql = "BEGIN;\n" + text + "\n";
    if (v != 0) {
      sql += lite ? "INSERT INTO trevo__versao_esquema (versao, aplicada_em) VALUES (" + std::to_string(v) +
                        ", datetime('now', 'localtime'));\n"
                  : "INSERT INTO trevo.versao_esquema (versao, aplicada_em) VALUES (" + std::to_string(v) +
                        ", localtimestamp(0));\n";
    }
    sql += "COMMIT;";
    try {
      runScript(c, sql);
    } catch (const db::DbError& e) {
      try {
        runScript(c, "ROLLBACK;");
      } catch (const db::DbError&) {
        // Nothing was open: the failure came before BEGIN took effect.
      }
      // The script's file name is prefixed so the message shows which script failed.
      throw db::DbError(name + ": " + e.what());
    }
  }
}

// Role and password travel as bound parameters. On SQLite the function name uses the "__" form of
// a dotted name.
void setRolePassword(db::Connection& c, const std::string& role, const std::string& password) {
  std::vector<db::Value> params{db::Value(role), db::Value(password)};
  if (isSqlite(c))
    c.run("SELECT trevo__define_senha_role(?1, ?2)", params, nullptr);
  else
    c.run("SELECT trevo.define_senha_role($1, $2)", params, nullptr);
}

}  // namespace trevo::schema
