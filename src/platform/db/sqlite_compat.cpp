#include "sqlite_compat.h"

#include <sqlite3.h>

namespace trevo::db {

void installOracleCompat(sqlite3* db, SqliteConnState* st) {
  (void)db;
  (void)st;
}

}  // namespace trevo::db
