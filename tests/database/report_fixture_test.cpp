// The module's statements over the hand-built fixture, on both backends, with
// the rows worked out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "data/statements.h"
#include "fixture.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "runner.h"
#include "schema/schema.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

namespace st = data::statements;
using db::Date;
using db::Value;
using Rows = std::vector<std::vector<std::string>>;

// The text normalise gives a null value, so expected rows spell nulls as N.
constexpr const char* N = "\\N";

// The parameter picks the backend, "sqlite" or "postgres". The database URLs are built once for
// the whole suite and shared, while each test gets a fresh Runner.
class FixtureTest : public ::testing::TestWithParam<std::string> {
 protected:
  // An empty URL means the backend was not prepared. For PostgreSQL this happens when no admin URL
  // is configured, and SetUp turns it into a skip or a failure.
  static inline std::string sqliteUrl;
  static inline std::string pgUrl;

  // The empty checks keep a repeated call from rebuilding anything. PostgreSQL gets a freshly
  // created database filled by buildFixture.
  static void SetUpTestSuite() {
    if (sqliteUrl.empty()) sqliteUrl = sqliteFixtureUrl("report_fixture.db");
    if (pgUrl.empty() && !postgresAdminUrl().empty()) {
      pgUrl = freshPostgresDatabase("trevo_report_fixture");
      // This connection only builds the fixture and is released at the end of the block.
      auto c = db::connect({pgUrl, {}, {}});
      buildFixture(*c);
    }
  }

  void SetUp() override {
    // Any parameter other than "sqlite" reads pgUrl.
    const std::string& url = GetParam() == "sqlite" ? sqliteUrl : pgUrl;
    if (url.empty()) {
      // With CI set in the environment, a missing cluster is a failure. FAIL() returns from SetUp,
      // so the skip below is reached only outside CI.
      if (std::getenv("CI")) FAIL() << "PostgreSQL test cluster not available";
      GTEST_SKIP() << "PostgreSQL test cluster not available";
    }
    // Every test starts with the session parameters set and company 1 current. A test that
    // switches company affects only its own Runner.
    run = std::make_unique<Runner>(db::connect({url, {}, {}}));
    run->exec(st::SetNlsParameters);
    run->exec(st::SetEmpresa, {{"empresa", 1.0}});
  }

  static Params report(std::int64_t empresa, std::int64_t fornecedor, std::int64_t nota, Date ini, Date fim,
                       std::int64_t categoria, std::int64_t empenho) {
    return {{"empresa", Value(empresa)}, {"inicial", Value(ini)},         {"final", Value(fim)},
            {"fornecedor", Value(fornecedor)}, {"Nota", Value(nota)}, {"categoria", Value(categoria)},
            {"Empenho", Value(empenho)}};
  }
  // All filters default to 0, and the period runs from 2024-01-01 to 2024-01-31.
  static Params january(std::int64_t empresa = 0, std::int64_t fornecedor = 0, std::int64_t nota = 0,
                        std::int64_t categoria = 0, std::int64_t empenho = 0) {
    return report(empresa, fornecedor, nota, Date::fromYmd(2024, 1, 1), Date::fromYmd(2024, 1, 31), categoria, empenho);
  }

  // Distinct invoices in row order.
  static std::vector<std::string> invoices(const Table& t) {
    std::vector<std::string> out;
    // Only adjacent repeats collapse: 1,1,1,2,3,3 gives 1,2,3. An invoice whose rows were not
    // contiguous would appear twice, so comparisons also check grouping.
    for (const auto& s : t.column("SEQUENCIAL_NOTA_ENTRADA"))
      if (out.empty() || out.back() != s) out.push_back(s);
    return out;
  }

  std::unique_ptr<Runner> run;
};

// The invoice-level columns that canonicalInvoiceRows keeps on the first row of each invoice.
const std::vector<std::string> kHead = {"SERIE",       "FORNECEDOR",     "PROPRIEDADE_RURAL", "TOTAL_NOTA",
                                        "CATEGORIA",   "VALOR_TOTAL",    "CODIGO_EMPRESA",    "NOTA_ENTRADA_COMPLEMENTO"};
// Per-group subtotals of ICMS and IPI, in that order: base, credited tax, exempt, other.
const std::vector<std::string> kSub = {"SUB_BASE_CALCULO_ICMS", "SUB_IMPOSTO_CREDITADA_ICMS", "SUB_ISENTAS_ICMS",
                                       "SUB_OUTRAS_ICMS",       "SUB_BASE_CALCULO_IPI",       "SUB_IMPOSTO_CREDITADO_IPI",
                                       "SUB_ISENTAS_IPI",       "SUB_OUTRAS_IPI"};
