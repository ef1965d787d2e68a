// A grouped listing (11 columns, 7 pt, group footers with sums, page N of M)
// to PDF, next to the floor: plain QPainter drawing the same cells into a
// QPdfWriter. Each measurement runs in a child process of its own so that its
// peak memory is its own.
//
//   report_bench                 10k and 100k rows, engine and floor
//   report_bench engine|floor|lists|first N
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "platform/report/report.h"

using namespace trevo;

namespace {

// Group size: GRP changes every 40 rows, so rows 80 to 119 form group 2.
constexpr int kRowsPerGroup = 40;

// Rows computed on the fly: the data set itself costs nothing here.
class SyntheticPipeline : public report::Pipeline {
 public:
  // Every value is a function of the row number, so rows need no storage.
  explicit SyntheticPipeline(std::size_t rows) : rows_(rows) {}
  std::size_t rowCount() const override { return rows_; }
  void moveTo(std::size_t row) override { cur_ = row; }
  std::size_t current() const override { return cur_; }
  // Looks the name up in column order; an unknown name gives -1.
  int fieldIndex(std::string_view name) const override {
    static const char* names[] = {"GRP", "DATA", "CODIGO", "NOME", "CATEGORIA", "QTD", "UNIT", "TOTAL", "BASE", "IMPOSTO", "OUTRAS"};
    for (int i = 0; i < 11; ++i)
      if (name == names[i]) return i;
    return -1;
  }
  db::Value value(std::size_t row, int col) const override {
    const auto r = static_cast<std::int64_t>(row);
    switch (col) {
      case 0: return db::Value(r / kRowsPerGroup);
      // Dates are a day count offset by the row number modulo 365, so they cycle through 365
      // consecutive days.
      case 1: return db::Value(db::Date{19000 + static_cast<std::int32_t>(r % 365)});
      case 2: return db::Value(100000 + r);
      case 3: return db::Value("Material " + std::to_string(r % 997) + " de teste");
      case 4: return db::Value("CAT " + std::to_string(r % 13));
      // Every seventh row has a negative quantity, which uses the second, negative section of the
      // QTD format.
      case 5: return db::Value((r % 7 == 0 ? -1.0 : 1.0) * (r % 50) * 1.25);
      case 6: return db::Value(r * 0.37);
      case 7: return db::Value(r * 1.5 + 0.25);
      case 8: return db::Value(r % 3 == 0 ? 0.0 : r * 0.9);
      case 9: return db::Value(r % 5 == 0 ? 0.0 : r * 0.17);
      default: return db::Value(r % 11 * 3.0);
    }
  }

