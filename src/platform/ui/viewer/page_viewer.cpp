/*
 * Shows report pages on screen and drives their generation a slice at a time. PageViewer owns the
 * PageSource, a zero-interval timer and two child scroll areas, PageArea and ThumbnailPanel, which
 * read its private state (source_, page_, runId_, zoom_) as friends. generate() produces the first
 * page at once, then tick() runs time-limited slices from the event loop until the source reports
 * no more pages. Every batch of generation passes through generateInForeground, which refreshes
 * thumbnails and status and stops the timer on failure. runId_ changes with a new source, a new
 * run and a finished run, and both image caches compare against it to drop stale pictures.
 */
#include "platform/ui/viewer/page_viewer.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "platform/ui/app/guard.h"
#include "platform/ui/viewer/viewer_parts.h"

namespace trevo::ui {

namespace {

// One background slice of generation stays short enough for the window to
// answer keys and paint between slices.
constexpr int kSliceMs = 30;
// Pixels one line step scrolls the page area, used for both of its bars.
constexpr int kLineStep = 20;

}  // namespace

// Pixels per millimetre. At 96 dpi, 100% is 96/25.4 ≈ 3.78; PageWidth on an 860-pixel viewport
// with a margin of 30 leaves w = 800, so an A4 width of 210 mm gives 800/210 ≈ 3.81.
double zoomScale(ZoomSetting setting, int percentage, const QSizeF& pageMm, const QSize& viewport, int margin,
                 double dpi) {
  // A page with no size yields scale 1, so no division by a zero width or height happens below.
  if (pageMm.width() <= 0 || pageMm.height() <= 0) return 1;
  const double atHundred = dpi / 25.4;
  // The fit modes never go below 5% of the 100% scale (about 0.19 at 96 dpi), however small the
  // viewport; the percentage mode gets no such floor here.
  const double minScale = atHundred * 0.05;
  // Clamped to at least one pixel so a viewport smaller than its margins still gives a positive
  // size.
  const double w = std::max(1, viewport.width() - 2 * margin);
  const double h = std::max(1, viewport.height() - 2 * margin);
  switch (setting) {
    case ZoomSetting::PageWidth: return std::max(minScale, w / pageMm.width());
    case ZoomSetting::WholePage: return std::max(minScale, std::min(w / pageMm.width(), h / pageMm.height()));
    case ZoomSetting::Percentage: break;
  }
  // Percentage mode falls through the switch to here; 150% at 96 dpi gives about 5.67.
  return atHundred * percentage / 100.0;
}

// The image holds logicalSize × ratio pixels: 100×141 at ratio 2 gives 200×282. A zero logical
// size still yields a 1×1 image rather than a null one.
QImage renderPage(const PageSource& source, int index, const QSize& logicalSize, qreal devicePixelRatio,
                  const QColor& paper) {
  const QSize pixels = (QSizeF(logicalSize) * devicePixelRatio).toSize();
  QImage img(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(devicePixelRatio);
  // Filled before the size check, so a source without a page size still returns a blank sheet of
  // the paper colour.
  img.fill(paper);
  const QSizeF mm = source.pageSizeMm();
  if (mm.isEmpty()) return img;
  QPainter p(&img);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  // Each axis is scaled on its own so the page in millimetres fills logicalSize exactly; QPainter
  // applies the image's device pixel ratio on top of this.
  p.scale(logicalSize.width() / mm.width(), logicalSize.height() / mm.height());
  source.paintPage(index, p);
  return img;
}

// ------------------------------------------------------------------ PageArea

PageArea::PageArea(PageViewer& viewer) : QAbstractScrollArea(&viewer), viewer_(viewer) {
  // The preview's page-number field keeps the keyboard; the page only
  // scrolls (wheel, bars, and the keys the preview forwards).
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::NoFrame);
  // The dark viewport colour shows as the dead space around the page.
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  verticalScrollBar()->setSingleStep(kLineStep);
  horizontalScrollBar()->setSingleStep(kLineStep);
}

// The content is the page in pixels plus kDeadSpace on every side, and each range is content minus
// viewport. In PageWidth mode w = viewport − 60, so the content equals the viewport width and the
// horizontal range is 0.
void PageArea::relayout() {
  const QSizeF mm = viewer_.source_ ? viewer_.source_->pageSizeMm() : QSizeF();
  const QSize vp = viewport()->size();
  // The scale depends on the viewport size in the fit modes, which is why resizeEvent calls this
  // again.
  scale_ = zoomScale(viewer_.zoom_, viewer_.percentage_, mm, vp, PageViewer::kDeadSpace, logicalDpiX());
  const QSize content = mm.isEmpty() ? QSize()
                                     : QSize(qRound(mm.width() * scale_) + 2 * PageViewer::kDeadSpace,
                                             qRound(mm.height() * scale_) + 2 * PageViewer::kDeadSpace);
  horizontalScrollBar()->setPageStep(vp.width());
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - vp.width()));
  verticalScrollBar()->setPageStep(vp.height());
  verticalScrollBar()->setRange(0, std::max(0, content.height() - vp.height()));
  viewport()->update();
}

