/*
 * Test helpers that find the run's PostgreSQL cluster through a url file in the folder named by
 * TREVO_TEST_PG_DIR, create an empty database on it for one test, and hand out paths inside one
 * shared temporary folder.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>
#include <memory>

#include "platform/db/connection.h"

namespace trevo::test {

std::string postgresAdminUrl() {
  const char* dir = std::getenv("TREVO_TEST_PG_DIR");
  // An unset variable or an unreadable url file both give an empty string, which
  // TREVO_REQUIRE_POSTGRES takes to mean no cluster.
  if (!dir) return {};
  QFile f(QDir(QString::fromUtf8(dir)).filePath("url"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().trimmed().toStdString();
}

std::string freshPostgresDatabase(const std::string& name) {
  std::string admin = postgresAdminUrl();
  auto c = db::connect({admin, {}, {}});
  // FORCE ends other sessions still connected to the old database, so the drop does not fail
  // because of them.
  c->run("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", {}, nullptr);
  c->run("CREATE DATABASE " + name, {}, nullptr);
  QUrl u(QString::fromStdString(admin));
  // Only the path changes: a URL ending in /postgres ends in /name instead, with the same user,
  // password, host and port.
  u.setPath("/" + QString::fromStdString(name));
  return u.toString().toStdString();
}

std::string tempPath(const std::string& fileName) {
  // Function-local static, so it is created on the first call and shared by every later call; all
  // paths land in one folder.
  static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
  return QDir(dir->path()).filePath(QString::fromStdString(fileName)).toStdString();
}

std::string sourceDir() { return TREVO_SOURCE_DIR; }

}  // namespace trevo::test
