#pragma once
// Creates and upgrades the database: the versioned scripts of db/sqlite or
// db/postgres, embedded in this library, applied in order on a connection.
#include <string>
#include <vector>

namespace trevo::db {
class Connection;
}

namespace trevo::schema {

// Highest script version applied to this database; 0 for an empty one.
int version(db::Connection& c);

// Highest script version this build carries for the connection's backend.
int latestVersion(db::Connection& c);

// Applies the scripts newer than version(c), each in its own transaction, and
// records each one. On PostgreSQL the dialect's compatibility script runs
// first, every time. Running it on an up-to-date database changes nothing.
void create(db::Connection& c);

// True when the database already holds the module's tables.
bool exists(db::Connection& c);

// Stores the role password as a salted hash (never the password itself).
void setRolePassword(db::Connection& c, const std::string& role, const std::string& password);

// Runs a script of several statements (no parameters). SQLite scripts run
// through sqlite3_exec, PostgreSQL ones as one simple-protocol string.
void runScript(db::Connection& c, const std::string& sql);

// The embedded script texts, by file name, for one backend ("sqlite" or
// "postgres"), in the order they apply.
std::vector<std::pair<std::string, std::string>> scripts(const std::string& backend);

}  // namespace trevo::schema
