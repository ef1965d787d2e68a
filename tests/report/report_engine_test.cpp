/*
 * Tests of the report engine under a comma-decimal locale, in two parts. First, number patterns
 * and display text are checked directly. Second, the shared invoice fixture is exported to PDF and
 * checked through the PDF's text, pages and images, or through the ops of a ReportRun for
 * geometry, event order, errors, incremental and cancelled runs, print and screen device routing,
 * and group header reprinting. Clipping and layout-load errors use small inline JSON layouts.
 * lineWith and exportText are the helpers that read the PDF text.
 */
#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>

#include "report_fixture.h"
#include "support/test_support.h"

using namespace trevo;
using report::formatFloat;
using trevo::test::InvoiceFixture;

namespace {

// Amounts print with the system's separators; these tests run with a comma
// as decimal separator.
class CommaLocale : public ::testing::Test {
 protected:
  // Sets a locale with '.' for thousands and ',' for decimals, so 1234.5 with "#,0.00" reads
  // "1.234,50".
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
  // Restores the system locale so tests outside this fixture see no change.
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Returns the first line containing needle, or an empty string when none does, so the contains
// checks that follow fail instead of crashing.
QString lineWith(const QString& text, const QString& needle) {
  for (const QString& line : text.split(u'\n'))
    if (line.contains(needle)) return line;
  return {};
}

// EXPECT rather than ASSERT, so a failed export still returns the text. The page count is written
// only when pages is not null.
QString exportText(report::Report& r, const QString& name, int* pages = nullptr) {
  const QString path = QString::fromStdString(test::tempPath(name.toStdString()));
  EXPECT_TRUE(report::exportPdf(r, path));
  if (pages) *pages = test::pdfPages(path);
  return test::pdfText(path);
}

}  // namespace

using Formats = CommaLocale;

TEST_F(Formats, PatternsUseTheLocaleSeparatorsAndSignSections) {
  // A pattern with ';' formats negatives by its second section: -2.5 gets six decimals,
  // "-2,500000", while 2.5 gets four. Without ';' the minus is put before the one section, as in
  // "-0,50". Rounding works on the last decimal kept: 0.004 becomes "0,00", -3.6 with "0" becomes
  // "-4", and 999.5 becomes "1000".
  struct Case {
    double value;
    const char* pattern;
    const char* expected;
  } cases[] = {
      {1234.5, "#,0.00;-#,0.00", "1.234,50"},
      {-1234.5, "#,0.00;-#,0.00", "-1.234,50"},
      {0, "#,0.00;-#,0.00", "0,00"},
      {0.004, "#,0.00;-#,0.00", "0,00"},
      {2.5, "#,0.0000;-#,0.000000", "2,5000"},
      {-2.5, "#,0.0000;-#,0.000000", "-2,500000"},
      {-1234567.1234567, "#,0.0000;-#,0.000000", "-1.234.567,123457"},
      {1234567.891, "###,###,##0.00", "1.234.567,89"},
      {0.5, "###,###,##0.00", "0,50"},
      {-0.5, "###,###,##0.00", "-0,50"},
      {42, "0", "42"},
      {-3.6, "0", "-4"},
      {999.5, "0", "1000"},
  };
  // Each failure reports the value and the pattern.
  for (const Case& c : cases)
    EXPECT_EQ(formatFloat(c.value, QString::fromLatin1(c.pattern)), QString::fromUtf8(c.expected))
        << c.value << " with " << c.pattern;
}

TEST_F(Formats, DisplayTextBlanksZeroAndShowsDatesAsTheDataSetDoes) {
  using db::Value;
  const QString amount = QStringLiteral("#,0.00;-#,0.00");
  // With the blank flag set, numeric zero and the string "0" all give an empty string, with or
  // without a pattern.
  EXPECT_EQ(report::displayText(Value(0.0), amount, true), QString());
  EXPECT_EQ(report::displayText(Value(0), QString(), true), QString());
  EXPECT_EQ(report::displayText(Value("0"), QString(), true), QString());
  EXPECT_EQ(report::displayText(Value(0.0), amount, false), QStringLiteral("0,00"));
  // A null value gives empty text even with the blank flag off.
  EXPECT_EQ(report::displayText(Value::null(db::Type::Float), amount, false), QString());
  EXPECT_EQ(report::displayText(Value(17), QString(), false), QStringLiteral("17"));
  EXPECT_EQ(report::displayText(Value(2.25), QString(), false), QStringLiteral("2,25"));
  EXPECT_EQ(report::displayText(Value(db::Date::fromYmd(2024, 3, 5)), QString(), false), QStringLiteral("05/03/2024"));
  // A date-time at midnight prints like a date; the time appears only when it is not midnight.
  EXPECT_EQ(report::displayText(Value(db::DateTime::fromParts(2024, 3, 5)), QString(), false), QStringLiteral("05/03/2024"));
  EXPECT_EQ(report::displayText(Value(db::DateTime::fromParts(2024, 3, 5, 14, 7, 9)), QString(), false),
            QStringLiteral("05/03/2024 14:07:09"));
  // A non-numeric string is printed as it is, and the amount pattern is ignored.
  EXPECT_EQ(report::displayText(Value("ABC"), amount, false), QStringLiteral("ABC"));
}

using Listing = CommaLocale;

TEST_F(Listing, PdfShowsGroupsSumsFormatsSubReportsAndPageNofM) {
  InvoiceFixture fx;
  fx.load();
  const QString path = QString::fromStdString(test::tempPath("listing.pdf"));
  ASSERT_TRUE(report::exportPdf(*fx.layout, path));
  const QString text = test::pdfText(path);
  const int pages = test::pdfPages(path);
  // Dumps the whole text when there are too few pages.
  ASSERT_GE(pages, 3) << text.toStdString();

  // Every page has its header and the right "N of M".
  EXPECT_EQ(text.count(QStringLiteral("Invoice Listing")), pages);
  // Each page number from 1 to the count has its "N of M" text, and no number past the count does.
  for (int i = 1; i <= pages; ++i) EXPECT_TRUE(text.contains(report::pageNofMText(i, pages))) << i;
  EXPECT_FALSE(text.contains(report::pageNofMText(pages + 1, pages)));
  EXPECT_EQ(test::pdfImages(path), pages) << "the logo on every page";

  // Item formats: four decimals, six when negative; zero discounts blank.
  const QString first = lineWith(text, QStringLiteral("Bolts"));
  EXPECT_TRUE(first.contains(QStringLiteral("2,5000")) && first.contains(QStringLiteral("1.234,50"))) << first.toStdString();
  // The zero discount on this line is blank, so "0,00" must be absent.
  EXPECT_FALSE(first.contains(QStringLiteral("0,00"))) << first.toStdString();
  const QString negative = lineWith(text, QStringLiteral("Washers"));
  EXPECT_TRUE(negative.contains(QStringLiteral("-1,500000")) && negative.contains(QStringLiteral("-10,00"))) << negative.toStdString();
  EXPECT_TRUE(lineWith(text, QStringLiteral("Nuts")).contains(QStringLiteral("5,25")));

  // Group footers per invoice (also for the invoice of one item), grand total
  // over all, and the handler's total of invoice values.
  QStringList subtotals;
  for (const QString& line : text.split(u'\n'))
    if (line.contains(QStringLiteral("Subtotal"))) subtotals << line.simplified();
  ASSERT_EQ(subtotals.size(), 3) << text.toStdString();
  EXPECT_TRUE(subtotals[0].endsWith(QStringLiteral("1.234,50")));
  EXPECT_TRUE(subtotals[1].endsWith(QStringLiteral("290,25")));
  EXPECT_TRUE(subtotals[2].endsWith(QStringLiteral("160,00")));
  // The three subtotals summed: 1.234,50 + 290,25 + 160,00 = 1.684,75.
  EXPECT_TRUE(lineWith(text, QStringLiteral("Grand Total")).simplified().endsWith(QStringLiteral("1.684,75")));
  EXPECT_TRUE(text.contains(QStringLiteral("1.002.300,00")));

  // Due dates in four columns, left to right; the caption region only for the
  // invoice that has some.
  const QString dueLine = lineWith(text, QStringLiteral("10/01/2025"));
  for (const char* d : {"10/01/2025", "10/02/2025", "10/03/2025", "10/04/2025"})
    EXPECT_TRUE(dueLine.contains(QLatin1String(d))) << dueLine.toStdString();
  // The fifth due date wraps to a new line in the four columns, and that line also carries 500,00.
  EXPECT_FALSE(dueLine.contains(QStringLiteral("10/05/2025")));
  EXPECT_TRUE(lineWith(text, QStringLiteral("10/05/2025")).contains(QStringLiteral("500,00")));
  EXPECT_EQ(text.count(QStringLiteral("Due dates:")), 1);

  // Assets only under the one item that has them; items without assets print.
  EXPECT_EQ(text.count(QStringLiteral("Asset Description")), 1);
  EXPECT_TRUE(text.contains(QStringLiteral("Drill press")));
  EXPECT_TRUE(text.contains(QStringLiteral("Screw 159")));

  // The memo keeps its line break and the empty line after it.
  EXPECT_TRUE(text.contains(QStringLiteral("ACME Ltda")));
  EXPECT_TRUE(text.contains(QStringLiteral("Farm Boa Vista")));
}

// Geometry the PDF text cannot show: the memo grows downwards by whole lines,
// and what lies below it moves down with it.
TEST_F(Listing, GrowingMemoPushesTheRegionsBelowIt) {
  InvoiceFixture fx;
  fx.load();
  report::ReportRun run(*fx.layout);
  run.ensurePage(0);
  const report::Page& page = run.page(0);
  // y of the first text op equal to s. When there is none, it adds a failure and returns 0.
  auto yOf = [&](const QString& s) {
    for (const report::Op& op : page.ops)
      if (op.kind == report::Op::Text && QStringView(page.chars).mid(op.a, op.b) == s) return double(op.y);
    ADD_FAILURE() << "no text " << s.toStdString();
    return 0.0;
  };
  // The memo's two lines are separated by an empty line, so this gap is two line heights; hence
  // lineHeight = line / 2.
  const double line = yOf(QStringLiteral("Farm Boa Vista")) - yOf(QStringLiteral("ACME Ltda"));
  EXPECT_GT(line, 4.0) << "an empty line between them";
  // Invoice 100: a three-line supplier (grows by 3 lines less its 3.5 mm) and
  // two lines of due dates (7 mm in a 4 mm region). Invoice 200: one line and
  // no due dates, so the due-date region shrinks to nothing. The captions
  // below follow both.
  std::vector<double> captions;
  // The "Quantity" captions in page order: the first belongs to invoice 100, the second to invoice
  // 200.
  for (const report::Op& op : page.ops)
    if (op.kind == report::Op::Text && QStringView(page.chars).mid(op.a, op.b) == u"Quantity") captions.push_back(op.y);
  ASSERT_GE(captions.size(), 2u);
  const double inv100 = captions[0] - yOf(QStringLiteral("ACME Ltda"));
  const double inv200 = captions[1] - yOf(QStringLiteral("Beta SA"));
  const double lineHeight = line / 2;
  // Example with lineHeight 4.2: (12.6 - 3.5) + 3 + 4 = 16.1 mm, where the last 4 is invoice 200's
  // due-date region collapsing.
  EXPECT_NEAR(inv100 - inv200, (3 * lineHeight - 3.5) + (7 - 4) + 4, 0.01);
}

TEST_F(Listing, EventsRunInLayoutOrderOncePerRunAndSeeTheCurrentRow) {
  InvoiceFixture fx;
  fx.load();
  int pages1 = 0, pages2 = 0;
  const QString first = exportText(*fx.layout, QStringLiteral("run1.pdf"), &pages1);
  // A copy taken before the second export appends its own events.
  const auto eventsOfOneRun = fx.events;
  const QString second = exportText(*fx.layout, QStringLiteral("run2.pdf"), &pages2);
  EXPECT_EQ(fx.runs, 2);
  EXPECT_EQ(pages1, pages2);
  // Sums and the handler's running total start afresh in every run.
  EXPECT_EQ(lineWith(second, QStringLiteral("Grand Total")), lineWith(first, QStringLiteral("Grand Total")));
  EXPECT_TRUE(second.contains(QStringLiteral("1.002.300,00")));

  const std::vector<std::string> start(eventsOfOneRun.begin(), eventsOfOneRun.begin() + 10);
  EXPECT_EQ(start, (std::vector<std::string>{"report", "header 100", "headerAfter", "detail", "detailAfter", "header 200",
                                             "headerAfter", "detail", "detailAfter", "detail"}));
  EXPECT_EQ(eventsOfOneRun.back(), "summary");
  // 164 detail events and a single report event per run.
  EXPECT_EQ(std::count(eventsOfOneRun.begin(), eventsOfOneRun.end(), "detail"), 164);
  EXPECT_EQ(std::count(eventsOfOneRun.begin(), eventsOfOneRun.end(), "report"), 1);
}

TEST_F(Listing, AHandlerErrorStopsTheRunAndTravelsOut) {
  InvoiceFixture fx;
  int details = 0;
  fx.onEvent = [&](const std::string& e) {
    // Throws on the third detail event, so only two details finish.
    if (e == "detail" && ++details == 3) throw std::runtime_error("asset query failed");
  };
  fx.load();
  const QString path = QString::fromStdString(test::tempPath("broken.pdf"));
  try {
    report::exportPdf(*fx.layout, path);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "asset query failed");
  }
  EXPECT_EQ(std::count(fx.events.begin(), fx.events.end(), "detailAfter"), 2);