// Grand totals over the whole result, so every row carries the same values.
const std::vector<std::string> kTotal = {"TOTAL_BASE_CALCULO_ICMS", "TOTAL_IMPOSTO_CREDITADA_ICMS", "TOTAL_ISENTAS_ICMS",
                                         "TOTAL_OUTRAS_ICMS",       "TOTAL_BASE_CALCULO_IPI",       "TOTAL_IMPOSTO_CREDITADO_IPI",
                                         "TOTAL_ISENTAS_IPI",       "TOTAL_OUTRAS_IPI"};
// The subtotals of a group holding no ICMS or IPI amounts.
const std::vector<std::string> kZeros(8, "0");

// Tax groups of the fixture's January invoices; the supplier and invoice
// groupings sum the same groups differently.
const std::vector<std::string> kN1Sub = {"800", "144", "150", "0", "125", "12.5", "0", "0"};
// Invoice 4: ICMS 500 base and 60 credited, and an IPI row with 500 in other. PIS and Cofins
// amounts, such as invoice 1's 1000, are in neither list.
const std::vector<std::string> kN4Sub = {"500", "60", "0", "0", "0", "0", "0", "500"};

void expectGroupSums(const Table& t, const std::string& groupColumn,
                     const std::map<std::string, std::vector<std::string>>& expected) {
  // ASSERT returns early on an empty result, so an empty table fails instead of passing with no
  // rows checked.
  ASSERT_FALSE(t.rows.empty());
  auto groups = t.column(groupColumn);
  auto sums = t.pick(kSub);
  auto totals = t.pick(kTotal);
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    auto it = expected.find(groups[r]);
    ASSERT_NE(it, expected.end()) << "unexpected group " << groups[r];
    EXPECT_EQ(sums[r], it->second) << groupColumn << " " << groups[r];
    // 1300 = 800 + 500 ICMS bases of invoices 1 and 4; 204 = 144 + 60; the IPI 500 in other comes
    // from invoice 4 alone.
    EXPECT_EQ(totals[r], (std::vector<std::string>{"1300", "204", "150", "0", "125", "12.5", "0", "500"}));
  }
}

TEST_P(FixtureTest, NotasDataGivesOneRowPerTaxGroupWithInvoiceColumnsOnce) {
  Table t = run->query(st::Q_NotasData, january());
  // The January invoices come back in invoice order.
  EXPECT_EQ(invoices(t), (std::vector<std::string>{"1", "2", "3", "4"}));
  // Fixes the row order inside each invoice, because the query does not fix which tax group
  // carries the head columns.
  Table c = canonicalInvoiceRows(t, kHead);
  // Invoice 2 has no tax rows and appears once, with null tax columns and zero amounts. Invoice
  // 3's complemented number reads "1003 A 2" here.
  const Rows expected = {
      // seq, serie, fornecedor, propriedade, entrada, total nota, categoria, custo, empresa, complemento,
      // tipo imposto, nota, natureza, aliquota, base, creditado, isentas, outras
      {"1", "1", "101 - COOPERATIVA AGRÍCOLA SÃO JOÃO", N, "2024-01-10", "1020", "1 - COMPRA PARA INDUSTRIALIZAÇÃO",
       "863.5", "1", "1001", "ICMS", "1001", "1.101", "18", "800", "144", "150", "0"},
      {"1", N, N, N, "2024-01-10", N, N, N, N, N, "IPI", "1001", "1.101", "10", "125", "12.5", "0", "0"},
      {"1", N, N, N, "2024-01-10", N, N, N, N, N, "PIS", "1001", "1.101", "1.65", "0", "0", "0", "1000"},
      {"2", "1", "102 - DISTRIBUIDORA PARANÁ DE INSUMOS LTDA", N, "2024-01-10", "250", "2 - COMPRA PARA USO E CONSUMO",
       "0", "1", "1002", N, "1002", N, N, "0", "0", "0", "0"},
      {"3", "2", "101 - COOPERATIVA AGRÍCOLA SÃO JOÃO", N, "2024-01-15", "300", "1 - COMPRA PARA INDUSTRIALIZAÇÃO",
       "92.4", "1", "1003 A 2", "Cofins", "1003", "1.556", "7.6", "100", "7.6", "0", "0"},
      {"3", N, N, N, "2024-01-15", N, N, N, N, N, N, "1003", "1.556", "0", "50", "0", "0", "0"},
      {"4", "1", "103 - FERRAGENS IRMÃOS OLIVEIRA ME", "7 - FAZENDA SANTA RITA", "2024-01-20", "500",
       "2 - COMPRA PARA USO E CONSUMO", "440", "1", "1004", "ICMS", "1004", "1.556", "12", "500", "60", "0", "0"},
      {"4", N, N, N, "2024-01-20", N, N, N, N, N, "IPI", "1004", "1.556", "0", "0", "0", "0", "500"},
  };
  EXPECT_EQ(c.pick({"SEQUENCIAL_NOTA_ENTRADA", "SERIE", "FORNECEDOR", "PROPRIEDADE_RURAL", "DATA_ENTRADA", "TOTAL_NOTA",
                    "CATEGORIA", "VALOR_TOTAL", "CODIGO_EMPRESA", "NOTA_ENTRADA_COMPLEMENTO", "TIPO_IMPOSTO",
                    "NOTA_ENTRADA", "CODIGO_NATUREZA_OPERACAO", "ALIQUOTA", "BASE_CALCULO", "IMPOSTO_CREDITADO",
                    "ISENTAS", "OUTRAS"}),
            expected);
  // Invoices 1 and 2 share 2024-01-10, yet that group equals kN1Sub because invoice 2 adds zeros.
  // Invoice 3's Cofins and untyped rows leave 2024-01-15 at zero.
  expectGroupSums(t, "DATA_ENTRADA", {{"2024-01-10", kN1Sub}, {"2024-01-15", kZeros}, {"2024-01-20", kN4Sub}});
  // Caption columns repeat on every row. All-zero filters give the "all" captions, and the period
  // is shown as dd/mm/yyyy à dd/mm/yyyy.
  for (const auto& row : t.pick({"P_EMPRESA", "P_FORNECEDOR", "P_NOTA", "P_PERIODO", "P_CATEGORIA", "P_EMPENHO"}))
    EXPECT_EQ(row, (std::vector<std::string>{"< Todas >", "< Todos >", "< Todas >", "01/01/2024 à 31/01/2024",
                                             "< Todas >", "< Todos >"}));
  // USUARIO reports the user of the connection the query ran on.
  EXPECT_EQ(t.column("USUARIO").front(), run->connection().user());
}

