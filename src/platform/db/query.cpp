/*
 * Runs a statement through the session's database connection and keeps its rows in a ResultSet
 * that a bidirectional cursor walks. Changing the text or the alias closes the query, and reparse
 * rebuilds the parameter list from the joined text. open() first copies master-field values into
 * parameters of the same name, then runs the statements adapted to the connection's dialect and
 * keeps rows only from the last one. Edits go into pending_, post() moves them into cache_, and
 * valueAt reads pending over cache over stored rows. Attached data sources are told of row moves,
 * opens, closes and posted edits.
 */
#include "query.h"

#include <algorithm>

#include "ci_string.h"
#include "connection.h"
#include "data_source.h"
#include "database.h"
#include "dialect.h"
#include "error.h"

namespace trevo::db {

void Param::setValue(const Value& v) {
  value_ = v;
  // Only an untyped null leaves the parameter's type in place; a non-null value, or a null that
  // carries a type such as Value::null(Type::Text), replaces it.
  if (!v.isNull() || v.type() != Type::Null) type_ = v.type();
}

// ---------------------------------------------------------------- Field

const std::string& Field::name() const { return q_->rs_.columnName(col_); }
// A closed or empty query yields a default Value; otherwise the read goes through Query::valueAt,
// so pending and posted edits show.
Value Field::value() const { return q_->active_ && !q_->isEmpty() ? q_->valueAt(q_->row_, col_) : Value(); }
bool Field::isNull() const { return value().isNull(); }
std::string Field::asString() const { return value().toText(); }
std::int64_t Field::asInteger() const { return value().toInt(); }
double Field::asFloat() const { return value().toFloat(); }
std::optional<DateTime> Field::asDateTime() const { return value().toDateTime(); }
std::optional<Date> Field::asDate() const { return value().toDate(); }

// ---------------------------------------------------------------- Query

Query::Query(std::string databaseAlias, Session& session) : alias_(std::move(databaseAlias)), session_(session) {}

Query::~Query() {
  try {
    // A throwing afterClose handler or detach must not escape a destructor, so the error is
    // dropped.
    close();
  } catch (...) {
  }
  setMasterSource(nullptr);
  // Iterates a copy, since sources_ may change while each source is being reset.
  auto srcs = sources_;
  for (DataSource* s : srcs) s->setDataSet(nullptr);
  // openOn_ is still set here only if close() threw before clearing it.
  if (openOn_) openOn_->detachQuery(this);
}

void Query::setDatabaseAlias(std::string alias) {
  close();
  alias_ = std::move(alias);
}

void Query::setSql(std::vector<std::string> lines) {
  close();
  lines_ = std::move(lines);
  reparse();
}

void Query::addLine(std::string line) {
  close();
  lines_.push_back(std::move(line));
  reparse();
}

std::string Query::text() const {
  std::string t;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) t += '\n';
    t += lines_[i];
  }
  return t;
}

// Keeps each surviving name's old Param with its value and type, takes a declared type for new
// names (Type::Null if none), and drops names no longer in the text. Example: old params ID=5 and
// X, new text uses :id and :NAME, so the result is ID=5 and a fresh NAME.
void Query::reparse() {
  std::vector<Param> fresh;
  for (auto& n : parameterNames(text())) {
    if (Param* old = findParam(n)) {
      fresh.push_back(*old);
      continue;
    }
    auto d = declared_.find(upperAscii(n));
    fresh.emplace_back(n, d == declared_.end() ? Type::Null : d->second);
  }
  params_ = std::move(fresh);
}

Param* Query::findParam(std::string_view name) {
  for (auto& p : params_)
    if (iequals(p.name(), name)) return &p;
  return nullptr;
}

Param& Query::param(std::string_view name) {
  if (Param* p = findParam(name)) return *p;
  throw DbError("Parameter '" + std::string(name) + "' not found");
}