  report::ReportRun run(*fx.layout);
  // The counter is reset so the new run also throws on its third detail.
  details = 0;
  EXPECT_THROW(run.generate(), std::runtime_error);
  EXPECT_FALSE(run.complete());
  // After a failure the run cannot be continued.
  EXPECT_FALSE(run.step()) << "a failed run does not go on";
}

TEST_F(Listing, PagesComeIncrementallyAndARunCanBeCancelled) {
  InvoiceFixture fx;
  fx.load();
  report::ReportRun run(*fx.layout);
  std::vector<int> added;
  int finished = 0;
  QObject::connect(&run, &report::ReportRun::pageAdded, [&](int i) { added.push_back(i); });
  QObject::connect(&run, &report::ReportRun::finished, [&] { ++finished; });
  // Asking for one page builds it without reaching the summary band.
  EXPECT_TRUE(run.step(1));
  EXPECT_EQ(run.pageCount(), 1);
  EXPECT_FALSE(run.complete());
  EXPECT_EQ(std::count(fx.events.begin(), fx.events.end(), "summary"), 0);
  run.generate();
  EXPECT_TRUE(run.complete());
  EXPECT_EQ(finished, 1);
  // pageAdded fired once per page, in index order from 0.
  ASSERT_EQ(static_cast<int>(added.size()), run.pageCount());
  for (int i = 0; i < run.pageCount(); ++i) EXPECT_EQ(added[i], i);
  // A4 in millimetres.
  EXPECT_EQ(run.pageSizeMm(), QSizeF(210, 297));

  report::ReportRun cancelled(*fx.layout);
  // The callback gets the page count built so far and returns whether to go on; it stops after 2
  // pages.
  cancelled.generate([](int pages) { return pages < 2; });
  EXPECT_TRUE(cancelled.cancelled());
  EXPECT_FALSE(cancelled.complete());
  EXPECT_EQ(cancelled.pageCount(), 2);
}

