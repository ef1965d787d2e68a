/*
 * A lookup dialog that lists the rows of the statement the caller put in Query, narrowed by a
 * typed word bound to the WordSearch parameter, and returns one column of the confirmed row. Open
 * runs it modally. A programmatic show lets FormShow set up the search panel and reopen Query. The
 * search button and both menus rebind the word and reopen Query. A title click rewrites the grid's
 * SQL with an order and then puts back its parameter values. Results keeps the last confirmed row
 * for GetResults.
 */
#include "C_PesquisaGlobal.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>

#include "lookup_sql.h"
#include "platform/db/error.h"
#include "platform/db/qt_value.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/app/seams.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/keys.h"
#include "platform/ui/controls/wait_cursor.h"
#include "ui_C_PesquisaGlobal.h"
#include "grid_menu.h"

using namespace trevo;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent)
    : QDialog(parent), ui_(new Ui::TF_PesquisaGlobal), popupMenu1_(new QMenu(this)), popupMenu2_(new QMenu(this)) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("F_PesquisaGlobal"));
  Query.name = "Query";
  for (auto* b : {ui_->B_OK, ui_->B_Cancela, ui_->B_Pesquisa}) ui::makeToolbarButton(b);
  ui_->DBGrid1->setDataSource(&DataSource1);

  lookup::fillGridMenu(popupMenu1_, QStringLiteral("&Pesquisar"), [this] { Pesquisar1Click(this); },
                       [this] { B_OKClick(this); }, [this] { B_CancelaClick(this); });
  ui::attachContextMenu(ui_->DBGrid1, popupMenu1_);

  popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
  ui::addMenuItem(popupMenu2_, QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"), ui::enterKeys(),
                  [this] { Pesquisar2Click(this); });
  ui::attachContextMenu(ui_->Panel1, popupMenu2_);

  ui::connectHandler(ui_->B_OK, &QToolButton::clicked, this, [this] { B_OKClick(ui_->B_OK); });
  ui::connectHandler(ui_->B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(ui_->B_Cancela); });
  ui::connectHandler(ui_->B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(ui_->B_Pesquisa); });
  ui::connectHandler(ui_->DBGrid1, &ui::DBGrid::rowDoubleClicked, this, [this] { B_OKClick(ui_->DBGrid1); });
  ui::connectHandler(ui_->DBGrid1, &ui::DBGrid::titleClicked, this, [this](int col) { DBGrid1TitleClick(col); });
}

// The grid loses its data source before Query closes, so it holds nothing bound to Query during
// teardown.
TF_PesquisaGlobal::~TF_PesquisaGlobal() {
  ui_->DBGrid1->setDataSource(nullptr);
  Query.close();
  delete ui_;
}

db::Value TF_PesquisaGlobal::Open() {
  // The guard closes Query on every way out of Open: after a cancel, after a confirmation, and
  // when an exception passes through.
  struct CloseQuery {
    db::Query& q;
    ~CloseQuery() { q.close(); }
  } closeQuery{Query};
  if (ui::execModal(*this) != QDialog::Accepted) return db::Value();
  std::vector<db::Value> row;
  // An active but empty Query still gives one null per column, so Results keeps fieldCount
  // entries. An inactive Query gives an empty Results.
  const bool hasRow = Query.active() && !Query.isEmpty();
  for (int c = 0; Query.active() && c < Query.fieldCount(); ++c)
    row.push_back(hasRow ? Query.field(c).value() : db::Value());
  Results = std::move(row);
  // ResultField is 1-based. With three columns, ResultField 3 returns Results[2], while 0 or 4
  // returns a null value.
  if (ResultField < 1 || ResultField > static_cast<int>(Results.size())) return db::Value();
  return Results[ResultField - 1];
}

// Results is replaced only after an accepted run. A cancel leaves the previous row in place, and
// before any confirmation every position gives null.
db::Value TF_PesquisaGlobal::GetResults(int position) const {
  if (position < 1 || position > static_cast<int>(Results.size())) return db::Value();
  return Results[position - 1];
}

void TF_PesquisaGlobal::bindWordSearch() {
  // When neither RadioButton2 nor RadioButton3 is checked, the word is matched as contained
  // anywhere.
  auto mode = ui_->RadioButton2->isChecked()   ? lookup::SearchMode::IniciadoPor
              : ui_->RadioButton3->isChecked() ? lookup::SearchMode::FinalizadoPor
                                               : lookup::SearchMode::Conteudo;
  Query.param("WordSearch").setText(lookup::searchPattern(db::ss(ui_->Word_Search->text()), mode));
}

void TF_PesquisaGlobal::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) ui::runGuarded(this, [this] { FormShow(this); });
}

void TF_PesquisaGlobal::FormShow(QObject*) {
  for (QAction* a : popupMenu1_->actions())
    if (a->objectName() == QLatin1String("Pesquisar1")) a->setEnabled(WordSearch);
  // The word is cleared on each show, so the first listing in word-search mode is bound with an
  // empty word.
  ui_->Word_Search->clear();
  if (WordSearch) {
    ui_->Panel1->show();
    ui_->Word_Search->setFocus();
    bindWordSearch();
  } else {
    ui_->Panel1->hide();
  }
  // Closing before opening makes the statement run again with the new binding even when Query is
  // already open.
  Query.close();
  Query.open();
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject*) {
  bindWordSearch();
  Query.close();
  Query.open();
}

void TF_PesquisaGlobal::Pesquisar1Click(QObject*) { B_PesquisaClick(ui_->B_Pesquisa); }

void TF_PesquisaGlobal::Pesquisar2Click(QObject*) {
  B_PesquisaClick(ui_->B_Pesquisa);
  ui_->DBGrid1->setFocus();
}

void TF_PesquisaGlobal::B_OKClick(QObject*) { accept(); }
void TF_PesquisaGlobal::B_CancelaClick(QObject*) { reject(); }

void TF_PesquisaGlobal::DBGrid1TitleClick(int column) { OrdenaGrid(ui_->DBGrid1, column); }

// Works on whatever query the given grid shows, which need not be this dialog's Query.
void TF_PesquisaGlobal::OrdenaGrid(ui::DBGrid* grid, int column) {
  ui::SqlWaitCursor wait;
  db::Query* q = grid->query();
  if (!q) return;
  // Grid columns with no field map to a negative index and leave the order unchanged.
  const int field = grid->queryModel()->fieldOf(column);
  if (field < 0) return;
  // The SQL lines and parameter values are saved first. Values are written back by name after each
  // setSql, and null ones keep their type, so both the sorted and the restored statement run with
  // the same arguments.
  const std::vector<std::string> previous = q->sql();
  std::string text;
  for (const auto& line : previous) text += line + "\n";
  const std::vector<db::Param> kept = q->params();
  auto giveBack = [&] {
    for (const auto& p : kept)
      if (db::Param* now = q->findParam(p.name())) {
        if (p.isNull())
          now->setNull(p.type());
        else
          now->setValue(p.value());
      }
  };
  const std::string sorted = lookup::orderByTitle(text, q->fieldNames()[field]);
  try {
    q->setSql({sorted});
    giveBack();
    q->close();
    q->open();
  } catch (const db::DbError&) {
    ui::showMessage(ui::MessageKind::Error, QStringLiteral("Erro no filtro!"), this);
    q->setSql(previous);
    giveBack();
    q->close();
    q->open();
  }
}
