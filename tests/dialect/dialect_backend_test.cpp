// Oracle statements run on the embedded database and on a real PostgreSQL
// server must give the rows Oracle gives. Each case is run on both.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <chrono>
#include <map>
#include <memory>

#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/error.h"
#include "platform/db/result_set.h"
#include "support/test_support.h"

using namespace trevo::db;

namespace {

using Params = std::map<std::string, Value>;

// Small tables of the shape the report statements read. "{.}" stands for the
// schema separator: a real schema on PostgreSQL, a name prefix on SQLite.
const char* const kSchema[] = {
    "CREATE TABLE trevo_mat{.}nota (seq INTEGER, numero INTEGER, fornecedor INTEGER, emissao DATE,"
    " valor NUMERIC(12,4), complemento VARCHAR(10))",
    "CREATE TABLE trevo_mat{.}fornecedor (codigo INTEGER, nome VARCHAR(40))",
    "CREATE TABLE trevo_mat{.}item (seq_nota INTEGER, material VARCHAR(10), qtd NUMERIC(12,4))",
    "CREATE TABLE trevo_mat{.}material (codigo VARCHAR(10), nome VARCHAR(40))",
    "CREATE TABLE trevo{.}log (v INTEGER)",
    "INSERT INTO trevo_mat{.}nota VALUES (1, 100, 10, '2024-03-05', 10.5, NULL)",
    "INSERT INTO trevo_mat{.}nota VALUES (2, 200, 20, '2024-03-06', 0.5, 'X')",
    "INSERT INTO trevo_mat{.}nota VALUES (3, 300, 30, '2024-03-07', NULL, NULL)",
    "INSERT INTO trevo_mat{.}fornecedor VALUES (10, 'Ana')",
    "INSERT INTO trevo_mat{.}fornecedor VALUES (20, 'Bruno')",
    "INSERT INTO trevo_mat{.}item VALUES (1, 'A', 1)",
    "INSERT INTO trevo_mat{.}item VALUES (1, 'B', 2)",
    "INSERT INTO trevo_mat{.}item VALUES (2, 'C', 3)",
    "INSERT INTO trevo_mat{.}material VALUES ('A', 'Arroz')",
    "INSERT INTO trevo_mat{.}material VALUES ('C', 'Café')",
};

// Server objects of the fixture on PostgreSQL (SQLite gets C functions).
const char* const kPgObjects =
    "CREATE FUNCTION trevo.pkg_t__constante() RETURNS integer LANGUAGE sql AS $$ SELECT 7 $$;"
    "CREATE FUNCTION trevo.pkg_t__dobro(x numeric) RETURNS numeric LANGUAGE sql AS $$ SELECT 2 * x $$;"
    "CREATE FUNCTION trevo.registra(x numeric) RETURNS void LANGUAGE sql AS $$ INSERT INTO trevo.log VALUES (x) $$;";

// These are the SQLite counterparts of the functions in kPgObjects, registered under the names the
// adapter produces for SQLite, with __ in place of each dot.
void sqliteConstante(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 7); }
// The argument is read as a double, so 21 comes back as 42.0. The expected text "42" comes from
// formatNumber.
void sqliteDobro(sqlite3_context* ctx, int, sqlite3_value** v) { sqlite3_result_double(ctx, 2 * sqlite3_value_double(v[0])); }
// Writes the argument into trevo__log on the connection passed as user data at registration, then
// returns SQL null like a function that returns nothing.
void sqliteRegistra(sqlite3_context* ctx, int, sqlite3_value** v) {
  sqlite3* db = static_cast<sqlite3*>(sqlite3_user_data(ctx));
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO trevo__log VALUES (?1)", -1, &st, nullptr);
  sqlite3_bind_value(st, 1, v[0]);
  sqlite3_step(st);
  sqlite3_finalize(st);
  sqlite3_result_null(ctx);
}

