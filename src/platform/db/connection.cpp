/*
 * Picks a driver from the URL prefix and passes it the rest of the URL. It also upper-cases column
 * names that are plain lower-case identifiers. The prefixes are tested in order: sqlite:, then a
 * PostgreSQL URL or conninfo, then qt:. Any other URL throws DbError.
 */
#include "connection.h"

#include "drivers.h"
#include "error.h"

namespace trevo::db {

namespace {
bool startsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }
}  // namespace

std::unique_ptr<Connection> connect(const ConnectOptions& o, bool create) {
  const std::string& u = o.url;
  if (startsWith(u, "sqlite:")) {
    std::string path = u.substr(7);
    if (startsWith(path, "//")) path = path.substr(2);
    if (path.empty()) throw DbError("Bad database URL: sqlite: needs a file path");
    return drivers::openSqlite(path, o, create);
  }
  // A URL with an '=' anywhere is taken as a libpq conninfo string such as "host=h dbname=d". This
  // test runs before the qt: test.
  if (startsWith(u, "postgresql://") || startsWith(u, "postgres://") || u.find('=') != std::string::npos)
    return drivers::openPostgres(o);
  if (startsWith(u, "qt:")) {
    // Searches for a colon from index 3, so "qt:QOCI:prod" splits into driver "QOCI" and name
    // "prod". Any later colons stay in the name.
    auto colon = u.find(':', 3);
    if (colon == std::string::npos) throw DbError("Bad database URL: use qt:DRIVER:name");
    return drivers::openQtSql(u.substr(3, colon - 3), u.substr(colon + 1), o);
  }
  throw DbError("Bad database URL '" + u + "': use sqlite:PATH or postgresql://user@host:port/db");
}

namespace drivers {

std::string oracleColumnName(std::string name) {
  bool plain = !name.empty();
  bool hasUpper = false;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') hasUpper = true;
    else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')) plain = false;
  }
  // Only a name made wholly of lower-case letters, digits, '_', '$' and '#' is upper-cased. So
  // "order_id" becomes "ORDER_ID", while "OrderId", "a b" and "" come back unchanged.
  if (plain && !hasUpper)
    for (auto& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

}  // namespace drivers
}  // namespace trevo::db
