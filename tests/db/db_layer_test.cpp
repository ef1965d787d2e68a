// The data-access layer as the screens use it: sessions and handles,
// parameters, cursor, events, master/detail and the change cache, on the
// embedded backend and on a real PostgreSQL server.
#include <gtest/gtest.h>

#include <memory>

#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/result_set.h"
#include "support/test_support.h"

using namespace trevo::db;

namespace {

// A database object on its own session, logged in to a backend URL, with a
// small master/detail pair of tables.
struct Backend {
  Session session{"test"};
  std::unique_ptr<Database> db;

  explicit Backend(const std::string& url) {
    // The database is registered as "Data_Base", but exec opens its queries on "DATA_BASE". The
    // tests in this file rely on the session finding a database by name regardless of case.
    db = std::make_unique<Database>("Data_Base", session);
    // The whole backend URL goes in the single SERVER NAME entry, so the same constructor serves
    // both the SQLite file and the PostgreSQL database.
    db->setParams({"SERVER NAME=" + url});
    // With these rows, checkQueryBasics binds :NUM to 150 and gets the window 150 to 1150, which
    // matches only numero 200. Nota 2 also carries a null nome and a negative valor for the null
    // and float checks.
    exec("CREATE TABLE nota (seq INTEGER PRIMARY KEY, numero INTEGER, emissao DATE, nome VARCHAR(40), valor FLOAT)");
    exec("CREATE TABLE item (seq INTEGER, material VARCHAR(10), qtd FLOAT)");
    exec("INSERT INTO nota VALUES (1, 100, '2024-03-05', 'Ana', 10.5)");
    exec("INSERT INTO nota VALUES (2, 200, '2024-03-06', NULL, -0.125)");
    // Items A and B belong to seq 1 and item C to seq 2, so the detail query sees two rows and
    // then one as the master moves.
    exec("INSERT INTO item VALUES (1, 'A', 1)");
    exec("INSERT INTO item VALUES (1, 'B', 2)");
    exec("INSERT INTO item VALUES (2, 'C', 3)");
  }
  // Runs one statement through a fresh Query on this session. Nothing is kept between calls.
  void exec(const std::string& sql) {
    Query q("DATA_BASE", session);
    q.setSql({sql});
    q.execSql();
  }
};

std::string sqliteUrl(const std::string& name) { return "sqlite:" + trevo::test::tempPath(name); }

std::unique_ptr<Backend> sqliteBackend(const std::string& name) {
  // The tests create the file themselves; a bare login never does.
  connect({sqliteUrl(name)}, /*create=*/true);
  // The Backend then logs in again by URL on its own session, and finds the file that the connect
  // above created.
  return std::make_unique<Backend>(sqliteUrl(name));
}

// Called by both the SQLite and the PostgreSQL tests, so every expectation here must hold on both
// backends.
void checkQueryBasics(Backend& b) {
  Query q("data_base", b.session);
  // The name appears as :Num and :NUM, and a third :ignored sits inside a line comment that must
  // not become a parameter.
  q.setSql({"SELECT numero, emissao, nome, valor", "  FROM nota", " WHERE numero >= :Num AND numero <= :NUM + 1000",
            "-- :ignored in a comment", " ORDER BY numero"});
  ASSERT_EQ(q.params().size(), 1u) << "one value for every occurrence of a name";
  // Binding through a lower-case spelling still reaches the single parameter. With 150, both
  // bounds apply and only numero 200 qualifies.
  q.param("num").setInt(150);
  int opened = 0, closed = 0;
  // The counters prove that each callback fires exactly once for one open and one close.
  q.afterOpen = [&](Query&) { ++opened; };
  q.afterClose = [&](Query&) { ++closed; };
  q.open();
  ASSERT_EQ(q.recordCount(), 1u);
  // Fields are looked up in three different spellings, while fieldNames reports them upper-cased.
  EXPECT_EQ(q.field("NUMERO").asInteger(), 200);
  EXPECT_EQ(q.field("Emissao").asDate(), Date::fromYmd(2024, 3, 6));
  EXPECT_TRUE(q.field("nome").isNull());
  // A null text reads back through asString as an empty string, so only isNull tells the two
  // apart.
  EXPECT_EQ(q.field("nome").asString(), "");
  EXPECT_DOUBLE_EQ(q.field("valor").asFloat(), -0.125);
  EXPECT_EQ(q.fieldNames(), (std::vector<std::string>{"NUMERO", "EMISSAO", "NOME", "VALOR"}));
  EXPECT_THROW(q.field("missing"), DbError);
  q.close();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);