// The search resumes after the inserted text, so the replacement is never scanned again. For
// example, "trevo_mat{.}nota" with "__" becomes "trevo_mat__nota".
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Gives each cell one fixed form: null becomes \N, then integer, double, date and date-time are
// tried in turn before plain text.
std::string cellText(const ResultSet& rs, std::size_t r, int c) {
  const Value v = rs.valueAt(r, c);
  if (v.isNull()) return "\\N";
  if (auto i = v.get<std::int64_t>()) return std::to_string(*i);
  if (auto f = v.get<double>()) return formatNumber(*f);
  if (auto d = v.get<Date>()) return isoDate(*d);
  if (auto d = v.get<DateTime>()) return isoDateTime(*d);
  return v.toText();
}

struct Backend {
  std::string name;
  std::unique_ptr<Connection> conn;

  // Runs every statement of the adapted text; the rows of the last one as
  // "a|b;c|d".
  std::string rows(const std::string& oracle, const Params& params = {}, ResultSet* keep = nullptr) {
    // The result is adapted once per dialect and text. paramNames lists each name once, in
    // first-appearance order, and that order is the positional order of values.
    const Adapted& a = adaptCached(conn->dialect(), oracle);
    std::vector<Value> values;
    for (const std::string& n : a.paramNames) {
      auto it = params.find(n);
      // A name the case leaves out binds as an untyped null.
      values.push_back(it == params.end() ? Value::null() : it->second);
    }
    ResultSet rs;
    for (std::size_t i = 0; i < a.statements.size(); ++i) {
      // Only the last adapted statement fills rs. Earlier ones, such as the calls a block is split
      // into, run only for their effects.
      const bool last = i + 1 == a.statements.size();
      conn->run(a.statements[i], values, last ? &rs : nullptr);
    }
    std::string out;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) {
      // Rows are joined by ';' and columns by '|', so "" means no rows and a lone null cell shows
      // as \N.
      if (r) out += ";";
      for (int c = 0; c < rs.columnCount(); ++c) out += (c ? "|" : "") + cellText(rs, r, c);
    }
    // The copy lets a caller inspect the raw values and the column names, not just the text.
    if (keep) *keep = rs;
    return out;
  }
};

class DialectBackends : public ::testing::Test {
 protected:
  // A function-local static shared by every test of the suite. It is filled once and kept, so
  // table changes made by one test remain for the next.
  static std::vector<Backend>& backends() {
    static std::vector<Backend> all;
    return all;
  }

  static void SetUpTestSuite() {
    auto& all = backends();
    // A second call finds the backends already built and leaves them as they are.
    if (!all.empty()) return;
    const std::string path = trevo::test::tempPath("dialect.db");
    // SQLite is always set up. PostgreSQL joins later only when an admin URL is configured.
    Backend s{"sqlite", connect({"sqlite:" + path, "tester", {}}, /*create=*/true)};
    // native gives the sqlite3 handle, so the C functions are registered on this very connection.
    auto* db = static_cast<sqlite3*>(s.conn->native());
    sqlite3_create_function_v2(db, "trevo__pkg_t__constante", 0, SQLITE_UTF8, nullptr, sqliteConstante, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "trevo__pkg_t__dobro", 1, SQLITE_UTF8, nullptr, sqliteDobro, nullptr, nullptr, nullptr);
    // Only registra receives the database handle as user data, because it writes to a table.
    sqlite3_create_function_v2(db, "trevo__registra", 1, SQLITE_UTF8, db, sqliteRegistra, nullptr, nullptr, nullptr);
    // On SQLite, "{.}" becomes "__": trevo{.}log turns into trevo__log, the table that
    // sqliteRegistra inserts into.
    for (const char* ddl : kSchema) s.conn->run(replaceAll(ddl, "{.}", "__"), {}, nullptr);
    all.push_back(std::move(s));

    const std::string admin = trevo::test::postgresAdminUrl();
    // Without an admin URL the suite runs on SQLite alone, and PostgresTakesPart reports the
    // missing server.
    if (admin.empty()) return;
    Backend p{"postgres", connect({trevo::test::freshPostgresDatabase("dialect_test")})};
    // The compatibility script is read from the source tree and runs before the schemas and tables
    // are created.
    QFile compat(QString::fromStdString(trevo::test::sourceDir() + "/db/postgres/00_compat.sql"));
    if (!compat.open(QIODevice::ReadOnly)) throw std::runtime_error("00_compat.sql not readable");
    p.conn->run(compat.readAll().toStdString(), {}, nullptr);
    // The schemas must exist first, because on PostgreSQL "{.}" becomes a real schema separator.
    p.conn->run("CREATE SCHEMA trevo; CREATE SCHEMA trevo_mat;", {}, nullptr);
    for (const char* ddl : kSchema) p.conn->run(replaceAll(ddl, "{.}", "."), {}, nullptr);
    // The functions are created after the tables, because the body of registra names trevo.log.
    p.conn->run(kPgObjects, {}, nullptr);
    all.push_back(std::move(p));
  }

};

