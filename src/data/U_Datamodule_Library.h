#pragma once
// The module's one data module: the database object behind "Data_Base", the
// language dispatcher and the localizer of our controls' built-in texts.
#include <QObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "platform/db/database.h"

namespace trevo::data {

// Settings of a login of the module's own. They come from configuration,
// never from the code; the passwords only from the environment.
struct ConnectionSettings {
  std::string serverName;    // database URL
  std::string userName;
  std::string password;      // never logged, never shown
  std::string rolePassword;  // of the role TREVO_USER; never logged, never shown
};

// Reads `trevo.ini` ([database] url=, user=) from `configDir` when present,
// then the environment: TREVO_DB_URL, TREVO_DB_USER override the file;
// TREVO_DB_PASSWORD and TREVO_ROLE_PASSWORD are the only source of secrets.
ConnectionSettings loadConnectionSettings(const QString& configDir);

// Folder of the process's executable (the host's, not this library's).
QString hostExecutableDir();

// Languages of the dispatcher, numbered from 1.
struct LanguageDispatcher {
  QStringList languages{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
  int activeLanguage = 1;
};

class TDataModule_Library : public QObject {
 public:
  // Runs DataModuleCreate. `exeDir` is where the localisation file is
  // looked for (the host's executable folder by default).
  explicit TDataModule_Library(ConnectionSettings settings, QString exeDir = hostExecutableDir());
  ~TDataModule_Library() override;

  db::Database& Database1() { return database_; }
  LanguageDispatcher siLangDispatcher_Main;
  bool localizerActive() const;

  void DataModuleCreate();
  void Database1AfterConnect(db::Database& sender);
  void SetEmpresa(double codigoEmpresa);

  // The parameter list of a login of the module's own.
  static std::vector<std::string> designTimeParams(const ConnectionSettings& s);

 private:
  ConnectionSettings settings_;
  QString exeDir_;
  db::Database database_;
  bool ownsLocalizer_ = false;
};

// Company to set after an own login: "DEFAULT COMPANY" of the list, 1 when
// missing or not a number.
double defaultCompany(const db::Database& d);

}  // namespace trevo::data
