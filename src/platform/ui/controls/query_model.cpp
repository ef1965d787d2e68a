/*
 * Presents the current data set of a subscribed data source as a flat table. Data source events
 * drive it: opening or closing resets the model and reports the cursor row, and a cursor move only
 * reports the row. A cached edit repaints every cell, and the source's destruction makes the model
 * forget it. Columns come from the explicit GridColumn list, each bound to a field by name, or
 * from the query's own fields when that list is empty; fieldOf maps model columns to fields.
 * Check-box columns show "1" as ticked and write ticks into the query's change cache.
 */
#include "query_model.h"

#include "platform/db/data_source.h"
#include "platform/db/qt_value.h"
#include "platform/db/query.h"

namespace trevo::ui {

using db::DataEvent;

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

QueryModel::~QueryModel() {
  // Unsubscribes so the source never calls back into a destroyed model.
  if (ds_) ds_->unsubscribe(sub_);
}

void QueryModel::setDataSource(db::DataSource* ds) {
  if (ds_ == ds) return;
  // The source is swapped inside a reset, so attached views ask for every count and value again
  // afterwards.
  beginResetModel();
  if (ds_) ds_->unsubscribe(sub_);
  ds_ = ds;
  if (ds_) sub_ = ds_->subscribe([this](DataEvent e) { onEvent(static_cast<int>(e)); });
  endResetModel();
}

db::Query* QueryModel::query() const { return ds_ ? ds_->dataSet() : nullptr; }

bool QueryModel::active() const {
  auto* q = query();
  return q && q->active();
}

void QueryModel::onEvent(int ev) {
  switch (static_cast<DataEvent>(ev)) {
    case DataEvent::Opened:
    case DataEvent::Closed:
      beginResetModel();
      endResetModel();
      // The row is emitted after endResetModel, so a grid following it already sees the new row
      // count.
      if (active()) emit currentRowChanged(static_cast<int>(query()->recNo()));
      break;
    case DataEvent::RowChanged:
      if (active()) emit currentRowChanged(static_cast<int>(query()->recNo()));
      break;
    case DataEvent::DataEdited:
      if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
      break;
    case DataEvent::Destroyed:
      beginResetModel();
      ds_ = nullptr;
      // The source is gone, so it is dropped without unsubscribing; with ds_ null the destructor
      // skips the unsubscribe.
      sub_ = -1;
      endResetModel();
      break;
  }
}

void QueryModel::setColumns(std::vector<GridColumn> cols) {
  beginResetModel();
  cols_ = std::move(cols);
  endResetModel();
}

void QueryModel::setColumnVisible(int column, bool visible) {
  if (column >= 0 && column < static_cast<int>(cols_.size())) cols_[column].visible = visible;
}

int QueryModel::fieldOf(int column) const {
  if (!active()) return -1;
  // With no explicit columns the model column is the field index itself, as long as the query has
  // that many fields.
  if (cols_.empty()) return column < query()->fieldCount() ? column : -1;
  if (column < 0 || column >= static_cast<int>(cols_.size())) return -1;
  const auto& name = cols_[column].fieldName;
  // An unbound column, with an empty field name, gives -1 without asking the query.
  return name.empty() ? -1 : query()->fieldIndex(name);
}

int QueryModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !active()) return 0;
  return static_cast<int>(query()->recordCount());
}

int QueryModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  if (!cols_.empty()) return static_cast<int>(cols_.size());
  return active() ? query()->fieldCount() : 0;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !active()) return {};
  const int f = fieldOf(index.column());
  // Check-box columns show no text, only a check state.
  const bool check = !cols_.empty() && cols_[index.column()].checkBox;
  auto text = [&] {
    return f < 0 ? std::string() : query()->valueAt(static_cast<std::size_t>(index.row()), f).toText();
  };
  switch (role) {
    case Qt::DisplayRole:
      if (check) return {};
      return db::qs(text());
    case Qt::CheckStateRole:
      if (!check) return {};
      // Only the exact text "1" counts as ticked; "0", empty or "true" all show as unticked.
      return text() == "1" ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
      if (!colors_) return {};
      CellColors c = colors_(index.row(), index.column());
      const auto& pick = role == Qt::ForegroundRole ? c.text : c.background;
      return pick ? QVariant(*pick) : QVariant();
    }
    default:
      return {};
  }
}

QVariant QueryModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role == Qt::TextAlignmentRole && o == Qt::Horizontal) return int(Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  if (o == Qt::Vertical) return QVariant();
  if (!cols_.empty()) {
    if (section < 0 || section >= static_cast<int>(cols_.size())) return {};
    const auto& c = cols_[section];
    // Only a null title falls back to the field name; a title that is empty but not null is shown
    // empty.
    return c.title.isNull() ? db::qs(c.fieldName) : c.title;
  }
  if (!active() || section >= query()->fieldCount()) return {};
  return db::qs(query()->fieldNames()[section]);
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!cols_.empty() && cols_[index.column()].checkBox) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || cols_.empty() || !cols_[index.column()].checkBox) return false;
  const int f = fieldOf(index.column());
  if (f < 0) return false;
  auto* q = query();
  // The tick lives in the query's change cache only; nothing reaches the database.
  q->moveTo(static_cast<std::size_t>(index.row()));
  // The cursor is put on the clicked row before the write; Checked stores 1, and any other state
  // stores 0.
  q->setFieldValue(f, db::Value(value.toInt() == Qt::Checked ? 1 : 0));
  q->post();
  emit dataChanged(index, index);
  return true;
}

}  // namespace trevo::ui