struct FilterCase {
  const char* what;
  std::int64_t empresa, fornecedor, nota, categoria, empenho;
  std::vector<std::string> invoices;
  // An empty list means the captions are not checked for that case.
  std::vector<std::string> captions;  // P_EMPRESA, P_FORNECEDOR, P_NOTA, P_CATEGORIA, P_EMPENHO of the first row
};

TEST_P(FixtureTest, FiltersSelectInvoicesOnEveryPathAndCaptionThem) {
  // The commitment filter is reached along three paths: an item's cost object (invoice 1), the
  // invoice's payable title (invoice 3), and a title linked through due dates (invoice 4). Company
  // 3 is hidden from the user, and company 2's only invoice, 11, falls in February.
  const std::vector<FilterCase> cases = {
      {"commitment on an item's cost object", 0, 0, 0, 0, 501, {"1"},
       {"< Todas >", "< Todos >", "< Todas >", "< Todas >", "501 - MANUTENÇÃO DA FROTA"}},
      {"commitment on the invoice's own payable title", 0, 0, 0, 0, 502, {"3"},
       {"< Todas >", "< Todos >", "< Todas >", "< Todas >", "502 - INSUMOS AGRÍCOLAS SAFRA 2024"}},
      {"commitment on a title linked through the due dates", 0, 0, 0, 0, 503, {"4"},
       {"< Todas >", "< Todos >", "< Todas >", "< Todas >", "503 - OBRAS CIVIS"}},
      {"commitment nowhere", 0, 0, 0, 0, 999, {}, {}},
      {"company, supplier and category", 1, 101, 0, 1, 0, {"1", "3"},
       {"1 - Agropecuária Boa Vista Ltda", "101 - COOPERATIVA AGRÍCOLA SÃO JOÃO", "< Todas >",
        "1 - COMPRA PARA INDUSTRIALIZAÇÃO", "< Todos >"}},
      {"invoice number with complement", 0, 0, 1003, 0, 0, {"3"},
       {"< Todas >", "< Todos >", "1003 A 2", "< Todas >", "< Todos >"}},
      {"a company the user may not see", 3, 0, 0, 0, 0, {}, {}},
      {"a company with no invoice in the period", 2, 0, 0, 0, 0, {}, {}},
  };
  for (const FilterCase& fc : cases) {
    Table t = run->query(st::Q_NotasData, january(fc.empresa, fc.fornecedor, fc.nota, fc.categoria, fc.empenho));
    EXPECT_EQ(invoices(t), fc.invoices) << fc.what;
    // Captions are read from the first row only when rows came back. An expected but missing row
    // already fails the invoice check above.
    if (!fc.captions.empty() && !t.rows.empty()) {
      EXPECT_EQ(t.pick({"P_EMPRESA", "P_FORNECEDOR", "P_NOTA", "P_CATEGORIA", "P_EMPENHO"}).front(), fc.captions)
          << fc.what;
    }
    // The item query states the same filters in its own words.
    Table items = run->query(st::Q_NotasItens, january(fc.empresa, fc.fornecedor, fc.nota, fc.categoria, fc.empenho));
    // The item query must pick the same invoices, in the same order, from identical parameters.
    EXPECT_EQ(invoices(items), fc.invoices) << fc.what << " (items)";
  }
  // February holds invoice 11 of company 2 only.
  Table feb = run->query(st::Q_NotasData, report(0, 0, 0, Date::fromYmd(2024, 2, 1), Date::fromYmd(2024, 2, 29), 0, 0));
  EXPECT_EQ(invoices(feb), (std::vector<std::string>{"11"}));
  EXPECT_EQ(feb.column("P_PERIODO").front(), "01/02/2024 à 29/02/2024");
}

