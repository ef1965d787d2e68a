/*
 * Turns Oracle-dialect statement text into what the connected backend runs, and caches the result
 * per dialect and text. For Oracle the text is kept as is and its parameter names are upper-cased.
 * Other dialects go through sql::translate, which supplies the rewritten statements and the
 * placeholder order.
 */
#include "dialect.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "sql/tokenizer.h"
#include "sql/translate.h"

namespace trevo::db {

const char* dialectName(Dialect d) {
  switch (d) {
    case Dialect::Oracle: return "oracle";
    case Dialect::SQLite: return "sqlite";
    case Dialect::Postgres: return "postgres";
  }
  return "unknown";
}

std::vector<std::string> parameterNames(std::string_view sqlText) {
  std::vector<std::string> names;
  std::vector<std::string> upper;
  for (const sql::Token& t : sql::tokenize(sqlText)) {
    if (t.kind != sql::Tok::Param) continue;
    std::string name = t.paramName();
    std::string key = sql::upperAscii(name);
    bool seen = false;
    // Names match case-insensitively, so ":id" followed by ":ID" yields one name, "id", in its
    // first spelling.
    for (const std::string& u : upper) seen = seen || u == key;
    if (seen) continue;
    upper.push_back(std::move(key));
    names.push_back(std::move(name));
  }
  return names;
}

Adapted adapt(Dialect target, std::string_view oracleSql) {
  Adapted a;
  if (target == Dialect::Oracle) {
    // The server speaks the text itself; the driver binds by name.
    a.statements.emplace_back(oracleSql);
    for (std::string& n : parameterNames(oracleSql)) a.paramNames.push_back(sql::upperAscii(n));
    // Oracle text is not translated. Whether it returns rows is learnt by running it through the
    // SQLite translation and keeping only that flag, so text that translate() rejects throws here
    // as well.
    const sql::Translation probe = sql::translate(Dialect::SQLite, oracleSql);
    a.returnsRows = probe.returnsRows;
    return a;
  }
  sql::Translation t = sql::translate(target, oracleSql);
  a.statements = std::move(t.statements);
  a.paramNames = std::move(t.paramNames);
  a.returnsRows = t.returnsRows;
  return a;
}

const Adapted& adaptCached(Dialect target, std::string_view oracleSql) {
  // Entries are never removed, so references handed out stay valid.
  static std::mutex mutex;
  static std::map<std::pair<Dialect, std::string>, std::unique_ptr<Adapted>, std::less<>> cache;
  std::lock_guard lock(mutex);
  auto key = std::make_pair(target, std::string(oracleSql));
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  // adapt() runs while the lock is held, so concurrent first uses of one text adapt it once. If
  // adapt() throws, nothing is cached and the next call tries again.
  auto adapted = std::make_unique<Adapted>(adapt(target, oracleSql));
  const Adapted& ref = *adapted;
  cache.emplace(std::move(key), std::move(adapted));
  return ref;
}

}  // namespace trevo::db
