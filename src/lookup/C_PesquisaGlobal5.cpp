/*
 * Sets up the shared word-search dialog with "Iniciado" first and B_Localiza as its search button.
 * A column named ROWID in any letter case is dropped from the field list after a word-search Open
 * and is hidden in the grid after each reset of the grid's model. A search that finds exactly one
 * row confirms it at once. An empty word disables the search button. Tag carries the Open style
 * into the show step, which then focuses either the word edit or the grid.
 */
#include "C_PesquisaGlobal5.h"

#include <QComboBox>
#include <QLineEdit>
#include <QShowEvent>

#include "platform/db/qt_value.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/controls/db_grid.h"
#include "ui_C_PesquisaGlobal5.h"

namespace {
// The comparison ignores letter case, so "rowid" and "RowId" both match.
bool isRowId(const QString& name) { return name.toUpper() == QLatin1String("ROWID"); }
}  // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : WordSearchDialog(parent), ui_(new Ui::TF_PesquisaGlobal5) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("F_PesquisaGlobal5"));
  searchButton_ = ui_->B_Localiza;
  init({{QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"), QStringLiteral("="),
         QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")},
        QStringLiteral("&Localizar"),
        QStringLiteral("Localizar"),
        /*enterMenuOnWholePanel=*/false});
  // Each edit of the word re-enables or disables the search button through Word_SearchChange.
  trevo::ui::connectHandler(Word_Search, &QLineEdit::textChanged, this,
                            [this](const QString& t) { Word_SearchChange(t); });
  // After every opening of the query, whatever opened it.
  connect(DBGrid1->queryModel(), &QAbstractItemModel::modelReset, this, [this] { hideRowIdColumns(); });
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
  // The grid must stop listening while this object is still whole.
  DBGrid1->setDataSource(nullptr);
  delete ui_;
}

trevo::db::Value TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField,
                                          int DefaultOperator, pgStyle Style, const std::string& OrderField) {
  return run(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField);
}

void TF_PesquisaGlobal5::afterOpen(pgStyle style) {
  // Tag is written on every Open, so a non-word-search Open after a word-search one sends focus
  // back to the grid.
  Tag = style == pgWordSearch ? 1 : 0;
  if (style != pgWordSearch) return;
  // The default entry was chosen counting ROWID; removing it must not move
  // the choice to a neighbour, and choosing ROWID itself means no column.
  for (int i = ComboBox1->count() - 1; i >= 0; --i) {
    // Walking from the last entry down means a removal never shifts an index still to be visited.
    if (!isRowId(ComboBox1->itemText(i))) continue;
    const int current = ComboBox1->currentIndex();
    ComboBox1->removeItem(i);
    // With entries [A, ROWID, B] and B current at index 2, removing index 1 makes the current
    // index 1, which is still B. If ROWID itself was current, the result is -1, which selects no
    // column.
    ComboBox1->setCurrentIndex(current == i ? -1 : current > i ? current - 1 : current);
  }
}

// Hiding goes by header text, so it holds for whatever statement the reset brought in.
void TF_PesquisaGlobal5::hideRowIdColumns() {
  const auto* model = DBGrid1->queryModel();
  for (int c = 0; c < model->columnCount(); ++c)
    DBGrid1->setColumnHidden(c, isRowId(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) {
  search();
  // An empty result leaves the dialog open with no row to confirm.
  if (Query.isEmpty()) return;
  Query.first();
  if (Query.recordCount() >= 2) {
    Query.first();
    // Several rows: the user picks; whatever started the search stops here.
    trevo::ui::abortSilently();
  }
  // Reached with a single match, which is confirmed straight away.
  B_OKClick(searchButton());
}

// An empty word disables the search button.
void TF_PesquisaGlobal5::Word_SearchChange(const QString& text) { searchButton()->setEnabled(!text.isEmpty()); }

void TF_PesquisaGlobal5::FormShow(QObject*) {
  if (Tag == 1) {
    Word_Search->setFocus();
    // Selecting the text means typing replaces the previous word.
    Word_Search->selectAll();
  } else {
    DBGrid1->setFocus();
  }
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* e) {
  WordSearchDialog::showEvent(e);
  if (!e->spontaneous()) trevo::ui::runGuarded(this, [this] { FormShow(this); });
}