  // A parameter never bound goes as null: no row compares equal to it.
  Query n("Data_Base", b.session);
  n.setSql({"SELECT numero FROM nota WHERE emissao = :d OR nome = :t"});
  // Only d is declared with a type. t exists only because the SQL names it, and neither is bound
  // before the first open.
  n.declareParam("d", Type::Date);
  n.open();
  EXPECT_TRUE(n.isEmpty());
  n.close();
  n.param("d").setDate(Date::fromYmd(2024, 3, 5));
  n.param("t").setText("");  // Oracle's empty string is null
  // Now emissao matches nota 1, while the empty text makes :t null and matches nothing. The single
  // row therefore comes from the date alone.
  n.open();
  ASSERT_EQ(n.recordCount(), 1u);
  EXPECT_EQ(n.field("numero").asInteger(), 100);
}

void checkCursorCacheAndMaster(Backend& b) {
  Query master("Data_Base", b.session);
  master.setSql({"SELECT seq, numero FROM nota ORDER BY seq"});
  // The DataSource wraps the master, and the detail takes :SEQ from the master's current row
  // through it.
  DataSource ds(&master);
  Query detail("Data_Base", b.session);
  detail.setSql({"SELECT material FROM item WHERE seq = :SEQ ORDER BY material"});
  detail.setMasterSource(&ds);
  int beforeOpens = 0;
  // Counts the detail's re-opens. The detail re-opens when the master changes row.
  detail.beforeOpen = [&](Query&) { ++beforeOpens; };

  master.open();
  detail.open();
  EXPECT_EQ(detail.recordCount(), 2u) << "bound from the master's current row";
  // Moving to seq 2 re-opens the detail, which leaves only item C. beforeOpens becomes 2: the
  // first open plus this move.
  master.next();
  EXPECT_EQ(detail.recordCount(), 1u);
  EXPECT_EQ(detail.field("material").asString(), "C");
  EXPECT_EQ(beforeOpens, 2);
  master.next();  // already on the last row: eof, no re-open
  EXPECT_TRUE(master.eof());
  EXPECT_EQ(beforeOpens, 2);
  // The first prior lands on row 0, and the second tries to go past it and sets bof. recNo counts
  // from zero.
  master.prior();
  master.prior();
  EXPECT_TRUE(master.bof());
  EXPECT_EQ(master.recNo(), 0u);

  // Edits stay in the local cache; the database never sees them.
  master.first();
  // post keeps 999 in row 0 of the local cache.
  master.setFieldValue("numero", Value(std::int64_t{999}));
  master.post();
  EXPECT_EQ(master.field("numero").asInteger(), 999);
  master.next();
  // The edit is never posted, so cancel drops it and row 1 still reads 200.
  master.setFieldValue("numero", Value(std::int64_t{5}));
  master.cancel();
  EXPECT_EQ(master.field("numero").asInteger(), 200);
  // Close and open fetch the rows again, so row 0 shows 100: the posted 999 never left the cache.
  master.close();
  master.open();
  EXPECT_EQ(master.field("numero").asInteger(), 100);

  // Closing the database closes every data set open on it.
  EXPECT_TRUE(detail.active());
  // The database object is closed directly; neither query is closed by hand.
  b.db->close();
  EXPECT_FALSE(master.active());
  EXPECT_FALSE(detail.active());
}

}  // namespace

TEST(DbSqlite, QueryBasics) {
  auto b = sqliteBackend("basics.db");
  checkQueryBasics(*b);
}

TEST(DbSqlite, CursorCacheAndMasterDetail) {
  auto b = sqliteBackend("master.db");
  checkCursorCacheAndMaster(*b);
}

// The backend's own message must come through DbError::what exactly, with no prefix added.
TEST(DbSqlite, ServerMessageTravelsUnchanged) {
  auto b = sqliteBackend("errors.db");
  Query q("Data_Base", b->session);
  q.setSql({"SELECT * FROM no_such_table"});
  try {
    q.open();
    FAIL();
  } catch (const DbError& e) {
    EXPECT_STREQ(e.what(), "no such table: no_such_table");
  }
}

