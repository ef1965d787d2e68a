// trevo-db init-demo: what a new demo must hold, and that it never
// overwrites a database by accident.
#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <sys/stat.h>

#include "../../tools/trevo-db/init_demo.h"
#include "platform/db/connection.h"
#include "platform/db/result_set.h"
#include "runner.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

// Runs the init-demo tool in-process on temporary SQLite files and checks what it leaves behind.
// initDemo puts the program name first and passes the arguments to tools::initDemoMain as argv,
// returning its exit code. one returns the first cell of the first row as text, or "<no row>" when
// there is none. The tests check three things. First, a 600-invoice demo holds rows for each case
// the report tells apart. Second, a given seed reproduces the same invoices and an existing file
// is replaced only with --force. Third, a generated role password is written to an owner-only file
// and is not stored as plain text.
int initDemo(std::vector<std::string> args) {
  // initDemoMain sees "init-demo" as argv[0], followed by the given arguments.
  args.insert(args.begin(), "init-demo");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return tools::initDemoMain(static_cast<int>(argv.size()), argv.data());
}

std::string one(Runner& r, const std::string& sql) {
  Table t = r.query({sql});
  // If a count query returned nothing, std::stoi on "<no row>" throws and the test fails.
  return t.rows.empty() ? "<no row>" : t.rows[0][0];
}

TEST(InitDemo, HoldsEveryCaseTheReportDistinguishes) {
  ::setenv("TREVO_ROLE_PASSWORD", "INITDEMO1", 1);
  const std::string url = "sqlite:" + tempPath("init_demo_cases.db");
  ASSERT_EQ(initDemo({url, "--invoices", "600", "--seed", "3"}), 0);
  Runner r(db::connect({url, {}, {}}));
  struct Count {
    const char* what;
    std::string sql;
  };
  const std::vector<Count> counts = {
      {"cancelled", "SELECT COUNT(*) FROM TREVO_MAT.NOTA_ENTRADA WHERE SITUACAO = 'C'"},
      {"returned", "SELECT COUNT(*) FROM TREVO_MAT.NOTA_ENTRADA WHERE SITUACAO = 'R'"},
      {"other origin", "SELECT COUNT(*) FROM TREVO_MAT.NOTA_ENTRADA WHERE ORIGEM NOT IN ('M', 'D')"},
      {"return category", "SELECT COUNT(*) FROM TREVO_MAT.NOTA_ENTRADA N, TREVO_MAT.CATEGORIA_NOTA_ENTRADA C "
                          "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA AND C.DEVOLUCAO = 1"},
      {"customer return", "SELECT COUNT(*) FROM TREVO_VEN.DEVOLUCAO_CLIENTE"},
      {"complement", "SELECT COUNT(*) FROM TREVO_MAT.NOTA_ENTRADA WHERE NUMERO_COMPLEMENTO IS NOT NULL"},
      {"rural property", "SELECT COUNT(*) FROM TREVO_MAT.NOTA_ENTRADA WHERE ID_PROPRIEDADE_RURAL > 0"},
      {"taxation type 2", "SELECT COUNT(*) FROM TREVO_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_TRIBUTACAO = 2"},
      {"taxation type 3", "SELECT COUNT(*) FROM TREVO_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_TRIBUTACAO = 3"},
      {"Cofins", "SELECT COUNT(*) FROM TREVO_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_IMPOSTO = 4"},
      {"IPI", "SELECT COUNT(*) FROM TREVO_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_IMPOSTO = 2"},
      {"no box quantity", "SELECT COUNT(*) FROM TREVO_MAT.ITEM_ENTRADA WHERE QUANTIDADE_CAIXA IS NULL"},
      {"box quantity 0", "SELECT COUNT(*) FROM TREVO_MAT.ITEM_ENTRADA WHERE QUANTIDADE_CAIXA = 0"},
      {"quantity 0", "SELECT COUNT(*) FROM TREVO_MAT.ITEM_ENTRADA WHERE QUANTIDADE = 0"},
      {"lost material", "SELECT COUNT(*) FROM TREVO_MAT.ITEM_ENTRADA I WHERE NOT EXISTS "
                        "(SELECT 1 FROM TREVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL)"},
      {"assets", "SELECT COUNT(*) FROM TREVO_FIS.BEM"},
      {"linked titles", "SELECT COUNT(*) FROM TREVO_MAT.VENCIMENTOS_NOTA"},
      {"own titles", "SELECT COUNT(*) FROM TREVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA IS NOT NULL"},
      {"commitment on cost object", "SELECT COUNT(*) FROM TREVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE CODIGO_EMPENHO IS NOT NULL"},
      {"commitment on own title", "SELECT COUNT(*) FROM TREVO_FIN.CUSTO_TITULO_PAGAR C, TREVO_FIN.TITULO_PAGAR T "
                                  "WHERE T.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR AND T.SEQUENCIAL_NOTA_ENTRADA IS NOT NULL"},
      {"commitment on linked title", "SELECT COUNT(*) FROM TREVO_FIN.CUSTO_TITULO_PAGAR C, TREVO_MAT.VENCIMENTOS_NOTA V "
                                     "WHERE V.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR"},
      {"logos", "SELECT COUNT(*) FROM TREVO_FIS.EMPRESA WHERE LOGOTIPO IS NOT NULL"},
  };
  // Each listed case must occur at least once in the generated data.
  for (const Count& c : counts) EXPECT_GT(std::stoi(one(r, c.sql)), 0) << c.what;
  // The user who made the demo sees every company at once.
  EXPECT_EQ(one(r, "SELECT COUNT(*) FROM TREVO.EMPRESAS_PERMITIDAS"), "4");
  // The demo has four companies, and its creator sees all four in EMPRESAS_PERMITIDAS.
  EXPECT_EQ(one(r, "SELECT COUNT(*) FROM TREVO_FIS.EMPRESA"), "4");
  // Logos are bitmaps.
  db::ResultSet logo;
  // This query goes straight to the connection, so the table is named in its SQLite form.
  r.connection().run("SELECT logotipo FROM trevo_fis__empresa WHERE codigo_empresa = 1", {}, &logo);
  ASSERT_EQ(logo.rowCount(), 1u);
  // "BM" is the signature at the start of every BMP file.
  EXPECT_EQ(logo.textAt(0, 0).substr(0, 2), "BM");
}