TEST_F(Listing, PrinterDevicePrintsTheChosenRangeThroughTheDialog) {
  InvoiceFixture fx;
  fx.load();
  const QString path = QString::fromStdString(test::tempPath("printed.pdf"));
  int asked = 0;
  bool accept = false;
  // The hook sends output to a PDF covering pages 2 to 3, and its return value decides whether
  // printing goes ahead. setPrintDialog returns the previous hook, which is put back below.
  auto old = report::setPrintDialog([&](QPrinter& printer, int) {
    ++asked;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    return accept;
  });
  fx.layout->deviceType = QStringLiteral("Printer");
  // A refused dialog makes print return false without running the report.
  EXPECT_FALSE(report::print(*fx.layout));
  EXPECT_EQ(fx.runs, 0) << "a cancelled dialog runs nothing";

  accept = true;
  EXPECT_TRUE(report::print(*fx.layout));
  report::setPrintDialog(old);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(fx.runs, 1);
  ASSERT_EQ(test::pdfPages(path), 2);
  const QString text = test::pdfText(path);
  // Reads the total page count from the first "de N" in the printed text.
  const int total = static_cast<int>(QRegularExpression(QStringLiteral("de (\\d+)")).match(text).captured(1).toInt());
  EXPECT_GE(total, 3);
  EXPECT_TRUE(text.contains(report::pageNofMText(2, total)));
  EXPECT_TRUE(text.contains(report::pageNofMText(3, total)));
  // Page 1 lies outside the chosen range, so its footer is absent.
  EXPECT_FALSE(text.contains(report::pageNofMText(1, total)));

  fx.layout->deviceType = QStringLiteral("Screen");
  int shown = 0;
  // With the device set to "Screen", print calls the screen hook instead of the dialog.
  auto oldScreen = report::setScreenDevice([&](report::Report&) { ++shown; });
  EXPECT_TRUE(report::print(*fx.layout));
  report::setScreenDevice(oldScreen);
  EXPECT_EQ(shown, 1);
}

