#pragma once
// Band report engine. A layout (Report) is data: bands, groups and objects in
// millimetres, loaded from a JSON layout file (docs/report-layout.md) with its
// handlers and pipelines bound by name. A ReportRun turns it into pages held as
// compact display lists; one paintPage() serves the viewer, the printer and PDF,
// so what is previewed is what prints.
//
// Everything runs on the user-interface thread: handlers are called in layout
// order while pages are generated, and an exception thrown by a handler (or by
// a pipeline's data set) stops the run and travels out of start()/step()/
// generate()/print()/exportPdf().
#include <QImage>
#include <QLocale>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/value.h"

class QPainter;
class QPrinter;

namespace trevo::db {
class DataSource;
class Query;
}  // namespace trevo::db

namespace trevo::report {

class Report;
class Band;
struct Object;

// ---------------------------------------------------------------- pipelines

// Rows in their final order, read by the engine one after the other. The
// engine makes a row current (moveTo) before the bands that show it print, so
// detail data sets that follow the current row (and handlers that read it)
// see the row being printed.
class Pipeline {
 public:
  virtual ~Pipeline() = default;
  // Called when a run (or a sub-report print) starts reading the pipeline.
  virtual void open() {}
  virtual std::size_t rowCount() const = 0;
  virtual void moveTo(std::size_t row) = 0;
  virtual std::size_t current() const = 0;
  virtual int fieldIndex(std::string_view name) const = 0;  // case-insensitive, -1 if absent
  virtual db::Value value(std::size_t row, int col) const = 0;
  db::Value value(std::string_view field) const;  // current row; null if absent
};

// Over a data source's query (the "ppBDE..." pipelines). The query is looked
// up through the source at each use, so the source may be re-pointed; a
// closed or missing query reads as no rows. A sub-report pipeline's master is
// the query's own master data source: moving the parent re-opens the child.
class DataSourcePipeline : public Pipeline {
 public:
  explicit DataSourcePipeline(db::DataSource& source) : source_(source) {}
  std::size_t rowCount() const override;
  void moveTo(std::size_t row) override;
  std::size_t current() const override;
  int fieldIndex(std::string_view name) const override;
  db::Value value(std::size_t row, int col) const override;
  using Pipeline::value;

 private:
  db::Query* query() const;
  db::DataSource& source_;
};

// Rows held in memory. With a master, only the rows whose link fields equal
// the master's current row are seen (a sub-list per master row).
class TablePipeline : public Pipeline {
 public:
  TablePipeline(std::vector<std::string> fields, std::vector<std::vector<db::Value>> rows);
  void setMaster(Pipeline* master, std::vector<std::pair<std::string, std::string>> childToMasterFields);
  void open() override;
  std::size_t rowCount() const override;
  void moveTo(std::size_t row) override { cur_ = row; }
  std::size_t current() const override { return cur_; }
  int fieldIndex(std::string_view name) const override;
  db::Value value(std::size_t row, int col) const override;
  using Pipeline::value;

 private:
  void refilter() const;
  std::vector<std::string> fields_;
  std::vector<std::vector<db::Value>> rows_;
  Pipeline* master_ = nullptr;
  std::vector<std::pair<int, int>> links_;  // child col, master col
  mutable std::vector<std::size_t> visible_;
  mutable std::size_t filteredFor_ = static_cast<std::size_t>(-1);
  std::size_t cur_ = 0;
};

// ------------------------------------------------------------------ layout

enum class Align : std::uint8_t { Left, Right, Center };

struct FontStyle {
  QString family = QStringLiteral("Arial");
  double pointSize = 8;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

enum class ObjectKind : std::uint8_t {
  Label,           // fixed text (changeable by handlers)
  DBText,          // one field of the current row, one line
  DBMemo,          // one field, wrapped; grows downwards, keeps empty lines
  DBCalc,          // sum of a field over the rows, reset per group or never
  Image,           // picture stretched to the box; from a field or set by a handler
  Line,            // a rule: horizontal when height is 0, vertical when width is 0
  Region,          // holds objects (coordinates relative to it); shown or hidden as a whole
  SubReport,       // child layout fed by its own pipeline
  SystemVariable,  // print date/time, page number, page N of M
};

enum class SystemVar : std::uint8_t { PrintDateTime, PrintDate, PageNumber, PageNofM };

// One object of a band. Plain data: handlers change text, visibility, top or
// picture while the report runs, and the engine reads them when the band
// prints.
struct Object {
  ObjectKind kind = ObjectKind::Label;
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;  // mm, relative to the band (or region)
  bool visible = true;
  int tag = 0;  // free for handlers
  FontStyle font;
  Align align = Align::Left;