TEST_P(FixtureTest, SupplierAndInvoiceGroupingsSumPerTheirOwnGroup) {
  Table f = run->query(st::Q_NotasFornecedor, january());
  // Supplier tax numbers sort 12.345… (supplier 101, invoices 1 and 3), 45.678… (103, invoice 4),
  // then 98.765… (102, invoice 2), giving 1, 3, 4, 2.
  EXPECT_EQ(invoices(f), (std::vector<std::string>{"1", "3", "4", "2"}));  // by supplier tax number
  expectGroupSums(f, "CGC",
                  {{"12.345.678/0001-90", kN1Sub}, {"45.678.901/0001-23", kN4Sub}, {"98.765.432/0001-10", kZeros}});
  // Both the formatted property and its bare id are present in the supplier grouping.
  EXPECT_EQ(f.col("PROPRIEDADE_RURAL") >= 0 && f.col("ID_PROPRIEDADE_RURAL") >= 0, true);
  // The bare property id and description are on every row of the invoice.
  Rows prop;
  // Only invoice 4 has a property. Unlike the head columns, these values repeat on both its ICMS
  // and IPI rows.
  for (const auto& r : f.pick({"SEQUENCIAL_NOTA_ENTRADA", "ID_PROPRIEDADE_RURAL", "PROPRIEDADE_RURAL", "RAZAO_SOCIAL"}))
    if (r[0] == "4") prop.push_back(r);
  EXPECT_EQ(prop, (Rows{{"4", "7", "FAZENDA SANTA RITA", "FERRAGENS IRMÃOS OLIVEIRA ME"},
                        {"4", "7", "FAZENDA SANTA RITA", "FERRAGENS IRMÃOS OLIVEIRA ME"}}));

  Table n = run->query(st::Q_NotasNota, january());
  EXPECT_EQ(invoices(n), (std::vector<std::string>{"1", "2", "3", "4"}));
  // The invoice grouping has no property column; col gives -1 for the absent name.
  EXPECT_EQ(n.col("PROPRIEDADE_RURAL"), -1);
  // Each invoice number is its own group, so invoices 2 and 3 sum to zeros.
  expectGroupSums(n, "NOTA_ENTRADA", {{"1001", kN1Sub}, {"1002", kZeros}, {"1003", kZeros}, {"1004", kN4Sub}});
  // The results are discarded. These calls run only for the check inside that each invoice carries
  // its head columns on exactly one row.
  canonicalInvoiceRows(f, {"SERIE", "FORNECEDOR", "TOTAL_NOTA", "CATEGORIA", "VALOR_TOTAL", "CODIGO_EMPRESA"});
  canonicalInvoiceRows(n, {"SERIE", "FORNECEDOR", "TOTAL_NOTA", "CATEGORIA", "VALOR_TOTAL", "CODIGO_EMPRESA"});
}

TEST_P(FixtureTest, NotasItensMergesItemLinesAndFormatsCodes) {
  Table t = run->query(st::Q_NotasItens, january());
  const Rows expected = {
      // seq, fornecedor, categoria, material, nome, unidade, almoxarifado, qtd, qtd caixa, qtd conferida,
      // unitário, total item, natureza, custo, total nota
      {"1", " 00000101 - COOPERATIVA AGRÍCOLA SÃO JOÃO", " 00000001 - COMPRA PARA INDUSTRIALIZAÇÃO", "10",
       "Motosserra a gasolina", "UN", "1", "10", "6", "10", "12.5", "137.5", "1.101", "863.5", "1020"},
      {"1", " 00000101 - COOPERATIVA AGRÍCOLA SÃO JOÃO", " 00000001 - COMPRA PARA INDUSTRIALIZAÇÃO", "20",
       "Serviço de manutenção", "SV", "1", "0", "0", "0", "0", "105", "1.101", "863.5", "1020"},
      {"1", " 00000101 - COOPERATIVA AGRÍCOLA SÃO JOÃO", " 00000001 - COMPRA PARA INDUSTRIALIZAÇÃO", "999", N, N, "2",
       "2", "2", N, "378.75", "757.5", "1.101", "863.5", "1020"},
      {"2", " 00000102 - DISTRIBUIDORA PARANÁ DE INSUMOS LTDA", " 00000002 - COMPRA PARA USO E CONSUMO", N, N, N, N, N,
       N, N, N, N, N, "0", "250"},
      {"3", " 00000101 - COOPERATIVA AGRÍCOLA SÃO JOÃO", " 00000001 - COMPRA PARA INDUSTRIALIZAÇÃO", "10",
       "Motosserra a gasolina", "UN", "1", "8", "8", "8", "12.5", "100", "1.556", "92.4", "300"},
      {"4", " 00000103 - FERRAGENS IRMÃOS OLIVEIRA ME\r 00000007 - FAZENDA SANTA RITA",
       " 00000002 - COMPRA PARA USO E CONSUMO", "30", "Adubo NPK 10-10-10 saco 50 kg", "SC", "3", "10", "1", "10", "50",
       "500", "1.556", "440", "500"},
  };
  EXPECT_EQ(t.pick({"SEQUENCIAL_NOTA_ENTRADA", "FORNECEDOR", "CATEGORIA", "CODIGO_MATERIAL", "NOME_MATERIAL",
                    "CODIGO_UNIDADE_MEDIDA", "CODIGO_ALMOXARIFADO", "QUANTIDADE", "QUANTIDADE_CAIXA",
                    "QUANTIDADE_CONFERIDA", "VALOR_UNITARIO", "VALOR_TOTAL_ITEM", "NATUREZA", "VALOR_TOTAL",
                    "TOTAL_NOTA"}),
            expected);
  // Filtering to invoice 1003 gives its one item row. The caption here is the bare "1003", where
  // Q_NotasData shows "1003 A 2".
  Table one = run->query(st::Q_NotasItens, january(0, 0, 1003));
  EXPECT_EQ(one.pick({"P_NOTA", "P_EMPRESA"}), (Rows{{"1003", "< Todas >"}}));
}

