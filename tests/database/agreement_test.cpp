// Every statement the module sends gives the same rows on SQLite and on
// PostgreSQL over the same demo data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "../../tools/trevo-db/init_demo.h"
#include "data/statements.h"
#include "platform/db/connection.h"
#include "runner.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

namespace st = data::statements;
using db::Date;
using db::Value;
using Rows = std::vector<std::vector<std::string>>;

// Checks that statements from data::statements return the same columns and rows on SQLite and on
// PostgreSQL, both filled by init-demo with the same invoice count and seed. SetUpTestSuite builds
// both databases once and wraps each connection in a Runner shared by every test. It then sets the
// session parameters and company 1 on both runners. If postgresAdminUrl() is empty it leaves both
// runners null, and SetUp requires PostgreSQL and both runners before any test runs. Each check
// goes through same(), which queries both runners, compares their columns, and compares their rows
// after comparable() has made them order-independent.
int initDemo(const std::string& url) {
  // A fixed invoice count and seed give both databases the same demo rows.
  std::vector<std::string> args = {"init-demo", url, "--invoices", "400", "--seed", "7"};
  std::vector<char*> argv;
  // The argv pointers point into the strings of args, which stays alive until initDemoMain
  // returns.
  for (auto& a : args) argv.push_back(a.data());
  return tools::initDemoMain(static_cast<int>(argv.size()), argv.data());
}

// Drops the connection's own user name and puts rows in a fixed order where
// the statement leaves ties.
Rows comparable(Table t, bool invoiceRows) {
  // Only when the caller asks, and only for result sets that have both SEQUENCIAL_NOTA_ENTRADA and
  // FORNECEDOR, are rows passed through canonicalInvoiceRows with the listed columns.
  if (invoiceRows && t.col("SEQUENCIAL_NOTA_ENTRADA") >= 0 && t.col("FORNECEDOR") >= 0)
    t = canonicalInvoiceRows(t, {"SERIE", "FORNECEDOR", "TOTAL_NOTA", "CATEGORIA", "VALOR_TOTAL", "CODIGO_EMPRESA",
                                 "NOTA_ENTRADA_COMPLEMENTO"});
  // col returns a negative index for a missing column, and in that case no cell is erased.
  int user = t.col("USUARIO");
  Rows rows = t.rows;
  if (user >= 0)
    for (auto& r : rows) r.erase(r.begin() + user);
  // A whole-row lexical sort makes the comparison ignore the engine's row order. Where order
  // matters, the tests compare the raw tables separately.
  std::sort(rows.begin(), rows.end());
  return rows;
}

class Agreement : public ::testing::Test {
 protected:
  // Static, so both databases are built once per suite and shared by every test in it.
  static inline std::unique_ptr<Runner> lite, pg;

  static void SetUpTestSuite() {
    if (postgresAdminUrl().empty()) return;
    ::setenv("TREVO_ROLE_PASSWORD", "DEMO7ROLE", 1);
    const std::string liteUrl = "sqlite:" + tempPath("agreement.db");
    const std::string pgUrl = freshPostgresDatabase("trevo_agreement");
    ASSERT_EQ(initDemo(liteUrl), 0);
    ASSERT_EQ(initDemo(pgUrl), 0);
    lite = std::make_unique<Runner>(db::connect({liteUrl, {}, {}}));
    pg = std::make_unique<Runner>(db::connect({pgUrl, {}, {}}));
    // The role's own rights are covered by the fixture tests; here both
    // connections run as the schema owner.
    for (Runner* r : {lite.get(), pg.get()}) {
      // Both sessions get the same parameters and company 1, so statements that read the session
      // company agree.
      r->exec(st::SetNlsParameters);
      r->exec(st::SetEmpresa, {{"empresa", Value(1.0)}});
    }
  }
  // Closes both connections at the end of the suite instead of at static destruction.
  static void TearDownTestSuite() {
    lite.reset();
    pg.reset();
  }
  void SetUp() override {
    TREVO_REQUIRE_POSTGRES(url);
    ASSERT_TRUE(lite && pg);
  }