TEST(DbSession, HandlesAdoptionAndLogin) {
  std::string url = sqliteUrl("handles.db");
  // This call exists only to create the file. The sessions below make their own connections to it.
  connect({url}, true);

  Session host("host");
  Session other("other");
  // host owns the handle returned by addConnection and other does not, so adopting it on other
  // must throw.
  DbHandle h = host.addConnection(connect({url}));

  Database foreign("Data_Base", other);
  try {
    foreign.adopt(h);
    FAIL();
  } catch (const DbError& e) {
    EXPECT_STREQ(e.what(), "Database handle owned by a different session");
  }

  // Adopting never runs the after-connect step; letting go never closes.
  Database module("DATA_BASE", host);
  int afterConnects = 0;
  module.afterConnect = [&](Database&) { ++afterConnects; };
  module.adopt(h);
  // Adopting registers the module in host under its name, and a lower-case lookup returns this
  // very object.
  EXPECT_EQ(&host.database("data_base"), &module);
  module.close();
  // Neither adopt nor close ran the step.
  EXPECT_EQ(afterConnects, 0);
  EXPECT_TRUE(host.owns(h)) << "an adopted handle is let go, not closed";

  // Own login from the parameter list, then the after-connect step; a
  // failing step leaves the connection open.
  module.setParams({"server name=" + url});
  // The step counts and then throws, so open fails after the connection has already been made.
  module.afterConnect = [&](Database&) {
    ++afterConnects;
    throw DbError("after-connect failed");
  };
  EXPECT_THROW(module.open(), DbError);
  EXPECT_EQ(afterConnects, 1);
  EXPECT_TRUE(module.connected());
  // The handle is taken while the connection is still open, so ownership can be checked after
  // close.
  DbHandle own = module.handle();
  module.close();
  EXPECT_FALSE(host.owns(own)) << "an own connection is closed";

  // A file in a missing directory fails without create, and a URL scheme the layer does not handle
  // fails as well.
  EXPECT_THROW(connect({"sqlite:/no/such/dir/x.db"}), DbError);
  EXPECT_THROW(connect({"mysql://x"}), DbError);
}

TEST(DbPostgres, SameBehaviourOnTheServer) {
  TREVO_REQUIRE_POSTGRES(admin);
  // Each PostgreSQL test asks for its own database name, since Backend creates the same tables
  // every time.
  std::string url = trevo::test::freshPostgresDatabase("db_layer_test");
  Backend b(url);
  checkQueryBasics(b);
}

TEST(DbPostgres, CursorCacheAndMasterDetail) {
  TREVO_REQUIRE_POSTGRES(admin);
  std::string url = trevo::test::freshPostgresDatabase("db_layer_test2");
  Backend b(url);
  checkCursorCacheAndMaster(b);
}

// A refused login must carry the server's reason, must not contain the supplied password, and must
// fit on one line.
TEST(DbPostgres, RefusedLoginIsOneLine) {
  TREVO_REQUIRE_POSTGRES(admin);
  try {
    connect({admin, "postgres", "wrong-password"});
    FAIL();
  } catch (const DbError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("password authentication failed"), std::string::npos) << m;
    EXPECT_EQ(m.find("wrong-password"), std::string::npos);
    EXPECT_EQ(m.find('\n'), std::string::npos);
  }
}

TEST(DbResultSet, RepeatedTextsShareStorageAndReadBackExactly) {
  ResultSet rs;
  rs.setColumns({"T", "B"}, {Type::Text, Type::Blob});
  // Across both columns the rows repeat "a", "b" and the empty text several times, and one row
  // holds 70000 bytes.
  const std::vector<std::string> texts = {"a", "a", "b", "a", "", "", std::string(70000, 'x'), "b"};
  for (const auto& t : texts) {
    rs.beginRow();
    rs.putText(0, t);
    rs.putBlob(1, t);
  }
  ResultSet copy = rs;  // copies keep their own storage
  // Clearing the source after copying shows that the copy reads nothing from it.
  rs.clear();
  ASSERT_EQ(copy.rowCount(), texts.size());
  for (std::size_t r = 0; r < texts.size(); ++r) {
    EXPECT_EQ(copy.textAt(r, 0), texts[r]) << r;
    // The blob column keeps its type in every cell and still reads back through textAt.
    EXPECT_EQ(copy.cellType(r, 1), Type::Blob) << r;
    EXPECT_EQ(copy.textAt(r, 1), texts[r]) << r;
  }
}