TEST_P(FixtureTest, AssetsBelongToTheCurrentInvoicesItemLineOnly) {
  // Invoices 1 and 3 both have a line of material 10, warehouse 1, 12.50.
  auto assets = [&](std::int64_t invoice) {
    return run
        ->query(st::Q_DadosPatrimonial, {{"CODIGO_MATERIAL", Value(10.0)},
                                         {"CODIGO_UNIDADE_MEDIDA", Value("UN")},
                                         {"CODIGO_ALMOXARIFADO", Value(1.0)},
                                         {"VALOR_UNITARIO", Value(12.5)},
                                         {"SEQUENCIAL_NOTA_ENTRADA", Value(static_cast<double>(invoice))}})
        .rows;
  };
  EXPECT_EQ(assets(1), (Rows{{"9001", "Motosserra Stihl MS 250 nº série 4471"}}));
  EXPECT_EQ(assets(3), (Rows{{"9002", "Motosserra Stihl MS 250 nº série 5210"}}));
  // Invoice 2 has no item line at all, so it lists no assets.
  EXPECT_EQ(assets(2), Rows{});
}

TEST_P(FixtureTest, DueDatesTotalEachBranchOnItsOwn) {
  // Numeric parameters are passed as doubles, as the statements are bound elsewhere in this suite.
  auto due = [&](double invoice) {
    return run->query(st::Q_Vencimentos, {{"SEQUENCIAL_NOTA_ENTRADA", Value(invoice)}})
        .pick({"SEQUENCIAL_TITULO_PAGAR", "DATA_VENCIMENTO", "VALOR", "VALOR_TITULO", "VALOR_TOTAL"});
  };
  // Title 4 is linked for 300 of its 800; title 6 points at the invoice but
  // is linked as well, so it counts in the linked branch only.
  EXPECT_EQ(due(4), (Rows{{"4", "2024-02-20", "800", "300", "450"},
                          {"5", "2024-03-20", "50", "50", "50"},
                          {"6", "2024-04-20", "150", "150", "450"}}));
  // Invoice 1 is paid in two direct titles of 510 each; VALOR_TOTAL is 510 + 510 = 1020, the
  // invoice's total. In the invoice 4 case above, the linked branch totals 300 + 150 = 450, while
  // title 5 totals 50 on its own.
  EXPECT_EQ(due(1), (Rows{{"1", "2024-02-10", "510", "510", "1020"}, {"2", "2024-03-10", "510", "510", "1020"}}));
  // An invoice with no titles yields no rows, not a row of nulls.
  EXPECT_EQ(due(12), Rows{});
}