  // Runs on both, checks the same columns and rows, returns the SQLite rows.
  Table same(const std::string& what, const st::Lines& sql, const Params& params = {}, bool invoiceRows = false) {
    Table a = lite->query(sql, params);
    Table b = pg->query(sql, params);
    // Column names are compared in statement order, without sorting.
    EXPECT_EQ(a.columns, b.columns) << what;
    Rows ra = comparable(a, invoiceRows), rb = comparable(b, invoiceRows);
    EXPECT_EQ(ra.size(), rb.size()) << what;
    // On a mismatch, only the first differing sorted row is reported. Each differing cell is
    // printed as "column: sqlite | postgres".
    if (ra != rb) {
      for (std::size_t i = 0; i < std::min(ra.size(), rb.size()); ++i)
        if (ra[i] != rb[i]) {
          std::string la, lb;
          for (std::size_t c = 0; c < ra[i].size() && c < a.columns.size(); ++c)
            if (c < rb[i].size() && ra[i][c] != rb[i][c]) la += a.columns[c] + ": " + ra[i][c] + " | " + rb[i][c] + "\n";
          ADD_FAILURE() << what << ": first differing row " << i << "\n" << la;
          break;
        }
    }
    // Returns the untouched SQLite table, still in engine order and with USUARIO, so callers can
    // check order or counts themselves.
    return a;
  }
};

// The "everything" entry sets every code to 0 and spans two years. It is the only entry whose row
// counts are also checked.
struct Filter {
  const char* what;
  std::int64_t empresa, fornecedor, nota, categoria, empenho;
  Date ini, fim;
};

const std::vector<Filter> kFilters = {
    {"everything", 0, 0, 0, 0, 0, Date::fromYmd(2023, 1, 1), Date::fromYmd(2024, 12, 31)},
    {"one company, one quarter", 2, 0, 0, 0, 0, Date::fromYmd(2023, 4, 1), Date::fromYmd(2023, 6, 30)},
    {"one commitment", 0, 0, 0, 0, 505, Date::fromYmd(2023, 1, 1), Date::fromYmd(2024, 12, 31)},
    {"supplier and category", 0, 3, 0, 2, 0, Date::fromYmd(2023, 1, 1), Date::fromYmd(2024, 12, 31)},
    {"invoice number", 0, 0, 1010, 0, 0, Date::fromYmd(1990, 1, 1), Date::fromYmd(2030, 12, 31)},
};

// Binds every Filter field under the parameter names the report statements use.
Params reportParams(const Filter& f) {
  return {{"empresa", Value(f.empresa)},       {"inicial", Value(f.ini)},     {"final", Value(f.fim)},
          {"fornecedor", Value(f.fornecedor)}, {"Nota", Value(f.nota)},       {"categoria", Value(f.categoria)},
          {"Empenho", Value(f.empenho)}};
}

// Three invoice statements times five filters gives 15 comparisons. With 400 demo invoices,
// "everything" must yield more than 300 rows.
TEST_F(Agreement, InvoiceQueries) {
  for (const Filter& f : kFilters)
    for (auto [name, sql] : {std::pair{"Q_NotasData", &st::Q_NotasData}, std::pair{"Q_NotasFornecedor", &st::Q_NotasFornecedor},
                             std::pair{"Q_NotasNota", &st::Q_NotasNota}}) {
      Table t = same(std::string(name) + " / " + f.what, *sql, reportParams(f), true);
      if (std::string(f.what) == "everything") {
        EXPECT_GT(t.rows.size(), 300u) << name;
      }
    }
}

TEST_F(Agreement, ItemQuery) {
  for (const Filter& f : kFilters) {
    Table t = same(std::string("Q_NotasItens / ") + f.what, st::Q_NotasItens, reportParams(f));
    if (std::string(f.what) == "everything") {
      EXPECT_GT(t.rows.size(), 2000u);
    }
  }
}

