#pragma once
#include "word_search_dialog.h"

namespace Ui {
class TF_PesquisaGlobal5;
}

// Word-search lookup with an initial sort column, a hidden ROWID column and
// a search that confirms a single match by itself.
//
// ROWID: the dialog knows the row-identity column only by its name, ROWID
// in any letter case, whatever the backend. On SQLite a caller's
// "SELECT ROWID, ..." over a table yields it as is; on PostgreSQL, which has
// no ROWID, a caller that wants one selects a key under that name (the
// column is only hidden and left out of the search list, never used).
class TF_PesquisaGlobal5 : public trevo::lookup::WordSearchDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
  ~TF_PesquisaGlobal5() override;

  trevo::db::Value Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                        pgStyle Style, const std::string& OrderField);

  // Mode flag read by the show step: 1 after an Open in word-search style.
  int Tag = 0;

  void B_LocalizaClick(QObject* sender);
  void Word_SearchChange(const QString& text);
  void FormShow(QObject* sender);

 protected:
  void searchClick(QObject* sender) override { B_LocalizaClick(sender); }
  void afterOpen(pgStyle style) override;
  void showEvent(QShowEvent* e) override;

 private:
  void hideRowIdColumns();

  Ui::TF_PesquisaGlobal5* ui_;
};
