#pragma once
// Runs the module's statements the way the module does (a Query on the alias
// "Data_Base" of a session of its own) and gives back the rows as text, so
// that rows from SQLite and PostgreSQL compare directly.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/value.h"

namespace trevo::db {
class Connection;
class Database;
class Session;
}  // namespace trevo::db

namespace trevo::test {

// null -> "\N"; numbers rounded to 6 decimals in their shortest form (an
// integer stored as 10 and a float 10.0 both read "10"); dates ISO.
std::string normalise(const db::Value& v);

struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  int col(const std::string& name) const;  // -1 if absent (case-insensitive)
  std::vector<std::string> column(const std::string& name) const;
  // The rows restricted to some columns, in the given order.
  std::vector<std::vector<std::string>> pick(const std::vector<std::string>& names) const;
};

using Params = std::vector<std::pair<std::string, db::Value>>;

class Runner {
 public:
  explicit Runner(std::unique_ptr<db::Connection> c);
  ~Runner();
  Table query(const std::vector<std::string>& lines, const Params& params = {});
  void exec(const std::vector<std::string>& lines, const Params& params = {});
  db::Connection& connection() { return *conn_; }

 private:
  std::unique_ptr<db::Session> session_;
  std::unique_ptr<db::Database> database_;
  db::Connection* conn_ = nullptr;
};

// The invoice queries give the invoice-level columns on one row of each
// invoice, and which tax group gets that row is not fixed. This puts the
// rows of each invoice in a fixed order and moves those columns to its first
// row, after checking that exactly one row carried them.
Table canonicalInvoiceRows(const Table& t, const std::vector<std::string>& headColumns);

}  // namespace trevo::test