TEST_P(FixtureTest, SharedRoutinesReadTheSessionAndTheCompany) {
  // Company 1 was set in SetUp.
  EXPECT_EQ(run->query(st::EmpresaAtual).rows, (Rows{{"1"}}));
  EXPECT_EQ(run->query(st::NomeEmpresa, {{"empresa", Value(1.0)}}).rows, (Rows{{"Agropecuária Boa Vista Ltda"}}));
  // An unknown company yields no row at all.
  EXPECT_EQ(run->query(st::NomeEmpresa, {{"empresa", Value(77.0)}}).rows, Rows{});
  // The logo comes back as "<blob n>", where n is the byte size of the fixture's bitmap.
  EXPECT_EQ(run->query(st::LogotipoEmpresa).rows, (Rows{{"<blob " + std::to_string(fixtureLogoBmp().size()) + ">"}}));
  // Switching company inside the session changes what the later company queries return.
  run->exec(st::SetEmpresa, {{"empresa", Value(2.0)}});
  EXPECT_EQ(run->query(st::LogotipoEmpresa).rows, (Rows{{N}}));
  EXPECT_EQ(run->query(st::EmpresaAtual).rows, (Rows{{"2"}}));

  Table now = run->query(st::DataHoraServidor);
  ASSERT_EQ(now.rows.size(), 1u);
  EXPECT_EQ(now.columns, (std::vector<std::string>{"Data"}));
  // The server time changes between runs, so only its length is checked.
  EXPECT_EQ(now.rows[0][0].size(), 19u) << now.rows[0][0];  // a date-time

  // BuscaValor is built from a table, value column and key column, plus an optional extra
  // condition; the key is bound to the parameter named "1".
  auto busca = [&](const st::BuscaValorArgs& a, const std::string& key, std::string_view extra = {}) {
    return run->query(st::BuscaValor(a.table, a.column, a.keyColumn, extra), {{"1", Value(key)}}).rows;
  };
  EXPECT_EQ(busca(st::BuscaFornecedor, "101"), (Rows{{"COOPERATIVA AGRÍCOLA SÃO JOÃO"}}));
  // The extra condition rules out supplier 101, so nothing is found.
  EXPECT_EQ(busca(st::BuscaFornecedor, "101", "UF = 'SP'"), Rows{});
  EXPECT_EQ(busca(st::BuscaEmpresa, "2"), (Rows{{"Comércio Serra Azul S.A."}}));
  EXPECT_EQ(busca(st::BuscaCategoria, "9"), (Rows{{"DEVOLUÇÃO DE VENDA"}}));
  EXPECT_EQ(busca(st::BuscaEmpenho, "503"), (Rows{{"OBRAS CIVIS"}}));

  EXPECT_EQ(run->query(st::PermiteAcesso, {{"acao", Value("print")}, {"tela", Value("F_Relatorio_Nota_Entrada")}}).rows,
            (Rows{{"1"}}));
}

TEST_P(FixtureTest, HandOffRowsAreReadInOrderAndDeleted) {
  auto& c = run->connection();
  // The raw connection call names the table in each backend's own form. The statements run through
  // Runner below use "trevo.trevo_session" on both backends.
  const std::string table = GetParam() == "sqlite" ? "trevo__trevo_session" : "trevo.trevo_session";
  c.run("INSERT INTO " + table + " (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '2', 2), "
        "('*BDE*USER NAME', 'JOAO', 1), ('OUTRO', 'x', 0)", {}, nullptr);
  // 'OUTRO' is not read. The two hand-off rows come back in n_value order (1, then 2), not in
  // insertion order.
  EXPECT_EQ(run->query(st::LeParametrosSessao).pick({"name", "c_value"}),
            (Rows{{"*BDE*USER NAME", "JOAO"}, {"*BDE*LANGUAGE", "2"}}));
  run->exec(st::LeParametrosSessaoDelete);
  // Deletion removes only the rows that were read.
  EXPECT_EQ(run->query({"select name from trevo.trevo_session"}).rows, (Rows{{"OUTRO"}}));
  // Clears the table so later tests on the same shared database start with no hand-off rows.
  run->exec({"delete trevo.trevo_session"});
}

