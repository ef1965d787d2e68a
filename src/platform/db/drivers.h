#pragma once
// Driver constructors behind connect(); one file per backend.
#include <memory>

#include "connection.h"

namespace trevo::db::drivers {

std::unique_ptr<Connection> openSqlite(const std::string& path, const ConnectOptions& o, bool create);
std::unique_ptr<Connection> openPostgres(const ConnectOptions& o);
// Oracle (or anything Qt has a driver for) through QtSql: "qt:QOCI:service".
std::unique_ptr<Connection> openQtSql(const std::string& driver, const std::string& name, const ConnectOptions& o);

// Oracle reports unquoted names in upper case; a backend that folds them to
// lower case (PostgreSQL), or keeps them as written, is brought in line.
std::string oracleColumnName(std::string name);

}  // namespace trevo::db::drivers
