/*
 * Runs statements through the platform's query layer and turns every result into plain text so
 * tests can compare rows across backends. A Runner hands its connection to a session of its own
 * and opens a database aliased "Data_Base" on it. Each query or exec builds a fresh Query on that
 * alias, binds parameters by name, and either reads every record through normalise or just
 * executes. Table looks columns up by name and never throws on an unknown one.
 * canonicalInvoiceRows regroups invoice query results for order-independent comparison.
 */
#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <strings.h>

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

namespace trevo::test {

// Checks run in a fixed order: null, integer, double, date, date-time, blob, and then plain text.
// A double is rounded to 6 decimals first, so 0.1 + 0.2 (0.30000000000000004) reads the same as
// 0.3.
std::string normalise(const db::Value& v) {
  if (v.isNull()) return "\\N";
  if (auto i = v.get<std::int64_t>()) return std::to_string(*i);
  if (auto d = v.get<double>()) {
    double r = std::round(*d * 1e6) / 1e6;
    // A tiny negative such as -1e-7 rounds to -0.0, which compares equal to 0; assigning 0
    // replaces it with +0 so formatNumber gets no sign to print.
    if (r == 0) r = 0;  // no "-0"
    return db::formatNumber(r);
  }
  if (auto d = v.get<db::Date>()) return db::isoDate(*d);
  if (auto d = v.get<db::DateTime>()) return db::isoDateTime(*d);
  // Only the byte count is kept, so two blobs of equal size compare equal.
  if (auto b = v.blob()) return "<blob " + std::to_string(b->bytes.size()) + ">";
  return v.toText();
}

// Linear scan where the first case-insensitive match wins.
int Table::col(const std::string& name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (strcasecmp(columns[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> Table::column(const std::string& name) const {
  int c = col(name);
  std::vector<std::string> out;
  // A missing column yields a placeholder on each row rather than failing, so an assertion shows
  // which name was wrong. On a table with no rows the result is empty either way.
  for (const auto& r : rows) out.push_back(c < 0 ? "<no column " + name + ">" : r[c]);
  return out;
}

std::vector<std::vector<std::string>> Table::pick(const std::vector<std::string>& names) const {
  std::vector<std::vector<std::string>> out;
  for (const auto& r : rows) {
    std::vector<std::string> row;
    for (const auto& n : names) {
      int c = col(n);
      // Same placeholder rule as column(), applied to each requested name.
      row.push_back(c < 0 ? "<no column " + n + ">" : r[c]);
    }
    out.push_back(std::move(row));
  }
  return out;
}

// The raw pointer is taken before c is moved into the session, because c no longer holds the
// connection after the hand-over; connection() returns through it.
Runner::Runner(std::unique_ptr<db::Connection> c) {
  conn_ = c.get();
  session_ = std::make_unique<db::Session>("test");
  // The name given here is the alias that query() and exec() pass to each Query.
  database_ = std::make_unique<db::Database>("Data_Base", *session_);
  database_->adopt(session_->addConnection(std::move(c)));
}

// database_ is declared after session_, so it is destroyed first. The explicit close runs while
// the session it was built on still exists.
Runner::~Runner() {
  database_->close();
  database_.reset();
}

namespace {
// Each pair is bound by its name through q.param. The names must match the statement's parameters
// as spelled, e.g. "1" for the positional lookups.
void bindAll(db::Query& q, const Params& params) {
  for (const auto& [name, value] : params) q.param(name).setValue(value);
}
}  // namespace

// Opens the statement, copies every field of every record as normalised text, then closes. The
// Query lives only for this call.
Table Runner::query(const std::vector<std::string>& lines, const Params& params) {
  db::Query q("Data_Base", *session_);
  q.setSql(lines);
  bindAll(q, params);
  q.open();
  Table t;
  t.columns = q.fieldNames();
  for (std::size_t r = 0; r < q.recordCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < q.fieldCount(); ++c) row.push_back(normalise(q.valueAt(r, c)));
    t.rows.push_back(std::move(row));
  }
  q.close();
  return t;
}

// Executes with no result set. Failures surface from execSql to the caller, as the role test
// expects of a db::DbError.
void Runner::exec(const std::vector<std::string>& lines, const Params& params) {
  db::Query q("Data_Base", *session_);
  q.setSql(lines);
  bindAll(q, params);
  q.execSql();
}

// Walks runs of consecutive rows with equal SEQUENCIAL_NOTA_ENTRADA. Within a run, a non-null
// FORNECEDOR marks the row carrying the head columns. Every index comes straight from col, so the
// key, the marker and each head column must be among the table's columns.
Table canonicalInvoiceRows(const Table& t, const std::vector<std::string>& headColumns) {
  const int key = t.col("SEQUENCIAL_NOTA_ENTRADA");
  const int marker = t.col("FORNECEDOR");
  std::vector<int> heads;
  for (const auto& h : headColumns) heads.push_back(t.col(h));
  Table out;
  out.columns = t.columns;
  std::size_t i = 0;
  while (i < t.rows.size()) {
    std::size_t j = i;
    while (j < t.rows.size() && t.rows[j][key] == t.rows[i][key]) ++j;
    std::vector<std::vector<std::string>> group(t.rows.begin() + static_cast<long>(i), t.rows.begin() + static_cast<long>(j));
    std::vector<std::string> headValues;
    int carriers = 0;
    for (auto& row : group) {
      if (row[marker] != "\\N") {
        ++carriers;
        // With several carriers, the last one's values are kept; the EXPECT below reports the
        // count.
        headValues.clear();
        for (int h : heads) headValues.push_back(row[h]);
      }
      // Head columns are blanked on every row before sorting, so the carrier's values cannot
      // decide the order.
      for (int h : heads) row[h] = "\\N";
    }
    // Zero carriers leaves headValues empty, so nothing is restored and this check fails. For
    // example, a run of three rows with FORNECEDOR only on the second gives carriers == 1.
    EXPECT_EQ(carriers, 1) << "invoice " << t.rows[i][key] << " carries its invoice columns on " << carriers << " rows";
    // Plain lexicographic order of the rows' text, which holds the same on both backends.
    std::sort(group.begin(), group.end());
    if (!headValues.empty())
      for (std::size_t k = 0; k < heads.size(); ++k) group.front()[heads[k]] = headValues[k];
    for (auto& row : group) out.rows.push_back(std::move(row));
    i = j;
  }
  return out;
}

}  // namespace trevo::test
