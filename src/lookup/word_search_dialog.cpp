/*
 * Implements the shared word-search lookup. init finds the named widgets of the derived layout,
 * builds both context menus and wires buttons, grid signals and the search box's key filter. run
 * wraps the caller's statement, opens it, prepares the search controls by style and returns one
 * field after the modal run. search and DBGrid1TitleClick rewrite the query's current statement
 * through the lookup_sql helpers and re-open it, so each step builds on the last.
 */
#include "word_search_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

#include "lookup_sql.h"
#include "platform/db/qt_value.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/app/seams.h"
#include "platform/ui/controls/db_grid.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/keys.h"
#include "platform/ui/controls/wait_cursor.h"
#include "grid_menu.h"

namespace trevo::lookup {

WordSearchDialog::WordSearchDialog(QWidget* parent) : QDialog(parent) { Query.name = "Query"; }

WordSearchDialog::~WordSearchDialog() { Query.close(); }

std::string WordSearchDialog::Predicado(const QString& operador, const QString& valor) {
  return ::trevo::lookup::Predicado(db::ss(operador), db::ss(valor));
}

// Every widget is found by object name, so the derived layout must already hold these names when
// this runs.
void WordSearchDialog::init(const Traits& t) {
  panel_ = findChild<QWidget*>(QStringLiteral("Panel1"));
  ComboBox1 = findChild<QComboBox*>(QStringLiteral("ComboBox1"));
  ComboBox2 = findChild<QComboBox*>(QStringLiteral("ComboBox2"));
  Word_Search = findChild<QLineEdit*>(QStringLiteral("Word_Search"));
  RadioMaiuscula = findChild<QRadioButton*>(QStringLiteral("RadioMaiuscula"));
  RadioMinuscula = findChild<QRadioButton*>(QStringLiteral("RadioMinuscula"));
  DBGrid1 = findChild<ui::DBGrid*>(QStringLiteral("DBGrid1"));
  auto* ok = findChild<QToolButton*>(QStringLiteral("B_OK"));
  auto* cancel = findChild<QToolButton*>(QStringLiteral("B_Cancela"));
  // searchButton_ is not looked up here; the derived class must set it before init, since it is
  // styled and connected below.
  for (auto* b : {ok, cancel, searchButton_}) ui::makeToolbarButton(b);

  ComboBox2->clear();
  // The derived class's captions, in order; run's defaultOperator counts them from 1.
  ComboBox2->addItems(t.operators);
  DBGrid1->setDataSource(&DataSource1);

  PopupMenu1 = new QMenu(this);
  Pesquisar1 = fillGridMenu(PopupMenu1, t.searchItemCaption, [this] { Pesquisar1Click(this); },
                            [this] { B_OKClick(this); }, [this] { B_CancelaClick(this); });
  ui::attachContextMenu(this, PopupMenu1);
  ui::attachContextMenu(DBGrid1, PopupMenu1);

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  ui::addMenuItem(PopupMenu2, QStringLiteral("Localizar1"), t.enterItemCaption, ui::enterKeys(),
                  [this] { Localizar1Click(this); });
  ui::attachContextMenu(t.enterMenuOnWholePanel ? panel_ : static_cast<QWidget*>(Word_Search), PopupMenu2);

  ui::connectHandler(ok, &QToolButton::clicked, this, [this, ok] { B_OKClick(ok); });
  ui::connectHandler(cancel, &QToolButton::clicked, this, [this, cancel] { B_CancelaClick(cancel); });
  ui::connectHandler(searchButton_, &QToolButton::clicked, this, [this] { searchClick(searchButton_); });
  ui::connectHandler(DBGrid1, &ui::DBGrid::rowDoubleClicked, this, [this] { B_OKClick(DBGrid1); });
  ui::connectHandler(DBGrid1, &ui::DBGrid::titleClicked, this, [this](int col) { DBGrid1TitleClick(col); });

  // The search box's own Enter: the context menu takes the key first, so
  // this only acts where no menu item claims it.
  struct KeyDown : QObject {
    WordSearchDialog* d;
    explicit KeyDown(WordSearchDialog* dlg) : QObject(dlg), d(dlg) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      // Returning false passes every key on to the line edit after the handler has run.
      if (e->type() == QEvent::KeyPress) ui::runGuarded(o, [&] { d->Word_SearchKeyDown(o, *static_cast<QKeyEvent*>(e)); });
      return false;
    }
  };
  Word_Search->installEventFilter(new KeyDown(this));
}

