// Every fixed statement of the module, exactly as stored, adapts and runs on
// the module's own schema on both backends. On PostgreSQL this also proves
// the types line up: the server resolves every operator and function when it
// plans the statement, rows or not.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "data/statements.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/error.h"
#include "platform/db/result_set.h"
#include "schema/schema.h"
#include "support/test_support.h"

using namespace trevo::db;
namespace st = trevo::data::statements;

namespace {

// Parameters typed as the screens bind them.
Value paramFor(const std::string& name) {
  // Any name not listed here binds as a text null in paramFor. The INICIAL to FINAL range covers
  // every seeded emission date and reappears in the report as "01/01/2000 à 31/12/2030".
  static const std::map<std::string, Value> values = {
      {"EMPRESA", Value(1.0)},
      {"FORNECEDOR", Value(0)},
      {"NOTA", Value(0)},
      {"CATEGORIA", Value(0)},
      {"EMPENHO", Value(0)},
      {"INICIAL", Value(Date::fromYmd(2000, 1, 1))},
      {"FINAL", Value(Date::fromYmd(2030, 12, 31))},
      {"CODIGO_UNIDADE_MEDIDA", Value("UN")},
      {"CODIGO_MATERIAL", Value(1.0)},
      {"CODIGO_ALMOXARIFADO", Value(1.0)},
      {"VALOR_UNITARIO", Value(1.5)},
      {"SEQUENCIAL_NOTA_ENTRADA", Value(1.0)},
      {"WORDSEARCH", Value("%A%")},
      {"1", Value("1")},
      {"ACAO", Value("print")},
      {"TELA", Value("F_Relatorio_Nota_Entrada")},
  };
  auto it = values.find(name);
  return it == values.end() ? Value::null(Type::Text) : it->second;
}

std::string text(const st::Lines& lines) {
  std::string r;
  // Lines are joined with newlines so that a line comment in a stored statement still ends at its
  // own line.
  for (const auto& l : lines) r += (r.empty() ? "" : "\n") + l;
  return r;
}

struct Named {
  std::string name;
  std::string sql;
};

// Collects every registered statement and adds the texts the lookup builders generate.
std::vector<Named> everyStatement() {
  std::vector<Named> out;
  for (const auto& n : st::all())
    if (std::string(n.name) != "EnableRole")  // needs the configured role password
      out.push_back({n.name, text(*n.lines)});
  // Each lookup builder is exercised for four tables, plus once more with an extra condition
  // below.
  for (const auto* b : {&st::BuscaEmpresa, &st::BuscaFornecedor, &st::BuscaCategoria, &st::BuscaEmpenho})
    out.push_back({std::string("BuscaValor ") + b->table, text(st::BuscaValor(b->table, b->column, b->keyColumn))});
  out.push_back({"BuscaValor with condition",
                 text(st::BuscaValor("TREVO_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "1 = 1"))});
  out.push_back({"sorted basic lookup", st::sortedBasicLookup(st::PesquisaFornecedor, "\"Razão Social\"", false)});
  out.push_back({"word search", text(st::wrappedWordSearch(st::PesquisaEmpresa,
                                                           "WHERE UPPER(\"Razão Social\") LIKE '%A%'",
                                                           "ORDER BY \"Código Empresa\" DESC"))});
  return out;
}

// Every statement runs with all its parameters bound. Failures are recorded one per statement, so
// one bad text does not hide the others.
void runAll(Connection& c) {
  for (const Named& n : everyStatement()) {
    try {
      const Adapted& a = adaptCached(c.dialect(), n.sql);
      std::vector<Value> values;
      for (const auto& p : a.paramNames) values.push_back(paramFor(p));
      ResultSet rs;
      // The statements of one adapted text share rs.
      for (const auto& s : a.statements) c.run(s, values, &rs);
    } catch (const DbError& e) {
      // The adapted text is rebuilt without the cache for the message. If adapting itself failed,
      // the message carries only the error.
      std::string adapted;
      try {
        for (const auto& s : adapt(c.dialect(), n.sql).statements) adapted += s + "\n";
      } catch (const DbError&) {
      }
      ADD_FAILURE() << dialectName(c.dialect()) << ": " << n.name << ": " << e.what() << "\n" << adapted;
    }
  }
}

// A few invoices in Oracle text (the seed goes through the adapter too).
const char* const kSeed[] = {
    "INSERT INTO TREVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Trevo Agro')",
    "INSERT INTO TREVO.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (USER, 1)",
    "INSERT INTO TREVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC) VALUES (10, 'Ana Ltda', '11')",
    "INSERT INTO TREVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC) VALUES (20, 'Bruno SA', '22')",
    "INSERT INTO TREVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO) VALUES (5, 'Sítio')",
    "INSERT INTO TREVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO) VALUES (3, 'Compra', 0)",
    "INSERT INTO TREVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO) VALUES ('1.102', 'Compra')",
    "INSERT INTO TREVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (100, 'Arroz', 'KG')",
    "INSERT INTO TREVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, NUMERO_COMPLEMENTO,"
    " SERIE, CODIGO_FORNECEDOR, ID_PROPRIEDADE_RURAL, SEQUENCIAL_CATEGORIA_ENTRADA, DATA_EMISSAO, DATA_ENTRADA,"
    " VALOR_TOTAL, ORIGEM, SITUACAO) VALUES (1, 1, 500, NULL, '1', 10, 5, 3, '2024-03-01', '2024-03-05', 150.5, 'M', 'N')",
    "INSERT INTO TREVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, NUMERO_COMPLEMENTO,"
    " SERIE, CODIGO_FORNECEDOR, ID_PROPRIEDADE_RURAL, SEQUENCIAL_CATEGORIA_ENTRADA, DATA_EMISSAO, DATA_ENTRADA,"
    " VALOR_TOTAL, ORIGEM, SITUACAO) VALUES (2, 1, 600, 2, '1', 20, NULL, 3, '2024-03-02', '2024-03-06', 80, 'D', 'N')",
    "INSERT INTO TREVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, NUMERO_COMPLEMENTO,"
    " SERIE, CODIGO_FORNECEDOR, ID_PROPRIEDADE_RURAL, SEQUENCIAL_CATEGORIA_ENTRADA, DATA_EMISSAO, DATA_ENTRADA,"
    " VALOR_TOTAL, ORIGEM, SITUACAO) VALUES (3, 1, 700, NULL, '1', 20, NULL, 3, '2024-03-02', '2024-03-06', 9, 'M', 'C')",
    "INSERT INTO TREVO_MAT.TRIBUTACAO_ENTRADA VALUES (1, 1, '1.102', 1, 1, 12, 100, 12)",
    "INSERT INTO TREVO_MAT.TRIBUTACAO_ENTRADA VALUES (2, 1, '1.102', 2, 1, 5, 100, 5)",
    "INSERT INTO TREVO_MAT.TRIBUTACAO_ENTRADA VALUES (3, 1, '1.102', 1, 2, 12, 50, 0)",
    "INSERT INTO TREVO_MAT.ITEM_ENTRADA VALUES (1, 1, 100, 7, 2, NULL, 2, 10.12345, 20, 1, 0.5, 0)",
    "INSERT INTO TREVO_MAT.ITEM_ENTRADA VALUES (2, 1, 100, 7, 3, 0, 3, 10.12349, 30, 0, 0, 1)",
    "INSERT INTO TREVO_MAT.ITEM_ENTRADA VALUES (3, 1, 999, 7, 1, NULL, 1, 5, 5, 0, 0, 0)",
};

// Reads the named columns in the given order. A missing column returns a message instead, so
// EXPECT_EQ prints which one.
std::string runText(Connection& c, const std::string& oracle, const std::vector<std::string>& columns) {
  const Adapted& a = adaptCached(c.dialect(), oracle);
  std::vector<Value> values;
  for (const auto& p : a.paramNames) values.push_back(paramFor(p));
  ResultSet rs;
  for (const auto& s : a.statements) c.run(s, values, &rs);
  std::string out;
  for (std::size_t r = 0; r < rs.rowCount(); ++r) {
    out += r ? ";" : "";
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const int col = rs.columnIndex(columns[k]);
      if (col < 0) return "no column " + columns[k];
      const Value v = rs.valueAt(r, col);
      // Doubles go through formatNumber, so 150.5 prints as "150.5" and a whole 100.0 as "100".
      std::string t = v.isNull() ? "\\N" : v.get<double>() ? formatNumber(*v.get<double>()) : v.toText();
      out += (k ? "|" : "") + t;
    }
  }
  return out;
}

// The report queries over a handful of invoices give Oracle's rows.
void checkReportRows(Connection& c) {
  // Each seed insert is adapted, and only its first statement is run, without parameters.
  for (const char* s : kSeed) c.run(adapt(c.dialect(), s).statements.at(0), {}, nullptr);
  // The expected rows list invoice 1 twice, once per tax type, and invoice 2 with nulls and zeros.
  // Invoice 3 appears in neither report.
  EXPECT_EQ(runText(c, text(st::Q_NotasData),
                    {"SEQUENCIAL_NOTA_ENTRADA", "FORNECEDOR", "PROPRIEDADE_RURAL", "TIPO_IMPOSTO", "BASE_CALCULO",
                     "ISENTAS", "NOTA_ENTRADA_COMPLEMENTO", "P_EMPRESA", "P_PERIODO", "SUB_BASE_CALCULO_ICMS",
                     "TOTAL_BASE_CALCULO_IPI"}),
            "1|10 - Ana Ltda|5 - Sítio|ICMS|100|50|500|1 - Trevo Agro|01/01/2000 à 31/12/2030|100|100;"
            "1|\\N|\\N|IPI|100|0|\\N|1 - Trevo Agro|01/01/2000 à 31/12/2030|100|100;"
            "2|20 - Bruno SA|\\N|\\N|0|0|600 A 2|1 - Trevo Agro|01/01/2000 à 31/12/2030|0|100")
      << dialectName(c.dialect());
  // Material 999 has no row in MATERIAL, so its NOME_MATERIAL is null. A carriage return separates
  // the supplier and property parts of FORNECEDOR.
  EXPECT_EQ(runText(c, text(st::Q_NotasItens),
                    {"SEQUENCIAL_NOTA_ENTRADA", "FORNECEDOR", "CATEGORIA", "CODIGO_MATERIAL", "NOME_MATERIAL",
                     "QUANTIDADE", "QUANTIDADE_CAIXA", "VALOR_UNITARIO", "VALOR_TOTAL_ITEM", "NATUREZA"}),
            "1| 00000010 - Ana Ltda\r 00000005 - Sítio| 00000003 - Compra|100|Arroz|5|5|10.1235|50.5|1.102;"
            "1| 00000010 - Ana Ltda\r 00000005 - Sítio| 00000003 - Compra|999|\\N|1|1|5|5|1.102;"
            "2| 00000020 - Bruno SA| 00000003 - Compra|\\N|\\N|\\N|\\N|\\N|\\N|\\N")
      << dialectName(c.dialect());
}

TEST(ModuleStatements, RunOnTheEmbeddedSchema) {
  const std::string url = "sqlite:" + trevo::test::tempPath("module_statements.db");
  auto c = connect({url, "tester", {}}, /*create=*/true);
  // The schema is created on this connection, and runAll then runs on the still empty tables
  // before any seed.
  trevo::schema::create(*c);
  runAll(*c);
  checkReportRows(*c);
}

TEST(ModuleStatements, RunOnThePostgresSchema) {
  TREVO_REQUIRE_POSTGRES(admin);
  auto c = connect({trevo::test::freshPostgresDatabase("dialect_statements")});
  // The same order runs on PostgreSQL: schema, statements on empty tables, then the seeded report
  // rows.
  trevo::schema::create(*c);
  runAll(*c);
  checkReportRows(*c);
}

}  // namespace