 private:
  // cur_ only records the position set by moveTo; value reads by the row number it is given.
  std::size_t rows_, cur_ = 0;
};

// One listing column: source field, header caption, horizontal position and width in layout units,
// display format and alignment.
struct Column {
  const char* field;
  const char* caption;
  double left, width;
  const char* format;
  bool right;
};

// The layout's detail band, the group header captions and floorRun all take their positions from
// this table.
const Column kColumns[] = {
    {"GRP", "Grupo", 0, 12, "0", true},
    {"DATA", "Data", 14, 16, "", false},
    {"CODIGO", "Código", 32, 16, "0", true},
    {"NOME", "Nome", 50, 55, "", false},
    {"CATEGORIA", "Categoria", 107, 20, "", false},
    {"QTD", "Quantidade", 129, 22, "#,0.0000;-#,0.000000", true},
    {"UNIT", "Unitário", 153, 22, "#,0.00;-#,0.00", true},
    {"TOTAL", "Total", 177, 24, "#,0.00;-#,0.00", true},
    {"BASE", "Base", 203, 22, "#,0.00;-#,0.00", true},
    {"IMPOSTO", "Imposto", 227, 20, "#,0.00;-#,0.00", true},
    {"OUTRAS", "Outras", 249, 22, "#,0.00;-#,0.00", true},
};

// Builds the layout JSON. A detail object and a bold caption label are made per column and
// inserted into the template as %1 and %2.
QByteArray layoutJson() {
  QString detail, captions;
  for (const Column& c : kColumns) {
    // The multi-argument arg call fills %4, %5 and %6 at once. Right-aligned columns are also set
    // to print blank when zero.
    detail += QStringLiteral(R"({"type":"dbText","field":"%1","left":%2,"top":0.3,"width":%3,"height":3,"format":"%4","align":"%5","blankWhenZero":%6},)")
                  .arg(c.field).arg(c.left).arg(c.width).arg(c.format, c.right ? "right" : "left", c.right ? "true" : "false");
    captions += QStringLiteral(R"({"type":"label","text":"%1","left":%2,"top":5,"width":%3,"height":3,"align":"%4","font":{"bold":true}},)")
                    .arg(QString::fromUtf8(c.caption)).arg(c.left).arg(c.width).arg(c.right ? "right" : "left");
  }
  // Drops the last comma so the detail object list ends cleanly. Captions keep their comma,
  // because a line object follows %2 in the template.
  detail.chop(1);
  // Contains a page header, a detail band of 3.4 units, a page footer with page N of M, and one
  // group on GRP. The group footer's sums carry resetGroup "g"; the summary's sums do not.
  const QString json = QStringLiteral(R"({
    "name": "bench", "page": {"orientation": "landscape"}, "pipeline": "rows", "font": {"family": "Arial", "size": 7},
    "bands": {
      "pageHeader": {"height": 14, "objects": [
        {"type":"label","text":"Listagem de Teste","left":150,"top":1,"width":130,"height":7,"align":"right","font":{"size":14,"bold":true}},
        {"type":"systemVariable","variable":"printDateTime","left":150,"top":8,"width":130,"height":4,"align":"right"},
        {"type":"line","left":0,"top":13,"width":282.65,"height":0}]},
      "detail": {"height": 3.4, "objects": [%1]},
      "summary": {"height": 6, "objects": [
        {"type":"label","text":"Total","left":129,"top":1,"width":46,"height":3.5,"align":"right","font":{"bold":true}},
        {"type":"dbCalc","field":"TOTAL","format":"#,0.00;-#,0.00","left":177,"top":1,"width":24,"height":3.5,"align":"right"},
        {"type":"dbCalc","field":"BASE","format":"#,0.00;-#,0.00","left":203,"top":1,"width":22,"height":3.5,"align":"right"}]},
      "pageFooter": {"height": 6, "objects": [
        {"type":"line","left":0,"top":0.5,"width":282.65,"height":0},
        {"type":"label","text":"BRAVANTE Software","left":0,"top":1.5,"width":60,"height":4,"font":{"size":8}},
        {"type":"systemVariable","variable":"pageNofM","left":200,"top":1.5,"width":82,"height":4,"align":"right","font":{"size":8}}]}
    },
    "groups": [{"name":"g","breakField":"GRP",
      "header": {"height": 9, "objects": [
        {"type":"label","text":"Grupo","left":0,"top":0.5,"width":20,"height":4,"font":{"size":8,"bold":true}},
        {"type":"dbText","field":"GRP","left":22,"top":0.5,"width":20,"height":4,"font":{"size":8,"bold":true}},
        %2
        {"type":"line","left":0,"top":8.6,"width":282.65,"height":0}]},
      "footer": {"height": 5, "objects": [
        {"type":"line","left":177,"top":0.3,"width":48,"height":0},
        {"type":"label","text":"Subtotal","left":129,"top":1,"width":46,"height":3.5,"align":"right"},
        {"type":"dbCalc","field":"TOTAL","resetGroup":"g","format":"#,0.00;-#,0.00","left":177,"top":1,"width":24,"height":3.5,"align":"right"},
        {"type":"dbCalc","field":"BASE","resetGroup":"g","format":"#,0.00;-#,0.00","left":203,"top":1,"width":22,"height":3.5,"align":"right"}]}}]
  })").arg(detail, captions);
  return json.toUtf8();
}

// ru_maxrss, in kilobytes on Linux.
long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Binds the layout's "rows" pipeline to rows by address, so rows must outlive the returned report.
std::unique_ptr<report::Report> benchReport(SyntheticPipeline& rows) {
  auto r = report::loadLayoutJson(layoutJson(), QStringLiteral("bench"));
  report::bind(*r, {{}, {{"rows", &rows}}});
  return r;
}

// Times a full PDF export. The callback keeps the latest page count it is given.
int engine(std::size_t n, const QString& out) {
  SyntheticPipeline rows(n);
  auto r = benchReport(rows);
  QElapsedTimer t;
  t.start();
  int pages = 0;
  report::exportPdf(*r, out, [&](int p) { pages = p; return true; });
  const double secs = t.elapsed() / 1000.0;
  std::printf("engine %7zu rows  %5d pages  %7.2f s  %7.1f pages/s  peak %6ld MB\n", n, pages, secs, pages / secs, peakKb() / 1024);
  return 0;
}