TEST_F(Listing, GroupHeaderRepeatsOnContinuationPagesOnlyWhenAsked) {
  for (const bool reprint : {false, true}) {
    InvoiceFixture fx;
    fx.load();
    fx.layout->groups[0].reprintHeaderOnNewPage = reprint;
    int pages = 0;
    const QString text = exportText(*fx.layout, QStringLiteral("reprint%1.pdf").arg(reprint), &pages);
    // Invoice 300 starts on the first page and runs to the last.
    EXPECT_EQ(text.count(QStringLiteral("Gamma")), reprint ? pages : 1) << reprint;
    EXPECT_EQ(text.count(QStringLiteral("Subtotal")), 3) << reprint;
  }
}

// Three fields show the same value. The 12 mm left-aligned box keeps the start of the text, the
// right-aligned one keeps the end, and the 80 mm box keeps all of it. The label keeps its whole
// text in a 5 mm box.
TEST(Clipping, DataIsCutAtItsBoxWhileLabelsKeepTheirText) {
  auto r = report::loadLayoutJson(R"({"pipeline": "p", "bands": {"detail": {"height": 5, "objects": [
      {"type": "dbText", "field": "T", "left": 0, "width": 12, "height": 4},
      {"type": "dbText", "field": "T", "left": 20, "width": 12, "height": 4, "align": "right"},
      {"type": "dbText", "field": "T", "left": 40, "width": 80, "height": 4},
      {"type": "label", "text": "A caption wider than its box", "left": 130, "width": 5, "height": 4}]}}})");
  report::TablePipeline p({"T"}, {{db::Value("Parafuso sextavado M8")}});
  report::bind(*r, {{}, {{"p", &p}}});
  report::ReportRun run(*r);
  run.generate();
  const report::Page& page = run.page(0);
  QStringList texts;
  for (const report::Op& op : page.ops) texts << page.chars.mid(op.a, op.b);
  ASSERT_EQ(texts.size(), 4);
  EXPECT_TRUE(QStringLiteral("Parafuso sextavado M8").startsWith(texts[0]) && texts[0].size() < 21) << texts[0].toStdString();
  EXPECT_TRUE(QStringLiteral("Parafuso sextavado M8").endsWith(texts[1]) && texts[1].size() < 21) << texts[1].toStdString();
  EXPECT_EQ(texts[2], QStringLiteral("Parafuso sextavado M8"));
  EXPECT_EQ(texts[3], QStringLiteral("A caption wider than its box"));
}

TEST(Layouts, FaultsNameTheLayoutAndTheProblem) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"{ \"bands\": ", "bad.json"},
      {R"({"bands": {"detail": {"objects": [{"type": "barcode"}]}}})", "unknown object type 'barcode'"},
      {R"({"bands": {"footer": {}}})", "unknown band 'footer'"},
      {R"({"groups": [{"name": "g"}]})", "group 'g' has no breakField"},
  };
  // Each bad layout must throw a LayoutError whose message contains the expected piece. For the
  // truncated JSON that piece is the source name passed in.
  for (const Case& c : cases) {
    try {
      report::loadLayoutJson(QByteArray(c.json), QStringLiteral("bad.json"));
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const report::LayoutError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  auto r = report::loadLayoutJson(R"({"name": "r", "beforePrint": "missing", "pipeline": "p"})");
  report::TablePipeline p({}, {});
  // Binding fails when the layout names a handler the handler map lacks.
  EXPECT_THROW(report::bind(*r, {{}, {{"p", &p}}}), report::LayoutError);
  EXPECT_THROW(report::loadLayout(QStringLiteral("/nonexistent/layout.json")), report::LayoutError);
}