db::Value WordSearchDialog::run(const std::string& sql, int resultField, int defaultField, int defaultOperator,
                                pgStyle style, const std::string& orderField) {
  // The guard closes the query however run leaves (accept, cancel or exception); the returned
  // value is read before it runs.
  struct CloseQuery {
    db::Query& q;
    ~CloseQuery() { q.close(); }
  } closeQuery{Query};
  Query.close();
  // Example: for select id, nome from t the lines are SELECT * FROM (, the statement, ), and the
  // two markers, so search and sort start with empty regions.
  std::vector<std::string> lines{"SELECT * FROM (", sql, ")", std::string(kWhereMarker), std::string(kOrderMarker)};
  if (!orderField.empty()) lines.push_back("ORDER BY \"" + trimControl(orderField) + "\"");
  Query.setSql(std::move(lines));
  Query.open();

  const bool words = style == pgWordSearch;
  searchButton_->setVisible(words);
  panel_->setVisible(words);
  Pesquisar1->setEnabled(words);
  if (words) {
    ComboBox1->clear();
    for (const auto& n : Query.fieldNames()) ComboBox1->addItem(db::qs(n));
    // A position outside 1 to the count, such as 0, leaves no item chosen (index -1).
    ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1 : -1);
    ComboBox2->setCurrentIndex(defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1
                                                                                            : -1);
  }
  afterOpen(style);

  // Cancel, a closed or empty result, or a resultField outside 1 to the field count all give an
  // empty value; otherwise the current row's field comes back.
  if (ui::execModal(*this) != QDialog::Accepted) return db::Value();
  if (!Query.active() || Query.isEmpty() || resultField < 1 || resultField > Query.fieldCount()) return db::Value();
  return Query.field(resultField - 1).value();
}

void WordSearchDialog::search() {
  ui::SqlWaitCursor wait;
  // Maiúsculas wins over Minúsculas; neither checked means Identical.
  const LetterCase lc = RadioMaiuscula->isChecked()   ? LetterCase::Upper
                        : RadioMinuscula->isChecked() ? LetterCase::Lower
                                                      : LetterCase::Identical;
  // Works on the statement as last set, so the order region survives and only the condition is
  // replaced.
  Query.setSql(withSearch(Query.sql(), db::ss(ComboBox1->currentText()), lc, db::ss(ComboBox2->currentText()),
                          db::ss(Word_Search->text())));
  Query.open();
}

void WordSearchDialog::DBGrid1TitleClick(int column) {
  ui::SqlWaitCursor wait;
  // fieldOf maps the view column to a query field; a column with no field (negative) sorts
  // nothing.
  const int field = DBGrid1->queryModel()->fieldOf(column);
  if (field < 0) return;
  // withOrder keeps the condition region, so sorting keeps the current search.
  Query.setSql(withOrder(Query.sql(), Query.fieldNames()[field]));
  Query.open();
}

void WordSearchDialog::B_OKClick(QObject*) { accept(); }
void WordSearchDialog::B_CancelaClick(QObject*) { reject(); }

// F3 and Enter search whatever the search button's state.
void WordSearchDialog::Pesquisar1Click(QObject*) { searchClick(searchButton_); }

void WordSearchDialog::Localizar1Click(QObject*) {
  searchClick(searchButton_);
  // Unlike Pesquisar1Click, focus then moves to the grid.
  DBGrid1->setFocus();
}

void WordSearchDialog::Word_SearchKeyDown(QObject*, QKeyEvent& key) {
  // Both the main Return and the keypad Enter search.
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) searchClick(searchButton_);
}

}  // namespace trevo::lookup
