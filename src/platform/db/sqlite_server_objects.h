#pragma once
// The embedded database has no stored procedures: the server objects the
// module calls by name (company package, error wording, accounting check,
// rights) are C++ functions registered on every SQLite connection.
struct sqlite3;

namespace trevo::db {

struct SqliteConnState;

// Call after installOracleCompat on every new connection; st must outlive db.
void installServerObjects(sqlite3* db, SqliteConnState* st);

}  // namespace trevo::db