// The embedded cases run anyway; this one reports a missing server.
TEST_F(DialectBackends, PostgresTakesPart) {
  TREVO_REQUIRE_POSTGRES(url);
  EXPECT_EQ(backends().size(), 2u);
}

// what labels the case in failure output, and rows is the expected text in the form Backend::rows
// builds. params defaults to empty, so every name then binds null.
struct Case {
  const char* what;
  const char* sql;
  const char* rows;
  Params params = {};
};

// Each rows string is what Oracle returns, in the form Backend::rows builds. Example: with V = 0,
// "N.VALOR = DECODE(:V, 0, N.VALOR, :V)" becomes N.VALOR = N.VALOR, which is not true for seq 3's
// null, giving "1;2". ROUND rounds half away from zero on the decimal value, so ROUND(-0.125, 2)
// is -0.13 and ROUND(1234.5, -2) is 1200. || prints 0.5 as ".5" and dates as DD/MM/YYYY.
const Case kCases[] = {
    {"DECODE compares nulls as equal",
     "SELECT SEQ, DECODE(COMPLEMENTO, NULL, 'sem', 'X', 'xis', 'outro') D FROM TREVO_MAT.NOTA ORDER BY SEQ",
     "1|sem;2|xis;3|sem"},
    {"DECODE on a null parameter", "SELECT DECODE(:P, NULL, 'nulo', 0, 'zero', 'outro') FROM DUAL", "nulo",
     {{"P", Value::null(Type::Int)}}},
    {"DECODE without default gives null", "SELECT DECODE(:P, 1, 'um') FROM DUAL", "\\N", {{"P", Value(2)}}},
    {"DECODE with a text first result makes every result text",
     "SELECT DECODE(SEQ, 1, 'um', SEQ) FROM TREVO_MAT.NOTA ORDER BY SEQ", "um;2;3"},
    {"DECODE with a zero filter parameter",
     "SELECT SEQ FROM TREVO_MAT.NOTA N WHERE N.NUMERO = DECODE(:NOTA,0,N.NUMERO,:NOTA) ORDER BY SEQ", "1;2;3",
     {{"NOTA", Value(0)}}},
    {"DECODE zero filter leaves out rows whose column is null",
     "SELECT SEQ FROM TREVO_MAT.NOTA N WHERE N.VALOR = DECODE(:V, 0, N.VALOR, :V) ORDER BY SEQ", "1;2",
     {{"V", Value(0)}}},
    {"DECODE filter on a null parameter selects nothing",
     "SELECT SEQ FROM TREVO_MAT.NOTA N WHERE N.NUMERO = DECODE(:NOTA, 0, N.NUMERO, :NOTA)", "",
     {{"NOTA", Value::null(Type::Int)}}},
    {"DECODE with a set filter parameter",
     "SELECT SEQ FROM TREVO_MAT.NOTA N WHERE N.NUMERO = DECODE(:nota,0,N.NUMERO,:Nota)", "2", {{"NOTA", Value(200)}}},
    {"NVL", "SELECT NVL(VALOR, 0) FROM TREVO_MAT.NOTA ORDER BY SEQ", "10.5;0.5;0"},
    {"ROUND is half away from zero on the decimal value",
     "SELECT ROUND(1.005, 2), ROUND(-2.5), ROUND(2.345, 2), ROUND(1234.5, -2), ROUND(-0.125, 2) FROM DUAL",
     "1.01|-3|2.35|1200|-0.13"},
    {"ROUND of a column and of a parameter", "SELECT ROUND(VALOR), ROUND(:V, 1) FROM TREVO_MAT.NOTA WHERE SEQ = 2",
     "1|0.2", {{"V", Value(0.15)}}},
    {"|| over numbers, nulls, text and dates",
     "SELECT SEQ || '-' || VALOR || '-' || COMPLEMENTO || '-' || EMISSAO FROM TREVO_MAT.NOTA ORDER BY SEQ",
     "1-10.5--05/03/2024;2-.5-X-06/03/2024;3---07/03/2024"},
    {"|| in Oracle's number form", "SELECT 0.5 || '', -0.5 || '', 3 || '', 2.50 || 'x', 1e3 || '' FROM DUAL",
     ".5|-.5|3|2.5x|1000"},
    {"|| of nothing but nulls is null", "SELECT NULL || NULL, 'a' || NULL, NULL || 'b' FROM DUAL", "\\N|a|b"},
    {"|| of date parameters", "SELECT (:INICIAL || ' à ' || :FINAL) P FROM DUAL", "05/03/2024 à 31/12/2024",
     {{"INICIAL", Value(Date::fromYmd(2024, 3, 5))}, {"FINAL", Value(Date::fromYmd(2024, 12, 31))}}},
    {"|| after arithmetic", "SELECT 1 + 2 || 'x', 'n' || 2 * 3 FROM DUAL", "3x|n6"},
    {"TO_CHAR with a sign position and eight digits",
     "SELECT TO_CHAR(FORNECEDOR, '00000009'), TO_CHAR(-5, '00000009'), TO_CHAR(NUMERO), TO_CHAR(EMISSAO),"
     " TO_CHAR(EMISSAO, 'DD/MM/YYYY') FROM TREVO_MAT.NOTA WHERE SEQ = 1",
     " 00000010|-00000005|100|05/03/2024|05/03/2024"},
    {"CHR and SUBSTR", "SELECT 'a' || CHR(13) || 'b', SUBSTR('abcdef', 2, 3), SUBSTR(12345, 2) FROM DUAL",
     "a\rb|bcd|2345"},
    {"ROWNUM limits a correlated subquery",
     "SELECT N.SEQ, (SELECT I.MATERIAL FROM TREVO_MAT.ITEM I WHERE I.SEQ_NOTA = N.SEQ AND ROWNUM <= 1) M"
     " FROM TREVO_MAT.NOTA N WHERE N.SEQ > 1 ORDER BY N.SEQ",
     "2|C;3|\\N"},
    {"ROWNUM limits an inline view without alias",
     "SELECT COUNT(*) FROM (SELECT * FROM TREVO_MAT.ITEM WHERE QTD > 0 AND ROWNUM < 3)", "2"},
    {"window sums and ROW_NUMBER",
     "SELECT SEQ_NOTA, MATERIAL, SUM(QTD) OVER (PARTITION BY SEQ_NOTA) S,"
     " ROW_NUMBER() OVER(PARTITION BY SEQ_NOTA ORDER BY MATERIAL)RN, SUM(QTD) OVER() T,"
     " NVL(SUM(DECODE(MATERIAL, 'A', QTD)) OVER(PARTITION BY SEQ_NOTA),0) SA"
     " FROM TREVO_MAT.ITEM ORDER BY SEQ_NOTA, MATERIAL",
     "1|A|3|1|6|1;1|B|3|2|6|1;2|C|3|1|6|0"},
    {"(+) chain with the tables listed backwards",
     "SELECT N.SEQ, I.MATERIAL, M.NOME FROM TREVO_MAT.MATERIAL M, TREVO_MAT.ITEM I, TREVO_MAT.NOTA N"
     " WHERE M.CODIGO (+) = I.MATERIAL AND I.SEQ_NOTA (+) = N.SEQ ORDER BY N.SEQ, I.MATERIAL",
     "1|A|Arroz;1|B|\\N;2|C|Café;3|\\N|\\N"},
    {"(+) conditions inside a parenthesised AND group, with a required join",
     "SELECT N.SEQ, F.NOME, I.MATERIAL FROM TREVO_MAT.ITEM I, TREVO_MAT.FORNECEDOR F, TREVO_MAT.NOTA N\n"
     "WHERE (I.SEQ_NOTA (+) = N.SEQ\nAND F.CODIGO = N.FORNECEDOR)\nAND (N.SEQ BETWEEN 1 AND 3) ORDER BY 1, 3",
     "1|Ana|A;1|Ana|B;2|Bruno|C"},
    {"a constant (+) condition restricts the join, not the rows",
     "SELECT N.SEQ, I.MATERIAL FROM TREVO_MAT.NOTA N, TREVO_MAT.ITEM I"
     " WHERE I.SEQ_NOTA (+) = N.SEQ AND I.QTD (+) > 1 ORDER BY N.SEQ",
     "1|B;2|C;3|\\N"},
    {"a line comment ends mid-expression", "SELECT SEQ *\n--DECODE(SEQ, 1, 1000) +\n2 X FROM TREVO_MAT.NOTA WHERE SEQ = 1",
     "2"},
    {"quoted upper-case identifiers are plain ones",
     "SELECT \"F\".\"NOME\" \"FORNECEDOR\" FROM TREVO_MAT.\"FORNECEDOR\" F WHERE F.CODIGO = 10", "Ana"},
    {"lookup wrapper: inline view with quoted mixed-case aliases",
     "SELECT * FROM (\nselect seq \"Código\", numero \"Número\" from trevo_mat.nota\n)\n/* Clausula WHERE */\n"
     "WHERE \"Número\" > 150\n/* ORDER BY */\nORDER BY \"Código\" DESC",
     "3|300;2|200"},
    {"schema-qualified table used with its bare name as qualifier",
     "select fornecedor.nome from trevo_mat.fornecedor where trevo.pkg_t.dobro(fornecedor.codigo) = 40", "Bruno"},
    {"package members with and without parentheses",
     "SELECT TREVO.PKG_T.CONSTANTE X, TREVO.PKG_T.DOBRO(:N) Y FROM DUAL", "7|42", {{"N", Value(21)}}},
    {"LIKE is case-sensitive",
     "SELECT NOME FROM TREVO_MAT.FORNECEDOR WHERE NOME LIKE 'a%' OR NOME LIKE 'B%' ORDER BY 1", "Bruno"},
    {"UPPER and LOWER convert accented letters", "SELECT UPPER('ação é'), LOWER('ÇÃO É') FROM DUAL", "AÇÃO É|ção é"},
    {"GROUP BY on the head of a longer || chain",
     "SELECT CASE WHEN N.SEQ > 1 THEN TO_CHAR(N.FORNECEDOR, '00000009') || ' - ' || F.NOME || '!'\n"
     "ELSE TO_CHAR(N.FORNECEDOR, '00000009') || ' - ' || F.NOME END X, COUNT(*) C\n"
     "FROM TREVO_MAT.NOTA N, TREVO_MAT.FORNECEDOR F WHERE F.CODIGO = N.FORNECEDOR\n"
     "GROUP BY N.SEQ, TO_CHAR(N.FORNECEDOR, '00000009') || ' - ' || F.NOME ORDER BY 1",
     " 00000010 - Ana|1; 00000020 - Bruno!|1"},
    {"BETWEEN on date parameters",
     "SELECT SEQ FROM TREVO_MAT.NOTA WHERE EMISSAO BETWEEN :INICIAL AND :FINAL ORDER BY SEQ", "2;3",
     {{"INICIAL", Value(Date::fromYmd(2024, 3, 6))}, {"FINAL", Value(Date::fromYmd(2024, 3, 7))}}},
};

