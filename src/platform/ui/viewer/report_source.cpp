#include "platform/ui/viewer/report_source.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include "platform/report/report.h"
#include "platform/ui/app/seams.h"
#include "platform/ui/viewer/page_viewer.h"

namespace trevo::ui {

using trevo::report::Report;
using trevo::report::ReportRun;

ReportPageSource::ReportPageSource(Report& report) : report_(report) {}
ReportPageSource::~ReportPageSource() = default;

ReportRun& ReportPageSource::run() {
  if (!run_) run_ = std::make_unique<ReportRun>(report_);
  return *run_;
}

void ReportPageSource::start() {
  run_ = std::make_unique<ReportRun>(report_);
  run_->start();
}

bool ReportPageSource::step(int pages) { return run().step(pages); }
void ReportPageSource::ensurePage(int index) { run().ensurePage(index); }
void ReportPageSource::generateAll() { run().generate(); }
bool ReportPageSource::complete() const { return run_ && run_->complete(); }
int ReportPageSource::pageCount() const { return run_ ? run_->pageCount() : 0; }

QSizeF ReportPageSource::pageSizeMm() const {
  return run_ ? run_->pageSizeMm() : QSizeF(report_.pageWidth, report_.pageHeight);
}

void ReportPageSource::paintPage(int index, QPainter& painter) const {
  if (run_) run_->paintPage(index, painter);
}

bool ReportPageSource::print(QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  const QSizeF mm(report_.pageWidth, report_.pageHeight);
  const bool landscape = mm.width() > mm.height();
  const QPageSize paper(landscape ? mm.transposed() : mm, QPageSize::Millimeter);
  printer.setPageLayout(QPageLayout(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
  printer.setFullPage(true);
  printer.setDocName(report_.documentName);
  printer.setFromTo(1, std::max(1, pageCount()));
  printer.setPrintRange(QPrinter::AllPages);
  if (!runPrintDialog(printer, parent)) return false;
  int from = 0, to = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  }
  // A new run: the layout's handlers see the print as they saw the preview.
  ReportRun printing(report_);
  printing.printPages(printer, from, to);
  return true;
}

void PageViewer::setReport(trevo::report::Report* report) {
  setSource(report ? std::make_unique<ReportPageSource>(*report) : nullptr);
}

}  // namespace trevo::ui
