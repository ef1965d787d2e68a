#pragma once
// Driver level: one live connection to a backend. Above this sit Database and
// Query, which speak Oracle text and named parameters.
#include <memory>
#include <span>
#include <string>

#include "dialect.h"
#include "result_set.h"
#include "value.h"

namespace trevo::db {

struct ConnectOptions {
  std::string url;       // sqlite:PATH | postgresql://... | host=... conninfo | qt:DRIVER:name
  std::string user;      // may be empty (taken from the URL or the environment)
  std::string password;  // never logged, never part of describe()
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  // Runs one already adapted statement; params[i] binds placeholder i+1.
  // With out == nullptr the statement's rows, if any, are discarded.
  virtual void run(const std::string& sql, std::span<const Value> params, ResultSet* out) = 0;
  virtual std::string describe() const = 0;  // the URL without secrets
  virtual std::string user() const = 0;
  virtual void* native() = 0;                  // sqlite3*, PGconn*, ...
};

// Throws DbError with a one-line message for a bad URL, a missing file or a
// refused login. A sqlite: URL never creates a missing file unless create.
std::unique_ptr<Connection> connect(const ConnectOptions& opts, bool create = false);

}  // namespace trevo::db