// A page whose content fits the viewport's width is centred and its dead space ignored (viewport
// 1000, page 500 gives x = 250). A wider one starts kDeadSpace in from the scrolled left edge.
// Vertically the page always starts kDeadSpace below the scrolled top.
QRect PageArea::pageRect() const {
  const QSizeF mm = viewer_.source_ ? viewer_.source_->pageSizeMm() : QSizeF();
  const QSize size(qRound(mm.width() * scale_), qRound(mm.height() * scale_));
  const int contentWidth = size.width() + 2 * PageViewer::kDeadSpace;
  const int vw = viewport()->width();
  const int x = contentWidth <= vw ? (vw - size.width()) / 2
                                   : PageViewer::kDeadSpace - horizontalScrollBar()->value();
  const int y = PageViewer::kDeadSpace - verticalScrollBar()->value();
  return {QPoint(x, y), size};
}

// page_ is 1-based while the source takes 0-based indexes, hence page − 1. A page out of range,
// including 0 for none, paints only the background.
void PageArea::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const int page = viewer_.page_;
  if (!viewer_.source_ || page < 1 || page > viewer_.source_->pageCount()) return;
  const QRect r = pageRect();
  const qreal dpr = viewport()->devicePixelRatioF();
  // The cached picture is rendered again only when the page, the run, the drawn size or the
  // screen's pixel ratio changes; scrolling just draws the same image at a new place.
  if (cachePage_ != page || cacheRun_ != viewer_.runId_ || cache_.deviceIndependentSize().toSize() != r.size() ||
      cache_.devicePixelRatio() != dpr) {
    cache_ = renderPage(*viewer_.source_, page - 1, r.size(), dpr, palette().color(QPalette::Base));
    cachePage_ = page;
    cacheRun_ = viewer_.runId_;
    ++renders_;
  }
  p.setPen(palette().color(QPalette::Shadow));
  // A one-pixel outline drawn just outside the image.
  p.drawRect(r.adjusted(-1, -1, 0, 0));
  p.drawImage(r.topLeft(), cache_);
}

void PageArea::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  relayout();
}

// ------------------------------------------------------------- ThumbnailPanel

ThumbnailPanel::ThumbnailPanel(PageViewer& viewer) : QAbstractScrollArea(&viewer), viewer_(viewer) {
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  // The fixed width holds a thumbnail, a gap on each side, the vertical bar and the frame, so the
  // horizontal bar, switched off above, is never needed.
  setFixedWidth(kThumbWidth + 2 * kGap + verticalScrollBar()->sizeHint().width() + 2 * frameWidth());
}

