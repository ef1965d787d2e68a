#pragma once
// SQLite lacks several Oracle built-ins the adapted statements rely on. They
// are registered per connection, together with the per-connection state they
// read (the logged-in user, the selected company, the date form of ||).
#include <string>

struct sqlite3;

namespace trevo::db {

struct SqliteConnState {
  std::string user;       // connected user name, as given at login
  double company = 0;     // company chosen by the session (server objects read it)
  bool dmyDates = true;   // dates print as dd/mm/yyyy in ||, else ISO
};

// Registers every function the SQLite translation emits, the Unicode-aware
// upper/lower overrides and case-sensitive LIKE. st must outlive db.
void installOracleCompat(sqlite3* db, SqliteConnState* st);

}  // namespace trevo::db
