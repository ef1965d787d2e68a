/*
 * Builds the four incoming-invoice listings from layout files compiled in as resources and
 * implements the handlers those files name. The constructor loads each layout and wraps the member
 * handlers as report::Handler closures. It binds one table of handlers and pipelines, built over
 * the request's six data sources, to all four reports, then looks up every object the handlers
 * touch, so a missing name fails during construction. While a listing prints, the handlers read
 * the request's options() and queries and change objects' visibility, position, picture and text.
 * The request's total_produtos is reset when the items listing starts, grows once per invoice
 * group and is written into the summary label.
 */
#include "layouts.h"

#include <QString>

#include "data/U_TREVO.h"

// The layout files are compiled into this static library; a static library's
// resources must be registered explicitly or the linker drops them.
static void initLayoutResources() { Q_INIT_RESOURCE(layouts); }

namespace trevo::nota_entrada {
namespace {

// Turns a bare layout name into its resource path, e.g. "ppRelNotasItens" becomes
// ":/nota_entrada/layouts/ppRelNotasItens.json".
std::unique_ptr<report::Report> loadNamed(const char* name) {
  return report::loadLayout(QStringLiteral(":/nota_entrada/layouts/%1.json").arg(QLatin1String(name)));
}

}  // namespace

// Each pipeline wraps one of the request's data sources, and the layout files refer to the
// pipelines by the names in b.pipelines below.
NotaEntradaReports::NotaEntradaReports(NotaEntradaRequest& request, LogoSource logo)
    : r_(request),
      logo_(logo ? std::move(logo) : LogoSource(&data::LogotipoEmpresa)),
      ppBDENotasData(request.DS_NotasData),
      ppBDENotasFornecedor(request.DS_NotasFornecedor),
      ppBDENotasNota(request.DS_NotasNota),
      ppBDENotasItens(request.DS_NotasItens),
      ppBDEDadosPatrimonial(request.Ds_DadosPatrimonial),
      ppBDEVencimentos(request.DS_Vencimentos) {
  // The resources must be registered before the first loadNamed call reads from them.
  initLayoutResources();
  ppRelNotasData_ = loadNamed("ppRelNotasData");
  ppRelNotasFornecedor_ = loadNamed("ppRelNotasFornecedor");
  ppRelNotasNota_ = loadNamed("ppRelNotasNota");
  ppRelNotasItens_ = loadNamed("ppRelNotasItens");

  // Report-level handlers ignore the band argument; band-level handlers dereference the band
  // pointer they receive.
  auto onReport = [this](void (NotaEntradaReports::*h)(report::Report&)) -> report::Handler {
    return [this, h](report::Report& rep, report::Band*) { (this->*h)(rep); };
  };
  auto onBand = [this](void (NotaEntradaReports::*h)(report::Band&)) -> report::Handler {
    return [this, h](report::Report&, report::Band* band) { (this->*h)(*band); };
  };
  // A single table serves all four reports, so each report may name any of these handlers or
  // pipelines.
  report::Bindings b;
  b.handlers = {
      {"ppRelNotasDataBeforePrint", onReport(&NotaEntradaReports::ppRelNotasDataBeforePrint)},
      {"ppRelNotasFornecedorBeforePrint", onReport(&NotaEntradaReports::ppRelNotasFornecedorBeforePrint)},
      {"ppRelNotasNotaBeforePrint", onReport(&NotaEntradaReports::ppRelNotasNotaBeforePrint)},
      {"ppRelNotasItensBeforePrint", onReport(&NotaEntradaReports::ppRelNotasItensBeforePrint)},
      {"ppGroupHeaderBand2BeforePrint", onBand(&NotaEntradaReports::ppGroupHeaderBand2BeforePrint)},
      {"ppGroupHeaderBand3BeforePrint", onBand(&NotaEntradaReports::ppGroupHeaderBand3BeforePrint)},
      {"ppGroupHeaderBand3AfterPrint", onBand(&NotaEntradaReports::ppGroupHeaderBand3AfterPrint)},
      {"ppDetalheBeforePrint", onBand(&NotaEntradaReports::ppDetalheBeforePrint)},
      {"ppSummaryBand3BeforePrint", onBand(&NotaEntradaReports::ppSummaryBand3BeforePrint)},
  };
  b.pipelines = {
      {"ppBDENotasData", &ppBDENotasData},
      {"ppBDENotasFornecedor", &ppBDENotasFornecedor},
      {"ppBDENotasNota", &ppBDENotasNota},
      {"ppBDENotasItens", &ppBDENotasItens},
      {"ppBDEDadosPatrimonial", &ppBDEDadosPatrimonial},
      {"ppBDEVencimentos", &ppBDEVencimentos},
  };
  for (report::Report* rep : {ppRelNotasData_.get(), ppRelNotasFornecedor_.get(), ppRelNotasNota_.get(),
                              ppRelNotasItens_.get()})
    report::bind(*rep, b);

  // Names the handlers rely on: a layout file that lost one fails here, at
  // load time, not half-way through a run.
  for (const char* name : {"ppLabel43", "ppCGC", "ppDBText76", "ppLabel123", "ppDBText144", "ppDBText143", "ppImage1"})
    ppRelNotasFornecedor_->object(name);
  for (const char* name : {"ppImage3", "ppRegion1", "RG_Vencimentos", "ppLabel88", "ppSR_DadosPatrimonial"})
    ppRelNotasItens_->object(name);
  ppRelNotasData_->object("ppImage2");
  ppRelNotasNota_->object("ppImage4");
}

NotaEntradaReports::~NotaEntradaReports() = default;

// NotasItens, and any value outside the four enumerators, falls through to the items listing.
report::Report& NotaEntradaReports::layout(Relatorio which) {
  switch (which) {
    case Relatorio::NotasData: return *ppRelNotasData_;
    case Relatorio::NotasFornecedor: return *ppRelNotasFornecedor_;
    case Relatorio::NotasNota: return *ppRelNotasNota_;
    case Relatorio::NotasItens: break;
  }
  return *ppRelNotasItens_;
}

void NotaEntradaReports::setAssetsVisible(bool visible) {
  ppRelNotasItens_->object("ppSR_DadosPatrimonial").visible = visible;
}

// ------------------------------------------------------------ logo

void NotaEntradaReports::loadLogo(report::Object& image) {
  // A hidden image is skipped without being marked, so it is still loaded once it becomes visible;
  // a nonzero tag means this object was already tried.
  if (!image.visible || image.tag != 0) return;
  // Counted as loaded from here on, whatever the database says: a company
  // without a logo is not asked again on every run.
  image.tag = 1;
  // An exception from the logo source is swallowed. A nullopt result leaves the image's current
  // picture as it is.
  try {
    if (std::optional<QImage> logo = logo_()) image.picture = std::move(*logo);
  } catch (...) {
    // The logo is decoration; the listing prints without it.
  }
}

void NotaEntradaReports::ppRelNotasDataBeforePrint(report::Report& sender) { loadLogo(sender.object("ppImage2")); }

void NotaEntradaReports::ppRelNotasFornecedorBeforePrint(report::Report& sender) {
  loadLogo(sender.object("ppImage1"));
}

void NotaEntradaReports::ppRelNotasNotaBeforePrint(report::Report& sender) { loadLogo(sender.object("ppImage4")); }

// ------------------------------------------------------------ supplier groups

void NotaEntradaReports::ppGroupHeaderBand2BeforePrint(report::Band&) {
  const db::Query& q = r_.Q_NotasFornecedor;
  // A property id above 0 shows the three property objects and raises the supplier line to 1.058
  // mm. Otherwise those objects are hidden and the line sits at 2.698 mm.
  const bool temPropriedade = q.field("ID_PROPRIEDADE_RURAL").asFloat() > 0;
  report::Report& rep = *ppRelNotasFornecedor_;
  for (const char* name : {"ppLabel123", "ppDBText144", "ppDBText143"}) rep.object(name).visible = temPropriedade;
  const double top = temPropriedade ? kSupplierLineWithProperty : kSupplierLineAlone;
  for (const char* name : {"ppLabel43", "ppCGC", "ppDBText76"}) rep.object(name).top = top;
}

// ------------------------------------------------------------ items listing

void NotaEntradaReports::ppRelNotasItensBeforePrint(report::Report& sender) {
  // Both due-date objects follow the options of the last prepare(). Resetting the sum here keeps a
  // second preview from adding onto the first one's total.
  const bool vencimentos = r_.options().vencimentoNota;
  sender.object("RG_Vencimentos").visible = vencimentos;
  sender.object("ppRegion1").visible = vencimentos;
  r_.total_produtos = 0;
  loadLogo(sender.object("ppImage3"));
}

void NotaEntradaReports::ppGroupHeaderBand3BeforePrint(report::Band&) {
  const bool vencimentos = r_.options().vencimentoNota;
  // Reopening runs Q_VencimentosBeforeOpen, which binds the current invoice's
  // SEQUENCIAL_NOTA_ENTRADA. The region is then shown only if that invoice has due dates, and it
  // is always hidden when the option is off.
  if (vencimentos) {
    r_.Q_Vencimentos.close();
    r_.Q_Vencimentos.open();
  }
  ppRelNotasItens_->object("ppRegion1").visible = vencimentos && !r_.Q_Vencimentos.isEmpty();
}

void NotaEntradaReports::ppGroupHeaderBand3AfterPrint(report::Band&) {
  // Once per invoice: the invoice value repeats on every item row, so an
  // engine sum over the detail lines would count it once per item.
  r_.total_produtos += r_.Q_NotasItens.field("total_nota").asFloat();
}

// Reopening for each detail row runs Q_DadosPatrimonialBeforeOpen, which reads the material, unit,
// store, unit price and invoice of the item that is printing now.
void NotaEntradaReports::ppDetalheBeforePrint(report::Band&) {
  if (!r_.options().dadosPatrimonial) return;
  r_.Q_DadosPatrimonial.close();
  r_.Q_DadosPatrimonial.open();
}

void NotaEntradaReports::ppSummaryBand3BeforePrint(report::Band&) {
  // Prints the invoice-value sum with two decimals and thousands grouping, replacing whatever text
  // the label had in the layout file.
  ppRelNotasItens_->object("ppLabel88").text = report::formatFloat(r_.total_produtos, QStringLiteral("###,###,##0.00"));
}

// Uses the default logo source, which reads the company logo through data::LogotipoEmpresa.
std::unique_ptr<NotaEntradaLayouts> makeNotaEntradaLayouts(NotaEntradaRequest& request) {
  return std::make_unique<NotaEntradaReports>(request);
}

}  // namespace trevo::nota_entrada
