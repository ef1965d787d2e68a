#pragma once
// The two scroll areas that make up the page viewer. Only the viewer (and
// its tests) reach them.
#include <QAbstractScrollArea>
#include <QImage>

#include <vector>

namespace trevo::ui {

class PageViewer;

// The page on screen, with dead space around it.
class PageArea : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit PageArea(PageViewer& viewer);

  // Recomputes the scale and the scroll ranges (zoom, size or page changed).
  void relayout();
  double scale() const { return scale_; }
  // Where the page is drawn, in viewport coordinates.
  QRect pageRect() const;
  // Pages rendered so far (the cached picture is reused while nothing that
  // shapes it changes).
  int renders() const { return renders_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  PageViewer& viewer_;
  double scale_ = 1;
  QImage cache_;
  int cachePage_ = -1, cacheRun_ = -1;
  int renders_ = 0;
};

// Thumbnails of every page generated, rendered only when scrolled into view
// and kept until the run changes.
class ThumbnailPanel : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kThumbWidth = 96;
  static constexpr int kCaption = 18;
  static constexpr int kGap = 8;

  explicit ThumbnailPanel(PageViewer& viewer);

  void pagesChanged();  // page count, run or current page changed
  void ensureCurrentVisible();
  int renders() const { return renders_; }
  int cellHeight() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void updateRange();
  PageViewer& viewer_;
  std::vector<QImage> images_;
  int runId_ = -1;
  int renders_ = 0;
};

}  // namespace trevo::ui
