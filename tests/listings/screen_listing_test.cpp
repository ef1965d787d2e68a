// The items listing from the "Notas Entrada" screen, through its widgets:
// previewed in the preview window and printed from there (two runs, one
// total), printed from the screen, previewed again without asking for the
// logo a second time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "U_Preview.h"
#include "U_Relatorio_Nota_Entrada.h"
#include "layouts.h"
#include "listing_support.h"
#include "lookup/lookups.h"
#include "platform/report/report.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/seam_recorder.h"
#include "platform/ui/controls/date_edit.h"
#include "platform/ui/controls/radio_group.h"
#include "platform/ui/viewer/page_viewer.h"
#include "request.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

using nota_entrada::NotaEntradaReports;
using nota_entrada::NotaEntradaRequest;

// Each test gets a new screen whose layout factory hands back a raw `layouts` pointer and counts
// logo requests in `logoCalls`; `errors` collects whatever the application's exception handler
// catches, so a failure inside a button's slot shows up as an assertion and does not escape.
class ScreenListing : public ::testing::Test {
 protected:
  // The database and both lookup dialogs are set up once for the whole suite, before any screen
  // exists; TearDownTestSuite releases the dialogs after the last test.
  static void SetUpTestSuite() {
    openDataBase();
    lookup::createPesquisaGlobal();
    lookup::createPesquisaGlobal2();
  }
  static void TearDownTestSuite() { lookup::releaseLookupDialogs(); }

  void SetUp() override {
    // The handler is installed before the screen is built, so an exception thrown while building
    // or while a click runs ends up in `errors`.
    ui::ModuleApplication::instance().setExceptionHandler(
        [this](QObject*, const std::exception& e) { errors.push_back(e.what()); });
    screen = std::make_unique<TF_Relatorio_Nota_Entrada>(nullptr, [this](NotaEntradaRequest& r) {
      auto l = std::make_unique<NotaEntradaReports>(r, [this]() -> std::optional<QImage> {
        ++logoCalls;
        // No logo is ever found, so the listings print without one; only the number of requests
        // matters here.
        return std::nullopt;
      });
      // The pointer is taken before ownership moves out through the returned unique_ptr, so the
      // tests can reach the layouts' report objects.
      layouts = l.get();
      return l;
    });
    screen->show();
    // The screen has to be the active window before its fields are filled and its buttons clicked;
    // a failed ASSERT inside activate() only leaves activate(), and SetUp goes on.
    activate();
    screen->findChild<ui::DateEdit*>(QStringLiteral("DateEdit1"))->setText(QStringLiteral("01/01/2024"));
    screen->findChild<ui::DateEdit*>(QStringLiteral("DateEdit2"))->setText(QStringLiteral("31/01/2024"));
    // Button 1 picks the items listing, the one whose "Vencimentos:", "Stihl" and "Total Geral"
    // lines the tests read; due dates start ticked.
    screen->findChild<ui::RadioGroup*>(QStringLiteral("ZirconRadioGroup2"))->button(1)->click();  // "Notas/Itens"
    screen->findChild<QCheckBox*>(QStringLiteral("Chk_VencimentoNota"))->setChecked(true);
  }
  void TearDown() override {
    // The screen is destroyed while the exception handler is still installed.
    screen.reset();
    ui::ModuleApplication::instance().clearExceptionHandler();
  }

  // Offscreen Qt does not hand the activation back after a modal run.
  void activate() {
    // Called again after every click that runs a modal loop, because the focus does not come back
    // on its own.
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
  }

  // Reads the items layout's ppLabel88, which holds the sum of the invoice values after a run.
  std::string label88() const { return layouts->ppRelNotasItens().object("ppLabel88").text.toStdString(); }

  // Records modal runs and print dialogs, answers modal dialogs with the queued `modalAnswers` in
  // order, and sends printed output to `pdfPath`.
  ui::testing::SeamRecorder seams;
  std::unique_ptr<TF_Relatorio_Nota_Entrada> screen;
  NotaEntradaReports* layouts = nullptr;
  int logoCalls = 0;
  std::vector<std::string> errors;
};

TEST_F(ScreenListing, PreviewThenPrintFromThePreviewGiveTheSameTotal) {
  seams.pdfPath = QString::fromStdString(tempPath("screen-preview-print.pdf"));
  std::string onScreen;
  int pagesOnScreen = 0;
  // Runs inside the preview's modal loop: it generates, goes to the last page where the total
  // sits, reads it, then prints from the preview (the second run) and closes the preview by
  // rejecting it.
  seams.modalAnswers.push_back([&](QDialog& d) {
    auto& preview = dynamic_cast<TF_Preview&>(d);
    preview.ppViewer1()->generate();
    preview.ppViewer1()->lastPage();
    pagesOnScreen = preview.ppViewer1()->pageCount();
    onScreen = label88();
    preview.B_Imprime()->click();
    return int(QDialog::Rejected);
  });
  screen->B_Visualiza()->click();
  activate();

  // `errors.front()` is evaluated only when the assertion fails, that is, when `errors` is not
  // empty.
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(seams.modalRuns.size(), 1u);
  EXPECT_EQ(seams.printDialogs, 1);
  EXPECT_EQ(pagesOnScreen, 1);
  EXPECT_EQ(onScreen, num("2.070,00"));
  const PdfText printed = readPdf(seams.pdfPath.toStdString());
  EXPECT_EQ(printed.pages, 1);
  // Four captions, one per invoice, because SetUp ticked the due dates.
  EXPECT_EQ(printed.count("Vencimentos:"), 4);
  ASSERT_EQ(printed.linesWith("Total Geral").size(), 1u);
  EXPECT_NE(printed.linesWith("Total Geral")[0].find(num("2.070,00")), std::string::npos);

  // A second preview: the logo was asked for once, at the first run.
  screen->B_Visualiza()->click();
  activate();
  EXPECT_EQ(seams.modalRuns.size(), 2u);
  EXPECT_EQ(logoCalls, 1);
}

TEST_F(ScreenListing, PrintFromTheScreen) {
  seams.pdfPath = QString::fromStdString(tempPath("screen-print.pdf"));
  // Due dates off and assets on: the printout shows no "Vencimentos:" but does show the two
  // "Stihl" asset lines.
  screen->findChild<QCheckBox*>(QStringLiteral("Chk_VencimentoNota"))->setChecked(false);
  screen->findChild<QCheckBox*>(QStringLiteral("Chk_DadosPatrimonial"))->setChecked(true);
  screen->B_Imprime()->click();
  activate();

  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(seams.printDialogs, 1);
  const PdfText printed = readPdf(seams.pdfPath.toStdString());
  EXPECT_EQ(printed.pages, 1);
  EXPECT_EQ(printed.count("Entrada de Materiais"), 1);
  EXPECT_EQ(printed.count("Vencimentos:"), 0);
  EXPECT_EQ(printed.count("Stihl"), 2);
  // Printing straight from the screen leaves the same total in ppLabel88 as the preview did.
  EXPECT_EQ(label88(), num("2.070,00"));
}

}  // namespace
}  // namespace trevo::test
