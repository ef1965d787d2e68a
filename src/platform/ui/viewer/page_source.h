#pragma once
// What the page viewer shows: one run of pages that may still be growing
// while it is shown. The report adapter (report_source.h) is the production
// source; anything else that can paint pages in millimetres can be viewed.
#include <QSizeF>

class QPainter;
class QWidget;

namespace trevo::ui {

class PageSource {
 public:
  virtual ~PageSource() = default;

  // Starts a new run; pages of an earlier run are forgotten.
  virtual void start() = 0;
  // Generates up to `pages` more pages; true while more remain.
  virtual bool step(int pages) = 0;
  // Generates until page `index` (0-based) exists or the run ends.
  virtual void ensurePage(int index) = 0;
  // Generates the rest.
  virtual void generateAll() = 0;

  virtual bool complete() const = 0;
  virtual int pageCount() const = 0;  // so far; final once complete()
  virtual QSizeF pageSizeMm() const = 0;
  // Painter coordinates in millimetres from the page's top left corner.
  virtual void paintPage(int index, QPainter& painter) const = 0;

  // Prints the pages as a new run, through the print dialog; false when
  // the dialog was cancelled.
  virtual bool print(QWidget* parent) = 0;
};

}  // namespace trevo::ui
