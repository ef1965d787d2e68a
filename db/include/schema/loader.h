#pragma once
// Fast row loading for the demo and the test fixtures: many rows per round
// trip, as multi-row INSERT statements with bound values on SQLite and
// through COPY on PostgreSQL.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dialect.h"
#include "platform/db/value.h"

namespace trevo::db {
class Connection;
}

namespace trevo::schema {

// Physical name of an Oracle-named object ("TREVO_MAT.NOTA_ENTRADA") on a
// backend: trevo_mat__nota_entrada on SQLite, trevo_mat.nota_entrada on
// PostgreSQL.
std::string tableName(db::Dialect d, std::string_view oracleName);

// Positional placeholder n (1-based) of the backend: ?n or $n.
std::string placeholder(db::Dialect d, int n);

class BulkInsert {
 public:
  BulkInsert(db::Connection& c, std::string_view oracleTable, std::vector<std::string> columns);
  // Rows still buffered are sent; call flush() first to see errors.
  ~BulkInsert();
  BulkInsert(const BulkInsert&) = delete;
  BulkInsert& operator=(const BulkInsert&) = delete;

  // Rows of `parent` are sent before any of this table's, so that foreign
  // keys hold at every statement.
  void dependsOn(BulkInsert& parent) { parents_.push_back(&parent); }

  void add(std::vector<db::Value> row);
  void flush();
  std::size_t count() const { return count_; }

 private:
  std::string statementFor(std::size_t rows) const;
  void copyToPostgres();

  db::Connection& c_;
  std::string table_;
  std::vector<std::string> columns_;
  std::size_t rowsPerStatement_;
  std::vector<db::Value> pending_;
  std::size_t count_ = 0;
  std::string fullStatement_;
  std::vector<BulkInsert*> parents_;
};

}  // namespace trevo::schema
