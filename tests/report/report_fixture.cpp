/*
 * Builds a small in-memory invoice data set for the report tests and attaches a loaded layout to
 * it. The constructor fills three table pipelines from the row builders below and links dues and
 * assets to items through the INVOICE and ITEM columns. load() must run after construction: it
 * reads the layout file and binds handlers that append to `events`, forward to `onEvent`, and keep
 * `runs` and `invoiceTotals`. The free helpers run external PDF tools and parse their output.
 */
#include "report_fixture.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include "support/test_support.h"

namespace trevo::test {

namespace {

using db::Value;
using Row = std::vector<Value>;

// Each row follows the column order given in the constructor. Invoice 100 has one item and a
// supplier text with CRLF line breaks around a blank line. Invoice 200 has three items, one with a
// negative quantity and amount. Invoice 300 has enough items to span several pages. TOTAL repeats
// the invoice total on every row of that invoice.
std::vector<Row> itemRows() {
  std::vector<Row> rows;
  // INVOICE, SUPPLIER, ITEM, NAME, QTY, DISCOUNT, AMOUNT, TOTAL
  rows.push_back({Value(100), Value("ACME Ltda\r\n\r\nFarm Boa Vista"), Value(1), Value("Bolts"), Value(2.5), Value(0.0),
                  Value(1234.5), Value(2000.0)});
  rows.push_back({Value(200), Value("Beta SA"), Value(2), Value("Nuts"), Value(10.0), Value(5.25), Value(100.0), Value(300.0)});
  rows.push_back({Value(200), Value("Beta SA"), Value(3), Value("Washers"), Value(-1.5), Value(0.0), Value(-10.0), Value(300.0)});
  rows.push_back({Value(200), Value("Beta SA"), Value(4), Value("Pins"), Value(1.0), Value(0.0), Value(200.25), Value(300.0)});
  // Item codes run from 1000 to 1159, so they stay clear of items 1 to 4 and of the asset rows
  // keyed on ITEM 1.
  for (int i = 0; i < 160; ++i)
    rows.push_back({Value(300), Value("Gamma"), Value(1000 + i), Value("Screw " + std::to_string(i)), Value(1.0), Value(0.0),
                    Value(1.0), Value(1000000.0)});
  return rows;
}

// Five due dates, all for invoice 100, on the 10th of January to May, with values 100, 200, 300,
// 400 and 500.
std::vector<Row> dueRows() {
  std::vector<Row> rows;
  for (int d = 1; d <= 5; ++d) rows.push_back({Value(100), Value(db::Date::fromYmd(2025, d, 10)), Value(100.0 * d)});
  return rows;
}

// Waits up to 60 seconds. A timeout or a nonzero exit code records a non-fatal test failure but
// still returns whatever standard output was read, which may be empty.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) ADD_FAILURE() << program.toStdString() << " failed on " << args.join(u' ').toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

InvoiceFixture::InvoiceFixture()
    : items({"INVOICE", "SUPPLIER", "ITEM", "NAME", "QTY", "DISCOUNT", "AMOUNT", "TOTAL"}, itemRows()),
      dues({"INVOICE", "DUE", "VALUE"}, dueRows()),
      assets({"ITEM", "CODE", "DESCR"}, {{Value(1), Value("A-17"), Value("Lathe")}, {Value(1), Value("A-18"), Value("Drill press")}}) {
  // The detail pipelines are linked only after all three tables exist, because each needs a
  // pointer to items.
  dues.setMaster(&items, {{"INVOICE", "INVOICE"}});
  assets.setMaster(&items, {{"ITEM", "ITEM"}});
}

void InvoiceFixture::load() {
  layout = report::loadLayout(QString::fromStdString(sourceDir()) + "/tests/report/layouts/invoices.json");
  // Builds a handler that only logs its event name and passes it to onEvent, for the bands that
  // need no other behaviour.
  auto record = [this](std::string name) {
    return [this, name](report::Report&, report::Band*) {
      events.push_back(name);
      if (onEvent) onEvent(name);
    };
  };
  report::Bindings b;
  b.pipelines = {{"items", &items}, {"dues", &dues}, {"assets", &assets}};
  // Runs once per report generation. It clears invoiceTotals so a second run does not add to the
  // first, and it gives the "logo" object a 40×14 solid picture so the PDF holds an image.
  b.handlers["reportBeforePrint"] = [this](report::Report& r, report::Band*) {
    events.push_back("report");
    ++runs;
    invoiceTotals = 0;
    QImage logo(40, 14, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    r.object("logo").picture = logo;
    if (onEvent) onEvent("report");
  };
  b.handlers["invoiceHeaderBeforePrint"] = [this](report::Report& r, report::Band*) {
    events.push_back("header " + items.value("INVOICE").toText());
    // The caption shows only when the invoice has due dates.
    r.object("dueCaptionRegion").visible = dues.rowCount() > 0;
    if (onEvent) onEvent("header");
  };
  b.handlers["invoiceHeaderAfterPrint"] = [this](report::Report&, report::Band*) {
    events.push_back("headerAfter");
    // TOTAL is the same on every row of an invoice, so adding it once per header print sums the
    // invoice totals. If each header prints once, that is 2000 + 300 + 1000000 = 1002300.
    invoiceTotals += items.value("TOTAL").toFloat();
  };
  b.handlers["detailBeforePrint"] = record("detail");
  b.handlers["detailAfterPrint"] = record("detailAfter");
  b.handlers["summaryBeforePrint"] = [this](report::Report& r, report::Band*) {
    events.push_back("summary");
    // Writes the accumulated sum with thousands grouping and two decimals. This happens in the
    // summary band, after every header has been added.
    r.object("invoiceTotal").text = report::formatFloat(invoiceTotals, QStringLiteral("###,###,##0.00"));
  };
  // Binding comes last, so every handler and pipeline named above is already in `b`.
  report::bind(*layout, b);
}

QString pdfText(const QString& path) { return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}); }

int pdfPages(const QString& path) {
  const QString info = run(QStringLiteral("pdfinfo"), {path});
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  // Returns -1 when the output has no "Pages:" line, for example when the tool failed.
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int pdfImages(const QString& path) {
  const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(u'\n', Qt::SkipEmptyParts);
  // With `-list`, each image takes one line after the headings. If the run produced no output, the
  // result is -2.
  return static_cast<int>(lines.size()) - 2;  // two heading lines
}

}  // namespace trevo::test
