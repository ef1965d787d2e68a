/*
 * Shows a QueryModel in a read-only table and keeps the view's current row and the query's cursor
 * in step both ways. currentChanged moves the query when the user changes row, and followQuery
 * moves the view when the model reports a cursor move. The syncing_ flag marks a move already in
 * progress, so neither direction echoes back into the other. After each model reset, the saved
 * column visibility is put back and the view jumps to the query's current record.
 */
#include "db_grid.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "platform/db/query.h"

namespace trevo::ui {

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), model_(new QueryModel(this)) {
  setModel(model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setTabKeyNavigation(false);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(true);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  QFont bold = horizontalHeader()->font();
  bold.setBold(true);
  horizontalHeader()->setFont(bold);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  verticalHeader()->setFixedWidth(12);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::titleClicked);
  connect(model_, &QueryModel::currentRowChanged, this, &DBGrid::followQuery);
  // A reset shows every column again, so the hidden flags stored in the model's columns are
  // reapplied before the row is followed.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    applyColumnVisibility();
    if (query() && query()->active()) followQuery(static_cast<int>(query()->recNo()));
  });
}

int DBGrid::selectedIndex() const {
  const QModelIndex c = currentIndex();
  return c.isValid() ? c.column() : -1;
}

void DBGrid::setSelectedIndex(int column) {
  // With no current cell the column is picked on row 0; an empty model or an out-of-range column
  // leaves the selection unchanged.
  int row = currentIndex().isValid() ? currentIndex().row() : 0;
  if (row >= model_->rowCount() || column < 0 || column >= model_->columnCount()) return;
  setCurrentIndex(model_->index(row, column));
}

void DBGrid::setColumnVisible(int column, bool visible) {
  model_->setColumnVisible(column, visible);
  setColumnHidden(column, !visible);
}

void DBGrid::applyColumnVisibility() {
  const auto& cols = model_->columns();
  for (int c = 0; c < static_cast<int>(cols.size()); ++c) setColumnHidden(c, !cols[c].visible);
}

void DBGrid::selectNextColumn() {
  const int col = selectedIndex();
  // From the last column, say 4 of 5, it wraps to 0. With no current cell, the -1 also steps to 0.
  setSelectedIndex(col < fieldCount() - 1 ? col + 1 : 0);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  QTableView::mouseDoubleClickEvent(e);
  if (indexAt(e->position().toPoint()).isValid()) emit rowDoubleClicked();
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_ || !current.isValid() || !query() || !query()->active()) return;
  // Only a row change to a row the query is not already on moves the cursor; moving between
  // columns within a row leaves the query alone.
  if (current.row() != previous.row() && static_cast<std::size_t>(current.row()) != query()->recNo()) {
    syncing_ = true;
    query()->moveTo(static_cast<std::size_t>(current.row()));
    syncing_ = false;
  }
}

void DBGrid::followQuery(int row) {
  if (syncing_ || row < 0 || row >= model_->rowCount()) return;
  syncing_ = true;
  int col = selectedIndex();
  // Keeps the user's column while it is still shown. Otherwise it takes the first visible column,
  // or the last column when every earlier one is hidden.
  if (col < 0 || isColumnHidden(col)) {
    col = 0;
    while (col < model_->columnCount() - 1 && isColumnHidden(col)) ++col;
  }
  setCurrentIndex(model_->index(row, col));
  syncing_ = false;
}

}  // namespace trevo::ui
