/*
 * Adapts an engine report to the page viewer. Each start() replaces the current run with a new one
 * and starts it; before any run exists the queries answer zero pages, not complete, and the
 * report's own page size. Printing calls the engine's printer path with the report and never
 * touches the run on screen. The viewer's setReport is defined here too.
 */
#include "platform/ui/viewer/report_source.h"

#include "platform/report/report.h"
#include "platform/ui/viewer/page_viewer.h"

namespace trevo::ui {

using trevo::report::Report;
using trevo::report::ReportRun;

ReportPageSource::ReportPageSource(Report& report) : report_(report) {}
ReportPageSource::~ReportPageSource() = default;

// Creates a run on demand without starting it, so step or ensurePage before any start() has a run
// to act on.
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
  // Before any run the size comes from the report's pageWidth and pageHeight.
  return run_ ? run_->pageSizeMm() : QSizeF(report_.pageWidth, report_.pageHeight);
}

void ReportPageSource::paintPage(int index, QPainter& painter) const {
  if (run_) run_->paintPage(index, painter);
}

bool ReportPageSource::print(QWidget*) {
  // A new run through the engine's print dialog: the layout's handlers see
  // the print as they saw the preview.
  return trevo::report::printToPrinter(report_);
}

void PageViewer::setReport(trevo::report::Report* report) {
  // A null report detaches the viewer from any source.
  setSource(report ? std::make_unique<ReportPageSource>(*report) : nullptr);
}

}  // namespace trevo::ui
