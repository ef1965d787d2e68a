/*
 * Keeps a session's registry of Database objects, found by alias without regard to case, and owns
 * connections wrapped in Owned records whose addresses serve as opaque DbHandles. Databases
 * register through attach and detach; connectionOf checks that a handle belongs to this session
 * before turning it back into a connection.
 */
#include "session.h"

#include <algorithm>

#include "ci_string.h"
#include "connection.h"
#include "database.h"
#include "error.h"

namespace trevo::db {

struct Session::Owned {
  std::unique_ptr<Connection> conn;
};

Session::Session(std::string name) : name_(std::move(name)) {}
Session::~Session() = default;

Session& Session::defaultSession() {
  // Built on first call and shared by every caller in the process.
  static Session s("Default");
  return s;
}

Database* Session::findDatabase(std::string_view alias) const {
  for (Database* d : databases_)
    if (iequals(d->alias(), alias)) return d;
  return nullptr;
}

Database& Session::database(std::string_view alias) const {
  if (Database* d = findDatabase(alias)) return *d;
  throw DbError("Unknown database alias: " + std::string(alias));
}

DbHandle Session::addConnection(std::unique_ptr<Connection> c) {
  connections_.push_back(std::make_unique<Owned>(Owned{std::move(c)}));
  // The handle is the Owned record's address, which stays valid as the vector grows, until
  // closeConnection.
  return connections_.back().get();
}

void Session::closeConnection(DbHandle h) {
  // A handle this session does not own removes nothing.
  std::erase_if(connections_, [h](auto& o) { return o.get() == h; });
}

bool Session::owns(DbHandle h) const {
  return h && std::any_of(connections_.begin(), connections_.end(), [h](auto& o) { return o.get() == h; });
}

Connection& Session::connectionOf(DbHandle h) const {
  // Checks membership before the cast, so a null handle or one from another session throws instead
  // of being dereferenced.
  if (!owns(h)) throw DbError("Database handle owned by a different session");
  return *static_cast<Owned*>(h)->conn;
}

void Session::attach(Database* d) { databases_.push_back(d); }
void Session::detach(Database* d) { std::erase(databases_, d); }

}  // namespace trevo::db