  QString text;              // Label; prefix/caption not used by other kinds
  std::string field;         // DBText, DBMemo, DBCalc, Image (from data)
  QString displayFormat;     // "#,0.00;-#,0.00", "0", ... ; empty: as the data set shows it
  bool blankWhenZero = false;
  std::string resetGroup;    // DBCalc: group name whose start resets the sum; empty: never
  bool stretch = false;      // DBMemo/Region/SubReport: grow downwards with content
  double penWidth = 0.2;     // Line, mm
  QImage picture;            // Image set by a handler (kept when the field is empty)
  SystemVar variable = SystemVar::PageNumber;

  std::vector<std::unique_ptr<Object>> children;  // Region
  std::unique_ptr<Report> child;                  // SubReport
  int columns = 1;                                // SubReport: filled left to right

  // Running value of a DBCalc during a run.
  double sum = 0;
};

enum class BandKind : std::uint8_t { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

using Handler = std::function<void(Report& report, Band* band)>;

class Band {
 public:
  BandKind kind = BandKind::Detail;
  std::string name;
  double height = 0;        // mm, design height
  bool autoHeight = false;  // fitted to content (grows and shrinks)
  bool visible = true;
  std::vector<std::unique_ptr<Object>> objects;

  std::string beforePrintName, afterPrintName;
  Handler beforePrint, afterPrint;
};

struct Group {
  std::string name;
  std::string breakField;
  bool reprintHeaderOnNewPage = false;
  std::unique_ptr<Band> header;  // may be null
  std::unique_ptr<Band> footer;  // may be null
};

struct Margins {
  double top = 6.35, bottom = 6.35, left = 8.0, right = 6.35;
};

class Report {
 public:
  Report();
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  std::string name;
  QString documentName = QStringLiteral("Report");
  double pageWidth = 210, pageHeight = 297;  // mm; landscape is 297 x 210
  Margins margins;
  // "Screen" or "Printer"; print() sends the run there.
  QString deviceType = QStringLiteral("Screen");

  std::unique_ptr<Band> title;       // once, before the first detail (sub-reports: their heading)
  std::unique_ptr<Band> pageHeader;
  std::vector<Group> groups;         // outermost first
  std::unique_ptr<Band> detail;
  std::unique_ptr<Band> summary;
  std::unique_ptr<Band> pageFooter;

  std::string pipelineName;
  Pipeline* pipeline = nullptr;

  std::string beforePrintName;
  Handler beforePrint;

  // Every object, band and sub-report by name (searched through regions and
  // child layouts). nullptr when absent.
  Object* findObject(std::string_view objectName);
  Band* findBand(std::string_view bandName);
  Object& object(std::string_view objectName);  // throws std::out_of_range

