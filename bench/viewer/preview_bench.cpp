// Time from opening the preview window to its first page on screen, for a
// grouped listing of 10k and 100k rows (11 columns, 7 pt, group footers with
// sums, page N of M), next to the time the whole report takes to generate
// in the background and the pages per second of that generation.
//
//   preview_bench            10k and 100k rows
//   preview_bench N          N rows
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "U_Preview.h"
#include "platform/report/report.h"
#include "platform/ui/viewer/page_viewer.h"
#include "platform/ui/viewer/viewer_parts.h"

using namespace trevo;

namespace {

constexpr int kColumns = 11;

// Rows made up on the fly, so the data set costs nothing.
class Rows : public report::Pipeline {
 public:
  explicit Rows(std::size_t n) : n_(n) {}
  std::size_t rowCount() const override { return n_; }
  void moveTo(std::size_t row) override { cur_ = row; }
  std::size_t current() const override { return cur_; }
  int fieldIndex(std::string_view name) const override {
    if (name == "GRP") return kColumns;
    if (name.size() == 2 && name[0] == 'C') return name[1] - 'A';
    return -1;
  }
  db::Value value(std::size_t row, int col) const override {
    const auto r = static_cast<std::int64_t>(row);
    if (col == kColumns) return db::Value(r / 40);
    if (col < 3) return db::Value("Texto " + std::to_string((r * (col + 7)) % 991));
    return db::Value((r % 9 == 0 ? -1.0 : 1.0) * (r % 500) * (col + 0.25));
  }

 private:
  std::size_t n_, cur_ = 0;
};

QByteArray layout() {
  QString cells, sums;
  for (int c = 0; c < kColumns; ++c) {
    const QString field = QStringLiteral("C%1").arg(QChar('A' + c));
    const double left = c * 25.5;
    cells += QStringLiteral(R"({"type":"dbText","field":"%1","left":%2,"top":0.3,"width":24,"height":3,%3},)")
                 .arg(field).arg(left)
                 .arg(c < 3 ? QStringLiteral(R"("align":"left")")
                            : QStringLiteral(R"("align":"right","format":"#,0.00;-#,0.00")"));
    if (c >= 3)
      sums += QStringLiteral(R"({"type":"dbCalc","field":"%1","resetGroup":"g","format":"#,0.00;-#,0.00","left":%2,"top":0.5,"width":24,"height":3.5,"align":"right"},)")
                  .arg(field).arg(left);
  }
  cells.chop(1);
  sums.chop(1);
  return QStringLiteral(R"({
    "name": "bench", "page": {"orientation": "landscape"}, "pipeline": "rows", "font": {"family": "Arial", "size": 7},
    "bands": {
      "detail": {"height": 3.4, "objects": [%1]},
      "pageFooter": {"height": 6, "objects": [
        {"type":"systemVariable","variable":"pageNofM","left":200,"top":1.5,"width":80,"height":4,"align":"right"}]}
    },
    "groups": [{"name":"g","breakField":"GRP","footer": {"height": 5, "objects": [%2]}}]
  })").arg(cells, sums).toUtf8();
}

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void measure(std::size_t n) {
  Rows rows(n);
  auto r = report::loadLayoutJson(layout(), QStringLiteral("bench"));
  report::bind(*r, {{}, {{"rows", &rows}}});

  QElapsedTimer t;
  t.start();
  TF_Preview preview;
  preview.ppViewer1()->setReport(r.get());
  preview.show();
  preview.activateWindow();
  auto* area = preview.ppViewer1()->pageArea();
  while (area->renders() == 0 && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double firstMs = t.nsecsElapsed() / 1e6;
  while (preview.ppViewer1()->generating()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double allMs = t.nsecsElapsed() / 1e6;
  const int pages = preview.ppViewer1()->pageCount();
  std::printf("%7zu rows  first page on screen %8.1f ms   all %5d pages %8.1f ms (%6.0f pages/s)   peak %ld MB\n", n,
              firstMs, pages, allMs, pages / (allMs / 1000.0), peakKb() / 1024);
  preview.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 1) {
    measure(std::stoul(argv[1]));
    return 0;
  }
  for (std::size_t n : {10000u, 100000u}) measure(n);
  return 0;
}
