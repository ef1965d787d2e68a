// Page generation: bands laid out row by row into compact display lists.
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "report.h"

namespace trevo::report {

namespace {

// Fonts are sized in hundredths of a millimetre and painted under a matching
// scale, so measuring does not depend on any device's resolution.
constexpr double kUnits = 100.0;
// Converts points to millimetres: one point is 25.4/72, about 0.353 mm.
constexpr double kPointMm = 25.4 / 72.0;
// Tolerance for comparing millimetre positions, so rounding never causes a spurious overflow or a
// missed break.
constexpr double kEps = 1e-6;

// Latin-1 text, the bulk of any listing, skips shaping: glyphs and advances
// come from a table per font, both when measuring and when painting. Other
// text goes through the full text layout.
struct FontEntry {
  // The style this entry was built for, matched by fontId.
  FontStyle key;
  QFont font;
  QFontMetricsF metrics;
  // ascent places the baseline below an op's top, and lineHeight spaces the lines of a memo.
  double ascent = 0;      // mm
  double lineHeight = 0;  // mm
  QRawFont raw;
  // Glyph 0 marks a character the table cannot draw, which sends the whole string down the full
  // layout path.
  std::array<quint32, 256> glyph{};
  // Advances are in font units, that is hundredths of a millimetre, because the pixel size is set
  // in those units.
  std::array<float, 256> advance{};  // font units

  // When no raw font can be made, the tables stay zero and simple() is false, so all text goes
  // through QFontMetricsF and QPainter::drawText.
  void buildTable() {
    raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return;
    for (int c = 0; c < 256; ++c) {
      const QChar ch(static_cast<char16_t>(c));
      quint32 g = 0;
      int n = 1;
      if (!raw.glyphIndexesForChars(&ch, 1, &g, &n) || n != 1) g = 0;
      glyph[c] = g;
      QPointF a;
      if (g != 0) raw.advancesForGlyphIndexes(&g, &a, 1);
      advance[c] = static_cast<float>(a.x());
    }
  }

  // True only when every character is below 256 and has a glyph in the table.
  bool simple(QStringView s) const {
    if (!raw.isValid()) return false;
    for (QChar c : s)
      if (c.unicode() >= 256 || glyph[c.unicode()] == 0) return false;
    return true;
  }

  // The result is in font units, and callers divide by kUnits to get millimetres.
  double width(QStringView s) const {  // font units
    if (!simple(s)) return metrics.horizontalAdvance(s.toString());
    double w = 0;
    for (QChar c : s) w += advance[c.unicode()];
    return w;
  }
};

// A band laid out but not yet placed: ops relative to the band's top.
struct Frag {
  std::vector<Op> ops;
  QString chars;
  // Band-relative positions where flow may end one page and continue on the next.
  std::vector<double> breaks;  // y where the band may be split across pages
  // Set by the caller from renderBand; layout code does not touch it.
  double height = 0;
  void clear() {
    ops.clear();
    chars.clear();
    breaks.clear();
    height = 0;
  }
};

// What laying out a list of objects reports back to the region or band that holds it.
struct Layout {
  double contentBottom = 0;  // relative to the container's top
  double bottomShift = 0;    // how far the container's foot moved
  // True when at least one stretching object was present, visible or hidden, so bottomShift is
  // meaningful.
  bool anyStretch = false;
};

// Recurses through region children only, not into sub-report layouts.
bool containsNofM(const std::vector<std::unique_ptr<Object>>& objects) {
  for (auto& o : objects) {
    if (o->kind == ObjectKind::SystemVariable && o->variable == SystemVar::PageNofM) return true;
    if (containsNofM(o->children)) return true;
  }
  return false;
}

// Like containsNofM, this descends into regions but not into child layouts, which calcsOf collects
// separately.
void collectCalcs(std::vector<std::unique_ptr<Object>>& objects, std::vector<Object*>& out) {
  for (auto& o : objects) {
    if (o->kind == ObjectKind::DBCalc) out.push_back(o.get());
    collectCalcs(o->children, out);
  }
}

}  // namespace

bool layoutHasPageNofM(Report& r) {
  for (Band* b : r.bands())
    if (containsNofM(b->objects)) return true;
  return false;
}

struct ReportRun::State {
  // Idle until the first step runs begin, Rows while rows remain, Done at the end or on cancel,
  // Failed after an exception. In Done and Failed, step returns false at once.
  enum class Phase { Idle, Rows, Done, Failed };

  State(ReportRun& owner, Report& report) : run(owner), r(report) {}

