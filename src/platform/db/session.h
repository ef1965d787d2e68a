#pragma once
// Sessions own connections. The host and the module it loads share the
// process's default session (this library is shared for that reason), so a
// handle the host opened can be adopted by the module's Database object.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trevo::db {

class Connection;
class Database;

// Opaque connection handle that can cross the host/module boundary.
using DbHandle = void*;

class Session {
 public:
  explicit Session(std::string name);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  static Session& defaultSession();
  const std::string& name() const { return name_; }

  // Databases are found by alias without regard to case.
  Database* findDatabase(std::string_view alias) const;
  // Throws DbError "Unknown database alias: X" when absent.
  Database& database(std::string_view alias) const;

  // A connection owned by this session, for handing over.
  DbHandle addConnection(std::unique_ptr<Connection> c);
  // Closes a connection that this session owns (the handle becomes invalid).
  void closeConnection(DbHandle h);
  bool owns(DbHandle h) const;
  // The connection behind a handle of this session; throws
  // "Database handle owned by a different session" otherwise.
  Connection& connectionOf(DbHandle h) const;

 private:
  friend class Database;
  void attach(Database* d);
  void detach(Database* d);

  std::string name_;
  std::vector<Database*> databases_;
  struct Owned;
  std::vector<std::unique_ptr<Owned>> connections_;
};

}  // namespace trevo::db
