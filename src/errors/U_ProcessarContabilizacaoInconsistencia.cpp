/*
 * A TF_Single_Form5 screen that reads the recorded accounting inconsistencies into one query. It
 * shows them in a grid through a QueryModel with a row-count footer, and prints them with a report
 * built in code over the same data source. The constructor adds the print button, sets up the grid
 * and the report, opens the query, and then runs FormCreate under a guard to compute the company
 * name and period. Printing triggers the report's beforePrint hook, which copies those two strings
 * onto labels. A data-source subscription keeps the footer count current; the destructor removes
 * it and detaches the model before the members go.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QToolButton>

#include "data/U_TREVO.h"
#include "data/statements.h"
#include "platform/db/qt_value.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/query_model.h"
#include "ui_U_ProcessarContabilizacaoInconsistencia.h"

namespace rpt = trevo::report;

namespace {

// Sizes are in millimetres, matching the 210 by 297 page. The height turns points into millimetres
// (0.3528 mm each) with 1.3 line spacing: 9 pt gives about 4.13 mm and 14 pt about 6.42 mm.
std::unique_ptr<rpt::Object> label(std::string name, QString text, double left, double top, double width,
                                   double pointSize, bool bold = false, bool italic = false,
                                   rpt::Align align = rpt::Align::Left) {
  auto o = std::make_unique<rpt::Object>();
  o->kind = rpt::ObjectKind::Label;
  o->name = std::move(name);
  o->text = std::move(text);
  o->left = left;
  o->top = top;
  o->width = width;
  o->height = pointSize * 0.3528 * 1.3;
  o->font.pointSize = pointSize;
  o->font.bold = bold;
  o->font.italic = italic;
  o->align = align;
  return o;
}

std::unique_ptr<rpt::Object> dbText(std::string field, double left, double width, rpt::Align align = rpt::Align::Left) {
  auto o = std::make_unique<rpt::Object>();
  o->kind = rpt::ObjectKind::DBText;
  o->name = "ppDB" + field;
  o->field = std::move(field);
  o->left = left;
  o->top = 0;
  o->width = width;
  o->height = 3.7;
  o->align = align;
  return o;
}

// A horizontal line: zero height across the given width.
std::unique_ptr<rpt::Object> rule(double top, double width) {
  auto o = std::make_unique<rpt::Object>();
  o->kind = rpt::ObjectKind::Line;
  o->left = 0;
  o->top = top;
  o->width = width;
  o->height = 0;
  return o;
}

}  // namespace

// ds_ is built over q_, so q_ must be constructed first. It is declared before ds_ in the class.
// model_ is a Qt child of the screen.
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent),
      ui_(new Ui::TF_ProcessarContabilizacaoInconsistencia),
      q_("Data_Base"),
      ds_(&q_),
      model_(new trevo::ui::QueryModel(this)) {
  setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
  setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  resize(885, 560);

  // An 8-pixel frame separates the base form's toolbar items from the print button.
  auto* divider = new QFrame(ToolBar1());
  divider->setObjectName(QStringLiteral("ToolButton1"));
  divider->setFixedWidth(8);
  addToolBarItem(divider);
  bImprime_ = new QToolButton(ToolBar1());
  bImprime_->setObjectName(QStringLiteral("B_Imprime"));
  bImprime_->setText(QStringLiteral("&Imprime"));
  bImprime_->setToolTip(QStringLiteral("Imprimir o relatório"));
  bImprime_->setFixedSize(65, 26);
  trevo::ui::makeToolbarButton(bImprime_);
  addToolBarItem(bImprime_);

  // The designer widgets live on a child widget that fills the client area with no margins.
  auto* client = new QWidget(clientArea());
  ui_->setupUi(client);
  auto* lay = new QVBoxLayout(clientArea());
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(client);

  model_->setDataSource(&ds_);
  model_->setColumns({{"CODIGO_EMPRESA", QStringLiteral("Empresa")},
                      {"DATA", QStringLiteral("Data")},
                      {"CHAVE", QStringLiteral("Chave")},
                      {"ESPECIE", QStringLiteral("Espécie")},
                      {"DOCUMENTO", QStringLiteral("Documento")},
                      {"DESCRICAO", QStringLiteral("Descrição")}});
  ui_->cxGrid1->setModel(model_);
  auto* header = ui_->cxGrid1->horizontalHeader();
  header->setDefaultAlignment(Qt::AlignCenter);
  // Only the first five of the six columns get a width; the last, Descrição, stretches to fill the
  // rest.
  const int widths[] = {76, 74, 69, 126, 146};
  for (int c = 0; c < 5; ++c) ui_->cxGrid1->setColumnWidth(c, widths[c]);
  header->setStretchLastSection(true);
  // Every data event refreshes the count. The id is kept so the destructor can unsubscribe.
  dsSub_ = ds_.subscribe([this](trevo::db::DataEvent) { updateFooter(); });

  trevo::ui::connectHandler(bImprime_, &QToolButton::clicked, this, [this] { B_ImprimeClick(bImprime_); });
  // The report is only laid out here; it reads rows only when printed.
  buildReport();

  q_.setSql(trevo::data::statements::Q_Inconsistencia);
  q_.open();
  // The count is set once after opening, whether or not opening raised a data event.
  updateFooter();

  // A failure here is reported at once and the screen still comes up with
  // whatever captions were set before it.
  trevo::ui::runGuarded(this, [this] { FormCreate(this); });
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
  // The subscription's lambda captures this, so it is removed before ds_ is destroyed. The model
  // is a Qt child and outlives the members, so it is detached from ds_ first.
  ds_.unsubscribe(dsSub_);
  model_->setDataSource(nullptr);
  delete ui_;
}

QTableView* TF_ProcessarContabilizacaoInconsistencia::cxGrid1() const { return ui_->cxGrid1; }
QLabel* TF_ProcessarContabilizacaoInconsistencia::footer() const { return ui_->cxGrid1Footer; }

void TF_ProcessarContabilizacaoInconsistencia::updateFooter() {
  // An inactive query shows 0. Digits are grouped by the default locale, so 1234 rows show
  // "Total:1,234" under an English locale.
  const auto n = q_.active() ? static_cast<qlonglong>(q_.recordCount()) : 0;
  ui_->cxGrid1Footer->setText(QStringLiteral("Total:") + QLocale().toString(n));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject*) {
  // The company code goes to NomeEmpresa as a double; a code of 0 gives "<Todas>".
  sEmpresaContabil =
      trevo::db::qs(trevo::data::NomeEmpresa(static_cast<double>(trevo::data::EmpresaAtual())));
  // Each side asks the server for its date separately. The text is both short-formatted dates
  // joined by " a ".
  const QString first = trevo::ui::formatShortDate(trevo::db::toQDate(trevo::data::DataHoraServidor().date()));
  const QString second = trevo::ui::formatShortDate(trevo::db::toQDate(trevo::data::DataHoraServidor().date()));
  sPeriodoContabil = first + QStringLiteral(" a ") + second;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*) {
  relatorio_->deviceType = QStringLiteral("Printer");
  rpt::print(*relatorio_);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
  // The labels hold "-" until this hook runs and overwrites them. The issue-date label starts
  // empty.
  relatorio_->object("pplbEmpresa").text = sEmpresaContabil;
  relatorio_->object("pplbPeriodo").text = sPeriodoContabil;
  // The footer's issue date follows the module's date format.
  relatorio_->object("pplbEmissao").text = trevo::ui::formatShortDate(QDate::currentDate());
}

void TF_ProcessarContabilizacaoInconsistencia::buildReport() {
  // The pipeline walks ds_, so the report prints the same rows as the grid. The report keeps only
  // a raw pointer to it; the screen owns both.
  Q_Relatorio_ = std::make_unique<rpt::DataSourcePipeline>(ds_);
  relatorio_ = std::make_unique<rpt::Report>();
  auto& r = *relatorio_;
  r.name = "Relatorio";
  r.documentName = QStringLiteral("Inconsistências Contábeis");
  r.pageWidth = 210;
  r.pageHeight = 297;
  r.margins = {6.35, 19.05, 6.35, 6.35};
  r.pipelineName = "Q_Relatorio";
  r.pipeline = Q_Relatorio_.get();
  r.beforePrintName = "RelatorioBeforePrint";
  r.beforePrint = [this](rpt::Report&, rpt::Band*) { RelatorioBeforePrint(); };

  constexpr double kWidth = 202.14;
  auto header = std::make_unique<rpt::Band>();
  header->kind = rpt::BandKind::PageHeader;
  header->name = "ppHeaderBand1";
  // At 38.1 mm the band contains the last rule at 37.31.
  header->height = 38.1;
  header->objects.push_back(label("ppLabelTitulo", QStringLiteral("Relação Inconsistências Contabilização"), 99.75,
                                  11.38, 97.1, 14, true, false, rpt::Align::Right));
  header->objects.push_back(rule(18.26, kWidth));
  header->objects.push_back(label("ppLabelEmpresa", QStringLiteral("Empresa:"), 0.79, 20.64, 14, 9, false, true));
  header->objects.push_back(label("ppLabelPeriodo", QStringLiteral("Período:"), 2.12, 25.4, 13, 9, false, true));
  header->objects.push_back(label("pplbEmpresa", QStringLiteral("-"), 15.61, 20.64, 113.24, 9, false, true));
  header->objects.push_back(label("pplbPeriodo", QStringLiteral("-"), 15.61, 25.4, 67.73, 9, false, true));
  header->objects.push_back(rule(32.81, kWidth));
  const struct {
    const char* name;
    const char* text;
    double left, width;
  } titles[] = {{"ppLabelColEmpresa", "Empresa", 0.79, 12},   {"ppLabelColData", "Data", 13.23, 20},
                {"ppLabelColChave", "Chave", 40.22, 9},       {"ppLabelColEspecie", "Espécie", 49.48, 36},
                {"ppLabelColDocumento", "Documento", 86.52, 21}, {"ppLabelColDescricao", "Descrição", 107.95, 85}};
  // Column titles at 33.34 mm, 8 pt (about 3.67 mm high), end near 37.0, between the rules at
  // 32.81 and 37.31.
  for (const auto& t : titles)
    header->objects.push_back(label(t.name, QString::fromUtf8(t.text), t.left, 33.34, t.width, 8));
  header->objects.push_back(rule(37.31, kWidth));
  r.pageHeader = std::move(header);

  auto detail = std::make_unique<rpt::Band>();
  detail->kind = rpt::BandKind::Detail;
  detail->name = "ppDetailBand1";
  // With autoHeight and the stretching memo, a row grows to fit its whole DESCRICAO_ERRO. The grid
  // shows the DESCRICAO column instead.
  detail->height = 3.7;
  detail->autoHeight = true;
  detail->objects.push_back(dbText("CODIGO_EMPRESA", 0.53, 11.11, rpt::Align::Right));
  detail->objects.push_back(dbText("DATA", 13.23, 17));
  detail->objects.push_back(dbText("CHAVE", 30.96, 17.46, rpt::Align::Right));
  detail->objects.push_back(dbText("ESPECIE", 49.21, 36.5));
  detail->objects.push_back(dbText("DOCUMENTO", 86.52, 21));
  auto memo = dbText("DESCRICAO_ERRO", 107.95, 85.46);
  memo->kind = rpt::ObjectKind::DBMemo;
  memo->stretch = true;
  detail->objects.push_back(std::move(memo));
  r.detail = std::move(detail);

  auto footer = std::make_unique<rpt::Band>();
  footer->kind = rpt::BandKind::PageFooter;
  footer->name = "ppFooterBand1";
  footer->height = 5.03;
  footer->objects.push_back(rule(0, kWidth));
  // Footer texts sit 0.53 mm below the rule at the band's top.
  footer->objects.push_back(label("ppLabelSistema", QStringLiteral("Trevo - Sistemas Corporativos - RB"), 0, 0.53, 80, 9));
  footer->objects.push_back(label("ppLabelEmissao", QStringLiteral("Emissão:"), 138.38, 0.53, 15, 9));
  footer->objects.push_back(label("pplbEmissao", QString(), 153.72, 0.53, 24, 9));
  footer->objects.push_back(label("ppLabelPag", QStringLiteral("Pag.:"), 178.86, 0.53, 9, 9));
  // The page number occupies 188 to 195 mm, right-aligned, after the "Pag.:" label at 178.86.
  auto page = std::make_unique<rpt::Object>();
  page->kind = rpt::ObjectKind::SystemVariable;
  page->name = "ppSystemVariablePagina";
  page->variable = rpt::SystemVar::PageNumber;
  page->left = 188.0;
  page->top = 0.53;
  page->width = 7.0;
  page->height = 4.1;
  page->font.pointSize = 9;
  page->align = rpt::Align::Right;
  footer->objects.push_back(std::move(page));
  r.pageFooter = std::move(footer);
}
