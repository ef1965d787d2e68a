#pragma once
// Table model over the rows of a query, fed by a data source: it follows the
// query's opening, closing, cursor moves and cached edits.
#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trevo::db {
class DataSource;
class Query;
}  // namespace trevo::db

namespace trevo::ui {

// One column of a grid bound to a field by name. Without any bound columns
// the model shows every field of the query, titled by its name.
struct GridColumn {
  std::string fieldName;  // empty: unbound, shows nothing
  QString title;          // empty: the field name
  bool checkBox = false;  // value "1" ticked, anything else not; editable
  bool visible = true;
};

struct CellColors {
  std::optional<QColor> text;
  std::optional<QColor> background;
};

class QueryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit QueryModel(QObject* parent = nullptr);
  ~QueryModel() override;

  void setDataSource(db::DataSource* ds);
  db::DataSource* dataSource() const { return ds_; }
  db::Query* query() const;

  // Explicit columns; an empty list returns to "every field".
  void setColumns(std::vector<GridColumn> cols);
  const std::vector<GridColumn>& columns() const { return cols_; }
  // Changes a bound column's visibility without resetting the model.
  void setColumnVisible(int column, bool visible);
  // Field index behind a model column, -1 when unbound or absent.
  int fieldOf(int column) const;

  // Per-cell colours, asked for every painted cell.
  using ColorFn = std::function<CellColors(int row, int column)>;
  void setCellColors(ColorFn fn) { colors_ = std::move(fn); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  // The query's cursor moved (by code or by the grid).
  void currentRowChanged(int row);

 private:
  void onEvent(int e);
  bool active() const;

  db::DataSource* ds_ = nullptr;
  int sub_ = -1;
  std::vector<GridColumn> cols_;
  ColorFn colors_;
};

}  // namespace trevo::ui
