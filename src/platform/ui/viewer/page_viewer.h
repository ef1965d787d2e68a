#pragma once
// The page viewer: one page of a report at a time in a scroll area, a panel
// of thumbnails beside it, navigation, zoom, a status text and printing.
// Generation is incremental: the first page is shown at once and the rest is
// generated from the event loop, so the window answers while a long report
// is still being built.
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/ui/viewer/page_source.h"

class QScrollBar;

namespace trevo::report {
class Report;
}

namespace trevo::ui {

class PageArea;
class ThumbnailPanel;

enum class ZoomSetting { PageWidth, WholePage, Percentage };

// Pixels per millimetre for a zoom choice. `margin` is the dead space kept
// around the page on every side; `dpi` the screen's logical resolution.
double zoomScale(ZoomSetting setting, int percentage, const QSizeF& pageMm, const QSize& viewport,
                 int margin, double dpi);

// Page `index` rendered at `logicalSize` for a screen of the given device
// pixel ratio: the image holds logicalSize × ratio pixels, so it stays sharp
// on HiDPI screens.
QImage renderPage(const PageSource& source, int index, const QSize& logicalSize, qreal devicePixelRatio,
                  const QColor& paper = Qt::white);

class PageViewer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDeadSpace = 30;  // pixels around the page

  explicit PageViewer(QWidget* parent = nullptr);
  ~PageViewer() override;

  // Attaches a report (defined with the report adapter). The report must
  // outlive the viewer or be detached with setReport(nullptr).
  void setReport(trevo::report::Report* report);
  void setSource(std::unique_ptr<PageSource> source);
  PageSource* source() const { return source_.get(); }

  // Starts a new run: the first page is generated and shown before this
  // returns; the rest follows from the event loop. Failures of the first page
  // travel out; later ones go to the module's exception handler.
  void generate();
  // Stops the background generation, keeping what is there.
  void stopGeneration();
  bool generating() const { return ticker_.isActive(); }

  void firstPage();
  void priorPage();
  void nextPage();
  void lastPage();
  // Clamped to the pages the report has; pages not generated yet are
  // generated first.
  void gotoPage(int absolutePage);
  int absolutePageNo() const { return page_; }  // 1-based, 0 when none
  int pageCount() const;
  QString statusText() const { return status_; }

  ZoomSetting zoomSetting() const { return zoom_; }
  void setZoomSetting(ZoomSetting setting);
  int zoomPercentage() const { return percentage_; }
  // Switches to the percentage mode.
  void setZoomPercentage(int percentage);
  double scale() const;  // pixels per millimetre of the page shown

  // The page area's scroll bars. The range of a bar is its maximum plus its
  // page step (the client extent), so "bottom" is simply the maximum.
  QScrollBar* verticalBar() const;
  QScrollBar* horizontalBar() const;
  int clientHeight() const;
  int clientWidth() const;

  // Prints the report as a new run; the run on screen is completed first.
  // False when the print dialog was cancelled.
  bool print();

  void setThumbnailsVisible(bool visible);
  bool thumbnailsVisible() const;
  ThumbnailPanel* thumbnails() const { return thumbs_; }
  PageArea* pageArea() const { return area_; }

 signals:
  void pageChanged();
  void statusChanged();

 private:
  friend class PageArea;
  friend class ThumbnailPanel;
  void tick();
  // Runs generation work; on failure the background generation stops too.
  void generateInForeground(const std::function<void()>& work);
  void finishIfComplete();
  void showPage(int page, bool announce);
  void setStatus(const QString& text);
  void refreshStatus();
  void pagesChanged();

  std::unique_ptr<PageSource> source_;
  PageArea* area_ = nullptr;
  ThumbnailPanel* thumbs_ = nullptr;
  QTimer ticker_;
  int page_ = 0;
  int runId_ = 0;  // changes with each run and at its end (page N of M)
  ZoomSetting zoom_ = ZoomSetting::PageWidth;
  int percentage_ = 100;
  QString status_;
};

}  // namespace trevo::ui