// The line list is read from SQLite only and sorted with item lines that have the most assets
// first. The loop takes rows 0 to 29 for r below 30, and rows r*13 above that: r=30 picks row 390
// and r=59 picks row 767.
TEST_F(Agreement, SubQueriesOfTheItemReport) {
  // Item lines with assets first, then plain ones.
  Table lines = lite->query({"SELECT IE.CODIGO_MATERIAL, M.CODIGO_UNIDADE_MEDIDA, IE.CODIGO_ALMOXARIFADO,",
                             "ROUND(IE.VALOR_UNITARIO, 4) VALOR_UNITARIO, IE.SEQUENCIAL_NOTA_ENTRADA",
                             "FROM TREVO_MAT.ITEM_ENTRADA IE, TREVO_MAT.MATERIAL M",
                             "WHERE M.CODIGO_MATERIAL = IE.CODIGO_MATERIAL",
                             "ORDER BY (SELECT COUNT(*) FROM TREVO_FIS.BEM B WHERE B.SEQUENCIAL_ITEM_ENTRADA = IE.SEQUENCIAL_ITEM_ENTRADA) DESC,",
                             "IE.SEQUENCIAL_ITEM_ENTRADA"});
  ASSERT_GT(lines.rows.size(), 100u);
  int withAssets = 0;
  for (std::size_t r = 0; r < 60; ++r) {
    const auto& row = lines.rows[r < 30 ? r : r * 13];
    Table a = same("Q_DadosPatrimonial line " + std::to_string(r), st::Q_DadosPatrimonial,
                   {{"CODIGO_MATERIAL", Value(std::stod(row[0]))},
                    {"CODIGO_UNIDADE_MEDIDA", Value(row[1])},
                    {"CODIGO_ALMOXARIFADO", Value(std::stod(row[2]))},
                    {"VALOR_UNITARIO", Value(std::stod(row[3]))},
                    {"SEQUENCIAL_NOTA_ENTRADA", Value(std::stod(row[4]))}});
    withAssets += !a.rows.empty();
  }
  // At least 30 of the 60 sampled lines must return asset rows on both engines.
  EXPECT_GE(withAssets, 30);
  int withTitles = 0;
  // Invoices 1 to 60 are probed for due titles. More than half must have some.
  for (int seq = 1; seq <= 60; ++seq)
    withTitles += !same("Q_Vencimentos " + std::to_string(seq), st::Q_Vencimentos,
                        {{"SEQUENCIAL_NOTA_ENTRADA", Value(static_cast<double>(seq))}})
                       .rows.empty();
  EXPECT_GT(withTitles, 30);
}