void Query::declareParam(std::string_view name, Type t) {
  // Keyed in upper case so reparse finds it whatever case the text uses; an existing parameter is
  // retyped only while it is still null, so a bound value survives.
  declared_[upperAscii(name)] = t;
  if (Param* p = findParam(name); p && p->isNull()) p->setNull(t);
}

Database& Query::database() const { return session_.database(alias_); }

namespace {

// Builds the positional list in the order the adapted statement names its parameters; a repeated
// name gets the same value each time, and a name with no Param gets a default Value.
std::vector<Value> orderedValues(const Adapted& a, std::vector<Param>& params, Dialect d) {
  std::vector<Value> vals;
  vals.reserve(a.paramNames.size());
  for (auto& n : a.paramNames) {
    auto it = std::find_if(params.begin(), params.end(), [&](const Param& p) { return iequals(p.name(), n); });
    Value v = it == params.end() ? Value() : it->value();
    // Oracle stores the empty string as NULL; the other backends must see
    // the same thing to select the same rows.
    if (d != Dialect::Oracle) {
      if (auto s = v.get<std::string>(); s && s->empty()) v = Value::null(Type::Text);
    }
    vals.push_back(std::move(v));
  }
  return vals;
}

}  // namespace

void Query::open() {
  // An open query is not re-run; close first to refresh.
  if (active_) return;
  // Parameters named like the master's fields follow its current row.
  if (master_ && master_->dataSet()) {
    Query* m = master_->dataSet();
    for (auto& p : params_) {
      int c = m->fieldIndex(p.name());
      if (c < 0) continue;
      // A closed or empty master clears the parameter to a typed null rather than keeping the
      // previous row's value.
      if (m->active() && !m->isEmpty())
        p.setValue(m->valueAt(m->recNo(), c));
      else
        p.clear();
    }
  }
  // Runs after the master values are copied, so a handler can still override them.
  if (beforeOpen) beforeOpen(*this);
  Database& db = database();
  Connection& conn = db.connection();
  const Adapted& a = adaptCached(conn.dialect(), text());
  std::vector<Value> vals = orderedValues(a, params_, conn.dialect());
  rs_.clear();
  for (std::size_t i = 0; i < a.statements.size(); ++i) {
    bool last = i + 1 == a.statements.size();
    // Earlier statements run without a result set, so their rows are dropped. If any run throws,
    // active_ stays false and no event fires.
    conn.run(a.statements[i], vals, last ? &rs_ : nullptr);
  }
  cache_.clear();
  pending_.clear();
  active_ = true;
  row_ = 0;
  bof_ = true;
  eof_ = rs_.rowCount() == 0;
  openOn_ = &db;
  db.attachQuery(this);
  if (afterOpen) afterOpen(*this);
  notifyStateChanged();
}

void Query::execSql() {
  // Closes the query and runs every statement without keeping rows; the query stays closed.
  close();
  Database& db = database();
  Connection& conn = db.connection();
  const Adapted& a = adaptCached(conn.dialect(), text());
  std::vector<Value> vals = orderedValues(a, params_, conn.dialect());
  for (auto& s : a.statements) conn.run(s, vals, nullptr);
}

void Query::close() {
  // Returning early on an inactive query makes afterClose and the Closed event fire once per open.
  if (!active_) return;
  active_ = false;
  rs_.clear();
  cache_.clear();
  pending_.clear();
  row_ = 0;
  eof_ = bof_ = true;
  if (openOn_) openOn_->detachQuery(this);
  openOn_ = nullptr;
  if (afterClose) afterClose(*this);
  notifyStateChanged();
}

void Query::moveTo(std::size_t row) {
  if (!active_) throw DbError("Cannot perform this operation on a closed dataset");
  std::size_t n = rs_.rowCount();
  if (n == 0) {
    eof_ = bof_ = true;
    return;
  }
  // Clamps past the end: with 5 rows, moveTo(9) lands on row 4. Pending edits are dropped even
  // when the row does not change, and RowChanged fires only on a real move.
  std::size_t target = std::min(row, n - 1);
  bool moved = target != row_;
  pending_.clear();
  row_ = target;
  bof_ = false;
  eof_ = false;
  if (moved) notifyRowChanged();
}

