#pragma once
// The four incoming-invoice listings, loaded from their layout files, bound
// to the request's data sources, and the band handlers that change them while
// they print: the company logo, the rural-property line of a supplier group,
// the due-date and asset sub-lists of the items listing and its running sum
// of invoice values. The screen and trevo-report both get them through the
// request, so the tool prints exactly what the screen previews.
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

#include "platform/report/report.h"
#include "request.h"

namespace trevo::nota_entrada {

// Where the company logo comes from (the current company's, read from the
// database). Tests count the calls.
using LogoSource = std::function<std::optional<QImage>()>;

class NotaEntradaReports : public NotaEntradaLayouts {
 public:
  // Loads the layout files; throws report::LayoutError when one is broken.
  // An empty logo source means the database's (LogotipoEmpresa).
  explicit NotaEntradaReports(NotaEntradaRequest& request, LogoSource logo = {});
  ~NotaEntradaReports() override;

  report::Report& layout(Relatorio which) override;
  void setAssetsVisible(bool visible) override;

  report::Report& ppRelNotasData() { return *ppRelNotasData_; }
  report::Report& ppRelNotasFornecedor() { return *ppRelNotasFornecedor_; }
  report::Report& ppRelNotasNota() { return *ppRelNotasNota_; }
  report::Report& ppRelNotasItens() { return *ppRelNotasItens_; }

  // Handlers bound by name in the layout files.
  void ppRelNotasDataBeforePrint(report::Report& sender);
  void ppRelNotasFornecedorBeforePrint(report::Report& sender);
  void ppRelNotasNotaBeforePrint(report::Report& sender);
  void ppRelNotasItensBeforePrint(report::Report& sender);
  void ppGroupHeaderBand2BeforePrint(report::Band& sender);
  void ppGroupHeaderBand3BeforePrint(report::Band& sender);
  void ppGroupHeaderBand3AfterPrint(report::Band& sender);
  void ppDetalheBeforePrint(report::Band& sender);
  void ppSummaryBand3BeforePrint(report::Band& sender);

  // Where the two supplier-line positions put the supplier line (mm from the
  // band's top): alone, it sits lower so that the band does not look empty.
  static constexpr double kSupplierLineAlone = 2.698;
  static constexpr double kSupplierLineWithProperty = 1.058;

 private:
  void loadLogo(report::Object& image);

  NotaEntradaRequest& r_;
  LogoSource logo_;

  report::DataSourcePipeline ppBDENotasData;
  report::DataSourcePipeline ppBDENotasFornecedor;
  report::DataSourcePipeline ppBDENotasNota;
  report::DataSourcePipeline ppBDENotasItens;
  report::DataSourcePipeline ppBDEDadosPatrimonial;
  report::DataSourcePipeline ppBDEVencimentos;

  std::unique_ptr<report::Report> ppRelNotasData_;
  std::unique_ptr<report::Report> ppRelNotasFornecedor_;
  std::unique_ptr<report::Report> ppRelNotasNota_;
  std::unique_ptr<report::Report> ppRelNotasItens_;
};

// The layouts the request builds by default.
std::unique_ptr<NotaEntradaLayouts> makeNotaEntradaLayouts(NotaEntradaRequest& request);

}  // namespace trevo::nota_entrada