  ReportRun& run;
  Report& r;
  QLocale locale;  // the default locale: the system's unless the application chose one
  Phase phase = Phase::Idle;
  bool cancelled = false;

  std::vector<FontEntry> fonts;
  std::vector<QImage> images;
  QHash<qint64, std::uint32_t> imageIds;
  std::vector<std::unique_ptr<Page>> pages;
  // Counts the pages dropped by releasePage.
  int released = 0;

  // The page being filled. endPage moves it into pages.
  std::unique_ptr<Page> cur;
  // All in mm from the page's top. y is the next free position, bodyTop lies below the page header
  // and any reprinted group headers, and bodyBottom lies above the page footer.
  double y = 0, bodyTop = 0, bodyBottom = 0;
  // row is the next row to process. rows is 1 when there is no pipeline, so the bands print once.
  std::size_t row = 0, rows = 0;
  // The column of each group's break field, or -1 when there is no pipeline or no rows.
  std::vector<int> groupCols;
  // True between a group's header and its footer. startPage uses it to reprint headers.
  std::vector<bool> groupOpen;
  QString printDateTime, printDate;

  // Each layout's DBCalc objects, collected on first use. begin clears the map.
  std::unordered_map<const Report*, std::vector<Object*>> calcs;
  std::unordered_map<const Object*, int> fieldCols;
  // Indexed by nesting depth. flow can call newPage while its Frag is still in use, and newPage
  // acquires more Frags for the footer and header. Holding unique_ptrs keeps those references
  // valid when the pool grows.
  std::vector<std::unique_ptr<Frag>> pool;
  int depth = 0;
  std::vector<quint32> glyphScratch;  // painting
  std::vector<QPointF> positionScratch;

  // x and baseline are in mm and are scaled to font units. The fast path places glyphs at the same
  // table advances that width() sums, so painted text matches its measured width.
  void drawText(QPainter& p, const FontEntry& fe, double x, double baseline, QStringView s) {
    const QPointF at(x * kUnits, baseline * kUnits);
    if (!fe.simple(s)) {
      p.drawText(at, s.toString());
      return;
    }
    const auto n = static_cast<std::size_t>(s.size());
    glyphScratch.resize(n);
    positionScratch.resize(n);
    double pen = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char16_t c = s[static_cast<qsizetype>(i)].unicode();
      glyphScratch[i] = fe.glyph[c];
      positionScratch[i] = QPointF(pen, 0);
      pen += fe.advance[c];
    }
    QGlyphRun run;
    run.setRawFont(fe.raw);
    run.setRawData(glyphScratch.data(), positionScratch.data(), static_cast<int>(n));
    p.drawGlyphRun(at, run);
  }

  // ------------------------------------------------------------ resources

  std::uint16_t fontId(const FontStyle& key) {
    // A linear search suits the handful of distinct styles a layout uses. The returned index is
    // what ops store.
    for (std::size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i].key == key) return static_cast<std::uint16_t>(i);
    QFont f(key.family);
    // Pixel size in hundredths of a mm: 8 pt is 8 × 0.3528 ≈ 2.822 mm, which gives lround(282.2) =
    // 282. It is never less than 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(key.pointSize * kPointMm * kUnits))));
    f.setBold(key.bold);
    f.setItalic(key.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    // The advance table holds no kerning pairs, so kerning is turned off to keep shaped text
    // consistent with table measurements.
    f.setKerning(false);
    QFontMetricsF m(f);
    // buildTable runs on the stored entry, so the raw font and tables live in fonts itself.
    fonts.push_back(FontEntry{key, f, m, m.ascent() / kUnits, m.height() / kUnits, {}, {}, {}});
    fonts.back().buildTable();
    return static_cast<std::uint16_t>(fonts.size() - 1);
  }

  std::uint32_t imageId(const QImage& img) {
    // Keyed by QImage::cacheKey, so the same shared image used on many rows or pages is stored
    // once per run.
    auto it = imageIds.find(img.cacheKey());
    if (it != imageIds.end()) return *it;
    images.push_back(img);
    const auto id = static_cast<std::uint32_t>(images.size() - 1);
    imageIds.insert(img.cacheKey(), id);
    return id;
  }

  Frag& acquire() {
    // Grows the pool only when nesting goes deeper than before. Each acquire must be paired with
    // releaseFrag.
    if (depth == static_cast<int>(pool.size())) pool.push_back(std::make_unique<Frag>());
    Frag& f = *pool[depth++];
    f.clear();
    return f;
  }
  void releaseFrag() { --depth; }