void Query::first() {
  moveTo(0);
  // moveTo cleared bof_; first() restores it because the cursor now sits on the first row.
  bof_ = true;
  eof_ = rs_.rowCount() == 0;
}

void Query::last() {
  // On a closed or empty query only eof_ is set, without the closed-dataset error.
  if (rs_.rowCount()) moveTo(rs_.rowCount() - 1);
  eof_ = true;
}

void Query::next() {
  if (!active_) throw DbError("Cannot perform this operation on a closed dataset");
  // On the last row, or with no rows, only eof_ is set and the row stays.
  if (row_ + 1 >= rs_.rowCount()) {
    eof_ = true;
    return;
  }
  moveTo(row_ + 1);
}

void Query::prior() {
  if (!active_) throw DbError("Cannot perform this operation on a closed dataset");
  if (row_ == 0 || rs_.rowCount() == 0) {
    bof_ = true;
    return;
  }
  moveTo(row_ - 1);
}

Field Query::field(std::string_view name) const {
  int c = rs_.columnIndex(name);
  if (c < 0) throw DbError(std::string(this->name.empty() ? "Query" : this->name) + ": Field '" + std::string(name) + "' not found");
  return Field(this, c);
}

Value Query::valueAt(std::size_t row, int col) const {
  // Skips both map lookups while no edits exist, the usual case.
  if (!pending_.empty() || !cache_.empty()) {
    auto key = std::make_pair(row, col);
    if (auto it = pending_.find(key); it != pending_.end()) return it->second;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  }
  return rs_.valueAt(row, col);
}

void Query::setFieldValue(int col, const Value& v) {
  if (!active_ || rs_.rowCount() == 0) throw DbError("Dataset not in edit or insert mode");
  if (col < 0 || col >= rs_.columnCount()) throw DbError("Field index out of range");
  // Edits are keyed by the current row; moving, closing, opening or cancel() drops them until
  // post().
  pending_[{row_, col}] = v;
}

void Query::setFieldValue(std::string_view name, const Value& v) { setFieldValue(field(name).index(), v); }

void Query::post() {
  if (pending_.empty()) return;
  // A later post overwrites an earlier edit of the same cell.
  for (auto& [k, v] : pending_) cache_[k] = v;
  pending_.clear();
  for (DataSource* s : sources_) s->notify(DataEvent::DataEdited);
}

void Query::cancel() { pending_.clear(); }

bool Query::modified(std::size_t row, int col) const {
  return cache_.count({row, col}) || pending_.count({row, col});
}

void Query::attachSource(DataSource* s) {
  // Attaching a source twice keeps one entry.
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void Query::detachSource(DataSource* s) { std::erase(sources_, s); }

void Query::notifyRowChanged() {
  // Iterates a copy, since handlers may attach or detach sources while being notified.
  auto srcs = sources_;
  for (DataSource* s : srcs) s->notify(DataEvent::RowChanged);
}

void Query::notifyStateChanged() {
  auto srcs = sources_;
  for (DataSource* s : srcs) s->notify(active_ ? DataEvent::Opened : DataEvent::Closed);
}

void Query::setMasterSource(DataSource* master) {
  // Drops the old subscription first so two masters never drive this query.
  if (master_ && masterSub_ >= 0) master_->unsubscribe(masterSub_);
  master_ = master;
  masterSub_ = -1;
  if (!master_) return;
  masterSub_ = master_->subscribe([this](DataEvent e) {
    if (e == DataEvent::Destroyed) {
      // The master is gone, so there is nothing to unsubscribe from.
      master_ = nullptr;
      masterSub_ = -1;
    } else if (e == DataEvent::RowChanged || e == DataEvent::Opened) {
      masterChanged();
    }
  });
}

void Query::masterChanged() {
  // A closed detail query stays closed; an open one reopens and takes the master's new row.
  if (!active_) return;
  close();
  open();
}

}  // namespace trevo::db
