#pragma once
// The embedded database has no stored procedures: the server objects the
// module calls by name (company package, error wording, accounting check,
// rights) are C++ functions registered on every SQLite connection.
struct sqlite3;

namespace trevo::db {

struct SqliteConnState;

// Call after installOracleCompat on every new connection; st must outlive db.
// Takes the connection's trace callback (sqlite3_trace_v2) for its close
// notice, which finalizes the statements it keeps.
void installServerObjects(sqlite3* db, SqliteConnState* st);

}  // namespace trevo::db
