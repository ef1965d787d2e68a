#pragma once
#include "word_search_dialog.h"

namespace Ui {
class TF_PesquisaGlobal2;
}

// Word-search lookup: "Contendo" is the first operator, the search button
// sits in the search panel, and a search only re-lists.
class TF_PesquisaGlobal2 : public trevo::lookup::WordSearchDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
  ~TF_PesquisaGlobal2() override;

  // Value of column ResultField (1-based) of the confirmed row; null on
  // cancel and on OK over an empty list. A statement the database rejects
  // fails here, before the dialog shows.
  trevo::db::Value Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                        pgStyle Style);

  void B_PesquisaClick(QObject* sender);
  void FormShow(QObject* sender);

 protected:
  void searchClick(QObject* sender) override { B_PesquisaClick(sender); }
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  Ui::TF_PesquisaGlobal2* ui_;
};
