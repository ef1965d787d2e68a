// The preview window over a real report of the engine: a numbered listing
// with "page N of M" in its footer, shown through Execute and printed to PDF.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "U_Preview.h"
#include "platform/report/report.h"
#include "platform/ui/app/seam_recorder.h"
#include "platform/ui/viewer/page_viewer.h"
#include "platform/ui/viewer/viewer_parts.h"
#include "support/test_support.h"

namespace {

namespace report = trevo::report;
using trevo::db::Value;

// A report over pipeline "rows": each detail line shows the caption Linha and field N as a whole
// number, and the page footer shows page N of M; beforePrint names the handler bound in Load.
constexpr const char* kLayout = R"({
  "name": "rptNumbers", "documentName": "Numbers", "pipeline": "rows", "beforePrint": "reportBeforePrint",
  "font": { "family": "Arial", "size": 9 },
  "bands": {
    "detail": { "name": "detail", "height": 8, "objects": [
      { "type": "label", "name": "caption", "text": "Linha", "left": 0, "top": 1, "width": 20, "height": 5 },
      { "type": "dbText", "name": "number", "field": "N", "format": "0", "left": 22, "top": 1, "width": 20, "height": 5 } ] },
    "pageFooter": { "name": "footer", "height": 8, "objects": [
      { "type": "systemVariable", "name": "pageNo", "variable": "pageNofM", "left": 120, "top": 1, "width": 70, "height": 5, "align": "right" } ] }
  }
})";

// Returns the program's standard output, waiting at most 30 seconds.
QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The count from pdfinfo's Pages line, or -1 when no such line appears, as when the file is
// missing.
int PdfPages(const QString& path) {
  const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(RunTool("pdfinfo", {path}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class PreviewReportTest : public ::testing::Test {
 protected:
  // Builds a one-column table of 1 to rows, loads the layout and binds pipeline and handler by
  // name; the handler counts report runs. The pipeline lives in the fixture because the binding
  // takes a raw pointer to it.
  void Load(int rows) {
    std::vector<std::vector<Value>> data;
    for (int i = 1; i <= rows; ++i) data.push_back({Value(i)});
    pipeline = std::make_unique<report::TablePipeline>(std::vector<std::string>{"N"}, std::move(data));
    layout = report::loadLayoutJson(kLayout);
    report::Bindings b;
    b.pipelines["rows"] = pipeline.get();
    b.handlers["reportBeforePrint"] = [this](report::Report&, report::Band*) { ++runs; };
    report::bind(*layout, b);
  }

  trevo::ui::testing::SeamRecorder seams;
  std::unique_ptr<report::TablePipeline> pipeline;
  std::unique_ptr<report::Report> layout;
  int runs = 0;
};

TEST_F(PreviewReportTest, ExecuteShowsTheReportAndPrintsItAsASecondRun) {
  Load(120);
  seams.pdfPath = QString::fromStdString(trevo::test::tempPath("preview.pdf"));
  int pages = 0;
  // Stands in for the user of the modal preview: waits for the run, checks the status, prints with
  // Ctrl+P through the print dialog seam into pdfPath, closes with Escape and returns the result.
  seams.modalAnswers.push_back([&](QDialog& d) {
    auto& preview = static_cast<TF_Preview&>(d);
    d.show();
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview.ppViewer1()->generating(); }, 10000));
    pages = preview.ppViewer1()->pageCount();
    EXPECT_EQ(preview.L_Status()->text(), QStringLiteral("Página 1 de %1").arg(pages));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    return d.result();
  });

  TF_Preview preview;
  preview.Execute(*layout);
  ASSERT_EQ(seams.modalRuns.size(), 1u);
  ASSERT_GT(pages, 1);
  // Preview and print each run the report, so beforePrint fires twice; the PDF has the preview's
  // page count, its last footer reads pages of pages, and row 120 appears.
  EXPECT_EQ(runs, 2) << "the preview and the print are two runs";
  EXPECT_EQ(seams.printDialogs, 1);
  EXPECT_EQ(PdfPages(seams.pdfPath), pages);
  const QString text = RunTool("pdftotext", {"-layout", seams.pdfPath, "-"});
  EXPECT_TRUE(text.contains(report::pageNofMText(pages, pages)));
  EXPECT_TRUE(text.contains(QRegularExpression(R"(Linha\s+120\b)")));
}

TEST_F(PreviewReportTest, PrintHonoursThePageRangeAndACancelledDialog) {
  Load(120);
  const QString path = QString::fromStdString(trevo::test::tempPath("range.pdf"));
  trevo::ui::PageViewer viewer;
  viewer.setReport(layout.get());
  viewer.generate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.generating(); }, 10000));
  const int pages = viewer.pageCount();
  ASSERT_GE(pages, 3);

  // Fills the printer in place of the dialog: PDF to the temp path, pages 2 to 3 only. The PDF
  // then has 2 pages, page 2's footer still counts every page, and page 1 is absent.
  trevo::ui::seams().printDialog = [&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    return true;
  };
  EXPECT_TRUE(viewer.print());
  EXPECT_EQ(PdfPages(path), 2);
  const QString text = RunTool("pdftotext", {"-layout", path, "-"});
  EXPECT_TRUE(text.contains(report::pageNofMText(2, pages)));
  EXPECT_FALSE(text.contains(report::pageNofMText(1, pages)));

  QFile::remove(path);
  // A dialog answered with false makes print() return false and write no file.
  trevo::ui::seams().printDialog = [](QPrinter&, QWidget*) { return false; };
  EXPECT_FALSE(viewer.print());
  EXPECT_FALSE(QFile::exists(path));
  // The pages on screen are untouched by the print runs.
  EXPECT_EQ(viewer.pageCount(), pages);
}

TEST_F(PreviewReportTest, ALongReportShowsItsFirstPageBeforeTheRest) {
  Load(20000);
  trevo::ui::PageViewer viewer;
  viewer.setReport(layout.get());
  viewer.resize(800, 600);
  viewer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  // With 20000 rows, generate() returns after the first page, fewer than 10 made and the page area
  // rendered once.
  viewer.generate();
  EXPECT_EQ(viewer.absolutePageNo(), 1);
  EXPECT_TRUE(viewer.generating());
  EXPECT_LT(viewer.pageCount(), 10);
  EXPECT_EQ(viewer.pageArea()->renders(), 1);
  // Ends the unfinished run before the viewer goes out of scope.
  viewer.stopGeneration();
}

}  // namespace
