#pragma once
// The page source over a report of the engine: each start() is a new run of
// the layout; printing is one more run, to the printer chosen in the print
// dialog.
#include <memory>

#include "platform/ui/viewer/page_source.h"

namespace trevo::report {
class Report;
class ReportRun;
}  // namespace trevo::report

namespace trevo::ui {

class ReportPageSource : public PageSource {
 public:
  explicit ReportPageSource(trevo::report::Report& report);
  ~ReportPageSource() override;

  void start() override;
  bool step(int pages) override;
  void ensurePage(int index) override;
  void generateAll() override;
  bool complete() const override;
  int pageCount() const override;
  QSizeF pageSizeMm() const override;
  void paintPage(int index, QPainter& painter) const override;
  bool print(QWidget* parent) override;

  trevo::report::Report& report() const { return report_; }

 private:
  trevo::report::ReportRun& run();
  trevo::report::Report& report_;
  std::unique_ptr<trevo::report::ReportRun> run_;
};

}  // namespace trevo::ui
