/*
 * Builds the module's data module. Connection settings come from trevo.ini in the host
 * executable's directory, and non-empty environment variables override them. The database gets a
 * fixed parameter list, and after each connect it runs the role, NLS and company statements. The
 * translation localizer is loaded from an INI file when present, and cleared on destruction only
 * if this instance loaded it.
 */
#include "U_Datamodule_Library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdlib>
#include <exception>

#include "platform/db/query.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/localizer.h"
#include "statements.h"

namespace trevo::data {

namespace {
// An unset variable reads as empty, so callers treat empty as "not given".
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

QString hostExecutableDir() {
  // /proc/self/exe is the process's executable even inside a loaded library.
  const QFileInfo exe(QStringLiteral("/proc/self/exe"));
  // The symlink target of /proc/self/exe is the host's executable path; applicationDirPath is the
  // fallback when it cannot be read.
  const QString target = exe.symLinkTarget();
  if (!target.isEmpty()) return QFileInfo(target).absolutePath();
  return QCoreApplication::applicationDirPath();
}

ConnectionSettings loadConnectionSettings(const QString& configDir) {
  ConnectionSettings s;
  const QString ini = QDir(configDir).filePath(QStringLiteral("trevo.ini"));
  if (QFileInfo::exists(ini)) {
    QSettings cfg(ini, QSettings::IniFormat);
    s.serverName = cfg.value(QStringLiteral("database/url")).toString().toStdString();
    s.userName = cfg.value(QStringLiteral("database/user")).toString().toStdString();
  }
  if (auto v = env("TREVO_DB_URL"); !v.empty()) s.serverName = v;
  if (auto v = env("TREVO_DB_USER"); !v.empty()) s.userName = v;
  // Passwords come only from the environment, never from the INI file.
  s.password = env("TREVO_DB_PASSWORD");
  s.rolePassword = env("TREVO_ROLE_PASSWORD");
  return s;
}

// "DEFAULT COMPANY=1" is read back by defaultCompany() after each connect.
std::vector<std::string> TDataModule_Library::designTimeParams(const ConnectionSettings& s) {
  return {
      "SERVER NAME=" + s.serverName,
      "NET PROTOCOL=TNS",
      "OPEN MODE=READ/WRITE",
      "SCHEMA CACHE SIZE=8",
      "LANGDRIVER=BLLT1PT0",
      "SQLQRYMODE=SERVER",
      "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
      "SCHEMA CACHE TIME=-1",
      "MAX ROWS=-1",
      "BATCH COUNT=200",
      "ENABLE SCHEMA CACHE=FALSE",
      "SCHEMA CACHE DIR=",
      "ENABLE BCD=FALSE",
      "ENABLE INTEGERS=FALSE",
      "LIST SYNONYMS=NONE",
      "ROWSET SIZE=20",
      "BLOBS TO CACHE=6144",
      "BLOB SIZE=8192",
      "USER NAME=" + s.userName,
      "PASSWORD=" + s.password,
      "DEFAULT COMPANY=1",
  };
}

TDataModule_Library::TDataModule_Library(ConnectionSettings settings, QString exeDir)
    : settings_(std::move(settings)), exeDir_(std::move(exeDir)), database_("Data_Base") {
  setObjectName(QStringLiteral("DataModule_Library"));
  database_.driverName = "ORACLE";
  database_.setParams(designTimeParams(settings_));
  // The callback is wired before DataModuleCreate(), so it is in place for any later connect.
  database_.afterConnect = [this](db::Database& d) { Database1AfterConnect(d); };
  DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
  // Clearing the callback stops the database from calling back into a destroyed object.
  database_.afterConnect = nullptr;
  if (ownsLocalizer_) ui::localizer().clear();
}

bool TDataModule_Library::localizerActive() const { return ownsLocalizer_ && ui::localizer().active(); }

void TDataModule_Library::DataModuleCreate() {
  const QString path = QDir(exeDir_).filePath(QStringLiteral("traducaodevexpress.ini"));
  // A missing translation file leaves the localizer untouched, so the destructor will not clear
  // it.
  if (!QFileInfo::exists(path)) return;
  try {
    auto& loc = ui::localizer();
    loc.load(path);
    loc.selectLanguage(1);
    loc.setActive(true);
    // The instance takes ownership only after loading, language selection and activation have all
    // succeeded.
    ownsLocalizer_ = true;
  } catch (const std::exception& e) {
    // The module's own handler is not installed yet: the plain message, and
    // the data module is created all the same.
    ui::showPlainError(QString::fromUtf8(e.what()));
  }
}

// " 12 " gives 12; a missing or non-numeric value gives 1.
double defaultCompany(const db::Database& d) {
  if (!d.hasParam("DEFAULT COMPANY")) return 1;
  const std::string v = d.param("DEFAULT COMPANY");
  bool ok = false;
  const double n = QString::fromStdString(v).trimmed().toDouble(&ok);
  return ok ? n : 1;
}

void TDataModule_Library::Database1AfterConnect(db::Database& sender) {
  // One query object runs all three statements in turn, on the connection that was just opened.
  db::TempQuery q(sender.alias(), sender.session());
  // The role password travels as a bound parameter, never inside the text.
  q.setSql(statements::EnableRole);
  q.param("senha").setText(settings_.rolePassword);
  q.execSql();
  q.setSql(statements::SetNlsParameters);
  q.execSql();
  q.setSql(statements::SetEmpresa);
  q.param("empresa").setFloat(defaultCompany(sender));
  q.execSql();
}

void TDataModule_Library::SetEmpresa(double codigoEmpresa) {
  // "Data_Base" is the alias given to database_ in the constructor.
  db::TempQuery q("Data_Base");
  q.setSql(statements::SetEmpresa);
  q.param("empresa").setFloat(codigoEmpresa);
  q.execSql();
}

}  // namespace trevo::data
