// Output devices: printer (through the print dialog seam) and PDF files.
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QStandardPaths>

#include "platform/ui/app/seams.h"
#include "report.h"

namespace trevo::report {

bool layoutHasPageNofM(Report& r);  // run.cpp

namespace {

// Holds the dialog installed by setPrintDialog; while it is empty, printToPrinter uses the UI
// print dialog.
PrintDialog& dialogSlot() {
  static PrintDialog d;
  return d;
}

// Holds the device installed by setScreenDevice; print throws if it is still empty when a report
// goes to the screen.
ScreenDevice& screenSlot() {
  static ScreenDevice d;
  return d;
}

QPageLayout pageLayoutOf(const Report& r) {
  // The paper is always described in portrait and the layout carries the orientation, so a 297 by
  // 210 report becomes a 210 by 297 page in landscape.
  const bool landscape = r.pageWidth > r.pageHeight;
  const QSizeF portrait(std::min(r.pageWidth, r.pageHeight), std::max(r.pageWidth, r.pageHeight));
  // The layout's own margins are part of the drawing; the device adds none.
  return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

// Paints one page on a device whose painter starts at the paper's corner.
void paintOne(ReportRun& run, QPagedPaintDevice& device, QPainter& painter, int index, bool first) {
  // The first page needs no newPage because QPainter::begin already opened one; calling it there
  // would leave a blank leading page.
  if (!first) device.newPage();
  painter.save();
  // Maps millimetres to device units, about 23.6 units per mm at 600 dpi. The save and restore
  // keep the scale from compounding across pages.
  painter.scale(device.logicalDpiX() / 25.4, device.logicalDpiY() / 25.4);
  run.paintPage(index, painter);
  painter.restore();
}

// Pages from..to (0-based), dropping each once painted when asked.
void paintRange(ReportRun& run, QPagedPaintDevice& device, QPainter& painter, int from, int to, bool drop) {
  for (int i = from; i <= to; ++i) {
    paintOne(run, device, painter, i, i == from);
    if (drop) run.releasePage(i);
  }
}

}  // namespace

// Returns the dialog it replaces, so a caller can reinstall it.
PrintDialog setPrintDialog(PrintDialog dialog) {
  PrintDialog old = std::move(dialogSlot());
  dialogSlot() = std::move(dialog);
  return old;
}

ScreenDevice setScreenDevice(ScreenDevice device) {
  ScreenDevice old = std::move(screenSlot());
  screenSlot() = std::move(device);
  return old;
}

void ReportRun::printPages(QPrinter& printer, int from, int to) {
  generate();
  const int count = pageCount();
  if (count == 0) return;
  // from and to are 1-based and clamped to the page count, and 0 or less means an open end. For
  // example, from 3 to 10 on 5 pages prints indices 2 to 4.
  const int first = from <= 0 ? 0 : std::min(from, count) - 1;
  const int last = to <= 0 ? count - 1 : std::min(to, count) - 1;
  if (first > last) return;
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) throw std::runtime_error("The printer could not be started");
  // Pages are not released here, unlike in printToPrinter and exportPdf.
  paintRange(*this, printer, painter, first, last, false);
  painter.end();
}

bool printToPrinter(Report& report) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(pageLayoutOf(report));
  printer.setFullPage(true);
  printer.setDocName(report.documentName);
  printer.setFromTo(0, 0);
  const PrintDialog& dialog = dialogSlot();
  // An installed dialog replaces the UI dialog. Either one returning false means cancel, which
  // stops before the report is generated.
  const bool accepted = dialog ? dialog(printer, 0) : ui::runPrintDialog(printer);
  if (!accepted) return false;
  // Only an explicit page range limits the output; any other choice prints every page, with the
  // same 1-based clamping as printPages.
  const bool ranged = printer.printRange() == QPrinter::PageRange;
  const int from = ranged ? printer.fromPage() : 0;
  const int to = ranged ? printer.toPage() : 0;

  ReportRun run(report);
  run.generate();
  const int count = run.pageCount();
  const int first = from <= 0 ? 0 : std::min(from, count) - 1;
  const int last = to <= 0 ? count - 1 : std::min(to, count) - 1;
  // Still returns true when there is nothing to print, because the dialog was accepted.
  if (count == 0 || first > last) return true;
  // The dialog may have swapped the printer; our drawing brings its own margins.
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) throw std::runtime_error("The printer could not be started");
  paintRange(run, printer, painter, first, last, true);
  painter.end();
  return true;
}

bool print(Report& report) {
  // Only a device type of Printer, in any letter case, goes to the printer; every other value goes
  // to the screen device.
  if (report.deviceType.compare(QStringLiteral("Printer"), Qt::CaseInsensitive) == 0) return printToPrinter(report);
  const ScreenDevice& screen = screenSlot();
  if (!screen) throw std::logic_error("No screen device for report " + report.name);
  screen(report);
  return true;
}

QString defaultPdfPath() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Falls back to the home directory when no documents location is known.
  if (docs.isEmpty()) docs = QDir::homePath();
  return QDir(docs).filePath(QStringLiteral("Report.pdf"));
}

bool exportPdf(Report& report, const QString& path, const std::function<bool(int)>& progress) {
  const QString file = path.isEmpty() ? defaultPdfPath() : path;
  QPdfWriter writer(file);
  writer.setResolution(600);
  writer.setPageLayout(pageLayoutOf(report));
  writer.setTitle(report.documentName);
  writer.setCreator(QStringLiteral("Trevo"));
  QPainter painter;
  if (!painter.begin(&writer)) throw std::runtime_error(("Cannot write " + file).toStdString());

  ReportRun run(report);
  // Without a page N of M field, no page depends on the final count. Each page is therefore
  // painted from the pageAdded signal as it is produced and released at once.
  if (!layoutHasPageNofM(report)) {
    // Nothing waits for the page count: paint each page as it comes and drop it.
    QObject::connect(&run, &ReportRun::pageAdded, [&](int i) {
      paintOne(run, writer, painter, i, i == 0);
      run.releasePage(i);
    });
    run.generate(progress);
  } else {
    // With page N of M, generation must finish first so the total is known; after a cancel nothing
    // is painted.
    run.generate(progress);
    if (!run.cancelled() && run.pageCount() > 0) paintRange(run, writer, painter, 0, run.pageCount() - 1, true);
  }
  painter.end();
  // false tells the caller the export was cancelled.
  return !run.cancelled();
}

}  // namespace trevo::report
