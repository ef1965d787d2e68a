/*
 * Implements the layout lookups of Report and the two kinds of pipeline. Report::bands gives the
 * layout order, and findObject and findBand search it, descending into regions and into sub-report
 * layouts. DataSourcePipeline forwards every call to the source's current query and reads an
 * absent or inactive query as empty. TablePipeline serves rows held in memory. Once setMaster has
 * linked it to a master, it shows only the rows whose link columns equal the master's current row.
 * It caches their indexes in visible_ until the master moves, and setMaster and open both clear
 * that cache.
 */
#include <QtGlobal>

#include <algorithm>
#include <cctype>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "report.h"

namespace trevo::report {

namespace {

// The lengths are compared first, so std::equal never reads past b. The cast to unsigned char
// keeps std::tolower defined for bytes above 127.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Declared ahead because findIn and findInObject call each other.
Object* findIn(std::vector<std::unique_ptr<Object>>& objects, std::string_view name);

// Depth first: the object itself, then a region's children, then a sub-report's whole layout
// through its own findObject. Object names are compared exactly, not case-insensitively.
Object* findInObject(Object& o, std::string_view name) {
  if (o.name == name) return &o;
  if (Object* c = findIn(o.children, name)) return c;
  if (o.child) return o.child->findObject(name);
  return nullptr;
}

Object* findIn(std::vector<std::unique_ptr<Object>>& objects, std::string_view name) {
  for (auto& o : objects)
    if (Object* f = findInObject(*o, name)) return f;
  return nullptr;
}

// Collects only the child layouts that sit directly in these objects or their regions. Deeper
// levels are reached because findBand recurses into each child it gets.
void collectSubReports(std::vector<std::unique_ptr<Object>>& objects, std::vector<Report*>& out) {
  for (auto& o : objects) {
    if (o->child) out.push_back(o->child.get());
    collectSubReports(o->children, out);
  }
}

}  // namespace

Report::Report() = default;
Report::~Report() = default;

// Group headers are added outermost first and group footers innermost first, which matches how
// they print around the detail. Null bands are skipped.
std::vector<Band*> Report::bands() {
  std::vector<Band*> out;
  auto add = [&](const std::unique_ptr<Band>& b) {
    if (b) out.push_back(b.get());
  };
  add(title);
  add(pageHeader);
  for (auto& g : groups) add(g.header);
  add(detail);
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) add(it->footer);
  add(summary);
  add(pageFooter);
  return out;
}

Object* Report::findObject(std::string_view objectName) {
  for (Band* b : bands())
    if (Object* o = findIn(b->objects, objectName)) return o;
  return nullptr;
}

// This layout's bands are searched before any child layout, so a name used in both resolves to the
// parent's band.
Band* Report::findBand(std::string_view bandName) {
  for (Band* b : bands())
    if (b->name == bandName) return b;
  for (Band* b : bands()) {
    std::vector<Report*> subs;
    collectSubReports(b->objects, subs);
    for (Report* r : subs)
      if (Band* f = r->findBand(bandName)) return f;
  }
  return nullptr;
}

Object& Report::object(std::string_view objectName) {
  if (Object* o = findObject(objectName)) return *o;
  throw std::out_of_range("Report object not found: " + std::string(objectName));
}

// ---------------------------------------------------------------- pipelines

db::Value Pipeline::value(std::string_view field) const {
  const int col = fieldIndex(field);
  // A current row at or past rowCount(), including any row of an empty pipeline, reads as null
  // rather than being passed on.
  if (col < 0 || current() >= rowCount()) return db::Value();
  return value(current(), col);
}

db::Query* DataSourcePipeline::query() const {
  db::Query* q = source_.dataSet();
  // An inactive query is treated like a missing one, so every accessor below falls back to its
  // empty answer.
  return q && q->active() ? q : nullptr;
}

std::size_t DataSourcePipeline::rowCount() const {
  db::Query* q = query();
  return q ? q->recordCount() : 0;
}

void DataSourcePipeline::moveTo(std::size_t row) {
  // The query is only told to move when it is not already on that row.
  if (db::Query* q = query(); q && q->recNo() != row) q->moveTo(row);
}

std::size_t DataSourcePipeline::current() const {
  db::Query* q = query();
  return q ? q->recNo() : 0;
}

int DataSourcePipeline::fieldIndex(std::string_view name) const {
  db::Query* q = query();
  return q ? q->fieldIndex(name) : -1;
}

db::Value DataSourcePipeline::value(std::size_t row, int col) const {
  db::Query* q = query();
  return q ? q->valueAt(row, col) : db::Value();
}

TablePipeline::TablePipeline(std::vector<std::string> fields, std::vector<std::vector<db::Value>> rows)
    : fields_(std::move(fields)), rows_(std::move(rows)) {}

void TablePipeline::setMaster(Pipeline* master, std::vector<std::pair<std::string, std::string>> childToMaster) {
  master_ = master;
  links_.clear();
  // Link names are resolved to column indexes once. An unknown name on either side stays -1, and
  // refilter then matches no row. An empty link list matches every row.
  for (auto& [c, m] : childToMaster) links_.emplace_back(fieldIndex(c), master ? master->fieldIndex(m) : -1);
  // The sentinel cannot equal any master row, so the next read always rebuilds visible_.
  filteredFor_ = static_cast<std::size_t>(-1);
}

void TablePipeline::open() {
  cur_ = 0;
  filteredFor_ = static_cast<std::size_t>(-1);
}

// Rebuilds the index list at most once per master row. For example, with the master on row 2,
// visible_ holds the indexes of the rows linked to row 2, and later reads on row 2 reuse it. A
// master positioned past its end leaves the list empty.
void TablePipeline::refilter() const {
  if (!master_) return;
  const std::size_t m = master_->current();
  if (m == filteredFor_) return;
  filteredFor_ = m;
  visible_.clear();
  if (m >= master_->rowCount()) return;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    bool match = true;
    for (auto [c, mc] : links_)
      if (c < 0 || mc < 0 || !(rows_[r][c] == master_->value(m, mc))) { match = false; break; }
    if (match) visible_.push_back(r);
  }
}

std::size_t TablePipeline::rowCount() const {
  if (!master_) return rows_.size();
  refilter();
  return visible_.size();
}

int TablePipeline::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (sameName(fields_[i], name)) return static_cast<int>(i);
  return -1;
}

// With a master, row counts within the visible sub-list and is mapped to its index in rows_ before
// the bounds check.
db::Value TablePipeline::value(std::size_t row, int col) const {
  if (master_) {
    refilter();
    if (row >= visible_.size()) return db::Value();
    row = visible_[row];
  }
  if (row >= rows_.size() || col < 0 || col >= static_cast<int>(fields_.size())) return db::Value();
  return rows_[row][col];
}

}  // namespace trevo::report
