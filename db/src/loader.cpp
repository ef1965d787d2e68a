/*
 * Maps dotted table names to each backend's form and loads rows into one table in batches.
 * BulkInsert stores the values of each added row end to end in pending_. When a batch fills, or
 * when flush() or the destructor runs, the rows go out as one multi-row INSERT, or as a COPY FROM
 * STDIN on PostgreSQL. Tables in parents_ are flushed first, so their rows reach the database
 * before this table's.
 */
#include "schema/loader.h"

#include <libpq-fe.h>

#include <algorithm>

#include "platform/db/connection.h"
#include "platform/db/error.h"

namespace trevo::schema {

// Lowercases ASCII letters only. On SQLite each '.' becomes "__", so "TREVO_MAT.NOTA_ENTRADA"
// turns into "trevo_mat__nota_entrada". Other dialects keep the dot.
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

// For example, n = 3 gives "$3" on PostgreSQL and "?3" on any other dialect.
std::string placeholder(db::Dialect d, int n) { return (d == db::Dialect::Postgres ? "$" : "?") + std::to_string(n); }

// With 12 columns, 30000 / 12 = 2500 is capped at 500 rows. With 100 columns the limit is 300
// rows. On PostgreSQL, 500 becomes 10000 rows per COPY. With zero columns the divisor is clamped
// to 1, so the limit is 500.
BulkInsert::BulkInsert(db::Connection& c, std::string_view oracleTable, std::vector<std::string> columns)
    : c_(c), table_(tableName(c.dialect(), oracleTable)), columns_(std::move(columns)) {
  // SQLite allows 32766 bound values per statement, PostgreSQL 65535; a few
  // hundred rows per statement already amortise the round trip.
  rowsPerStatement_ = std::max<std::size_t>(1, std::min<std::size_t>(500, 30000 / std::max<std::size_t>(1, columns_.size())));
  // One COPY carries many more rows than one statement.
  if (c.dialect() == db::Dialect::Postgres) rowsPerStatement_ *= 20;
  // One batch is exactly the size at which add() flushes, so the buffer never grows past this
  // reservation.
  pending_.reserve(rowsPerStatement_ * columns_.size());
  // The full-batch INSERT text is built once and reused for every full batch. PostgreSQL goes
  // through COPY, so it needs no statement text.
  if (c.dialect() != db::Dialect::Postgres) fullStatement_ = statementFor(rowsPerStatement_);
}

BulkInsert::~BulkInsert() {
  try {
    flush();
  } catch (const db::DbError&) {
    // Destructors must not throw; callers that care call flush() themselves.
  }
}

// Placeholders are numbered across the whole statement, in the same order as the values in
// pending_. With columns (a, b), 2 rows and PostgreSQL, this gives "INSERT INTO t (a, b) VALUES
// ($1, $2), ($3, $4)".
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

// A row of the wrong length is rejected before any value is appended, so pending_ always holds
// whole rows. The equality test below works because each add() appends exactly columns_.size()
// values. count_ also counts rows that were already flushed.
void BulkInsert::add(std::vector<db::Value> row) {
  if (row.size() != columns_.size())
    throw db::DbError("BulkInsert into " + table_ + ": " + std::to_string(row.size()) + " values for " +
                      std::to_string(columns_.size()) + " columns");
  for (auto& v : row) pending_.push_back(std::move(v));
  ++count_;
  if (pending_.size() == rowsPerStatement_ * columns_.size()) flush();
}

namespace {

// COPY's text format: tab-separated, \N for null, backslash escapes.
void copyField(std::string& out, const db::Value& v) {
  // In COPY text format, \N marks a null field.
  if (v.isNull()) {
    out += "\\N";
    return;
  }
  if (auto b = v.blob()) {
    static const char hex[] = "0123456789abcdef";
    // COPY first turns "\\x" into "\x", and bytea then reads the hex digits that follow. A byte
    // 0xAB is written as "ab".
    out += "\\\\x";
    for (unsigned char ch : b->bytes) {
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
    return;
  }
  // Dates, date-times and doubles get explicit formats; every other value uses its text form.
  std::string t;
  if (auto d = v.get<db::Date>()) t = db::isoDate(*d);
  else if (auto dt = v.get<db::DateTime>()) t = db::isoDateTime(*dt);
  else if (auto f = v.get<double>()) t = db::formatNumber(*f);
  else t = v.toText();
  // Backslash, tab, newline and carriage return would otherwise be read as COPY escapes or
  // delimiters.
  for (char ch : t) {
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += ch;
    }
  }
}

// The libpq message ends in a newline; trailing newlines and spaces are removed so the text fits
// in one line.
std::string pgError(PGconn* c) {
  std::string m = PQerrorMessage(c);
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

}  // namespace

// PostgreSQL takes the rows through COPY, by far its fastest way in.
void BulkInsert::copyToPostgres() {
  auto* pg = static_cast<PGconn*>(c_.native());
  std::string sql = "COPY " + table_ + " (";
  for (std::size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + columns_[i];
  sql += ") FROM STDIN";
  PGresult* r = PQexec(pg, sql.c_str());
  const bool started = PQresultStatus(r) == PGRES_COPY_IN;
  PQclear(r);
  // If the server did not enter COPY_IN state, no data is sent.
  if (!started) throw db::DbError(pgError(pg));
  std::string data;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    copyField(data, pending_[i]);
    // Every columns_.size()-th field ends its row with a newline; the others end with a tab. With
    // 3 columns, fields 0 and 1 get tabs and field 2 gets a newline.
    data += (i + 1) % columns_.size() == 0 ? '\n' : '\t';
  }
  // The buffer is emptied before sending, so a failed COPY does not leave these rows waiting for
  // another attempt.
  pending_.clear();
  bool ok = PQputCopyData(pg, data.data(), static_cast<int>(data.size())) == 1;
  // If the data could not be sent, the COPY is ended with an error message so that the server
  // aborts it.
  ok = PQputCopyEnd(pg, ok ? nullptr : "client failure") == 1 && ok;
  std::string error;
  // Every result is drained until null before the connection can take another command. Only the
  // first error is kept.
  while (PGresult* res = PQgetResult(pg)) {
    if (PQresultStatus(res) != PGRES_COMMAND_OK && error.empty()) error = PQresultErrorMessage(res);
    PQclear(res);
  }
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  // A server-reported error is thrown ahead of a client-side send failure.
  if (!error.empty()) throw db::DbError(error);
  if (!ok) throw db::DbError(pgError(pg));
}

void BulkInsert::flush() {
  // An empty table does nothing here, and then its parents are not flushed either.
  if (pending_.empty()) return;
  for (BulkInsert* p : parents_) p->flush();
  if (c_.dialect() == db::Dialect::Postgres) return copyToPostgres();
  const std::size_t rows = pending_.size() / columns_.size();
  std::vector<db::Value> batch;
  // The swap leaves pending_ empty even if run() throws.
  batch.swap(pending_);
  pending_.reserve(rowsPerStatement_ * columns_.size());
  // A partial batch, such as 137 rows, gets its own statement text. A full batch reuses
  // fullStatement_.
  c_.run(rows == rowsPerStatement_ ? fullStatement_ : statementFor(rows), batch, nullptr);
}

}  // namespace trevo::schema
