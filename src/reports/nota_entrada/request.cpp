#include "request.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/report/report.h"
#include "data/statements.h"

#if __has_include("layouts.h")
#include "layouts.h"
#define TREVO_NOTA_ENTRADA_LAYOUTS 1
#endif

namespace trevo::nota_entrada {
namespace {

std::int64_t wholePart(double v) { return static_cast<std::int64_t>(std::trunc(v)); }

db::Date toDbDate(const QDate& d) { return db::Date::fromYmd(d.year(), d.month(), d.day()); }

// A layout with no bands over one data source: the request runs end to end
// before the real layouts are part of the build.
class EmptyLayouts : public NotaEntradaLayouts {
 public:
  explicit EmptyLayouts(NotaEntradaRequest& r) {
    const Relatorio all[] = {Relatorio::NotasData, Relatorio::NotasFornecedor, Relatorio::NotasNota,
                             Relatorio::NotasItens};
    for (Relatorio w : all) {
      auto& slot = slots_[static_cast<int>(w)];
      slot.pipeline = std::make_unique<report::DataSourcePipeline>(r.dataSource(w));
      slot.report = std::make_unique<report::Report>();
      slot.report->pipeline = slot.pipeline.get();
    }
    slots_[0].report->name = "ppRelNotasData";
    slots_[1].report->name = "ppRelNotasFornecedor";
    slots_[2].report->name = "ppRelNotasNota";
    slots_[3].report->name = "ppRelNotasItens";
  }
  report::Report& layout(Relatorio which) override { return *slots_[static_cast<int>(which)].report; }
  void setAssetsVisible(bool visible) override { assetsVisible = visible; }
  bool assetsVisible = false;

 private:
  struct Slot {
    std::unique_ptr<report::DataSourcePipeline> pipeline;
    std::unique_ptr<report::Report> report;
  };
  Slot slots_[4];
};

}  // namespace

std::unique_ptr<NotaEntradaLayouts> emptyLayouts(NotaEntradaRequest& request) {
  return std::make_unique<EmptyLayouts>(request);
}

LayoutsFactory defaultLayoutsFactory() {
#ifdef TREVO_NOTA_ENTRADA_LAYOUTS
  return [](NotaEntradaRequest& r) { return makeNotaEntradaLayouts(r); };
#else
  return [](NotaEntradaRequest& r) { return emptyLayouts(r); };
#endif
}

NotaEntradaRequest::NotaEntradaRequest(const LayoutsFactory& layouts) {
  Q_NotasData.name = "Q_NotasData";
  Q_NotasFornecedor.name = "Q_NotasFornecedor";
  Q_NotasNota.name = "Q_NotasNota";
  Q_NotasItens.name = "Q_NotasItens";
  Q_DadosPatrimonial.name = "Q_DadosPatrimonial";
  Q_Vencimentos.name = "Q_Vencimentos";

  Q_NotasData.setSql(data::statements::Q_NotasData);
  Q_NotasFornecedor.setSql(data::statements::Q_NotasFornecedor);
  Q_NotasNota.setSql(data::statements::Q_NotasNota);
  Q_NotasItens.setSql(data::statements::Q_NotasItens);
  Q_DadosPatrimonial.setSql(data::statements::Q_DadosPatrimonial);
  Q_Vencimentos.setSql(data::statements::Q_Vencimentos);

  // A parameter never bound goes out as a null of these types.
  for (db::Query* q : {&Q_NotasData, &Q_NotasFornecedor, &Q_NotasNota, &Q_NotasItens}) {
    for (const char* name : {"EMPRESA", "FORNECEDOR", "NOTA", "CATEGORIA"}) q->declareParam(name, db::Type::Int);
    q->declareParam("EMPENHO", db::Type::Float);
    q->declareParam("INICIAL", db::Type::Date);
    q->declareParam("FINAL", db::Type::Date);
  }

  Q_NotasItens.afterOpen = [this](db::Query& q) { Q_NotasItensAfterOpen(q); };
  Q_NotasItens.afterClose = [this](db::Query& q) { Q_NotasItensAfterClose(q); };
  Q_DadosPatrimonial.beforeOpen = [this](db::Query& q) { Q_DadosPatrimonialBeforeOpen(q); };
  Q_Vencimentos.beforeOpen = [this](db::Query& q) { Q_VencimentosBeforeOpen(q); };
  Q_DadosPatrimonial.setMasterSource(&DS_NotasItens);

  layouts_ = (layouts ? layouts : defaultLayoutsFactory())(*this);
  if (!layouts_) throw std::logic_error("nota_entrada: no layouts");

  // Stored as active with nothing bound: it runs now and selects nothing.
  Q_NotasData.open();
}

NotaEntradaRequest::~NotaEntradaRequest() {
  // The layouts read the data sources; they go first. The events must not
  // run on half-destroyed members while the queries close.
  layouts_.reset();
  Q_NotasItens.afterClose = nullptr;
  Q_DadosPatrimonial.setMasterSource(nullptr);
}

db::Query& NotaEntradaRequest::query(Relatorio which) {
  switch (which) {
    case Relatorio::NotasData: return Q_NotasData;
    case Relatorio::NotasFornecedor: return Q_NotasFornecedor;
    case Relatorio::NotasNota: return Q_NotasNota;
    case Relatorio::NotasItens: break;
  }
  return Q_NotasItens;
}

db::DataSource& NotaEntradaRequest::dataSource(Relatorio which) {
  switch (which) {
    case Relatorio::NotasData: return DS_NotasData;
    case Relatorio::NotasFornecedor: return DS_NotasFornecedor;
    case Relatorio::NotasNota: return DS_NotasNota;
    case Relatorio::NotasItens: break;
  }
  return DS_NotasItens;
}

db::Date NotaEntradaRequest::inicioHistorico() { return db::Date::fromYmd(1990, 1, 1); }

std::int64_t NotaEntradaRequest::fornecedorCodigo(const std::string& text) {
  std::size_t b = text.find_first_not_of(" \t");
  std::size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return 0;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  if (*first == '+') ++first;
  std::int32_t v = 0;  // the supplier code is a 32-bit integer; anything wider is not a code
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last) return 0;
  return v;
}