// Generation alone: what the preview keeps (display lists) and what it costs.
int generateOnly(std::size_t n) {
  // generate builds every page's display list without writing a PDF, and memoryBytes reports what
  // those lists hold.
  SyntheticPipeline rows(n);
  auto r = benchReport(rows);
  QElapsedTimer t;
  t.start();
  report::ReportRun run(*r);
  run.generate();
  const double secs = t.elapsed() / 1000.0;
  std::printf("lists  %7zu rows  %5d pages  %7.2f s  %7.1f pages/s  peak %6ld MB  display lists %5.1f MB\n", n,
              run.pageCount(), secs, run.pageCount() / secs, peakKb() / 1024, run.memoryBytes() / 1048576.0);
  return 0;
}

// Time to the first visible page: generate one step, then paint page 0.
int firstPage(std::size_t n) {
  SyntheticPipeline rows(n);
  auto r = benchReport(rows);
  QElapsedTimer t;
  t.start();
  report::ReportRun run(*r);
  run.step(1);
  QImage img(1123, 794, QImage::Format_ARGB32_Premultiplied);  // A4 landscape at 96 dpi
  img.fill(Qt::white);
  QPainter p(&img);
  // Scales millimetres to pixels at 96 dpi: 297 mm of landscape width × 96 / 25.4 ≈ 1122 pixels,
  // which matches the image width.
  p.scale(96 / 25.4, 96 / 25.4);
  run.paintPage(0, p);
  p.end();
  std::printf("first  %7zu rows  first page generated and painted in %.1f ms\n", n, t.nsecsElapsed() / 1e6);
  return 0;
}

// The same cells drawn directly: no layout, no formatting engine, no events.
int floorRun(std::size_t n, const QString& out) {
  // Draws the same cells straight into a PDF, with no layout engine.
  SyntheticPipeline rows(n);
  QElapsedTimer t;
  t.start();
  QPdfWriter writer(out);
  writer.setResolution(600);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
  QPainter p(&writer);
  // Pixels per millimetre; at 600 dpi this is about 23.6.
  const double k = writer.logicalDpiX() / 25.4;
  QFont font(QStringLiteral("Liberation Sans"));
  // 7 pt is 7 × 25.4 / 72 ≈ 2.47 mm, about 58 pixels at 600 dpi.
  font.setPixelSize(static_cast<int>(7 * 25.4 / 72 * k));
  p.setFont(font);
  const QLocale locale;
  // top is 6.35 plus the page header's 14. bottom is the 210 mm page height less 6.35 and the
  // footer's 6. At 3.4 per row, each page fits 52 rows.
  const double top = 6.35 + 14, bottom = 210 - 6.35 - 6;
  double y = top;
  int pages = 1;
  for (std::size_t r = 0; r < n; ++r) {
    if (y + 3.4 > bottom) {
      writer.newPage();
      ++pages;
      y = top;
    }
    for (int c = 0; c < 11; ++c) {
      const db::Value v = rows.value(r, c);
      QString s;
      // Doubles get two decimals in the default locale. Date values match none of the branches and
      // print a constant string, so no date formatting is measured.
      if (auto d = v.get<double>()) s = locale.toString(*d, 'f', 2);
      else if (auto i = v.get<std::int64_t>()) s = QString::number(*i);
      else if (auto str = v.get<std::string>()) s = QString::fromStdString(*str);
      else s = QStringLiteral("01/01/2024");
      // Each cell is drawn at its column's left plus 8, with the baseline 2.8 below the row top.
      p.drawText(QPointF((8 + kColumns[c].left) * k, (y + 2.8) * k), s);
    }
    y += 3.4;
  }
  p.end();
  const double secs = t.elapsed() / 1000.0;
  std::printf("floor  %7zu rows  %5d pages  %7.2f s  %7.1f pages/s  peak %6ld MB\n", n, pages, secs, pages / secs, peakKb() / 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform lets it run without a display. The pt-BR default locale governs number
  // formatting in floorRun.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  QTemporaryDir dir;
  const QString out = QDir(dir.path()).filePath(QStringLiteral("bench.pdf"));
  // With a mode and a size, runs that one measurement in this process. An unknown mode exits with
  // 2, and stoul throws on a non-number.
  if (argc >= 3) {
    const std::string mode = argv[1];
    const std::size_t n = std::stoul(argv[2]);
    std::fflush(stdout);
    if (mode == "engine") return engine(n, out);
    if (mode == "floor") return floorRun(n, out);
    if (mode == "first") return firstPage(n);
    if (mode == "lists") return generateOnly(n);
    return 2;
  }
  // Without arguments, reruns this program once per size and mode, so each child's peak memory is
  // its own. Children's output goes straight to this console, and each child is waited for with no
  // timeout.
  for (const char* n : {"10000", "100000"}) {
    for (const char* mode : {"engine", "floor", "lists", "first"}) {
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedChannels);
      child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), QString::fromLatin1(n)});
      child.waitForFinished(-1);
    }
  }
  return 0;
}