TEST(InitDemo, IsDeterministicAndRefusesToOverwrite) {
  ::setenv("TREVO_ROLE_PASSWORD", "INITDEMO1", 1);
  const std::string path = tempPath("init_demo_twice.db");
  const std::string url = "sqlite:" + path;
  // Combines the invoice count, the sum of totals and a sum of supplier times sequence. A change
  // in which supplier gets which invoice therefore changes the fingerprint.
  const std::string fingerprint =
      "SELECT COUNT(*) || '/' || SUM(VALOR_TOTAL) || '/' || SUM(CODIGO_FORNECEDOR * SEQUENCIAL_NOTA_ENTRADA) "
      "FROM TREVO_MAT.NOTA_ENTRADA";
  ASSERT_EQ(initDemo({url, "--invoices", "150", "--seed", "11"}), 0);
  // The temporary Runner is destroyed at the end of this statement, closing the file before the
  // next init-demo run touches it.
  std::string first = one(*std::make_unique<Runner>(db::connect({url, {}, {}})), fingerprint);

  // Without --force, an existing file must make the tool exit with 1 and leave the data unchanged.
  EXPECT_EQ(initDemo({url, "--invoices", "20"}), 1) << "an existing database was overwritten without --force";
  EXPECT_EQ(one(*std::make_unique<Runner>(db::connect({url, {}, {}})), fingerprint), first);

  // Seed 11 with --force rebuilds the same invoices. Seed 12 must produce different ones.
  ASSERT_EQ(initDemo({url, "--invoices", "150", "--seed", "11", "--force"}), 0);
  EXPECT_EQ(one(*std::make_unique<Runner>(db::connect({url, {}, {}})), fingerprint), first);
  ASSERT_EQ(initDemo({url, "--invoices", "150", "--seed", "12", "--force"}), 0);
  EXPECT_NE(one(*std::make_unique<Runner>(db::connect({url, {}, {}})), fingerprint), first);

  // A zero invoice count and a call with no arguments both end with exit code 2.
  EXPECT_EQ(initDemo({url, "--invoices", "0", "--force"}), 2);
  EXPECT_EQ(initDemo({}), 2);
}

TEST(InitDemo, GeneratedRolePasswordIsKeptForItsOwnerOnly) {
  ::unsetenv("TREVO_ROLE_PASSWORD");
  const std::string file = tempPath("role-password.txt");
  const std::string url = "sqlite:" + tempPath("init_demo_role.db");
  ASSERT_EQ(initDemo({url, "--invoices", "5", "--role-password-file", file}), 0);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Only the owner's read and write bits may be set.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string password = f.readLine().trimmed().toStdString();
  EXPECT_GE(password.size(), 12u);

  Runner r(db::connect({url, {}, {}}));
  // The password read back from the file must be accepted by SET ROLE.
  r.exec({"SET ROLE TREVO_USER IDENTIFIED BY :senha"}, {{"senha", db::Value(password)}});
  // Only a hash is stored.
  Table stored = r.query({"SELECT VALOR FROM TREVO.CONFIGURACAO WHERE NOME = 'SENHA_ROLE_TREVO_USER'"});
  ASSERT_EQ(stored.rows.size(), 1u);
  // The stored value must not contain the password anywhere.
  EXPECT_EQ(stored.rows[0][0].find(password), std::string::npos);
}

}  // namespace
}  // namespace trevo::test
