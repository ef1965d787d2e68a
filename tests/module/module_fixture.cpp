/*
 * Gives each module test a fresh SQLite fixture file, a host connection to it in the default
 * session, and its own executable directory, then starts the module there. TearDown clears the
 * clock and release hooks, runs LibExit and unload, and only then closes the host connection and
 * drops the seam recorder. writeHandOff and countRows each borrow the host handle through a
 * temporary "HostDB" database object and release it before returning, so the connection stays with
 * the session.
 */
#include "module_fixture.h"

#include <QDir>

#include "database/fixture.h"
#include "module/module.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "support/test_support.h"

namespace trevo::test {

void ModuleFixture::SetUp() {
  seams_ = std::make_unique<ui::testing::SeamRecorder>();
  static int n = 0;
  // One counter numbers both the database file and the exe directory, so tests never reuse either.
  url_ = sqliteFixtureUrl("module" + std::to_string(++n) + ".db");
  handle_ = db::Session::defaultSession().addConnection(db::connect({url_, {}, {}}));
  exeDir_ = QString::fromStdString(tempPath("exe" + std::to_string(n)));
  QDir().mkpath(exeDir_);
  module::startup({exeDir_});
}

// Hooks installed by a test are cleared before LibExit runs. The host connection is closed only
// after unload.
void ModuleFixture::TearDown() {
  module::setLocalClock({});
  module::setServerClock({});
  module::setReleaseObserver({});
  module::LibExit();
  module::unload();
  db::Session::defaultSession().closeConnection(handle_);
  seams_.reset();
}

db::Connection& ModuleFixture::host() { return db::Session::defaultSession().connectionOf(handle_); }

void ModuleFixture::writeHandOff(const std::vector<HandOffRow>& rows) {
  // Written the way a host writes them: through its own database object.
  db::Database hostDb("HostDB");
  // Adopting lets queries named "HostDB" run on the host's own connection, as a host would write
  // the rows.
  hostDb.adopt(handle_);
  db::Query q("HostDB");
  q.setSql({"insert into trevo.trevo_session (name, c_value, n_value) values (:name, :valor, :ordem)"});
  for (const auto& r : rows) {
    q.param("name").setText(r.name);
    q.param("valor").setText(r.value);
    q.param("ordem").setInt(r.order);
    q.execSql();
  }
  // The handle is given back before hostDb is destroyed.
  hostDb.releaseHandle();
}

// Runs a single-value statement on the host connection and returns its first column as an integer.
long long ModuleFixture::countRows(const std::string& oracleSql) {
  db::Database hostDb("HostDB");
  hostDb.adopt(handle_);
  long long n = 0;
  {
    db::Query q("HostDB");
    q.setSql({oracleSql});
    q.open();
    n = q.field(0).asInteger();
  }
  hostDb.releaseHandle();
  return n;
}

}  // namespace trevo::test
