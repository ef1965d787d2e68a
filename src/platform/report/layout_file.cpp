// Reads the declarative layout files described in docs/report-layout.md.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "report.h"

namespace trevo::report {

namespace {

// Builds a Report tree from parsed JSON, recursing into regions and sub-reports. Each problem
// throws LayoutError prefixed with the origin, such as the file path.
class Reader {
 public:
  explicit Reader(QString origin) : origin_(std::move(origin)) {}

  [[noreturn]] void fail(const QString& what) const {
    throw LayoutError((origin_ + QStringLiteral(": ") + what).toStdString());
  }

  // Absent fields keep the defaults of a new Report. The report's font is the inherited one
  // overlaid with its own font object, and that font flows down to bands, objects, region children
  // and sub-reports.
  std::unique_ptr<Report> report(const QJsonObject& j, const FontStyle& inherited) {
    auto r = std::make_unique<Report>();
    r->name = j.value(u"name").toString().toStdString();
    r->documentName = j.value(u"documentName").toString(r->documentName);
    const QJsonObject page = j.value(u"page").toObject();
    const QString orientation = page.value(u"orientation").toString(QStringLiteral("portrait"));
    if (orientation != u"portrait" && orientation != u"landscape") fail(QStringLiteral("bad orientation '%1'").arg(orientation));
    // The page defaults to 210 by 297. For landscape the larger side becomes the width, so 210 by
    // 297 landscape is stored as 297 by 210.
    double w = page.value(u"width").toDouble(210), h = page.value(u"height").toDouble(297);
    if (orientation == u"landscape" && w < h) std::swap(w, h);
    r->pageWidth = w;
    r->pageHeight = h;
    const QJsonObject m = page.value(u"margins").toObject();
    r->margins.top = m.value(u"top").toDouble(r->margins.top);
    r->margins.bottom = m.value(u"bottom").toDouble(r->margins.bottom);
    r->margins.left = m.value(u"left").toDouble(r->margins.left);
    r->margins.right = m.value(u"right").toDouble(r->margins.right);
    r->pipelineName = j.value(u"pipeline").toString().toStdString();
    r->beforePrintName = j.value(u"beforePrint").toString().toStdString();
    const FontStyle font = fontStyle(j.value(u"font").toObject(), inherited);

    const QJsonObject bands = j.value(u"bands").toObject();
    // Each band key fills one slot of the report and the band inherits the report's font; an
    // unknown key throws.
    for (auto it = bands.begin(); it != bands.end(); ++it) {
      const QString key = it.key();
      std::unique_ptr<Band>* slot = nullptr;
      BandKind kind{};
      if (key == u"title") { slot = &r->title; kind = BandKind::Title; }
      else if (key == u"pageHeader") { slot = &r->pageHeader; kind = BandKind::PageHeader; }
      else if (key == u"detail") { slot = &r->detail; kind = BandKind::Detail; }
      else if (key == u"summary") { slot = &r->summary; kind = BandKind::Summary; }
      else if (key == u"pageFooter") { slot = &r->pageFooter; kind = BandKind::PageFooter; }
      else fail(QStringLiteral("unknown band '%1'").arg(key));
      *slot = band(it.value().toObject(), kind, font);
    }
    for (const QJsonValue gv : j.value(u"groups").toArray()) {
      const QJsonObject g = gv.toObject();
      Group group;
      group.name = g.value(u"name").toString().toStdString();
      group.breakField = g.value(u"breakField").toString().toStdString();
      // A group without a break field is rejected; its header and footer bands are optional.
      if (group.breakField.empty()) fail(QStringLiteral("group '%1' has no breakField").arg(g.value(u"name").toString()));
      group.reprintHeaderOnNewPage = g.value(u"reprintHeader").toBool(false);
      if (g.contains(u"header")) group.header = band(g.value(u"header").toObject(), BandKind::GroupHeader, font);
      if (g.contains(u"footer")) group.footer = band(g.value(u"footer").toObject(), BandKind::GroupFooter, font);
      r->groups.push_back(std::move(group));
    }
    return r;
  }