// Every case runs on every backend. A DbError becomes a failure instead of ending the loop, so the
// remaining cases still report. Both paths print the adapted last statement.
TEST_F(DialectBackends, StatementsGiveOraclesRows) {
  for (Backend& b : backends()) {
    for (const Case& c : kCases) {
      try {
        EXPECT_EQ(b.rows(c.sql, c.params), c.rows) << b.name << ": " << c.what << "\n"
                                                   << adaptCached(b.conn->dialect(), c.sql).statements.back();
      } catch (const DbError& e) {
        ADD_FAILURE() << b.name << ": " << c.what << ": " << e.what() << "\n"
                      << adaptCached(b.conn->dialect(), c.sql).statements.back();
      }
    }
  }
}

TEST_F(DialectBackends, UserIsTheConnectedUserUpperCased) {
  for (Backend& b : backends()) {
    // The expectation comes from the connection's own user name, upper-cased, so it holds for any
    // login.
    QString expected = QString::fromStdString(b.conn->user()).toUpper();
    EXPECT_EQ(b.rows("select user usuario from dual"), expected.toStdString()) << b.name;
  }
}

TEST_F(DialectBackends, SysdateIsTheLocalTimeToTheSecond) {
  for (Backend& b : backends()) {
    ResultSet rs;
    // keep returns the result set so the raw value can be checked, and the quoted alias must keep
    // its mixed case.
    b.rows("SELECT SYSDATE \"Data\" FROM DUAL", {}, &rs);
    ASSERT_EQ(rs.rowCount(), 1u) << b.name;
    EXPECT_EQ(rs.columnName(0), "Data") << b.name;
    auto dt = rs.valueAt(0, 0).toDateTime();
    ASSERT_TRUE(dt) << b.name << ": " << rs.valueAt(0, 0).toText();
    // The value must be whole seconds, with no milliseconds.
    EXPECT_EQ(dt->msecs % 1000, 0) << b.name;
    const QDateTime now = QDateTime::currentDateTime();
    // The current instant is shifted by the UTC offset into local wall-clock milliseconds to match
    // dt. At UTC-3, for example, this subtracts 10 800 000 ms.
    const qint64 localNow = now.toMSecsSinceEpoch() + static_cast<qint64>(now.offsetFromUtc()) * 1000;
    EXPECT_LT(std::abs(localNow - dt->msecs), 60'000) << b.name;
  }
}

TEST_F(DialectBackends, BlocksRunTheirCallsAndDeletesInOrder) {
  for (Backend& b : backends()) {
    // The block logs the bound 1, then 2 and 3, and then deletes where v = :v, which is the same
    // parameter as :V and still 1. Only execution in written order leaves exactly 2 and 3.
    b.rows("BEGIN TREVO.REGISTRA(:V); TREVO.REGISTRA(2); TREVO.REGISTRA(3);\nDELETE TREVO.LOG WHERE V = :v; END;",
           {{"V", Value(1)}});
    EXPECT_EQ(b.rows("SELECT V FROM TREVO.LOG ORDER BY V"), "2;3") << b.name;
    // A DELETE without FROM, written in lower case outside a block, must also adapt.
    b.rows("delete trevo.log where v = 3");
    EXPECT_EQ(b.rows("SELECT V FROM TREVO.LOG"), "2") << b.name;
    // Leaves trevo.log empty for any later use of this backend.
    b.rows("BEGIN DELETE TREVO.LOG; END;");
  }
}

}  // namespace
