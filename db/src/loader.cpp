#include "schema/loader.h"

#include <algorithm>

#include "platform/db/connection.h"
#include "platform/db/error.h"

namespace trevo::schema {

std::string tableName(db::Dialect d, std::string_view oracleName) {
  std::string lower(oracleName);
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (d != db::Dialect::SQLite) return lower;
  std::string out;
  for (char ch : lower) {
    if (ch == '.')
      out += "__";
    else
      out += ch;
  }
  return out;
}

std::string placeholder(db::Dialect d, int n) { return (d == db::Dialect::Postgres ? "$" : "?") + std::to_string(n); }

BulkInsert::BulkInsert(db::Connection& c, std::string_view oracleTable, std::vector<std::string> columns)
    : c_(c), table_(tableName(c.dialect(), oracleTable)), columns_(std::move(columns)) {
  // SQLite allows 32766 bound values per statement, PostgreSQL 65535; a few
  // hundred rows per statement already amortise the round trip.
  rowsPerStatement_ = std::max<std::size_t>(1, std::min<std::size_t>(500, 30000 / std::max<std::size_t>(1, columns_.size())));
  pending_.reserve(rowsPerStatement_ * columns_.size());
  fullStatement_ = statementFor(rowsPerStatement_);
}

BulkInsert::~BulkInsert() {
  try {
    flush();
  } catch (const db::DbError&) {
    // Destructors must not throw; callers that care call flush() themselves.
  }
}

std::string BulkInsert::statementFor(std::size_t rows) const {
  std::string sql = "INSERT INTO " + table_ + " (";
  for (std::size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + columns_[i];
  sql += ") VALUES ";
  int n = 1;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r ? ", (" : "(";
    for (std::size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + placeholder(c_.dialect(), n++);
    sql += ")";
  }
  return sql;
}

void BulkInsert::add(std::vector<db::Value> row) {
  if (row.size() != columns_.size())
    throw db::DbError("BulkInsert into " + table_ + ": " + std::to_string(row.size()) + " values for " +
                      std::to_string(columns_.size()) + " columns");
  for (auto& v : row) pending_.push_back(std::move(v));
  ++count_;
  if (pending_.size() == rowsPerStatement_ * columns_.size()) flush();
}

void BulkInsert::flush() {
  if (pending_.empty()) return;
  for (BulkInsert* p : parents_) p->flush();
  const std::size_t rows = pending_.size() / columns_.size();
  std::vector<db::Value> batch;
  batch.swap(pending_);
  pending_.reserve(rowsPerStatement_ * columns_.size());
  c_.run(rows == rowsPerStatement_ ? fullStatement_ : statementFor(rows), batch, nullptr);
}

}  // namespace trevo::schema
