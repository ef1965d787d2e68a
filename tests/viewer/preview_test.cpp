// The preview window over a source of the tests' own (five A4 pages), under a
// Brazilian locale.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "NumEdit.h"
#include "U_Preview.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/seam_recorder.h"
#include "platform/ui/viewer/page_viewer.h"
#include "stub_source.h"

namespace {

using trevo::test::StubSource;
using trevo::ui::ZoomSetting;

// Each test gets its own TF_Preview whose viewer holds a five-page StubSource, shown, activated
// and with generation already finished. src, viewer and num are raw pointers kept only for the
// assertions; the viewer owns the source from the moment the unique_ptr is moved into it.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locale is set before the window is shown, so its texts and number parsing are Brazilian
    // Portuguese, where the decimal separator is a comma. TearDown puts the C locale back so later
    // tests are not affected.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto s = std::make_unique<StubSource>(5);
    // The raw pointer is taken before the move, because afterwards s is empty and the counters
    // (starts, prints, generated) are reachable only through src.
    src = s.get();
    viewer = preview.ppViewer1();
    viewer->setSource(std::move(s));
    preview.show();
    preview.activateWindow();
    // Key() sends to QApplication::focusWidget(), which is null until the window is active, so
    // every key test depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    // Stub pages are generated synchronously one per step, so five pages finish well within the
    // 5000 ms limit; tests then start from a complete document.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->generating(); }, 5000));
    num = preview.NumEdit1();
  }
  void TearDown() override {
    // Some tests install a handler that captures a local QStringList by reference; clearing it
    // here stops a later test from calling into a lambda whose captures are gone.
    trevo::ui::ModuleApplication::instance().clearExceptionHandler();
    QLocale::setDefault(QLocale::c());
  }
  // Keys go to whatever has focus, not to a fixed widget, so a key that moves focus by mistake
  // shows up as a wrong result on the next step.
  void Key(int key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), mods);
  }

  // Declared before preview, so it is constructed before the window and destroyed after it,
  // because members are destroyed in reverse order.
  trevo::ui::testing::SeamRecorder seams;
  TF_Preview preview;
  trevo::ui::PageViewer* viewer = nullptr;
  StubSource* src = nullptr;
  TNumEdit* num = nullptr;
};

TEST_F(PreviewTest, OpeningGeneratesOnceWithTheFieldFocused) {
  EXPECT_EQ(preview.windowTitle(), "Visualização");
  EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(preview.Executed);
  EXPECT_EQ(src->starts, 1);
  EXPECT_TRUE(num->hasFocus());
  EXPECT_EQ(num->text(), "1");
  // Index 0 is "Largura da Página" (see the zoom test), which matches the PageWidth setting
  // checked next.
  EXPECT_EQ(preview.ZirconComboBox1()->currentIndex(), 0);
  EXPECT_EQ(viewer->zoomSetting(), ZoomSetting::PageWidth);
  // "de 5" appears only once all five stub pages have been generated.
  EXPECT_EQ(preview.L_Status()->text(), "Página 1 de 5");

  // Leaving the field and coming back does not generate again.
  Key(Qt::Key_Tab);
  ASSERT_TRUE(preview.ZirconComboBox1()->hasFocus());
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(num->hasFocus());
  // starts still at 1 shows that focus returning to the page field does not restart generation.
  EXPECT_EQ(src->starts, 1);
}