// The thumbnail height follows the page's aspect ratio; without a source A4 portrait is assumed:
// 96 × 297 / 210 ≈ 136, so a cell is 136 + 18 + 8 = 162.
int ThumbnailPanel::cellHeight() const {
  const QSizeF mm = viewer_.source_ ? viewer_.source_->pageSizeMm() : QSizeF(210, 297);
  const int thumbHeight = mm.width() > 0 ? qRound(kThumbWidth * mm.height() / mm.width()) : kThumbWidth;
  return thumbHeight + kCaption + kGap;
}

void ThumbnailPanel::updateRange() {
  // Every cell plus one leading gap above the first.
  const int total = viewer_.pageCount() * cellHeight() + kGap;
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(cellHeight() / 4);
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

// A new run drops every thumbnail so each is rendered again; within a run, resize keeps the images
// already made and adds null ones for new pages.
void ThumbnailPanel::pagesChanged() {
  if (runId_ != viewer_.runId_) {
    images_.clear();
    runId_ = viewer_.runId_;
  }
  images_.resize(static_cast<std::size_t>(std::max(0, viewer_.pageCount())));
  updateRange();
  viewport()->update();
}

// Scrolls as little as needed. With cells of 162, page 3 starts at 8 + 2 × 162 = 332; scrolling up
// leaves a gap above it, scrolling down puts its caption at the bottom edge.
void ThumbnailPanel::ensureCurrentVisible() {
  const int page = viewer_.page_;
  if (page < 1) return;
  const int top = kGap + (page - 1) * cellHeight();
  const int bottom = top + cellHeight();
  QScrollBar* bar = verticalScrollBar();
  if (top < bar->value())
    bar->setValue(top - kGap);
  else if (bottom > bar->value() + viewport()->height())
    bar->setValue(bottom - viewport()->height());
}

void ThumbnailPanel::paintEvent(QPaintEvent*) {
  if (!viewer_.source_) return;
  QPainter p(viewport());
  const int cell = cellHeight();
  const int offset = verticalScrollBar()->value();
  // Bounded by both counts, so a page the panel has no image slot for yet is not drawn.
  const int count = std::min<int>(viewer_.pageCount(), static_cast<int>(images_.size()));
  // Only the rows that meet the viewport are visited; the rest are neither drawn nor rendered.
  const int first = std::max(0, (offset - kGap) / cell);
  const int last = std::min(count - 1, (offset + viewport()->height()) / cell);
  const qreal dpr = viewport()->devicePixelRatioF();
  const int x = (viewport()->width() - kThumbWidth) / 2;
  for (int i = first; i <= last; ++i) {
    const QRect r(x, kGap + i * cell - offset, kThumbWidth, cell - kCaption - kGap);
    QImage& img = images_[static_cast<std::size_t>(i)];
    // Rendered on first sight or when the screen's pixel ratio changed; pagesChanged decides when
    // the whole set is dropped.
    if (img.isNull() || img.devicePixelRatio() != dpr) {
      img = renderPage(*viewer_.source_, i, r.size(), dpr, palette().color(QPalette::Base));
      ++renders_;
    }
    p.drawImage(r.topLeft(), img);
    const bool current = i + 1 == viewer_.page_;
    // The current page gets a three-pixel frame in the highlight colour.
    p.setPen(current ? QPen(palette().color(QPalette::Highlight), 3) : QPen(palette().color(QPalette::Shadow)));
    p.drawRect(r.adjusted(-1, -1, 0, 0));
    p.setPen(palette().color(QPalette::BrightText));
    p.drawText(QRect(r.left(), r.bottom() + 1, r.width(), kCaption), Qt::AlignCenter, QString::number(i + 1));
  }
}

void ThumbnailPanel::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The inverse of the paint layout: y = 200 with no scrolling gives (200 − 8) / 162 = 1, page 2.
  // A click on a caption or gap picks that cell's page.
  const int index = (e->position().toPoint().y() + verticalScrollBar()->value() - kGap) / cellHeight();
  // Going to a page can generate pages, so the call runs inside runGuarded, as tick() does.
  if (index >= 0 && index < viewer_.pageCount()) runGuarded(&viewer_, [&] { viewer_.gotoPage(index + 1); });
}