TEST_F(Agreement, RoutinesLookupsAndErrorWording) {
  same("EmpresaAtual", st::EmpresaAtual);
  same("LogotipoEmpresa", st::LogotipoEmpresa);
  for (double e : {1.0, 2.0, 4.0, 9.0}) same("NomeEmpresa", st::NomeEmpresa, {{"empresa", Value(e)}});
  for (const auto* a : {&st::BuscaEmpresa, &st::BuscaFornecedor, &st::BuscaCategoria, &st::BuscaEmpenho})
    for (const char* key : {"1", "3", "505", "9"})
      same(std::string("BuscaValor ") + a->table, st::BuscaValor(a->table, a->column, a->keyColumn), {{"1", Value(key)}});
  same("PermiteAcesso", st::PermiteAcesso, {{"acao", Value("print")}, {"tela", Value("F_Relatorio_Nota_Entrada")}});
  // Server time differs between the engines, so only the number of rows is compared.
  EXPECT_EQ(lite->query(st::DataHoraServidor).rows.size(), pg->query(st::DataHoraServidor).rows.size());

  for (const char* pattern : {"%", "%LTDA%", "S%", "%ME"}) {
    same(std::string("PesquisaFornecedor ") + pattern, st::PesquisaFornecedor, {{"wordsearch", Value(pattern)}});
    same(std::string("PesquisaCategoria ") + pattern, st::PesquisaCategoria, {{"wordsearch", Value(pattern)}});
    same(std::string("PesquisaEmpenho ") + pattern, st::PesquisaEmpenho, {{"wordsearch", Value(pattern)}});
  }
  // Sorted by a column title: here the order itself must agree.
  for (bool asc : {true, false}) {
    // same() sorts the rows, so the "Código" column of the raw tables is compared separately to
    // check the requested order on both engines.
    Table a = same("sorted supplier lookup", {st::sortedBasicLookup(st::PesquisaFornecedor, "\"Código\"", asc)},
                   {{"wordsearch", Value("%A%")}});
    Table b = pg->query({st::sortedBasicLookup(st::PesquisaFornecedor, "\"Código\"", asc)}, {{"wordsearch", Value("%A%")}});
    EXPECT_EQ(a.column("Código"), b.column("Código"));
  }
  // Covers no condition, a LIKE on the upper-cased name, and a comparison of the code against the
  // text '2'.
  for (const char* cond : {"", "WHERE UPPER(\"Razão Social\") LIKE '%VALE%' ", "WHERE \"Código Empresa\" >= '2' "}) {
    Table a = same(std::string("company lookup ") + cond,
                   st::wrappedWordSearch(st::PesquisaEmpresa, cond, "ORDER BY \"Razão Social\""));
    Table b = pg->query(st::wrappedWordSearch(st::PesquisaEmpresa, cond, "ORDER BY \"Razão Social\""));
    EXPECT_EQ(a.rows, b.rows) << cond;
  }

  // The messages use the wording of different engines, plus one that matches none of them.
  for (const char* m : {"UNIQUE constraint failed: x.y", "ERROR:  permission denied for table t", "ORA-20001: Bloqueado",
                        "no such thing"})
    same(std::string("MensagemErro ") + m, st::MensagemErro, {{"1", Value(m)}});
}

// Two session rows are inserted on both runners, read back, deleted, and read again to compare the
// empty result.
TEST_F(Agreement, HandOffAndAccountingCheck) {
  for (Runner* r : {lite.get(), pg.get()}) {
    r->exec({"insert into trevo.trevo_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 2)"});
    r->exec({"insert into trevo.trevo_session (name, c_value, n_value) values ('*BDE*SERVER NAME', 'demo', 1)"});
  }
  same("LeParametrosSessao", st::LeParametrosSessao);
  for (Runner* r : {lite.get(), pg.get()}) r->exec(st::LeParametrosSessaoDelete);
  same("LeParametrosSessao after delete", st::LeParametrosSessao);

  // Runs the check once with company 1 and once with company 0. Each time, the listing must be
  // non-empty and its DATA and ESPECIE order must agree.
  for (double empresa : {1.0, 0.0}) {
    for (Runner* r : {lite.get(), pg.get()}) {
      r->exec(st::SetEmpresa, {{"empresa", Value(empresa)}});
      r->exec(st::GravaInconsistencia);
    }
    Table t = same("Q_Inconsistencia", st::Q_Inconsistencia);
    EXPECT_FALSE(t.rows.empty()) << "the demo holds invoices that do not add up";
    Table b = pg->query(st::Q_Inconsistencia);
    EXPECT_EQ(t.pick({"DATA", "ESPECIE"}), b.pick({"DATA", "ESPECIE"})) << "order of the listing";
  }
  // Clears the inconsistencies and restores company 1, because the runners are shared with the
  // other tests in the suite.
  for (Runner* r : {lite.get(), pg.get()}) {
    r->exec(st::ZeraInconsistencia);
    r->exec(st::SetEmpresa, {{"empresa", Value(1.0)}});
  }
  same("Q_Inconsistencia after clean-up", st::Q_Inconsistencia);
}

}  // namespace
}  // namespace trevo::test