 private:
  // Every key is optional and falls back to the base style, so fonts inherit key by key.
  FontStyle fontStyle(const QJsonObject& j, const FontStyle& base) const {
    FontStyle f = base;
    f.family = j.value(u"family").toString(f.family);
    f.pointSize = j.value(u"size").toDouble(f.pointSize);
    f.bold = j.value(u"bold").toBool(f.bold);
    f.italic = j.value(u"italic").toBool(f.italic);
    return f;
  }

  std::unique_ptr<Band> band(const QJsonObject& j, BandKind kind, const FontStyle& inherited) {
    auto b = std::make_unique<Band>();
    b->kind = kind;
    b->name = j.value(u"name").toString().toStdString();
    // Height defaults to 0 and visible defaults to true.
    b->height = j.value(u"height").toDouble(0);
    b->autoHeight = j.value(u"autoHeight").toBool(false);
    b->visible = j.value(u"visible").toBool(true);
    b->beforePrintName = j.value(u"beforePrint").toString().toStdString();
    b->afterPrintName = j.value(u"afterPrint").toString().toStdString();
    const FontStyle font = fontStyle(j.value(u"font").toObject(), inherited);
    objects(j.value(u"objects").toArray(), b->objects, font);
    return b;
  }

  void objects(const QJsonArray& a, std::vector<std::unique_ptr<Object>>& out, const FontStyle& font) {
    for (const QJsonValue v : a) out.push_back(object(v.toObject(), font));
  }

  static Align align(const QString& s) {
    if (s == u"right") return Align::Right;
    if (s == u"center") return Align::Center;
    return Align::Left;
  }

  std::unique_ptr<Object> object(const QJsonObject& j, const FontStyle& inherited) {
    auto o = std::make_unique<Object>();
    const QString type = j.value(u"type").toString();
    // Maps each JSON type name to its object kind; any other name throws.
    static const std::pair<const char16_t*, ObjectKind> kinds[] = {
        {u"label", ObjectKind::Label},       {u"dbText", ObjectKind::DBText},
        {u"dbMemo", ObjectKind::DBMemo},     {u"dbCalc", ObjectKind::DBCalc},
        {u"image", ObjectKind::Image},       {u"line", ObjectKind::Line},
        {u"region", ObjectKind::Region},     {u"subReport", ObjectKind::SubReport},
        {u"systemVariable", ObjectKind::SystemVariable}};
    bool known = false;
    for (auto [n, k] : kinds)
      if (type == QStringView(n)) { o->kind = k; known = true; }
    if (!known) fail(QStringLiteral("unknown object type '%1'").arg(type));
    o->name = j.value(u"name").toString().toStdString();
    o->left = j.value(u"left").toDouble(0);
    o->top = j.value(u"top").toDouble(0);
    o->width = j.value(u"width").toDouble(0);
    o->height = j.value(u"height").toDouble(0);
    o->visible = j.value(u"visible").toBool(true);
    o->font = fontStyle(j.value(u"font").toObject(), inherited);
    o->align = align(j.value(u"align").toString());
    o->text = j.value(u"text").toString();
    o->field = j.value(u"field").toString().toStdString();
    o->displayFormat = j.value(u"format").toString();
    o->blankWhenZero = j.value(u"blankWhenZero").toBool(false);
    o->resetGroup = j.value(u"resetGroup").toString().toStdString();
    // Memos and sub-reports stretch unless the layout says otherwise; all other kinds do not
    // stretch by default.
    const bool stretchDefault = o->kind == ObjectKind::DBMemo || o->kind == ObjectKind::SubReport;
    o->stretch = j.value(u"stretch").toBool(stretchDefault);
    o->penWidth = j.value(u"penWidth").toDouble(o->penWidth);
    // A zero or negative column count becomes 1.
    o->columns = std::max(1, j.value(u"columns").toInt(1));
    // A system variable must name one of the four known variables, or loading fails.
    if (o->kind == ObjectKind::SystemVariable) {
      const QString v = j.value(u"variable").toString();
      if (v == u"printDateTime") o->variable = SystemVar::PrintDateTime;
      else if (v == u"printDate") o->variable = SystemVar::PrintDate;
      else if (v == u"pageNumber") o->variable = SystemVar::PageNumber;
      else if (v == u"pageNofM") o->variable = SystemVar::PageNofM;
      else fail(QStringLiteral("unknown system variable '%1'").arg(v));
    }
    if (o->kind == ObjectKind::DBCalc && o->field.empty()) fail(QStringLiteral("dbCalc '%1' has no field").arg(QString::fromStdString(o->name)));
    // Region children inherit the region's font.
    if (o->kind == ObjectKind::Region) objects(j.value(u"objects").toArray(), o->children, o->font);
    if (o->kind == ObjectKind::SubReport) {
      if (!j.value(u"report").isObject()) fail(QStringLiteral("subReport '%1' has no report").arg(QString::fromStdString(o->name)));
      // A sub-report is read as a full nested report that inherits the object's font; a missing or
      // non-object report value throws.
      o->child = report(j.value(u"report").toObject(), o->font);
    }
    return o;
  }

