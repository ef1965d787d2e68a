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
  for (const auto& l : lines) r += (r.empty() ? "" : "\n") + l;
  return r;
}

struct Named {
  std::string name;
  std::string sql;
};

std::vector<Named> everyStatement() {
  std::vector<Named> out;
  for (const auto& n : st::all())
    if (std::string(n.name) != "EnableRole")  // needs the configured role password
      out.push_back({n.name, text(*n.lines)});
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

void runAll(Connection& c) {
  for (const Named& n : everyStatement()) {
    try {
      const Adapted& a = adaptCached(c.dialect(), n.sql);
      std::vector<Value> values;
      for (const auto& p : a.paramNames) values.push_back(paramFor(p));
      ResultSet rs;
      for (const auto& s : a.statements) c.run(s, values, &rs);
    } catch (const DbError& e) {
      std::string adapted;
      try {
        for (const auto& s : adapt(c.dialect(), n.sql).statements) adapted += s + "\n";
      } catch (const DbError&) {
      }
      ADD_FAILURE() << dialectName(c.dialect()) << ": " << n.name << ": " << e.what() << "\n" << adapted;
    }
  }
}

TEST(ModuleStatements, RunOnTheEmbeddedSchema) {
  const std::string url = "sqlite:" + trevo::test::tempPath("module_statements.db");
  auto c = connect({url, "tester", {}}, /*create=*/true);
  trevo::schema::create(*c);
  runAll(*c);
}

TEST(ModuleStatements, RunOnThePostgresSchema) {
  TREVO_REQUIRE_POSTGRES(admin);
  auto c = connect({trevo::test::freshPostgresDatabase("dialect_statements")});
  trevo::schema::create(*c);
  runAll(*c);
}

}  // namespace