Prepared NotaEntradaRequest::prepare(const Filtros& f) {
  layouts_->setAssetsVisible(f.dadosPatrimonial);

  Prepared p;
  if (f.nota == 0) {
    if (!f.inicial || !f.final_) {
      p.outcome = Outcome::PeriodoInvalido;
      return p;
    }
    if (*f.final_ < *f.inicial) {
      p.outcome = Outcome::PeriodoInvertido;
      return p;
    }
  }

  if (f.tipo == 0) {
    switch (f.agrupado) {
      case 0: p.which = Relatorio::NotasData; break;
      case 1: p.which = Relatorio::NotasFornecedor; break;
      case 2: p.which = Relatorio::NotasNota; break;
      default: p.outcome = Outcome::SemRelatorio; return p;
    }
  } else {
    p.which = Relatorio::NotasItens;
  }

  last_ = f;
  db::Query& q = query(p.which);
  q.close();
  bind(p.which, q, f);
  q.open();

  p.outcome = Outcome::Opened;
  p.query = &q;
  p.report = &layouts_->layout(p.which);
  return p;
}

void NotaEntradaRequest::bind(Relatorio which, db::Query& q, const Filtros& f) {
  // "Data" and "Nota" compare the company as a whole number, the other two
  // as typed: a fractional code matches no company there.
  if (which == Relatorio::NotasData || which == Relatorio::NotasNota)
    q.param("empresa").setInt(wholePart(f.empresa));
  else
    q.param("empresa").setFloat(f.empresa);

  if (f.nota == 0) {
    q.param("inicial").setDate(*f.inicial);
    q.param("final").setDate(*f.final_);
  } else if (f.nota > 0) {
    q.param("inicial").setDate(inicioHistorico());
    q.param("final").setDate(toDbDate(QDate::currentDate()));
  }
  // A negative invoice number leaves the period as the last request bound it.

  q.param("fornecedor").setInt(fornecedorCodigo(f.fornecedor));
  q.param("Nota").setInt(wholePart(f.nota));
  q.param("categoria").setInt(wholePart(f.categoria));
  q.param("Empenho").setInt(wholePart(f.empenho));
}

namespace {

// The current row of the item query, or nothing on an empty one.
bool hasRow(const db::Query& q) { return q.active() && !q.isEmpty(); }

double floatOf(const db::Query& q, std::string_view col) { return hasRow(q) ? q.field(col).asFloat() : 0.0; }

}  // namespace

void NotaEntradaRequest::Q_NotasItensAfterOpen(db::Query&) {
  // Nothing closes the due dates between requests: re-run them, or they
  // would still hold the previous request's invoice.
  Q_DadosPatrimonial.close();
  Q_DadosPatrimonial.open();
  Q_Vencimentos.close();
  Q_Vencimentos.open();
}

void NotaEntradaRequest::Q_NotasItensAfterClose(db::Query&) { Q_DadosPatrimonial.close(); }

void NotaEntradaRequest::Q_DadosPatrimonialBeforeOpen(db::Query& q) {
  q.param("CODIGO_MATERIAL").setFloat(floatOf(Q_NotasItens, "CODIGO_MATERIAL"));
  q.param("CODIGO_UNIDADE_MEDIDA")
      .setText(hasRow(Q_NotasItens) ? Q_NotasItens.field("CODIGO_UNIDADE_MEDIDA").asString() : std::string());
  q.param("CODIGO_ALMOXARIFADO").setFloat(floatOf(Q_NotasItens, "CODIGO_ALMOXARIFADO"));
  q.param("VALOR_UNITARIO").setFloat(floatOf(Q_NotasItens, "VALOR_UNITARIO"));
  // Only the asset records of the invoice being printed.
  q.param("SEQUENCIAL_NOTA_ENTRADA").setFloat(floatOf(Q_NotasItens, "SEQUENCIAL_NOTA_ENTRADA"));
}

void NotaEntradaRequest::Q_VencimentosBeforeOpen(db::Query& q) {
  q.param("SEQUENCIAL_NOTA_ENTRADA").setFloat(floatOf(Q_NotasItens, "SEQUENCIAL_NOTA_ENTRADA"));
}

}  // namespace trevo::nota_entrada