void ThumbnailPanel::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  updateRange();
}

// ------------------------------------------------------------------ PageViewer

PageViewer::PageViewer(QWidget* parent) : QWidget(parent) {
  thumbs_ = new ThumbnailPanel(*this);
  area_ = new PageArea(*this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The thumbnail panel sits on the left; the page area takes all the remaining width.
  layout->addWidget(thumbs_);
  layout->addWidget(area_, 1);
  // A zero interval makes the timer fire whenever the event loop is free, so slices run back to
  // back while events are still handled between them.
  ticker_.setInterval(0);
  connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
}

PageViewer::~PageViewer() = default;

void PageViewer::setSource(std::unique_ptr<PageSource> source) {
  // The timer is stopped first because tick() works on source_.
  stopGeneration();
  source_ = std::move(source);
  page_ = 0;
  // A new run id drops both image caches. No generation starts until generate() is called.
  ++runId_;
  area_->relayout();
  pagesChanged();
  setStatus(QString());
}

void PageViewer::generate() {
  stopGeneration();
  if (!source_) return;
  ++runId_;
  page_ = 0;
  // The order matters: the run id and page are reset before the source starts, and the thumbnails
  // drop their images before any page of the new run exists.
  source_->start();
  pagesChanged();
  // The first page is generated here, in the caller, so an exception from it goes out of
  // generate() instead of through the timer.
  const bool more = source_->step(1);
  if (more) ticker_.start();
  // Relaid out after the first step, since the page size can come from the running source.
  area_->relayout();
  // Announced even when the page number stays the same, so listeners see the new run; with no
  // pages the page is 0.
  showPage(source_->pageCount() > 0 ? 1 : 0, true);
  // With nothing left the timer never runs, so completion is handled here.
  if (!more) finishIfComplete();
  // Paint the first page now rather than after the first background slice.
  if (area_->isVisible()) area_->viewport()->repaint();
}

void PageViewer::stopGeneration() { ticker_.stop(); }

void PageViewer::tick() {
  runGuarded(this, [this] {
    generateInForeground([this] {
      QElapsedTimer clock;
      clock.start();
      bool more = true;
      while (more && clock.elapsed() < kSliceMs) more = source_->step(1);
      if (!more) ticker_.stop();
    });
  });
}

// On failure the timer is stopped before the rethrow, so refreshStatus no longer reports
// generation in progress and the pages made so far stay on screen.
void PageViewer::generateInForeground(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    // A failed run generates nothing more; what it produced stays viewable.
    ticker_.stop();
    pagesChanged();
    refreshStatus();
    throw;
  }
  pagesChanged();
  finishIfComplete();
  refreshStatus();
}

void PageViewer::finishIfComplete() {
  if (!source_ || !source_->complete()) return;
  // Completion can also come from gotoPage or lastPage, outside tick(), so the timer is stopped
  // here as well.
  ticker_.stop();
  // Page N of M is resolved at paint time, so pages painted while the count
  // was still growing are painted again.
  ++runId_;
  pagesChanged();
  area_->viewport()->update();
  refreshStatus();
}

// Zero without a source.
int PageViewer::pageCount() const { return source_ ? source_->pageCount() : 0; }

void PageViewer::firstPage() { gotoPage(1); }
// From page 1 this asks for page 0, which gotoPage clamps back to 1 and announces.
void PageViewer::priorPage() { gotoPage(page_ - 1); }
void PageViewer::nextPage() { gotoPage(page_ + 1); }

