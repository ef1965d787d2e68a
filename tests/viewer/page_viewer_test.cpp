// The page viewer over a source of the tests' own: incremental generation,
// navigation, zoom arithmetic, scroll bars, HiDPI rendering, lazy thumbnails.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "platform/ui/app/application.h"
#include "platform/ui/viewer/page_viewer.h"
#include "platform/ui/viewer/viewer_parts.h"
#include "stub_source.h"

namespace {

using trevo::test::StubSource;
using trevo::ui::PageViewer;
using trevo::ui::ZoomSetting;

// Owns one viewer; Attach hands it a StubSource of the given page count and keeps a raw pointer so
// tests can read the stub's counters after the viewer takes ownership.
class PageViewerTest : public ::testing::Test {
 protected:
  StubSource* Attach(int pages) {
    auto s = std::make_unique<StubSource>(pages);
    // The pointer is taken before the move empties s.
    StubSource* raw = s.get();
    viewer.setSource(std::move(s));
    return raw;
  }
  void Show() {
    viewer.resize(800, 600);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  }
  void GenerateAll() {
    viewer.generate();
    // qWaitFor processes events until generating() turns false, failing after 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.generating(); }, 10000));
  }

  PageViewer viewer;
};

TEST_F(PageViewerTest, FirstPageShowsWhileTheRestIsGenerated) {
  StubSource* src = Attach(400);
  Show();
  QSignalSpy pageChanges(&viewer, &PageViewer::pageChanged);
  viewer.generate();
  // generate() returns with page 1 shown and painted once and the rest still pending; pageChanged
  // fires once for it and not again when the run completes.
  EXPECT_EQ(viewer.absolutePageNo(), 1);
  EXPECT_LT(viewer.pageCount(), 400);
  EXPECT_TRUE(viewer.generating());
  EXPECT_EQ(src->paints[0], 1) << "the first page is painted before generate() returns";
  EXPECT_EQ(pageChanges.count(), 1);
  EXPECT_TRUE(viewer.statusText().startsWith("Gerando"));

  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.generating(); }, 10000));
  EXPECT_EQ(viewer.pageCount(), 400);
  EXPECT_EQ(viewer.statusText(), "Página 1 de 400");
  EXPECT_EQ(pageChanges.count(), 1);

  // A second generation is a new run.
  GenerateAll();
  // starts counts runs of the stub, so a second generate() is a second start.
  EXPECT_EQ(src->starts, 2);
}

TEST_F(PageViewerTest, NavigationClampsAndAnnouncesThePageShown) {
  Attach(5);
  Show();
  GenerateAll();
  QSignalSpy pageChanges(&viewer, &PageViewer::pageChanged);
  // Moves clamp to the generated range: next on page 5 of 5 stays on 5, goto 0 gives 1, goto 99
  // gives 5. Staying on the same page after next, prior or first still announces it; a goto to the
  // page already shown does not.
  const struct {
    const char* action;
    int arg;
    int expected;
    bool announced;
  } steps[] = {
      {"next", 0, 2, true},  {"prior", 0, 1, true},  {"prior", 0, 1, true}, {"last", 0, 5, true},
      {"next", 0, 5, true},  {"goto", 3, 3, true},   {"goto", 0, 1, true},   {"goto", 99, 5, true},
      {"goto", 5, 5, false}, {"first", 0, 1, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.action) + " " + std::to_string(s.arg));
    pageChanges.clear();
    const std::string a = s.action;
    if (a == "next") viewer.nextPage();
    if (a == "prior") viewer.priorPage();
    if (a == "first") viewer.firstPage();
    if (a == "last") viewer.lastPage();
    if (a == "goto") viewer.gotoPage(s.arg);
    EXPECT_EQ(viewer.absolutePageNo(), s.expected);
    EXPECT_EQ(pageChanges.count(), s.announced ? 1 : 0);
  }
  EXPECT_EQ(viewer.statusText(), "Página 1 de 5");
}