TEST_P(FixtureTest, LookupsFilterAndSortAsTheDialogsSendThem) {
  EXPECT_EQ(run->query(st::PesquisaFornecedor, {{"wordsearch", Value("%IRMÃOS%")}}).rows,
            (Rows{{"FERRAGENS IRMÃOS OLIVEIRA ME", "45.678.901/0001-23", "103"}}));
  // Case-sensitive, as the dialog expects: its pattern is upper-cased.
  EXPECT_EQ(run->query(st::PesquisaFornecedor, {{"wordsearch", Value("%irmãos%")}}).rows, Rows{});
  // With false, codes come back descending: 103, 102, 101. With true below, the two "COMPRA…"
  // categories come back ascending by description, giving 1 then 2.
  Table sorted = run->query({st::sortedBasicLookup(st::PesquisaFornecedor, "\"Código\"", false)},
                            {{"wordsearch", Value("%")}});
  EXPECT_EQ(sorted.columns, (std::vector<std::string>{"Razão Social", "CGC", "Código"}));
  EXPECT_EQ(sorted.column("Código"), (std::vector<std::string>{"103", "102", "101"}));
  EXPECT_EQ(run->query({st::sortedBasicLookup(st::PesquisaCategoria, "\"Descrição\"", true)},
                       {{"wordsearch", Value("COMPRA%")}}).column("Sequencial"),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(run->query(st::PesquisaEmpenho, {{"wordsearch", Value("%FROTA%")}}).rows,
            (Rows{{"MANUTENÇÃO DA FROTA", "501"}}));

  // The word-search dialog: only the companies the user may see.
  Table all = run->query(st::wrappedWordSearch(st::PesquisaEmpresa, "", "ORDER BY \"Código Empresa\""));
  EXPECT_EQ(all.columns, (std::vector<std::string>{"Código Empresa", "Razão Social"}));
  EXPECT_EQ(all.column("Código Empresa"), (std::vector<std::string>{"1", "2"}));
  Table found = run->query(st::wrappedWordSearch(st::PesquisaEmpresa, "WHERE UPPER(\"Razão Social\") LIKE '%SERRA%' ",
                                                  "ORDER BY \"Razão Social\""));
  EXPECT_EQ(found.rows, (Rows{{"2", "Comércio Serra Azul S.A."}}));
  // An accented capital in the pattern still matches "Comércio" after UPPER.
  Table accented = run->query(st::wrappedWordSearch(st::PesquisaEmpresa, "WHERE UPPER(\"Razão Social\") LIKE '%COMÉRCIO%' ", ""));
  EXPECT_EQ(accented.rows, (Rows{{"2", "Comércio Serra Azul S.A."}}));
}

TEST_P(FixtureTest, ErrorMessagesAreWordedFromThePatternTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"UNIQUE constraint failed: trevo_mat__nota_entrada.sequencial_nota_entrada",
       "Registro duplicado: já existe um registro com esta chave."},
      {"ERROR:  duplicate key value violates unique constraint \"nota_entrada_pkey\"",
       "Registro duplicado: já existe um registro com esta chave."},
      {"ORA-02291: integrity constraint (TREVO_MAT.FK_NOTA) violated - parent key not found",
       "Registro relacionado não encontrado: confira os códigos informados."},
      {"insert or update on table \"item_entrada\" violates foreign key constraint \"x\"",
       "Operação recusada: o registro tem relação com outro cadastro (chave estrangeira)."},
      {"NOT NULL constraint failed: trevo_mat__nota_entrada.serie", "Campo obrigatório não preenchido."},
      {"ORA-01722: invalid number", "Número inválido: confira os valores informados."},
      {"invalid input syntax for type date: \"31/02/2024\"", "Data inválida: confira as datas informadas."},
      {"ERROR:  permission denied for table nota_entrada",
       "Acesso negado: o usuário não tem permissão para esta operação."},
      {"server closed the connection unexpectedly", "A conexão com o banco de dados foi perdida. Entre novamente no sistema."},
      {"ORA-20010: Período contábil fechado para a empresa 1\nORA-06512: at line 4",
       "Período contábil fechado para a empresa 1"},
      {"Something nobody has seen before", "Something nobody has seen before"},
  };
  for (const auto& [raw, worded] : cases)
    EXPECT_EQ(run->query(st::MensagemErro, {{"1", Value(raw)}}).rows, (Rows{{worded}})) << raw;
  // A null message gives back a null.
  EXPECT_EQ(run->query(st::MensagemErro, {{"1", Value::null(db::Type::Text)}}).rows, (Rows{{N}}));
}

TEST_P(FixtureTest, AccountingCheckRecordsTheCurrentCompanysInconsistencies) {
  run->exec(st::GravaInconsistencia);
  Table t = run->query(st::Q_Inconsistencia);
  // Invoice 2's titles add up to 200 against its 250 total, and invoice 3's items plus freight
  // give 100 against 300. Amounts are written with a decimal comma.
  EXPECT_EQ(t.pick({"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO", "DESCRICAO"}),
            (Rows{{"1", "2024-01-10", "2", "TITULO A PAGAR", "1002/1",
                   "Soma dos títulos a pagar (200,00) difere do valor total da nota (250,00).",
                   "Soma dos títulos a pagar (200,00) difere do valor total da nota (250,00)."},
                  {"1", "2024-01-15", "3", "NOTA ENTRADA", "1003/2",
                   "Soma dos itens mais frete (100,00) difere do valor total da nota (300,00).",
                   "Soma dos itens mais frete (100,00) difere do valor total da nota (300,00)."}}));
  // Recording again replaces, never doubles.
  run->exec(st::GravaInconsistencia);
  EXPECT_EQ(run->query(st::Q_Inconsistencia).rows.size(), 2u);
  // Company 2 has nothing to report.
  run->exec(st::SetEmpresa, {{"empresa", Value(2.0)}});
  run->exec(st::GravaInconsistencia);
  // With company 2 current, the two company-1 rows recorded above are not listed.
  EXPECT_EQ(run->query(st::Q_Inconsistencia).rows, Rows{});
  run->exec(st::SetEmpresa, {{"empresa", Value(1.0)}});
  run->exec(st::GravaInconsistencia);
  // Recording again and then clearing leaves the table empty for later tests on the shared
  // database.
  run->exec(st::ZeraInconsistencia);
  EXPECT_EQ(run->query(st::Q_Inconsistencia).rows, Rows{});
}

