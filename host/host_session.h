#pragma once
// What the host does before it hands its connection to the module: read its
// configuration, log in through the default session, set the session up and
// write the hand-off rows.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/session.h"

namespace trevo::host {

struct HostConfig {
  std::string url;   // database URL (never with a password in it)
  std::string user;
  double company = 1;
  int language = 1;  // 1 Portuguese, 2 Spanish, 3 English
};

// A failure the host explains to the user in one message.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads [database] url, user, company and [host] language from an INI file.
// Throws HostError when the file is missing or names no database.
HostConfig readConfig(const QString& iniPath);

// The configuration from the command line: --config FILE (default
// `defaultIni`, which may be missing when --db is given), and --db URL,
// --user NAME, --company N, --language N overriding the file. No password is
// ever taken from the command line.
HostConfig configFromArgs(const QStringList& args, const QString& defaultIni);

// The role password: TREVO_ROLE_PASSWORD, else the file given, else for a
// SQLite database the owner-only file "<database file>.role-password" that
// the demo set-up writes. Empty when none is found.
std::string rolePassword(const HostConfig& cfg, const QString& file = {});

// The password: TREVO_DB_PASSWORD when set, else the prompt's answer (may be
// empty, e.g. for a local SQLite file).
std::string databasePassword(const std::function<std::string()>& prompt);

// Logs in on a new connection owned by the default session, enables the
// role with `rolePassword`, sets the NLS parameters and the company.
// HostError for a missing database or a refused login (the message never
// carries the password).
db::DbHandle login(const HostConfig& cfg, const std::string& password, const std::string& rolePassword);

// Hand-off rows, in order: every connection parameter the module needs, and
// LANGUAGE. Secrets are never part of them.
std::vector<std::pair<std::string, std::string>> handOffParameters(const HostConfig& cfg, db::DbHandle h);

// Writes the rows into trevo.trevo_session on the host's connection (names
// "*BDE*" + parameter, value in c_value, order in n_value).
void writeHandOff(db::DbHandle h, const std::vector<std::pair<std::string, std::string>>& params);

// One line for when no display is available; empty when there is one.
std::string displayProblem();

}  // namespace trevo::host
