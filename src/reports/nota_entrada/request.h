#pragma once
// The incoming-invoice report request without widgets: the six data sets and
// their data sources, their events, and the steps that turn the filter values
// into a chosen query and layout, bound and open. The screen and the
// command-line tool both run it, so what the tool prints is what the screen
// previews.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/value.h"

namespace trevo::report {
class Report;
}

namespace trevo::nota_entrada {

// The filter values as the screen's fields hold them. Numbers are the fields'
// values as typed (the company accepts two decimal places); the request takes
// whole parts where the binding wants whole numbers.
struct Filtros {
  double empresa = 0;      // 0 = every company the user may see
  std::string fornecedor;  // supplier code as text; empty or not a number = every supplier
  double nota = 0;         // 0 = every invoice; above 0 replaces the period; below 0 keeps the last one
  std::optional<db::Date> inicial;  // empty date field = nullopt
  std::optional<db::Date> final_;
  double categoria = 0;
  double empenho = 0;
  int tipo = 1;      // 0 "Notas", otherwise "Notas/Itens"
  int agrupado = 0;  // 0 "Data", 1 "Fornecedor", 2 "Nota"
  bool dadosPatrimonial = false;  // "Exibir Dados Patrimonial"
  bool vencimentoNota = false;    // "Exibir Vencimentos da Nota"
};

enum class Relatorio { NotasData, NotasFornecedor, NotasNota, NotasItens };

// The four layouts, written elsewhere (layouts.h). They read the request's
// data sources and its options() while they run.
class NotaEntradaLayouts {
 public:
  virtual ~NotaEntradaLayouts() = default;
  virtual report::Report& layout(Relatorio which) = 0;
  // Visibility of the asset sub-report of the item layout.
  virtual void setAssetsVisible(bool visible) = 0;
};

class NotaEntradaRequest;
using LayoutsFactory = std::function<std::unique_ptr<NotaEntradaLayouts>(NotaEntradaRequest&)>;

// The four real layouts, defined with them (layouts.h / layouts.cpp, picked
// up by defaultLayoutsFactory() once layouts.h exists).
std::unique_ptr<NotaEntradaLayouts> makeNotaEntradaLayouts(NotaEntradaRequest& request);

// The real layouts when they are part of the build, otherwise layouts with
// nothing in them over the right data sources.
LayoutsFactory defaultLayoutsFactory();
// Layouts with no bands: each reads its data source and prints blank pages.
std::unique_ptr<NotaEntradaLayouts> emptyLayouts(NotaEntradaRequest& request);

// What prepare() did.
enum class Outcome {
  Opened,            // query chosen, bound and open
  PeriodoInvalido,   // invoice 0 and an empty date: "Período inicial e/ou final inválido"
  PeriodoInvertido,  // invoice 0 and final before initial: "Período inicial não pode ser maior que o final"
  SemRelatorio,      // "Notas" with a grouping index out of range: nothing done
};

struct Prepared {
  Outcome outcome = Outcome::SemRelatorio;
  Relatorio which = Relatorio::NotasData;
  db::Query* query = nullptr;       // set when Opened
  report::Report* report = nullptr; // set when Opened
};

class NotaEntradaRequest {
 public:
  // Opens Q_NotasData once with every parameter null (a database failure
  // ends the construction). An empty factory means defaultLayoutsFactory().
  explicit NotaEntradaRequest(const LayoutsFactory& layouts = {});
  ~NotaEntradaRequest();
  NotaEntradaRequest(const NotaEntradaRequest&) = delete;
  NotaEntradaRequest& operator=(const NotaEntradaRequest&) = delete;

  db::Query Q_NotasData;
  db::Query Q_NotasFornecedor;
  db::Query Q_NotasNota;
  db::Query Q_NotasItens;
  db::Query Q_DadosPatrimonial;
  db::Query Q_Vencimentos;

  db::DataSource DS_NotasData{&Q_NotasData};
  db::DataSource DS_NotasFornecedor{&Q_NotasFornecedor};
  db::DataSource DS_NotasNota{&Q_NotasNota};
  db::DataSource DS_NotasItens{&Q_NotasItens};
  db::DataSource Ds_DadosPatrimonial{&Q_DadosPatrimonial};
  db::DataSource DS_Vencimentos{&Q_Vencimentos};

  void Q_NotasItensAfterOpen(db::Query& sender);
  void Q_NotasItensAfterClose(db::Query& sender);
  void Q_DadosPatrimonialBeforeOpen(db::Query& sender);
  void Q_VencimentosBeforeOpen(db::Query& sender);

  // The request up to an open query: asset sub-report visibility, the period
  // check (invoice number exactly 0), the choice of query and layout,
  // closing, binding in order, opening. Shows nothing: the caller words the
  // outcome. Database errors pass through.
  Prepared prepare(const Filtros& filtros);

  // The options of the last prepare(), read by the layouts while they run.
  const Filtros& options() const { return last_; }

  // Running sum of the invoice values of the item layout's current run.
  double total_produtos = 0;

  NotaEntradaLayouts& layouts() { return *layouts_; }
  db::Query& query(Relatorio which);
  db::DataSource& dataSource(Relatorio which);

  // The period a positive invoice number stands for: 01/01/1990 to today.
  static db::Date inicioHistorico();

  // The supplier text as the filter reads it: an integer, 0 when empty or
  // not a whole number.
  static std::int64_t fornecedorCodigo(const std::string& text);

 private:
  void bind(Relatorio which, db::Query& q, const Filtros& f);

  std::unique_ptr<NotaEntradaLayouts> layouts_;
  Filtros last_;
};

}  // namespace trevo::nota_entrada