TEST_P(FixtureTest, RoleIsEnabledWithItsPasswordOnly) {
  // The value is random so that a leaked password is recognisable in the message.
  const std::string password = "R" + std::to_string(std::rand() % 100000) + "X";
  schema::setRolePassword(run->connection(), "TREVO_USER", password);
  try {
    // The wrong password starts with the right one, so any echo of the submitted value also trips
    // the leak check below.
    run->exec(st::EnableRole, {{"senha", Value(password + "0")}});
    ADD_FAILURE() << "a wrong role password was accepted";
  } catch (const db::DbError& e) {
    // Both backends must report the same ORA-01979 code.
    EXPECT_NE(std::string(e.what()).find("ORA-01979"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find(password), std::string::npos) << "the password leaked into the message";
  }
  // The right password must be accepted without error.
  run->exec(st::EnableRole, {{"senha", Value(password)}});
  // With the role's rights (and nothing more on PostgreSQL) the report runs.
  Table t = run->query(st::Q_NotasData, january());
  EXPECT_EQ(invoices(t), (std::vector<std::string>{"1", "2", "3", "4"}));
  // Recording and clearing under the role checks those statements' rights and leaves no rows
  // behind.
  run->exec(st::GravaInconsistencia);
  run->exec(st::ZeraInconsistencia);
}

TEST_P(FixtureTest, SchemaCreationIsRepeatable) {
  auto& c = run->connection();
  const int v = schema::version(c);
  // The fixture's schema is already at the latest version.
  EXPECT_EQ(v, schema::latestVersion(c));
  // Creating it again must keep the version, the schema and the fixture data, still four January
  // invoices.
  schema::create(c);
  EXPECT_EQ(schema::version(c), v);
  EXPECT_TRUE(schema::exists(c));
  EXPECT_EQ(invoices(run->query(st::Q_NotasData, january())).size(), 4u);
}

// The name generator appends "sqlite" or "postgres" to each test name.
INSTANTIATE_TEST_SUITE_P(Backends, FixtureTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// PostgreSQL serves many sessions: hand-off rows, the current company and the
// recorded inconsistencies belong to the connection that made them.
TEST(PostgresSessions, SessionStateStaysWithItsConnection) {
  TREVO_REQUIRE_POSTGRES(admin);
  // Its own database, apart from the suite's, so the session rows made here cannot reach the
  // shared fixture.
  std::string url = freshPostgresDatabase("trevo_sessions");
  {
    // The fixture is built through a connection that has ended before a and b connect.
    auto c = db::connect({url, {}, {}});
    buildFixture(*c);
  }
  // Two runners hold two separate connections to the same database.
  Runner a(db::connect({url, {}, {}}));
  Runner b(db::connect({url, {}, {}}));
  a.connection().run("INSERT INTO trevo.trevo_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '2', 1)", {},
                     nullptr);
  a.exec(st::SetEmpresa, {{"empresa", Value(1.0)}});
  a.exec(st::GravaInconsistencia);
  EXPECT_EQ(a.query(st::LeParametrosSessao).rows.size(), 1u);
  EXPECT_EQ(b.query(st::LeParametrosSessao).rows.size(), 0u);
  // b never set a company, so it reads a single null.
  EXPECT_EQ(b.query(st::EmpresaAtual).rows, (Rows{{N}}));
  EXPECT_EQ(b.query(st::Q_Inconsistencia).rows.size(), 0u);
  EXPECT_EQ(a.query(st::Q_Inconsistencia).rows.size(), 2u);
  b.exec(st::ZeraInconsistencia);
  // b clearing its own rows leaves a's two rows in place.
  EXPECT_EQ(a.query(st::Q_Inconsistencia).rows.size(), 2u);
  // Switching to the application role keeps the session's rows.
  a.connection().run("SET ROLE trevo_user", {}, nullptr);
  EXPECT_EQ(a.query(st::LeParametrosSessao).rows.size(), 1u);
  EXPECT_EQ(a.query(st::Q_Inconsistencia).rows.size(), 2u);
  // Recording again under the role still replaces a's rows rather than doubling them.
  a.exec(st::GravaInconsistencia);
  EXPECT_EQ(a.query(st::Q_Inconsistencia).rows.size(), 2u);
  // A later connection never sees the rows of one that has ended.
  {
    // This connection adds a hand-off row and ends at the close of the block.
    Runner gone(db::connect({url, {}, {}}));
    gone.connection().run("INSERT INTO trevo.trevo_session (name, c_value) VALUES ('*BDE*PASSWORD', 'x')", {}, nullptr);
  }
  Runner later(db::connect({url, {}, {}}));
  // The new connection reads none of the rows left by the ended one.
  EXPECT_EQ(later.query(st::LeParametrosSessao).rows.size(), 0u);
}

}  // namespace
}  // namespace trevo::test