  QString origin_;
};

// Resolves a band's handlers and binds every sub-report found anywhere under it, descending
// through region children. A null band is skipped, so absent bands cause no error.
void bindBand(Band* b, const Bindings& bindings, const std::function<Handler(const std::string&)>& lookup) {
  if (!b) return;
  b->beforePrint = lookup(b->beforePrintName);
  b->afterPrint = lookup(b->afterPrintName);
  std::function<void(std::vector<std::unique_ptr<Object>>&)> walk = [&](std::vector<std::unique_ptr<Object>>& objs) {
    for (auto& o : objs) {
      walk(o->children);
      if (o->child) bind(*o->child, bindings);
    }
  };
  walk(b->objects);
}

}  // namespace

std::unique_ptr<Report> loadLayoutJson(const QByteArray& json, const QString& origin) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
  Reader reader(origin);
  // Parse errors carry Qt's message and the byte offset.
  if (err.error != QJsonParseError::NoError)
    reader.fail(QStringLiteral("%1 at offset %2").arg(err.errorString()).arg(err.offset));
  if (!doc.isObject()) reader.fail(QStringLiteral("the layout is not a JSON object"));
  // Reading starts from a default FontStyle.
  return reader.report(doc.object(), FontStyle{});
}

std::unique_ptr<Report> loadLayout(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw LayoutError((path + QStringLiteral(": ") + f.errorString()).toStdString());
  return loadLayoutJson(f.readAll(), path);
}

void bind(Report& report, const Bindings& bindings) {
  // An empty handler name binds nothing; a name missing from the bindings throws, naming the
  // report.
  auto lookup = [&](const std::string& name) -> Handler {
    if (name.empty()) return {};
    auto it = bindings.handlers.find(name);
    if (it == bindings.handlers.end()) throw LayoutError("Layout " + report.name + ": handler not bound: " + name);
    return it->second;
  };
  report.beforePrint = lookup(report.beforePrintName);
  // A report with no pipeline name keeps its pipeline unbound; a named pipeline that is not bound
  // throws.
  if (!report.pipelineName.empty()) {
    auto it = bindings.pipelines.find(report.pipelineName);
    if (it == bindings.pipelines.end())
      throw LayoutError("Layout " + report.name + ": pipeline not bound: " + report.pipelineName);
    report.pipeline = it->second;
  }
  // Errors for band handlers name this report, because this lookup is used for every one of its
  // bands.
  for (Band* b : report.bands()) bindBand(b, bindings, lookup);
}

}  // namespace trevo::report