// Stops the background slices and generates everything in the caller, so the count it goes to is
// final.
void PageViewer::lastPage() {
  if (!source_) return;
  if (!source_->complete()) {
    ticker_.stop();
    generateInForeground([this] { source_->generateAll(); });
  }
  gotoPage(source_->pageCount());
}

// With 5 pages made and the run unfinished, a request for 8 generates until index 7 exists or the
// run ends; if it ends at 6 pages, the target becomes 6 and is announced.
void PageViewer::gotoPage(int absolutePage) {
  if (!source_) return;
  if (absolutePage > source_->pageCount() && !source_->complete())
    generateInForeground([&] { source_->ensurePage(absolutePage - 1); });
  // The lower bound is 1 only when pages exist, so it never exceeds the upper bound: with no pages
  // every request becomes 0.
  const int target = std::clamp(absolutePage, source_->pageCount() > 0 ? 1 : 0, source_->pageCount());
  // A request that had to be clamped is announced too, so a page-number
  // field showing the request goes back to the page really shown.
  showPage(target, target != absolutePage);
}

// A new page scrolls to the top and repaints both areas; the horizontal position is kept.
void PageViewer::showPage(int page, bool announce) {
  const bool changed = page != page_;
  page_ = page;
  if (changed) {
    verticalBar()->setValue(0);
    area_->viewport()->update();
    thumbs_->ensureCurrentVisible();
    thumbs_->viewport()->update();
  }
  if (changed || announce) {
    refreshStatus();
    emit pageChanged();
  }
}

void PageViewer::setStatus(const QString& text) {
  // Emits only on a real change.
  if (text == status_) return;
  status_ = text;
  emit statusChanged();
}

void PageViewer::refreshStatus() {
  if (!source_) return setStatus(QString());
  const int count = source_->pageCount();
  // While the timer runs the status names the page being made, one past the current count.
  if (generating())
    setStatus(tr("Gerando página %1...").arg(count + 1));
  else if (count == 0)
    setStatus(tr("Nenhuma página"));
  else if (source_->complete())
    setStatus(tr("Página %1 de %2").arg(page_).arg(count));
  else
    setStatus(tr("Página %1 de %2 (geração interrompida)").arg(page_).arg(count));
}

// Only the thumbnail panel keeps per-page state to update.
void PageViewer::pagesChanged() { thumbs_->pagesChanged(); }

void PageViewer::setZoomSetting(ZoomSetting setting) {
  // Changes the scale and scroll ranges only; the current page is kept.
  zoom_ = setting;
  area_->relayout();
}

void PageViewer::setZoomPercentage(int percentage) {
  // Clamped to 1..1000 and switches to the percentage mode.
  percentage_ = std::clamp(percentage, 1, 1000);
  zoom_ = ZoomSetting::Percentage;
  area_->relayout();
}

double PageViewer::scale() const { return area_->scale(); }

QScrollBar* PageViewer::verticalBar() const { return area_->verticalScrollBar(); }
QScrollBar* PageViewer::horizontalBar() const { return area_->horizontalScrollBar(); }
int PageViewer::clientHeight() const { return area_->viewport()->height(); }
int PageViewer::clientWidth() const { return area_->viewport()->width(); }

bool PageViewer::print() {
  if (!source_) return false;
  // A run with pages that is not complete is finished first; a run with no pages and no timer
  // running is left as it is.
  if (generating() || (source_->pageCount() > 0 && !source_->complete())) {
    // The print run and this one share the layout's running state, so this
    // one is finished before the other starts.
    ticker_.stop();
    generateInForeground([this] { source_->generateAll(); });
  }
  return source_->print(this);
}

void PageViewer::setThumbnailsVisible(bool visible) { thumbs_->setVisible(visible); }
// isVisibleTo answers whether the panel would show, so it holds while the viewer itself is hidden.
bool PageViewer::thumbnailsVisible() const { return thumbs_->isVisibleTo(this); }

}  // namespace trevo::ui
