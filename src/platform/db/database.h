#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialect.h"
#include "session.h"

namespace trevo::db {

class Connection;
class Query;

// A named database object: alias, driver, parameter list, own login,
// after-connect event, adoption of a handle opened elsewhere.
class Database {
 public:
  explicit Database(std::string alias, Session& session = Session::defaultSession());
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& alias() const { return alias_; }
  Session& session() const { return session_; }

  std::string driverName;  // informative ("ORACLE", "SQLITE", ...)

  // "NAME=value" lines. Replacing them is only allowed without a connection.
  const std::vector<std::string>& params() const { return params_; }
  void setParams(std::vector<std::string> lines);
  // Value of NAME (case-insensitive); empty when absent.
  std::string param(std::string_view name) const;
  bool hasParam(std::string_view name) const;

  // Runs after a login of this object's own, never after adopt().
  std::function<void(Database&)> afterConnect;

  bool connected() const { return handle_ != nullptr; }
  bool adopted() const { return adopted_; }

  // Own login from the parameter list: "SERVER NAME" is the database URL,
  // "USER NAME" and "PASSWORD" the login. No dialog. Then afterConnect.
  void open();
  // Close every data set open on this database, then let go of an adopted
  // handle or close an own connection.
  void close();
  void closeDataSets();

  // Adopt a handle of this object's session (no after-connect step).
  void adopt(DbHandle h);
  // Let go of the adopted handle without closing it.
  void releaseHandle();
  DbHandle handle() const { return handle_; }

  // The connection, logging in first when there is none.
  Connection& connection();
  Dialect dialect();

 private:
  friend class Query;
  void attachQuery(Query* q);
  void detachQuery(Query* q);

  std::string alias_;
  Session& session_;
  std::vector<std::string> params_;
  DbHandle handle_ = nullptr;
  bool adopted_ = false;
  std::vector<Query*> queries_;
};

}  // namespace trevo::db
