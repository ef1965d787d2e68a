#pragma once
// A query on a database alias: statement lines in Oracle's dialect, named
// parameters, a bidirectional cursor over compactly held rows, events, an
// optional master data source and a local change cache.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result_set.h"
#include "session.h"
#include "value.h"

namespace trevo::db {

class Database;
class DataSource;

class Param {
 public:
  Param(std::string name, Type declared) : name_(std::move(name)), type_(declared), value_(Value::null(declared)) {}
  const std::string& name() const { return name_; }
  Type type() const { return type_; }
  const Value& value() const { return value_; }
  bool isNull() const { return value_.isNull(); }

  // Binding sets the type.
  void setInt(std::int64_t v) { type_ = Type::Int; value_ = Value(v); }
  void setFloat(double v) { type_ = Type::Float; value_ = Value(v); }
  void setDate(Date v) { type_ = Type::Date; value_ = Value(v); }
  void setDateTime(DateTime v) { type_ = Type::DateTime; value_ = Value(v); }
  void setText(std::string v) { type_ = Type::Text; value_ = Value(std::move(v)); }
  void setNull(Type t) { type_ = t; value_ = Value::null(t); }
  void setValue(const Value& v);  // type taken from the value
  void clear() { value_ = Value::null(type_); }

 private:
  std::string name_;
  Type type_;
  Value value_;
};

// A read view of one column of the current row.
class Field {
 public:
  Field(const class Query* q, int col) : q_(q), col_(col) {}
  const std::string& name() const;
  int index() const { return col_; }
  bool isNull() const;
  Value value() const;
  std::string asString() const;  // empty for null
  std::int64_t asInteger() const;
  double asFloat() const;
  std::optional<DateTime> asDateTime() const;
  std::optional<Date> asDate() const;

 private:
  const class Query* q_;
  int col_;
};

class Query {
 public:
  explicit Query(std::string databaseAlias = "Data_Base", Session& session = Session::defaultSession());
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  std::string name;  // for messages and the report designer ("Q_NotasData")

  const std::string& databaseAlias() const { return alias_; }
  void setDatabaseAlias(std::string alias);

  // Statement lines; sent joined with line breaks. Changing the text closes
  // the query and re-parses the parameters, keeping values of names that stay.
  const std::vector<std::string>& sql() const { return lines_; }
  void setSql(std::vector<std::string> lines);
  void clearSql() { setSql({}); }
  void addLine(std::string line);
  std::string text() const;

  // Parameters, matched without regard to case; one value for every
  // occurrence of a name. param() throws DbError for an unknown name.
  std::vector<Param>& params() { return params_; }
  const std::vector<Param>& params() const { return params_; }
  Param& param(std::string_view name);
  Param* findParam(std::string_view name);
  // Declared type used for a parameter that is never bound.
  void declareParam(std::string_view name, Type t);

  void open();
  void close();
  void execSql();  // for statements without rows and PL/SQL blocks
  bool active() const { return active_; }
  void setActive(bool a) { a ? open() : close(); }

  // Cursor.
  void first();
  void next();
  void prior();
  void last();
  void moveTo(std::size_t row);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  std::size_t recNo() const { return row_; }  // 0-based current row
  std::size_t recordCount() const { return rs_.rowCount(); }
  bool isEmpty() const { return rs_.rowCount() == 0; }

  // Fields of the current row.
  int fieldCount() const { return rs_.columnCount(); }
  const std::vector<std::string>& fieldNames() const { return rs_.columnNames(); }
  int fieldIndex(std::string_view name) const { return rs_.columnIndex(name); }
  Field field(std::string_view name) const;  // throws DbError "Field 'X' not found"
  Field field(int index) const { return Field(this, index); }
  Value valueAt(std::size_t row, int col) const;  // with the change cache applied
  const ResultSet& rows() const { return rs_; }

  // Events, all on the caller's thread. A throwing handler stops the step.
  std::function<void(Query&)> beforeOpen;
  std::function<void(Query&)> afterOpen;
  std::function<void(Query&)> afterClose;

  // Master data source: when the master's current row changes (or it opens),
  // this query closes, takes parameters of the same name from the master's
  // fields, runs beforeOpen and opens again. nullptr detaches.
  void setMasterSource(DataSource* master);
  DataSource* masterSource() const { return master_; }

  // Local change cache: edits stay in memory and are never written.
  void setFieldValue(int col, const Value& v);          // current row, pending
  void setFieldValue(std::string_view name, const Value& v);
  void post();    // keep pending edits
  void cancel();  // drop pending edits
  bool modified(std::size_t row, int col) const;

  // Data sources listening to this query.
  void attachSource(DataSource* s);
  void detachSource(DataSource* s);

 private:
  friend class Field;
  friend class Database;
  void reparse();
  void notifyRowChanged();
  void notifyStateChanged();
  void masterChanged();
  Database& database() const;

  std::string alias_;
  Session& session_;
  std::vector<std::string> lines_;
  std::vector<Param> params_;
  std::map<std::string, Type> declared_;
  ResultSet rs_;
  bool active_ = false;
  bool eof_ = true;
  bool bof_ = true;
  std::size_t row_ = 0;
  Database* openOn_ = nullptr;
  DataSource* master_ = nullptr;
  int masterSub_ = -1;
  std::vector<DataSource*> sources_;
  std::map<std::pair<std::size_t, int>, Value> cache_;    // posted edits
  std::map<std::pair<std::size_t, int>, Value> pending_;  // not yet posted
};

// RAII for ad-hoc statements: created, used and freed in one routine, also
// when an error passes.
using TempQuery = Query;

}  // namespace trevo::db