// The steps run in order, each starting on the page the previous one left. "prior" on page 1 stays
// on 1, 99 is clamped to the last page (5) and 0 to the first (1).
TEST_F(PreviewTest, ButtonsAndThePageFieldNavigate) {
  const struct {
    const char* step;
    int expected;
  } steps[] = {
      {"next", 2}, {"last", 5}, {"prior", 4}, {"first", 1}, {"prior", 1},
      {"type 4 Enter", 4}, {"type 3 Tab", 3}, {"type 99 Enter", 5}, {"type 0 Enter", 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    const std::string step = s.step;
    if (step == "next") preview.SpeedButton5()->click();
    if (step == "last") preview.SpeedButton6()->click();
    if (step == "prior") preview.SpeedButton4()->click();
    if (step == "first") preview.SpeedButton3()->click();
    // rfind with position 0 is a starts-with test for the "type" steps.
    if (step.rfind("type", 0) == 0) {
      num->setFocus();
      num->selectAll();
      // This takes the number between "type " and the next space. For "type 99 Enter" the start is
      // 5 and the space is at 7, so substr(5, 2) gives "99".
      QTest::keyClicks(num, QString::fromStdString(step.substr(5, step.find(' ', 5) - 5)));
      // Both Enter and Tab are expected to commit the typed page.
      Key(step.ends_with("Enter") ? Qt::Key_Return : Qt::Key_Tab);
    }
    EXPECT_EQ(viewer->absolutePageNo(), s.expected);
    EXPECT_EQ(num->Value(), s.expected) << "the field shows the page on screen";
  }
}

TEST_F(PreviewTest, AFractionalPageNumberIsAnErrorAndKeepsThePage) {
  QStringList routed;
  trevo::ui::ModuleApplication::instance().setExceptionHandler(
      [&](QObject*, const std::exception& e) { routed << QString::fromUtf8(e.what()); });
  preview.SpeedButton5()->click();
  // In the pt-BR locale "2,5" reads as two and a half, so the field receives a valid number that
  // is not an integer.
  num->setText("2,5");
  Key(Qt::Key_Return);
  // The error reaches the application's exception handler instead of escaping the key event, and
  // the page turned by the click (2) stays.
  EXPECT_EQ(routed, QStringList{"'2,5' não é um valor inteiro válido"});
  EXPECT_EQ(viewer->absolutePageNo(), 2);
}

TEST_F(PreviewTest, KeysInThePageFieldScrollAndTurnPages) {
  // At 150% the page is larger than the view both ways, so both bars get a range. The asserts
  // check there is room for ten vertical steps and one horizontal step.
  viewer->setZoomPercentage(150);
  QScrollBar* v = viewer->verticalBar();
  QScrollBar* h = viewer->horizontalBar();
  const int inc = v->singleStep();
  const int bottom = v->maximum();
  ASSERT_GT(bottom, 10 * inc);
  ASSERT_GT(h->maximum(), h->singleStep());
  // Page 2 has a page before and after it, so PageUp and PageDown can cross in both directions.
  viewer->gotoPage(2);

  // Expected values are absolute and build on the previous row. For example, PageUp at the top of
  // page 2 lands at the bottom of page 1, and the next PageDown at that bottom lands at the top of
  // page 2. Of the End variants, only Ctrl alone changes page.
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    int page, vertical, horizontal;
  } steps[] = {
      {"Down", Qt::Key_Down, {}, 2, inc, 0},
      {"Right", Qt::Key_Right, {}, 2, inc, h->singleStep()},
      {"Left", Qt::Key_Left, {}, 2, inc, 0},
      {"Up", Qt::Key_Up, {}, 2, 0, 0},
      {"PageDown scrolls", Qt::Key_PageDown, {}, 2, 10 * inc, 0},
      {"PageUp scrolls", Qt::Key_PageUp, {}, 2, 0, 0},
      {"PageUp at the top: bottom of the previous page", Qt::Key_PageUp, {}, 1, bottom, 0},
      {"PageDown at the bottom: top of the next page", Qt::Key_PageDown, {}, 2, 0, 0},
      {"End", Qt::Key_End, {}, 2, bottom, 0},
      {"Home", Qt::Key_Home, {}, 2, 0, 0},
      {"Shift+End only scrolls", Qt::Key_End, Qt::ShiftModifier, 2, bottom, 0},
      {"Ctrl+Shift+End only scrolls", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 2, bottom, 0},
      {"Ctrl+End: last page", Qt::Key_End, Qt::ControlModifier, 5, 0, 0},
      {"Ctrl+Home: first page", Qt::Key_Home, Qt::ControlModifier, 1, 0, 0},
      {"PageUp at the top of the first page stays", Qt::Key_PageUp, {}, 1, 0, 0},
      {"Up at the top stays in range", Qt::Key_Up, {}, 1, 0, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Every key must leave focus in the page field, otherwise the next Key() would go elsewhere.
    ASSERT_TRUE(num->hasFocus());
    Key(s.key, s.mods);
    EXPECT_EQ(viewer->absolutePageNo(), s.page);
    EXPECT_EQ(v->value(), s.vertical);
    EXPECT_EQ(h->value(), s.horizontal);
  }
  // At the bottom of the last page there is no next page to go to.
  viewer->lastPage();
  // Starting at the bottom of the last page checks that PageDown neither wraps nor moves the bar.
  v->setValue(bottom);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(viewer->absolutePageNo(), 5);
  EXPECT_EQ(v->value(), bottom);
}

TEST_F(PreviewTest, ZoomListAppliesItsItemAndReturnsToTheField) {
  QComboBox* zoom = preview.ZirconComboBox1();
  // Logical DPI divided by 25.4 mm per inch gives pixels per millimetre, the 100% scale; at 96 dpi
  // that is about 3.78.
  const double atHundred = viewer->logicalDpiX() / 25.4;
  const struct {
    const char* text;
    ZoomSetting setting;
    double scale;  // 0: not a fixed scale
  } items[] = {
      {"Largura da Página", ZoomSetting::PageWidth, 0},
      {"Página Inteira", ZoomSetting::WholePage, 0},
      {"Tamanho Normal", ZoomSetting::Percentage, atHundred},
      {"10%", ZoomSetting::Percentage, 0.10 * atHundred},
      {"25%", ZoomSetting::Percentage, 0.25 * atHundred},
      {"50%", ZoomSetting::Percentage, 0.50 * atHundred},
      {"75%", ZoomSetting::Percentage, 0.75 * atHundred},
      {"100%", ZoomSetting::Percentage, atHundred},
      {"150%", ZoomSetting::Percentage, 1.50 * atHundred},
  };
  // The loop indexes items by position, so the list must have exactly nine entries.
  ASSERT_EQ(zoom->count(), 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(items[i].text);
    EXPECT_EQ(zoom->itemText(i), QString::fromUtf8(items[i].text));
    // The user picks the item with the keyboard: from the item above, Down.
    viewer->setZoomSetting(i == 0 ? ZoomSetting::WholePage : ZoomSetting::PageWidth);
    // Ctrl+Z also checks that the previous iteration left focus in the page field.
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(zoom->hasFocus());
    {
      // The blocker lets the list be placed on the neighbouring item without applying it. Only the
      // arrow key's change applies. Item 0 has nothing above it, so it starts on item 1 and uses
      // Up.
      const QSignalBlocker quiet(zoom);
      zoom->setCurrentIndex(i == 0 ? 1 : i - 1);
    }
    Key(i == 0 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(viewer->zoomSetting(), items[i].setting);
    // Fit modes depend on the window size, so their scale is not checked.
    if (items[i].scale > 0) {
      EXPECT_DOUBLE_EQ(viewer->scale(), items[i].scale);
    }
    EXPECT_TRUE(num->hasFocus());
  }
}

TEST_F(PreviewTest, ContextMenuAndShortCuts) {
  QStringList menu;
  for (QAction* a : preview.PopupMenu1()->actions())
    menu << (a->isSeparator() ? "-" : a->text() + " " + a->shortcut().toString());
  EXPECT_EQ(menu, (QStringList{"Imprime Ctrl+P", "-", "Ir para página ... Ctrl+G", "Zoom Ctrl+Z", "-", "Sair Esc"}));

  // Ctrl+Z from the page field goes to the zoom list, not to the field's undo.
  num->setText("3");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(preview.ZirconComboBox1()->hasFocus());
  Key(Qt::Key_G, Qt::ControlModifier);
  EXPECT_TRUE(num->hasFocus());
  // Ctrl+G must select the whole field, so typing replaces the page number.
  EXPECT_EQ(num->selectedText(), num->text());

  Key(Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(src->prints, 1);

  // Esc closes the dialog as rejected, not accepted.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(preview.isVisible());
  EXPECT_EQ(preview.result(), QDialog::Rejected);
}

TEST_F(PreviewTest, AFailureWhileGeneratingReachesTheHandlerAndTheWindowStaysOpen) {
  QStringList routed;
  trevo::ui::ModuleApplication::instance().setExceptionHandler(
      [&](QObject*, const std::exception& e) { routed << QString::fromUtf8(e.what()); });
  // This is a second window, separate from the fixture's, whose source throws when its first page
  // is generated.
  TF_Preview failing;
  auto s = std::make_unique<StubSource>(5);
  s->failAtPage = 1;
  failing.ppViewer1()->setSource(std::move(s));
  failing.show();
  failing.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&failing));
  EXPECT_EQ(routed, QStringList{"falha na página"});
  EXPECT_TRUE(failing.isVisible());
  EXPECT_FALSE(failing.Executed);
  // The status keeps its placeholder because generation never completed, and Executed stays false.
  EXPECT_EQ(failing.L_Status()->text(), "...");
}

TEST_F(PreviewTest, ClosingStopsTheGeneration) {
  // 5000 pages keep generation running long enough for the close button to interrupt it.
  auto s = std::make_unique<StubSource>(5000);
  StubSource* big = s.get();
  viewer->setSource(std::move(s));
  viewer->generate();
  ASSERT_TRUE(viewer->generating());
  preview.B_Sair()->click();
  EXPECT_FALSE(viewer->generating());
  const int generated = big->generated;
  // qWait processes events for 50 ms; if generation were still scheduled, generated would grow
  // during the wait.
  QTest::qWait(50);
  EXPECT_EQ(big->generated, generated);
}

}  // namespace