  int column(const Object& o, Pipeline& p) {
    auto it = fieldCols.find(&o);
    if (it != fieldCols.end()) return it->second;
    const int c = p.fieldIndex(o.field);
    if (c >= 0) fieldCols.emplace(&o, c);  // a closed query may learn its columns later
    return c;
  }

  // Null when the layout has no pipeline, the object has no field, the column is unknown or the
  // current row is past the end.
  db::Value fieldValue(const Object& o, Report& ctx) {
    Pipeline* p = ctx.pipeline;
    if (!p || o.field.empty()) return {};
    const int c = column(o, *p);
    if (c < 0 || p->current() >= p->rowCount()) return {};
    return p->value(p->current(), c);
  }

  std::vector<Object*>& calcsOf(Report& ctx) {
    // Built once per layout per run, from the bands of that layout only.
    auto it = calcs.find(&ctx);
    if (it != calcs.end()) return it->second;
    auto& v = calcs[&ctx];
    for (Band* b : ctx.bands()) collectCalcs(b->objects, v);
    return v;
  }

  // A null group resets every sum. Otherwise only the calcs naming that group are reset, so one
  // with an empty resetGroup clears only at run start or when its sub-report prints again.
  void resetCalcs(Report& ctx, const std::string* group) {
    for (Object* c : calcsOf(ctx))
      if (!group || c->resetGroup == *group) c->sum = 0;
  }

  void accumulate(Report& ctx) {
    // A null or non-numeric value adds 0.
    for (Object* c : calcsOf(ctx)) c->sum += numberOf(fieldValue(*c, ctx)).value_or(0);
  }

  // ------------------------------------------------------------ objects

  // Data that does not fit its box is cut at the box's edge, as a clip
  // would, so that a long value never runs into the next column. Labels keep
  // their whole text.
  void text(Frag& f, const Object& o, double x, double top, const QString& s, bool clip = false) {
    if (s.isEmpty()) return;
    const std::uint16_t fid = fontId(o.font);
    const FontEntry& fe = fonts[fid];
    QStringView shown(s);
    // The width is measured only when it is used: right or centre alignment needs it to place the
    // text, and clipping needs it to cut.
    double adv = o.align != Align::Left || clip ? fe.width(shown) / kUnits : 0;
    if (clip && o.width > 0 && adv > o.width + 0.05) {
      // Right-aligned data loses characters from its start, so the end, such as the last digits of
      // an amount, stays visible. Other alignments lose characters from the end. The 0.05 mm slack
      // avoids cutting text that only just fits.
      const bool keepEnd = o.align == Align::Right;
      while (!shown.isEmpty() && adv > o.width + 0.05) {
        shown = keepEnd ? shown.mid(1) : shown.chopped(1);
        adv = fe.width(shown) / kUnits;
      }
      if (shown.isEmpty()) return;
    }
    double tx = x;
    if (o.align == Align::Right) tx = x + o.width - adv;
    else if (o.align == Align::Center) tx = x + (o.width - adv) / 2;
    Op op;
    op.kind = Op::Text;
    // x already includes the alignment offset, so painting draws it as left-aligned.
    op.align = Align::Left;  // already placed
    op.font = fid;
    op.x = static_cast<float>(tx);
    op.y = static_cast<float>(top);
    op.w = static_cast<float>(o.width);
    op.h = static_cast<float>(o.height);
    // a and b index into this Frag's chars. emitPart re-bases them into the page's chars.
    op.a = static_cast<std::uint32_t>(f.chars.size());
    op.b = static_cast<std::uint32_t>(shown.size());
    f.chars += shown;
    f.ops.push_back(op);
  }