TEST_F(PageViewerTest, PagesNotYetGeneratedAreGeneratedOnDemand) {
  StubSource* src = Attach(300);
  Show();
  viewer.generate();
  // Page 120 lies beyond what has been generated so far, so gotoPage generates up to it before
  // returning; lastPage generates the rest, leaving no run behind.
  viewer.gotoPage(120);
  EXPECT_EQ(viewer.absolutePageNo(), 120);
  EXPECT_GE(src->generated, 120);
  viewer.lastPage();
  EXPECT_EQ(viewer.absolutePageNo(), 300);
  EXPECT_FALSE(viewer.generating());
  EXPECT_EQ(viewer.statusText(), "Página 300 de 300");
}

TEST_F(PageViewerTest, ZoomArithmetic) {
  const QSizeF a4(210, 297);
  // Pixels per millimetre at 100% on a 96 dpi screen.
  const double atHundred = 96 / 25.4;
  // Dead space of 30 comes off each side: 480 - 60 = 420 over 210 mm gives 2; for 480 x 654, 594
  // over 297 mm gives 2 too; for 300 x 2000 the width wins at 240 / 210. Percentage ignores the
  // window: 150 is 1.5 times the 100% scale.
  EXPECT_DOUBLE_EQ(trevo::ui::zoomScale(ZoomSetting::PageWidth, 100, a4, {480, 300}, 30, 96), 420.0 / 210);
  EXPECT_DOUBLE_EQ(trevo::ui::zoomScale(ZoomSetting::WholePage, 100, a4, {480, 654}, 30, 96), 594.0 / 297);
  EXPECT_DOUBLE_EQ(trevo::ui::zoomScale(ZoomSetting::WholePage, 100, a4, {300, 2000}, 30, 96), 240.0 / 210);
  EXPECT_DOUBLE_EQ(trevo::ui::zoomScale(ZoomSetting::Percentage, 150, a4, {1, 1}, 30, 96), 1.5 * atHundred);
  // A window too small for the dead space still shows a page.
  EXPECT_GT(trevo::ui::zoomScale(ZoomSetting::PageWidth, 100, a4, {20, 20}, 30, 96), 0);
}

TEST_F(PageViewerTest, ScrollBarsFollowTheZoom) {
  Attach(2);
  Show();
  GenerateAll();
  QScrollBar* v = viewer.verticalBar();

  // WholePage makes the page fit the client area, so the vertical bar has no range.
  viewer.setZoomSetting(ZoomSetting::WholePage);
  EXPECT_EQ(v->maximum(), 0) << "the whole page fits";
  const QRect whole = viewer.pageArea()->pageRect();
  // The +1 allows for rounding of the page rectangle.
  EXPECT_LE(whole.height(), viewer.clientHeight() - 2 * PageViewer::kDeadSpace + 1);

  viewer.setZoomSetting(ZoomSetting::PageWidth);
  EXPECT_NEAR(viewer.pageArea()->pageRect().width(), viewer.clientWidth() - 2 * PageViewer::kDeadSpace, 1);

  viewer.setZoomPercentage(150);
  const QRect page = viewer.pageArea()->pageRect();
  // At 150% the step is one client height and range plus step equals the page height with dead
  // space above and below.
  EXPECT_EQ(v->pageStep(), viewer.clientHeight());
  EXPECT_EQ(v->maximum() + v->pageStep(), page.height() + 2 * PageViewer::kDeadSpace);
  EXPECT_GT(viewer.horizontalBar()->maximum(), 0);
  // Positions outside the range are kept inside by the bar.
  v->setValue(v->maximum() + 500);
  EXPECT_EQ(v->value(), v->maximum());
  // A page change starts at the top.
  viewer.nextPage();
  EXPECT_EQ(v->value(), 0);
}

TEST_F(PageViewerTest, PagesRenderInMillimetresAtTheDevicePixelRatio) {
  StubSource src(1);
  // No viewer runs the stub here, so its generated count is set by hand.
  src.generated = 1;
  // 210 mm over 420 logical pixels: 2 px/mm, and twice that on a 2x screen.
  const QImage img = trevo::ui::renderPage(src, 0, QSize(420, 594), 2.0);
  // 420 x 594 logical pixels at ratio 2 give 840 x 1188 device pixels, 4 per mm, so (35, 20) mm
  // lies in the box, (65, 20) to its right and (35, 33) below it.
  EXPECT_EQ(img.size(), QSize(840, 1188));
  EXPECT_EQ(img.devicePixelRatio(), 2.0);
  // The box spans 10..60 mm across and 10..30 mm down.
  EXPECT_EQ(QColor(img.pixel(35 * 4, 20 * 4)), QColor(Qt::black));
  EXPECT_EQ(QColor(img.pixel(65 * 4, 20 * 4)), QColor(Qt::white));
  EXPECT_EQ(QColor(img.pixel(35 * 4, 33 * 4)), QColor(Qt::white));
}

