// Oracle (and any backend Qt has a driver for) through QtSql. The statements
// already are Oracle's, so they pass through with their :name parameters.
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include "drivers.h"
#include "error.h"
#include "qt_value.h"
#include "dialect.h"

namespace trevo::db::drivers {

namespace {

class QtSqlConnection final : public Connection {
 public:
  QtSqlConnection(QString conn, std::string describe) : conn_(std::move(conn)), describe_(std::move(describe)) {}
  // The QSqlDatabase copy lives in its own block so it is destroyed before removeDatabase. A copy
  // still alive would leave Qt seeing the connection as in use.
  ~QtSqlConnection() override {
    {
      QSqlDatabase db = QSqlDatabase::database(conn_, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(conn_);
  }
  Dialect dialect() const override { return Dialect::Oracle; }
  std::string describe() const override { return describe_; }
  // The user name is fetched from the named connection on each call and upper-cased.
  std::string user() const override { return QSqlDatabase::database(conn_, false).userName().toUpper().toStdString(); }
  void* native() override { return QSqlDatabase::database(conn_, false).driver()->handle().data(); }

  void run(const std::string& sql, std::span<const Value> params, ResultSet* out) override {
    QSqlQuery q(QSqlDatabase::database(conn_, false));
    q.setForwardOnly(true);
    if (!q.prepare(qs(sql))) throw DbError(q.lastError().databaseText().toStdString());
    // Values bind by each name's first appearance. For ":b ... :a ... :b", params[0] goes to :b
    // and params[1] to :a. Surplus values or names are skipped.
    auto names = parameterNames(sql);
    for (std::size_t i = 0; i < names.size() && i < params.size(); ++i)
      q.bindValue(":" + qs(names[i]), toQVariant(params[i]));
    if (!q.exec()) throw DbError(q.lastError().databaseText().toStdString());
    // Rows are read only when a result set is wanted and the statement is a SELECT.
    if (!out || !q.isSelect()) return;
    QSqlRecord rec = q.record();
    std::vector<std::string> cols;
    for (int c = 0; c < rec.count(); ++c) cols.push_back(oracleColumnName(rec.fieldName(c).toStdString()));
    // Column types start as Null because the record gives none up front. Each cell is typed below
    // by the Value it converts to.
    out->setColumns(cols, std::vector<Type>(cols.size(), Type::Null));
    while (q.next()) {
      out->beginRow();
      for (int c = 0; c < rec.count(); ++c) {
        Value v = fromQVariant(q.value(c));
        if (v.isNull()) out->putNull(c);
        else if (auto p = v.get<std::int64_t>()) out->putInt(c, *p);
        else if (auto p = v.get<double>()) out->putFloat(c, *p);
        else if (auto p = v.get<Date>()) out->putDate(c, *p);
        else if (auto p = v.get<DateTime>()) out->putDateTime(c, *p);
        else if (auto p = v.blob()) out->putBlob(c, p->bytes);
        else out->putText(c, v.toText());
      }
    }
  }

 private:
  QString conn_;
  std::string describe_;
};

}  // namespace

std::unique_ptr<Connection> openQtSql(const std::string& driver, const std::string& name, const ConnectOptions& o) {
  // A fresh UUID-based name gives each Connection its own entry in Qt's process-wide registry of
  // named databases.
  QString conn = "trevo-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(qs(driver), conn);
    if (!db.isValid()) {
      // The local handle is reset before removeDatabase so Qt does not count the connection as
      // still in use.
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(conn);
      throw DbError("No Qt SQL driver " + driver + " on this machine");
    }
    db.setDatabaseName(qs(name));
    if (!db.open(qs(o.user), qs(o.password))) {
      std::string m = db.lastError().text().toStdString();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(conn);
      throw DbError("Cannot connect to " + name + ": " + m);
    }
  }
  // The description is built from driver and name only, never the password.
  return std::make_unique<QtSqlConnection>(conn, "qt:" + driver + ":" + name);
}

}  // namespace trevo::db::drivers