  // Wraps at spaces to the width; every line break starts a new line, so
  // empty lines stay.
  QStringList wrap(const QString& s, const FontEntry& fe, double width) {
    QString norm = s;
    // CRLF and lone CR are normalised to LF, so every kind of line break starts a new line.
    norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines;
    const double maxw = width * kUnits;
    for (const QString& para : norm.split(u'\n')) {
      // A paragraph that fits stays as one line. An empty paragraph gives an empty line.
      if (fe.width(para) <= maxw) {
        lines << para;
        continue;
      }
      QString line;
      for (const QString& word : para.split(u' ')) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        // A word wider than the box is never split: it is placed alone on its line, and text()
        // later clips nothing because it is called without clip.
        if (!line.isEmpty() && fe.width(candidate) > maxw) {
          lines << line;
          line = word;
        } else {
          line = candidate;
        }
      }
      lines << line;
    }
    return lines;
  }

  // Draws one object at (x, top); returns the height it takes.
  double renderObject(Object& o, Report& ctx, double x, double top, Frag& f) {
    switch (o.kind) {
      case ObjectKind::Label:
        text(f, o, x, top, o.text);
        return o.height;
      case ObjectKind::DBText:
        text(f, o, x, top, displayText(fieldValue(o, ctx), o.displayFormat, o.blankWhenZero, locale), true);
        return o.height;
      case ObjectKind::DBCalc:
        text(f, o, x, top, displayText(db::Value(o.sum), o.displayFormat, o.blankWhenZero, locale), true);
        return o.height;
      case ObjectKind::DBMemo: {
        const QString s = displayText(fieldValue(o, ctx), o.displayFormat, o.blankWhenZero, locale);
        const FontEntry& fe = fonts[fontId(o.font)];
        const QStringList lines = wrap(s, fe, o.width);
        // Without stretch, only the lines that fit the design height print, and at least one. For
        // example, 10 mm at a 3.5 mm line height gives 2 lines. kEps keeps an exact multiple from
        // rounding down.
        const int n = o.stretch ? static_cast<int>(lines.size())
                                : std::min(static_cast<int>(lines.size()),
                                           std::max(1, static_cast<int>(o.height / fe.lineHeight + kEps)));
        for (int i = 0; i < n; ++i) {
          text(f, o, x, top + i * fe.lineHeight, lines[i]);
          // Every line after the first is a break point, so a long memo can continue on the next
          // page.
          if (i > 0) f.breaks.push_back(top + i * fe.lineHeight);
        }
        // A stretched memo grows to its lines but never shrinks below its design height.
        return o.stretch ? std::max(o.height, n * fe.lineHeight) : o.height;
      }
      case ObjectKind::Image: {
        // The handler's picture is used unless the field holds a non-empty blob. A blob that does
        // not decode leaves img null, and no op is added.
        QImage img = o.picture;
        if (!o.field.empty()) {
          const db::Value v = fieldValue(o, ctx);
          if (const db::Blob* b = v.blob(); b && !b->bytes.empty())
            img = QImage::fromData(reinterpret_cast<const uchar*>(b->bytes.data()), static_cast<int>(b->bytes.size()));
        }
        if (!img.isNull()) {
          Op op;
          op.kind = Op::Image;
          op.x = static_cast<float>(x);
          op.y = static_cast<float>(top);
          op.w = static_cast<float>(o.width);
          op.h = static_cast<float>(o.height);
          op.a = imageId(img);
          f.ops.push_back(op);
        }
        return o.height;
      }
      case ObjectKind::Line: {
        Op op;
        op.kind = Op::Line;
        op.x = static_cast<float>(x);
        op.y = static_cast<float>(top);
        op.w = static_cast<float>(o.width);
        op.h = static_cast<float>(o.height);
        // The pen width is stored in micrometres: 0.2 mm becomes 200.
        op.b = static_cast<std::uint32_t>(std::lround(o.penWidth * 1000));
        f.ops.push_back(op);
        return o.height;
      }
      case ObjectKind::Region: {
        const Layout l = layoutObjects(o.children, ctx, x, top, f);
        if (!o.stretch) return o.height;
        // A stretched region takes its design height plus its children's net shift, but never less
        // than its content's bottom.
        const double h = l.anyStretch ? o.height + l.bottomShift : o.height;
        return std::max(h, l.contentBottom);
      }
      case ObjectKind::SubReport: {
        const double h = o.child ? renderSubReport(o, *o.child, x, top, f) : 0;
        // A non-stretched sub-report still draws all its rows but reports its design height, so
        // the band does not grow for it.
        return o.stretch ? h : o.height;
      }
      case ObjectKind::SystemVariable: {
        if (o.variable == SystemVar::PrintDateTime) {
          text(f, o, x, top, printDateTime);
        } else if (o.variable == SystemVar::PrintDate) {
          text(f, o, x, top, printDate);
        } else {
          Op op;
          // The page count is unknown while the page is generated, so page numbers stay ops that
          // paintPage turns into text. They keep their alignment because the text width is also
          // only known then.
          op.kind = o.variable == SystemVar::PageNofM ? Op::PageNofM : Op::PageNumber;
          op.align = o.align;
          op.font = fontId(o.font);
          op.x = static_cast<float>(x);
          op.y = static_cast<float>(top);
          op.w = static_cast<float>(o.width);
          op.h = static_cast<float>(o.height);
          f.ops.push_back(op);
        }
        return o.height;
      }
    }
    return o.height;
  }

  // Objects flow downwards: whatever lies below an object that grew (or a
  // hidden stretching object that collapsed) moves by that much. An object
  // follows the nearest movers above it; one that lies above another mover is
  // already accounted for in that mover's own shift.
  struct Mover {
    // shiftOut is how far objects below this one must move: the shift it received plus its growth,
    // which is negative for a hidden stretching object.
    double designTop, designBottom, shiftOut;
  };

  // Example: mover A spans 0–5 mm with shiftOut 3, and B spans 10–15 mm with shiftOut 7, which
  // already includes A's 3. An object at 20 mm follows only B, since A lies above B, so it moves
  // 7. An object at 8 mm follows only A, so it moves 3. Side-by-side movers dominate neither one,
  // and the larger shift wins.
  static double shiftBelow(const std::vector<Mover>& movers, double limit, bool& any) {
    double shift = 0;
    any = false;
    for (const Mover& m : movers) {
      if (m.designBottom > limit + kEps) continue;
      bool dominated = false;
      for (const Mover& other : movers)
        if (&other != &m && other.designBottom <= limit + kEps && other.designTop >= m.designBottom - kEps) {
          dominated = true;
          break;
        }
      if (dominated) continue;
      shift = any ? std::max(shift, m.shiftOut) : m.shiftOut;
      any = true;
    }
    return shift;
  }

  Layout layoutObjects(std::vector<std::unique_ptr<Object>>& objects, Report& ctx, double x0, double y0, Frag& f) {
    Layout out;
    std::vector<Object*> order;
    order.reserve(objects.size());
    for (auto& o : objects) order.push_back(o.get());
    // Objects are processed top-down, so every mover above an object is known before it is placed.
    // The stable sort keeps layout order for equal tops.
    std::stable_sort(order.begin(), order.end(), [](Object* a, Object* b) { return a->top < b->top; });
    std::vector<Mover> movers;
    for (Object* o : order) {
      bool any = false;
      const double shift = shiftBelow(movers, o->top, any);
      const double top = y0 + o->top + shift;
      const bool stretches = o->stretch && (o->kind == ObjectKind::DBMemo || o->kind == ObjectKind::Region ||
                                            o->kind == ObjectKind::SubReport);
      if (!o->visible) {
        // A hidden stretching object gives up its whole design height, so the objects below it
        // move up. A hidden fixed object keeps its space.
        if (stretches) movers.push_back({o->top, o->top + o->height, shift - o->height});
        continue;
      }
      const double h = renderObject(*o, ctx, x0 + o->left, top, f);
      if (stretches) movers.push_back({o->top, o->top + o->height, shift + h - o->height});
      out.contentBottom = std::max(out.contentBottom, top - y0 + h);
    }
    if (!movers.empty()) {
      // A limit beyond any object gives the shift of the container's own foot.
      out.bottomShift = shiftBelow(movers, 1e9, out.anyStretch);
    }
    return out;
  }

  double renderBand(Band& b, Report& ctx, double x0, double y0, Frag& f) {
    const Layout l = layoutObjects(b.objects, ctx, x0, y0, f);
    double h = b.height;
    // With autoHeight, the band grows or shrinks by that foot shift, but not below 0 and never
    // above its actual content.
    if (b.autoHeight) h = std::max(0.0, b.height + (l.anyStretch ? l.bottomShift : 0.0));
    return std::max(h, l.contentBottom);
  }

  // A child layout's rows, in columns filled left to right. Nothing when the
  // sub-list is empty; the master's band still prints.
  double renderSubReport(Object& o, Report& child, double x, double y, Frag& f) {
    Pipeline* p = child.pipeline;
    // open runs on every print, so a table pipeline starts at row 0 with its filter rebuilt for
    // the parent's current row.
    const std::size_t n = p ? (p->open(), p->rowCount()) : 0;
    if (n == 0) return 0;
    // The child's sums restart each time the sub-report prints.
    resetCalcs(child, nullptr);
    double h = 0;
    auto band = [&](Band* b, double bx, double by) -> double {
      if (!b) return 0;
      // beforePrint may hide the band. Then it takes no space and afterPrint does not fire.
      if (b->beforePrint) b->beforePrint(child, b);
      if (!b->visible) return 0;
      const double bh = renderBand(*b, child, bx, by, f);
      if (b->afterPrint) b->afterPrint(child, b);
      return bh;
    };
    h += band(child.title.get(), x, y);
    const int cols = std::max(1, o.columns);
    // For example, a 180 mm box with 3 columns gives 60 mm columns, and row 4 lands in column 1 of
    // the second line.
    const double colWidth = o.width / cols;
    double lineTop = y + h, lineHeight = 0;
    for (std::size_t i = 0; i < n; ++i) {
      p->moveTo(i);
      accumulate(child);
      const int col = static_cast<int>(i % cols);
      if (col == 0 && i > 0) {
        lineTop += lineHeight;
        lineHeight = 0;
        // Each new line of columns is a point where a page may end.
        f.breaks.push_back(lineTop);
      }
      lineHeight = std::max(lineHeight, band(child.detail.get(), x + col * colWidth, lineTop));
    }
    // Each line is as tall as its tallest detail band. The total is measured from the sub-report's
    // top, title included.
    h = lineTop + lineHeight - y;
    f.breaks.push_back(y + h);
    h += band(child.summary.get(), x, y + h);
    return h;
  }

  // ------------------------------------------------------------ pages

  void emitPart(const Frag& f, double from, double to, double at) {
    for (const Op& op : f.ops) {
      // Ops are assigned to a part by their top alone. An op that starts before `to` goes into
      // this part whole, even if it runs past it.
      if (op.y < from - kEps || op.y >= to - kEps) continue;
      Op copy = op;
      copy.y = static_cast<float>(op.y - from + at);
      if (op.kind == Op::Text) {
        copy.a = static_cast<std::uint32_t>(cur->chars.size());
        cur->chars.append(QStringView(f.chars).mid(op.a, op.b));
      }
      cur->ops.push_back(copy);
    }
  }

  // Places a laid-out band at the current position, splitting it at its break
  // points or moving it to a new page when it does not fit.
  void flow(Frag& f) {
    double offset = 0;
    // Sorted so the loop below ends on the farthest break that still fits.
    std::sort(f.breaks.begin(), f.breaks.end());
    for (;;) {
      const double remaining = f.height - offset;
      const double avail = bodyBottom - y;
      // The rest of the band fits, so it is emitted and flow is done.
      if (remaining <= avail + kEps) {
        emitPart(f, offset, f.height + 1e9, y);
        y += remaining;
        return;
      }
      double best = -1;
      for (double b : f.breaks)
        if (b > offset + kEps && b - offset <= avail + kEps) best = b;
      // Emits up to that break, then continues the band at the top of a new page.
      if (best > 0) {
        emitPart(f, offset, best, y);
        offset = best;
        newPage();
        continue;
      }
      // With no usable break, a band that is not already at the top of the body moves to a new
      // page and tries again.
      if (y > bodyTop + kEps) {
        newPage();
        continue;
      }
      // Taller than a page and unbreakable: print what fits, clip the rest.
      emitPart(f, offset, f.height + 1e9, y);
      y += remaining;
      return;
    }
  }

  // Page headers and reprinted group headers are placed unbroken (mayBreak false), because flowing
  // them could start another page from inside startPage.
  void placeBand(Band* b, bool mayBreak = true) {
    if (!b) return;
    if (b->beforePrint) b->beforePrint(r, b);
    if (!b->visible) return;
    Frag& f = acquire();
    f.height = renderBand(*b, r, r.margins.left, 0, f);
    if (mayBreak) {
      flow(f);
    } else {
      emitPart(f, 0, f.height + 1e9, y);
      y += f.height;
    }
    releaseFrag();
    if (b->afterPrint) b->afterPrint(r, b);
  }

  void startPage() {
    cur = std::make_unique<Page>();
    y = r.margins.top;
    // The body stops above the page footer's design height, whatever the footer renders to.
    const double footer = r.pageFooter && r.pageFooter->visible ? r.pageFooter->height : 0;
    bodyBottom = r.pageHeight - r.margins.bottom - footer;
    placeBand(r.pageHeader.get(), false);
    bodyTop = y;
    for (std::size_t g = 0; g < r.groups.size(); ++g)
      if (groupOpen[g] && r.groups[g].reprintHeaderOnNewPage) placeBand(r.groups[g].header.get(), false);
    bodyTop = y;
  }

  void endPage() {
    if (Band* b = r.pageFooter.get()) {
      if (b->beforePrint) b->beforePrint(r, b);
      if (b->visible) {
        // The footer is pinned to the page bottom by its design height and emitted without flow.
        y = r.pageHeight - r.margins.bottom - b->height;
        Frag& f = acquire();
        f.height = renderBand(*b, r, r.margins.left, 0, f);
        emitPart(f, 0, f.height + 1e9, y);
        releaseFrag();
      }
      if (b->afterPrint) b->afterPrint(r, b);
    }
    // Trims spare capacity, since finished pages are kept for the rest of the run.
    cur->ops.shrink_to_fit();
    cur->chars.squeeze();
    pages.push_back(std::move(cur));
    emit run.pageAdded(static_cast<int>(pages.size()) - 1);
  }

  void newPage() {
    endPage();
    startPage();
  }

  // ------------------------------------------------------------ the run

  void begin() {
    // Font and image indexes restart here, matching the ops of the pages generated from now on.
    registerFontSubstitutions();
    pages.clear();
    released = 0;
    cancelled = false;
    fonts.clear();
    images.clear();
    imageIds.clear();
    calcs.clear();
    fieldCols.clear();
    const QDateTime now = QDateTime::currentDateTime();
    // The time is read once, so every page shows the same print time.
    printDateTime = now.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    printDate = now.toString(QStringLiteral("dd/MM/yyyy"));
    groupOpen.assign(r.groups.size(), false);
    phase = Phase::Rows;

    // The report's handler runs before the pipeline is opened and counted.
    if (r.beforePrint) r.beforePrint(r, nullptr);
    Pipeline* p = r.pipeline;
    if (p) p->open();
    // Without a pipeline there is one pass, so title, detail and summary print once.
    rows = p ? p->rowCount() : 1;
    row = 0;
    groupCols.clear();
    if (p && rows > 0) {
      for (const Group& g : r.groups) {
        const int c = p->fieldIndex(g.breakField);
        // A missing break field aborts the run. step marks it Failed and rethrows.
        if (c < 0) throw LayoutError("Layout " + r.name + ": group break field not found: " + g.breakField);
        groupCols.push_back(c);
      }
    } else {
      groupCols.assign(r.groups.size(), -1);
    }
    resetCalcs(r, nullptr);
    // The first page, with its header, exists before the title flows onto it.
    startPage();
    placeBand(r.title.get());
  }

  // First group level whose break value differs between two rows.
  std::size_t changedLevel(std::size_t a, std::size_t b) const {
    // Example with groups Country then City: rows (FR, Paris) and (FR, Lyon) give 1, so only the
    // City group closes and reopens. With no pipeline or an unknown column, the answer is 0 and
    // every group breaks.
    Pipeline* p = r.pipeline;
    for (std::size_t g = 0; g < groupCols.size(); ++g)
      if (!p || groupCols[g] < 0 || !(p->value(a, groupCols[g]) == p->value(b, groupCols[g]))) return g;
    return groupCols.size();
  }

  void processRow(std::size_t i) {
    Pipeline* p = r.pipeline;
    if (p) p->moveTo(i);
    const std::size_t G = r.groups.size();
    // The first row opens every group. Otherwise each group from the changed level inward opens
    // again.
    const std::size_t start = i == 0 ? 0 : changedLevel(i - 1, i);
    for (std::size_t g = start; g < G; ++g) {
      // Sums tied to a group are cleared just before its header, so the header and what follows
      // count from this row.
      resetCalcs(r, &r.groups[g].name);
      groupOpen[g] = true;
      placeBand(r.groups[g].header.get());
    }
    // The row is added before the detail prints, so running sums include it.
    accumulate(r);
    placeBand(r.detail.get());
    // After the last row every group closes. Otherwise groups from the changed level inward close,
    // innermost first.
    const std::size_t end = i + 1 >= rows ? 0 : changedLevel(i, i + 1);
    // Counting down with g-- > end stops cleanly at end, including 0, without wrapping the
    // unsigned index.
    for (std::size_t g = G; g-- > end;) {
      placeBand(r.groups[g].footer.get());
      groupOpen[g] = false;
    }
  }

  // Stops once n more pages are complete. One row may complete several pages, so the target can be
  // exceeded. After the last row, the summary and the final page footer finish the run.
  bool step(int n) {
    if (phase == Phase::Done || phase == Phase::Failed) return false;
    try {
      if (phase == Phase::Idle) begin();
      // A count below 1 is treated as 1.
      const std::size_t target = pages.size() + static_cast<std::size_t>(std::max(1, n));
      while (phase == Phase::Rows && pages.size() < target) {
        if (row < rows) {
          processRow(row++);
          continue;
        }
        placeBand(r.summary.get());
        endPage();
        phase = Phase::Done;
        emit run.finished();
      }
    } catch (...) {
      // Any exception, from a handler, a pipeline or begin, leaves the run Failed before it
      // travels on.
      phase = Phase::Failed;
      throw;
    }
    return phase == Phase::Rows;
  }
};

