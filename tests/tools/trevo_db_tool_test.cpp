// trevo-db as an administrator scripts it: exact tab-separated output, exit
// status and one-line errors.
#include <gtest/gtest.h>

#include <QProcess>

#include "platform/db/connection.h"
#include "support/test_support.h"

namespace {

struct ToolRun {
  int status;
  QString out, err;
};

// Feeds the input on stdin and closes it so a command reading "-" sees end of input, waits up to
// 60 seconds, then returns the exit code with stdout and stderr decoded as UTF-8.
ToolRun trevoDb(const QStringList& args, const QByteArray& input) {
  QProcess p;
  p.start(TREVO_DB_TOOL, args);
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(TrevoDbTool, QueryPrintsRowsAndFailsCleanly) {
  std::string path = trevo::test::tempPath("tool.db");
  {
    // The inner scope destroys this connection before the tool opens the same file.
    auto c = trevo::db::connect({"sqlite:" + path}, true);
    c->run("CREATE TABLE t (a INTEGER, b FLOAT, c DATE, d VARCHAR(10));"
           "INSERT INTO t VALUES (2, 2.5, '2024-01-02', NULL);"
           "INSERT INTO t VALUES (3, -0.125, NULL, 'x\ty');",
           {}, nullptr);
  }
  QString url = QString::fromStdString("sqlite:" + path);
  // The parameter is named n but the SQL says :N, so the expected success shows names match
  // regardless of case; the final "-" makes the tool read the statement from stdin.
  ToolRun r = trevoDb({"query", "--db", url, "--param", "n=int:2", "-"},
                  "SELECT a, b, c, d, NVL(d, '-') || a AS e\nFROM t -- a comment\nWHERE a >= :N ORDER BY a");
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  // Header names come out upper-case, NULL prints as \N and a tab inside a value as \t; in the
  // first row NVL turns the NULL d into '-', and concatenating a = 2 gives "-2".
  EXPECT_EQ(r.out, "A\tB\tC\tD\tE\n2\t2.5\t2024-01-02\t\\N\t-2\n3\t-0.125\t\\N\tx\\ty\tx\\ty3\n");

  struct Case {
    QStringList args;
    QByteArray sql;
    const char* err;
  };
  // Each failure must exit with status 1, write exactly one line to stderr containing the given
  // text, and write nothing to stdout.
  const Case failures[] = {
      {{"query", "--db", url, "-"}, "SELECT * FROM nope", "no such table: nope"},
      {{"query", "--db", "sqlite:/no/such.db", "-"}, "SELECT 1 FROM DUAL", "Database file not found: /no/such.db"},
      {{"query", "--db", "mysql://h/db", "-"}, "SELECT 1 FROM DUAL", "Bad database URL"},
      {{"query", "--db", url, "--param", "n=date:31/12/2024", "-"}, "SELECT :n FROM DUAL", "not a date"},
  };
  for (const auto& f : failures) {
    ToolRun e = trevoDb(f.args, f.sql);
    EXPECT_EQ(e.status, 1) << f.err;
    EXPECT_TRUE(e.err.contains(f.err)) << e.err.toStdString();
    EXPECT_EQ(e.err.count('\n'), 1) << "one line: " << e.err.toStdString();
    EXPECT_TRUE(e.out.isEmpty());
  }
}

TEST(TrevoDbTool, TranslatePrintsEveryStatementOfABlock) {
  ToolRun r = trevoDb({"translate", "--dialect", "postgres"},
                  "BEGIN TREVO.SET_NLS_PARAMETERS; TREVO.PKG_TREVO.SET_EMPRESA(:empresa); END;");
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  // Trimming drops the final newline, so the split gives one line per translated statement: the
  // block's two calls, the second with :empresa turned into $1.
  QStringList lines = r.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
  EXPECT_TRUE(lines[1].contains("pkg_trevo__set_empresa($1)")) << r.out.toStdString();
}
