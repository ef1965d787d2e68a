/*
 * Sets up the shared word-search dialog with its operator list, with "Contendo" first, its menu
 * captions and the panel's search button. Open hands everything to run with no order field. A
 * search only re-lists. A show focuses the word edit when it can take focus, and Enter with the
 * grid focused confirms the current row.
 */
#include "C_PesquisaGlobal2.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>

#include "platform/ui/app/guard.h"
#include "platform/ui/controls/db_grid.h"
#include "ui_C_PesquisaGlobal2.h"

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : WordSearchDialog(parent), ui_(new Ui::TF_PesquisaGlobal2) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("F_PesquisaGlobal2"));
  searchButton_ = ui_->B_Pesquisa;
  init({{QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("="),
         QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")},
        QStringLiteral("&Pesquisar"),
        QStringLiteral("&Localizar"),
        /*enterMenuOnWholePanel=*/true});
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() {
  DBGrid1->setDataSource(nullptr);
  delete ui_;
}

// The empty last argument means no initial sort column.
trevo::db::Value TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField,
                                          int DefaultOperator, pgStyle Style) {
  return run(SQL, ResultField, DefaultField, DefaultOperator, Style, {});
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*) { search(); }

void TF_PesquisaGlobal2::FormShow(QObject*) {
  // The word edit takes focus only when its panel would show it and it is enabled; otherwise focus
  // stays where the base dialog left it.
  if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled()) Word_Search->setFocus();
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* e) {
  WordSearchDialog::showEvent(e);
  if (!e->spontaneous()) trevo::ui::runGuarded(this, [this] { FormShow(this); });
}

void TF_PesquisaGlobal2::keyPressEvent(QKeyEvent* e) {
  // DBGrid1KeyDown: Enter in the grid confirms (the grid's menu normally
  // takes the key first).
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == DBGrid1) {
    // The key is not passed on to the base class, so Enter confirms and does nothing else.
    trevo::ui::runGuarded(this, [this] { B_OKClick(DBGrid1); });
    return;
  }
  WordSearchDialog::keyPressEvent(e);
}
