#pragma once
// The basic lookup dialog: lists the rows of a statement the caller writes
// into its Query, narrows them by a typed word, re-sorts them by a title
// click, and returns one column of the confirmed row.
#include <QDialog>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/db/query.h"

class QMenu;
namespace Ui {
class TF_PesquisaGlobal;
}
namespace trevo::ui {
class DBGrid;
}

class TF_PesquisaGlobal : public QDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
  ~TF_PesquisaGlobal() override;

  // The caller clears it and adds its statement; with WordSearch it holds a
  // condition "column like :wordsearch".
  trevo::db::Query Query;
  trevo::db::DataSource DataSource1{&Query};

  int ResultField = 1;     // 1-based column returned by Open
  bool WordSearch = false;  // search panel shown and :wordsearch bound

  // Modal run. The value of column ResultField of the confirmed row; null on
  // cancel and on OK over an empty list. Query is closed afterwards.
  trevo::db::Value Open();
  // Any column (1-based) of the row of the last confirmation.
  trevo::db::Value GetResults(int position) const;

  void FormShow(QObject* sender);
  void B_PesquisaClick(QObject* sender);
  void Pesquisar1Click(QObject* sender);
  void Pesquisar2Click(QObject* sender);
  void B_OKClick(QObject* sender);
  void B_CancelaClick(QObject* sender);
  void DBGrid1TitleClick(int column);
  void OrdenaGrid(trevo::ui::DBGrid* grid, int column);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void bindWordSearch();

  Ui::TF_PesquisaGlobal* ui_;
  QMenu* popupMenu1_;
  QMenu* popupMenu2_;
  std::vector<trevo::db::Value> Results;
};
