// The statement adapter without a server: tokens, parameter names, and the
// parts of the output that a row comparison cannot show (placeholder
// numbering, statement splitting, secrets kept out of the text).
#include <gtest/gtest.h>

#include "platform/db/dialect.h"
#include "platform/db/error.h"
#include "platform/db/sql/tokenizer.h"

using namespace trevo::db;
using sql::Tok;

namespace {

// Joins with commas and no spaces; an empty vector gives "".
std::string join(const std::vector<std::string>& v) {
  std::string r;
  for (const auto& s : v) r += (r.empty() ? "" : ",") + s;
  return r;
}

// Joining every token's text must rebuild the input byte for byte, spaces included. Non-space
// tokens are then compared by kind and text.
TEST(Tokenizer, CutsEveryKindAndKeepsEveryByte) {
  const std::string text =
      "SELECT a.\"Razão Social\", 'it''s -- no comment' x -- tail :p\n"
      "/* block :q */ FROM t WHERE v := :Nome || .5e3 <> 1.25";
  const auto toks = sql::tokenize(text);
  std::string back;
  for (const auto& t : toks) back += t.text;
  EXPECT_EQ(back, text);

  // The quotes hide the comment markers inside them, and :p and :q stay part of their comments. :=
  // is one Punct token, and .5e3 is a Number.
  std::vector<std::pair<Tok, std::string>> sig;
  for (const auto& t : toks)
    if (t.kind != Tok::Space) sig.push_back({t.kind, t.text});
  const std::vector<std::pair<Tok, std::string>> expected = {
      {Tok::Word, "SELECT"}, {Tok::Word, "a"}, {Tok::Punct, "."}, {Tok::QuotedIdent, "\"Razão Social\""},
      {Tok::Punct, ","}, {Tok::String, "'it''s -- no comment'"}, {Tok::Word, "x"},
      {Tok::LineComment, "-- tail :p"}, {Tok::BlockComment, "/* block :q */"}, {Tok::Word, "FROM"},
      {Tok::Word, "t"}, {Tok::Word, "WHERE"}, {Tok::Word, "v"}, {Tok::Punct, ":="}, {Tok::Param, ":Nome"},
      {Tok::Punct, "||"}, {Tok::Number, ".5e3"}, {Tok::Punct, "<>"}, {Tok::Number, "1.25"}};
  EXPECT_EQ(sig, expected);
}

TEST(Tokenizer, RejectsUnterminatedText) {
  // These are an open string, an open quoted identifier and an open block comment.
  for (const char* bad : {"SELECT 'abc", "SELECT \"abc", "SELECT 1 /* open"})
    EXPECT_THROW(sql::tokenize(bad), DbError) << bad;
}

// Names inside strings, quoted identifiers and comments are skipped. a::text is a cast, not a
// parameter. Later spellings that differ only in case fold into the first one.
TEST(ParameterNames, FindsOnlyRealParametersInFirstSpelling) {
  struct Case {
    const char* sql;
    const char* names;
  } cases[] = {
      {"SELECT * FROM t WHERE a = :Empresa AND b = :EMPRESA OR c = :empresa", "Empresa"},
      {"SELECT ':x', \":y\" FROM t -- :z\n WHERE /* :w */ a = :1 AND b = :v", "1,v"},
      {"BEGIN x := :a; y := :B; z := :a; END;", "a,B"},
      {"SELECT a::text FROM t", ""},
      {"SELECT 1 FROM t WHERE a = :p_1$ AND b = :P_1$", "p_1$"},
  };
  for (const auto& c : cases) EXPECT_EQ(join(parameterNames(c.sql)), c.names) << c.sql;
}

// Each name gets a number at its first appearance. :B is 1 and :a is 2, then :b and :A reuse those
// numbers, and ':A' stays a literal.
TEST(Adapt, NumbersPlaceholdersByFirstAppearanceOfEachName) {
  const char* text = "SELECT :B, ':A' FROM t WHERE x = :a AND y = :b AND z = :A";
  const Adapted s = adapt(Dialect::SQLite, text);
  const Adapted p = adapt(Dialect::Postgres, text);
  EXPECT_EQ(join(s.paramNames), "B,A");
  EXPECT_EQ(join(p.paramNames), "B,A");
  ASSERT_EQ(s.statements.size(), 1u);
  EXPECT_EQ(s.statements[0], "SELECT ?1, ':A' FROM t WHERE x = ?2 AND y = ?1 AND z = ?2");
  EXPECT_EQ(p.statements[0], "SELECT $1, ':A' FROM t WHERE x = $2 AND y = $1 AND z = $2");
  EXPECT_TRUE(s.returnsRows);
}

// Unlike parameterNames, adapt reports names upper-cased, so :x appears as X. :empresa and :senha
// do the same below.
TEST(Adapt, OracleIsPassedThroughUnchanged) {
  const char* text = "select TREVO.PKG_TREVO.Get_Empresa EMPRESA from dual where :x = :X";
  const Adapted a = adapt(Dialect::Oracle, text);
  ASSERT_EQ(a.statements.size(), 1u);
  EXPECT_EQ(a.statements[0], text);
  EXPECT_EQ(join(a.paramNames), "X");
  EXPECT_TRUE(a.returnsRows);
}

// Each call and each DELETE becomes its own statement, and NULL; yields none. SQLite folds schema,
// package and procedure into one __-joined name. PostgreSQL keeps the schema and joins only
// package and procedure.
TEST(Adapt, SplitsAnonymousBlocksIntoOneStatementPerCall) {
  const char* text =
      "BEGIN  TREVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
      "DELETE TREVO_FIS.INCONSISTENCIA_CONTABILIZACAO;TREVO.PKG_TREVO.SET_EMPRESA(:empresa); NULL; END;";
  const Adapted s = adapt(Dialect::SQLite, text);
  EXPECT_FALSE(s.returnsRows);
  EXPECT_EQ(join(s.statements),
            "SELECT trevo_fis__pkg_inconsistencia_contabil__zera_inconsistencia(),"
            "DELETE FROM trevo_fis__inconsistencia_contabilizacao,"
            "SELECT trevo__pkg_trevo__set_empresa(?1)");
  const Adapted p = adapt(Dialect::Postgres, text);
  EXPECT_EQ(join(p.statements),
            "SELECT trevo_fis.pkg_inconsistencia_contabil__zera_inconsistencia(),"
            "DELETE FROM TREVO_FIS.INCONSISTENCIA_CONTABILIZACAO,"
            "SELECT trevo.pkg_trevo__set_empresa($1)");
  EXPECT_EQ(join(p.paramNames), "EMPRESA");
}

TEST(Adapt, RolePasswordIsAlwaysABoundParameter) {
  const Adapted p = adapt(Dialect::Postgres, "SET ROLE TREVO_USER IDENTIFIED BY :senha");
  // On PostgreSQL the password goes as $1 to the enabling function before SET ROLE. SQLite gets
  // only the function call.
  EXPECT_EQ(join(p.statements), "SELECT trevo.enable_role('TREVO_USER', $1),SET ROLE trevo_user");
  EXPECT_EQ(join(p.paramNames), "SENHA");
  const Adapted s = adapt(Dialect::SQLite, "SET ROLE TREVO_USER IDENTIFIED BY :senha");
  EXPECT_EQ(join(s.statements), "SELECT trevo__enable_role('TREVO_USER', ?1)");
  // A password written into the text would end up in logs and caches.
  EXPECT_THROW(adapt(Dialect::Postgres, "SET ROLE TREVO_USER IDENTIFIED BY segredo"), DbError);
}

// Each of these texts must raise DbError instead of producing any adapted statements.
TEST(Adapt, RejectsWhatItCannotExpress) {
  for (const char* bad : {"SELECT a FROM t WHERE (b", "SELECT a) FROM t", "SELECT ROWNUM FROM t",
                          "SELECT 1 FROM a, b WHERE x (+) = b.y", "DECLARE v NUMBER; BEGIN NULL; END;",
                          "BEGIN x := 1; END;"})
    EXPECT_THROW(adapt(Dialect::SQLite, bad), DbError) << bad;
}

// The same dialect and text return the same object by address, another dialect gets its own entry,
// and FROM DUAL is dropped.
TEST(AdaptCached, AdaptsEachTextOncePerDialect) {
  const Adapted& a = adaptCached(Dialect::SQLite, "SELECT 1 FROM DUAL");
  const Adapted& b = adaptCached(Dialect::SQLite, "SELECT 1 FROM DUAL");
  const Adapted& c = adaptCached(Dialect::Postgres, "SELECT 1 FROM DUAL");
  EXPECT_EQ(&a, &b);
  EXPECT_NE(&a, &c);
  EXPECT_EQ(a.statements[0], "SELECT 1");
}

}  // namespace