  // Bands in layout order, of this layout only (not of child layouts).
  std::vector<Band*> bands();
};

// Handlers and pipelines a layout names.
struct Bindings {
  std::map<std::string, Handler> handlers;
  std::map<std::string, Pipeline*> pipelines;
};

struct LayoutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Loads a layout file (a path or a Qt resource ":/..."). Throws LayoutError
// naming the file and the fault.
std::unique_ptr<Report> loadLayout(const QString& path);
std::unique_ptr<Report> loadLayoutJson(const QByteArray& json, const QString& origin = QStringLiteral("<memory>"));

// Resolves the handler and pipeline names of the layout and of its child
// layouts. Throws LayoutError for a name that is not bound.
void bind(Report& report, const Bindings& bindings);

// ------------------------------------------------------------------ formats

// Number with a display pattern ("#,0.00;-#,0.00": sections positive;negative;
// zero, ',' groups thousands, '0'/'#' digits, other characters literal), using
// the locale's group and decimal separators.
QString formatFloat(double value, const QString& pattern, const QLocale& locale = QLocale());
// A field value as a number (numbers, and text that holds one), for formats
// and sums.
std::optional<double> numberOf(const db::Value& v);
// How a text object shows a value: the pattern for numbers, dates as
// dd/mm/yyyy; blankWhenZero turns a zero into "". Null is "".
QString displayText(const db::Value& v, const QString& pattern, bool blankWhenZero,
                    const QLocale& locale = QLocale());

// Maps the layouts' "Arial" to Liberation Sans when Arial is not installed.
// Called by the engine before any text is measured; idempotent.
void registerFontSubstitutions();

// ------------------------------------------------------------------ pages

// One drawing operation, in millimetres from the page's top left corner.
struct Op {
  enum Kind : std::uint8_t { Text, PageNumber, PageNofM, Line, Image };
  Kind kind = Text;
  Align align = Align::Left;
  std::uint16_t font = 0;  // index into the run's fonts
  float x = 0, y = 0, w = 0, h = 0;
  std::uint32_t a = 0;  // Text: offset in the page's characters; Image: image index
  std::uint32_t b = 0;  // Text: length; Line: pen width in micrometres
};

struct Page {
  std::vector<Op> ops;
  QString chars;  // text of the page's Text ops
};

// Page-number texts (the engine's descriptive form).
QString pageNumberText(int page);
QString pageNofMText(int page, int count);

// One generation of a report. Generating again means a new run: the report's
// before-print handler fires once per run, sums start from zero.
class ReportRun : public QObject {
  Q_OBJECT
 public:
  explicit ReportRun(Report& report, QObject* parent = nullptr);
  ~ReportRun() override;

  Report& report() const { return report_; }

  // Forgets pages and starts afresh (nothing is generated yet).
  void start();
  // Generates until `pages` more pages are complete or the report ends.
  // Returns true while more remains. Starts the run when not started.
  // Lets a viewer show the first page while the rest is still coming.
  bool step(int pages = 1);
  // Runs to the end. progress(pagesSoFar) may return false to cancel: the run
  // stops, keeps what it has and cancelled() is true.
  void generate(const std::function<bool(int pages)>& progress = {});
  // Generates until page `index` exists or the report ends.
  void ensurePage(int index);

  bool started() const;
  bool complete() const;
  bool cancelled() const;
  int pageCount() const;  // pages generated so far; final when complete()
  QSizeF pageSizeMm() const;
  const Page& page(int index) const;

  // Paints page `index` with the painter's coordinates in millimetres (the
  // caller scales: p.scale(devicePixelsPerMm, ...)). Page N of M is resolved
  // here, from the page count known at paint time.
  void paintPage(int index, QPainter& p) const;

  // Prints generated pages from..to (1-based, inclusive; 0 means first/last)
  // on a printer that is already set up. Generates the rest first.
  void printPages(QPrinter& printer, int from = 0, int to = 0);

  // Lets the pages already painted be dropped (export paints and forgets).
  void releasePage(int index);

  // Bytes held by the display lists (for measurements).
  std::size_t memoryBytes() const;

 signals:
  void pageAdded(int index);
  void finished();

 private:
  struct State;
  Report& report_;
  std::unique_ptr<State> s_;
};

// ------------------------------------------------------------------ devices

// The print dialog. Given a printer already set to the report's paper, it lets
// the user choose the printer and page range and returns false when cancelled.
// Tests replace it (setPrintDialog) and print to a PDF file.
using PrintDialog = std::function<bool(QPrinter& printer, int pageCount)>;
// Installs a dialog; returns the previous one. An empty function restores the
// standard Qt print dialog.
PrintDialog setPrintDialog(PrintDialog dialog);

// What print() does with device "Screen" (the module's preview window).
using ScreenDevice = std::function<void(Report& report)>;
ScreenDevice setScreenDevice(ScreenDevice device);

// Sends the report to its device: "Printer" runs it afresh, asks the print
// dialog and prints the chosen pages; "Screen" hands it to the screen device.
// Returns false when the print dialog was cancelled.
bool print(Report& report);
// Runs the report afresh and prints it through the print dialog.
bool printToPrinter(Report& report);

// Runs the report afresh into a PDF file (fonts embedded as subsets, images
// compressed). progress as in ReportRun::generate; returns false if cancelled.
bool exportPdf(Report& report, const QString& path = QString(),
               const std::function<bool(int pages)>& progress = {});
// "Report.pdf" in the user's documents folder.
QString defaultPdfPath();

}  // namespace trevo::report
