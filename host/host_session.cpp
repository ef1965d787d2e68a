/*
 * Prepares the host's database session before the module takes over. It reads settings from an INI
 * file and the command line, and takes passwords from the environment, a file or a prompt. It logs
 * in through the default session and runs the set-up statements. Statements run through a Query on
 * the alias TREVO_HOST, which resolves only while a HostDatabase has adopted the session's handle
 * under that alias. The order is configFromArgs, login, then writeHandOff.
 */
#include "host_session.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdlib>

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/value.h"

namespace trevo::host {

namespace {
constexpr const char* kHostAlias = "TREVO_HOST";

// The host's own view of its connection, for the few statements it runs.
struct HostDatabase {
  // The handle is adopted for the object's lifetime and released in the destructor. exec() depends
  // on one of these being in scope.
  explicit HostDatabase(db::DbHandle h) : d(kHostAlias) { d.adopt(h); }
  ~HostDatabase() { d.releaseHandle(); }
  db::Database d;
};

void exec(const std::string& sql, const std::vector<std::pair<std::string, db::Value>>& params = {}) {
  db::Query q(kHostAlias);
  q.setSql({sql});
  // Parameters are bound by name, matching the ":name" markers in the SQL text.
  for (const auto& [name, value] : params) q.param(name).setValue(value);
  q.execSql();
}
}  // namespace

HostConfig readConfig(const QString& iniPath) {
  if (!QFileInfo::exists(iniPath))
    throw HostError("Arquivo de configuração não encontrado: " + iniPath.toStdString());
  QSettings ini(iniPath, QSettings::IniFormat);
  HostConfig c;
  c.url = ini.value("database/url").toString().toStdString();
  c.user = ini.value("database/user").toString().toStdString();
  // Company and language default to 1 when the keys are absent.
  c.company = ini.value("database/company", 1).toDouble();
  c.language = ini.value("host/language", 1).toInt();
  if (c.url.empty()) throw HostError("A configuração " + iniPath.toStdString() + " não indica o banco de dados ([database] url).");
  return c;
}

// option() returns the argument after the flag. It returns empty when the flag is absent or is the
// last argument.
HostConfig configFromArgs(const QStringList& args, const QString& defaultIni) {
  auto option = [&](const char* name) -> QString {
    const int i = args.indexOf(QString::fromLatin1(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
  };
  const QString explicitIni = option("--config");
  const QString dbUrl = option("--db");
  HostConfig cfg;
  // The INI is read when --config is given, when there is no --db, or when the default file
  // exists. A lone --db therefore works without any file, but without --db a missing default file
  // throws.
  if (!explicitIni.isEmpty() || dbUrl.isEmpty() || QFileInfo::exists(defaultIni))
    cfg = readConfig(explicitIni.isEmpty() ? defaultIni : explicitIni);
  if (!dbUrl.isEmpty()) cfg.url = dbUrl.toStdString();
  if (const QString v = option("--user"); !v.isEmpty()) cfg.user = v.toStdString();
  if (const QString v = option("--company"); !v.isEmpty()) cfg.company = v.toDouble();
  if (const QString v = option("--language"); !v.isEmpty()) cfg.language = v.toInt();
  return cfg;
}

std::string rolePassword(const HostConfig& cfg, const QString& file) {
  // A set but empty variable falls through to the file.
  if (const char* env = std::getenv("TREVO_ROLE_PASSWORD"); env && *env) return env;
  QString path = file;
  // For "sqlite:/data/t.db" the file is "/data/t.db.role-password".
  if (path.isEmpty() && cfg.url.rfind("sqlite:", 0) == 0)
    path = QString::fromStdString(cfg.url.substr(7)) + QStringLiteral(".role-password");
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
  // Only the first line is used, with surrounding whitespace trimmed.
  return f.readLine().trimmed().toStdString();
}

std::string databasePassword(const std::function<std::string()>& prompt) {
  // Unlike the role password, a set but empty variable is returned as is, and the prompt is
  // skipped.
  if (const char* p = std::getenv("TREVO_DB_PASSWORD")) return p;
  return prompt ? prompt() : std::string();
}

db::DbHandle login(const HostConfig& cfg, const std::string& password, const std::string& rolePassword) {
  std::unique_ptr<db::Connection> conn;
  try {
    conn = db::connect({cfg.url, cfg.user, password});
  } catch (const std::exception& e) {
    // The layer's message names the database without secrets.
    throw HostError(std::string("Não foi possível entrar no banco de dados: ") + e.what());
  }
  auto& session = db::Session::defaultSession();
  // From here the default session holds the connection, so every failure below must close it.
  db::DbHandle h = session.addConnection(std::move(conn));
  try {
    // Role, NLS parameters and company are set in this order on the new connection.
    HostDatabase host(h);
    exec("SET ROLE TREVO_USER IDENTIFIED BY :senha", {{"senha", db::Value(rolePassword)}});
    exec("BEGIN TREVO.SET_NLS_PARAMETERS; END;");
    exec("BEGIN TREVO.PKG_TREVO.SET_EMPRESA(:empresa); END;", {{"empresa", db::Value(cfg.company)}});
  } catch (const std::exception& e) {
    // The half-prepared connection is closed before the error reaches the caller.
    session.closeConnection(h);
    throw HostError(std::string("Acesso recusado ao preparar a sessão: ") + e.what());
  }
  return h;
}

std::vector<std::pair<std::string, std::string>> handOffParameters(const HostConfig& cfg, db::DbHandle h) {
  auto& c = db::Session::defaultSession().connectionOf(h);
  return {
      {"SERVER NAME", c.describe()},
      {"USER NAME", c.user()},
      {"DEFAULT COMPANY", db::formatNumber(cfg.company)},
      {"LANGUAGE", std::to_string(cfg.language)},
  };
}

void writeHandOff(db::DbHandle h, const std::vector<std::pair<std::string, std::string>>& params) {
  HostDatabase host(h);
  int order = 0;
  // n_value numbers the rows from 1 in the given order.
  for (const auto& [name, value] : params)
    exec("insert into trevo.trevo_session (name, c_value, n_value) values (:name, :valor, :ordem)",
         {{"name", db::Value("*BDE*" + name)}, {"valor", db::Value(value)}, {"ordem", db::Value(++order)}});
}

std::string displayProblem() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // A non-empty QT_QPA_PLATFORM is enough on its own. DISPLAY or WAYLAND_DISPLAY count even when
  // set to an empty value.
  if (platform && *platform) return {};
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return {};
  return "trevo-host: nenhum monitor disponível (sem DISPLAY); rode com QT_QPA_PLATFORM=offscreen ou sob xvfb-run.";
}

}  // namespace trevo::host