TEST_F(PageViewerTest, ThumbnailsArePaintedOnlyWhenInView) {
  StubSource* src = Attach(60);
  Show();
  GenerateAll();
  auto* thumbs = viewer.thumbnails();
  thumbs->viewport()->repaint();
  // paints is zero-based per page; only rows in view render, so page 60 is unpainted and fewer
  // than 10 thumbnails are drawn.
  EXPECT_GT(src->paints[0], 1) << "page 1 painted in the page area and as a thumbnail";
  EXPECT_EQ(src->paints[59], 0);
  const int rendered = thumbs->renders();
  EXPECT_GT(rendered, 0);
  EXPECT_LT(rendered, 10);

  // Repainting reuses what was rendered.
  thumbs->viewport()->repaint();
  EXPECT_EQ(thumbs->renders(), rendered);

  // Going to the last page brings its thumbnail into view.
  viewer.lastPage();
  thumbs->viewport()->repaint();
  // Twice: once in the page area and once as a thumbnail.
  EXPECT_EQ(src->paints[59], 2);

  // A click on a thumbnail shows that page.
  const int cell = thumbs->cellHeight();
  // Centre of zero-based row 58, page 59: the top gap plus 58 cells, less the scroll offset, plus
  // half a cell.
  const int y = trevo::ui::ThumbnailPanel::kGap + 58 * cell - thumbs->verticalScrollBar()->value() + cell / 2;
  ASSERT_GT(y, 0);
  QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, {}, QPoint(thumbs->viewport()->width() / 2, y));
  EXPECT_EQ(viewer.absolutePageNo(), 59);
}

TEST_F(PageViewerTest, FailuresOfLaterPagesReachTheExceptionHandler) {
  StubSource* src = Attach(50);
  // Pages 1 and 2 generate; page 3 fails in the later run, so the error goes to the application's
  // handler instead of out of generate(), and 2 pages remain.
  src->failAtPage = 3;
  Show();
  QStringList routed;
  trevo::ui::ModuleApplication::instance().setExceptionHandler(
      [&](QObject*, const std::exception& e) { routed << QString::fromUtf8(e.what()); });
  viewer.generate();
  EXPECT_EQ(viewer.absolutePageNo(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.generating(); }, 5000));
  EXPECT_EQ(routed, QStringList{"falha na página"});
  EXPECT_EQ(viewer.pageCount(), 2);

  // A failure while going to a page not generated yet travels out to the
  // caller and ends the background generation too.
  src->failAtPage = 100;
  // The stub grows to 300 pages, with a paint counter for each.
  src->total = 300;
  src->paints.resize(300);
  viewer.generate();
  ASSERT_TRUE(viewer.generating());
  // Reaching page 200 needs page 100, which fails: the exception leaves gotoPage, the run stops at
  // 99 pages and the status marks the generation as interrupted.
  EXPECT_THROW(viewer.gotoPage(200), std::runtime_error);
  EXPECT_FALSE(viewer.generating());
  EXPECT_EQ(viewer.pageCount(), 99);
  EXPECT_EQ(viewer.statusText(), "Página 1 de 99 (geração interrompida)");

  // A failure of the first page travels out of generate() to its caller.
  src->failAtPage = 1;
  EXPECT_THROW(viewer.generate(), std::runtime_error);
  // The handler captures this test's locals, so it is removed before they go out of scope.
  trevo::ui::ModuleApplication::instance().clearExceptionHandler();
}

TEST_F(PageViewerTest, PrintingFinishesTheRunOnScreenFirst) {
  StubSource* src = Attach(300);
  Show();
  viewer.generate();
  ASSERT_TRUE(viewer.generating());
  // Printing during a run finishes that run first, so the source prints once, complete, and
  // nothing is generating afterwards.
  EXPECT_TRUE(viewer.print());
  EXPECT_EQ(src->prints, 1);
  EXPECT_TRUE(src->printedComplete);
  EXPECT_FALSE(viewer.generating());
}

}  // namespace