ReportRun::ReportRun(Report& report, QObject* parent) : QObject(parent), report_(report), s_(std::make_unique<State>(*this, report)) {}

ReportRun::~ReportRun() = default;

void ReportRun::start() {
  // A fresh State drops every page and cache. The next step calls begin again.
  s_ = std::make_unique<State>(*this, report_);
}

bool ReportRun::step(int pages) { return s_->step(pages); }

void ReportRun::generate(const std::function<bool(int)>& progress) {
  // progress sees the page count after each step. A false return marks the run cancelled and Done,
  // so complete() stays false.
  while (s_->step(1)) {
    if (progress && !progress(pageCount())) {
      s_->cancelled = true;
      s_->phase = State::Phase::Done;
      return;
    }
  }
  // A last call reports the final page count.
  if (progress) progress(pageCount());
}

void ReportRun::ensurePage(int index) {
  while (pageCount() <= index && s_->step(1)) {
  }
}

bool ReportRun::started() const { return s_->phase != State::Phase::Idle; }
bool ReportRun::complete() const { return s_->phase == State::Phase::Done && !s_->cancelled; }
bool ReportRun::cancelled() const { return s_->cancelled; }
int ReportRun::pageCount() const { return static_cast<int>(s_->pages.size()); }
QSizeF ReportRun::pageSizeMm() const { return QSizeF(report_.pageWidth, report_.pageHeight); }

