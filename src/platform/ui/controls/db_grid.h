#pragma once
// Read-only data grid over a query: titles from the column names, a title
// click and a row double click as signals, a selected column, and the grid's
// current row kept in step with the query's cursor both ways.
#include <QTableView>

#include "query_model.h"

namespace trevo::ui {

class DBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit DBGrid(QWidget* parent = nullptr);

  QueryModel* queryModel() const { return model_; }
  void setDataSource(db::DataSource* ds) { model_->setDataSource(ds); }
  db::Query* query() const { return model_->query(); }

  // Column index among the grid's columns; -1 with no row.
  int selectedIndex() const;
  void setSelectedIndex(int column);
  int fieldCount() const { return model_->columnCount(); }

  // Bound columns keep their visibility across re-openings (a model reset
  // would otherwise show every column again).
  void setColumnVisible(int column, bool visible);
  void applyColumnVisibility();

  // Enter steps through the columns and wraps to the first; the row stays.
  void selectNextColumn();

 signals:
  void titleClicked(int column);
  // A double click on a row (never on a title).
  void rowDoubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void followQuery(int row);

  QueryModel* model_;
  bool syncing_ = false;
};

}  // namespace trevo::ui