const Page& ReportRun::page(int index) const {
  // Indexes out of range and pages already released give a shared empty page.
  static const Page empty;
  if (index < 0 || index >= pageCount() || !s_->pages[index]) return empty;
  return *s_->pages[index];
}

void ReportRun::releasePage(int index) {
  if (index >= 0 && index < pageCount() && s_->pages[index]) {
    s_->pages[index].reset();
    ++s_->released;
  }
}

std::size_t ReportRun::memoryBytes() const {
  std::size_t n = 0;
  for (auto& p : s_->pages)
    if (p) n += sizeof(Page) + p->ops.capacity() * sizeof(Op) + static_cast<std::size_t>(p->chars.capacity()) * 2;
  return n;
}

void ReportRun::paintPage(int index, QPainter& p) const {
  const Page& pg = page(index);
  const int count = pageCount();
  p.save();
  // Ops are in mm while glyphs and pens are in font units, so every coordinate below is multiplied
  // by kUnits under this 1/kUnits scale.
  p.scale(1 / kUnits, 1 / kUnits);
  p.setPen(QPen(Qt::black, 0));
  p.setBrush(Qt::NoBrush);
  // Font and pen are only changed when an op needs a different one.
  int curFont = -1;
  double curPen = -1;
  auto useFont = [&](int f) {
    if (f != curFont) {
      p.setFont(s_->fonts[f].font);
      curFont = f;
    }
  };
  for (const Op& op : pg.ops) {
    switch (op.kind) {
      case Op::Text: {
        useFont(op.font);
        const FontEntry& fe = s_->fonts[op.font];
        s_->drawText(p, fe, op.x, op.y + fe.ascent, QStringView(pg.chars).mid(op.a, op.b));
        break;
      }
      case Op::PageNumber:
      case Op::PageNofM: {
        useFont(op.font);
        const FontEntry& fe = s_->fonts[op.font];
        // Page N of M uses the page count at paint time, which is final only once the run is
        // complete.
        const QString s = op.kind == Op::PageNumber ? pageNumberText(index + 1) : pageNofMText(index + 1, count);
        double x = op.x;
        if (op.align != Align::Left) {
          const double adv = fe.width(s) / kUnits;
          x = op.align == Align::Right ? op.x + op.w - adv : op.x + (op.w - adv) / 2;
        }
        s_->drawText(p, fe, x, op.y + fe.ascent, s);
        break;
      }
      case Op::Line: {
        // Micrometres back to mm. The flat cap ends the rule exactly at its endpoints.
        const double w = op.b / 1000.0;
        if (w != curPen) {
          p.setPen(QPen(Qt::black, w * kUnits, Qt::SolidLine, Qt::FlatCap));
          curPen = w;
        }
        p.drawLine(QPointF(op.x * kUnits, op.y * kUnits), QPointF((op.x + op.w) * kUnits, (op.y + op.h) * kUnits));
        break;
      }
      case Op::Image:
        // An image index that does not match a stored image draws nothing.
        if (op.a < s_->images.size())
          p.drawImage(QRectF(op.x * kUnits, op.y * kUnits, op.w * kUnits, op.h * kUnits), s_->images[op.a]);
        break;
    }
  }
  p.restore();
}

}  // namespace trevo::report
