/*
 * A stand-alone report lookup. The caller fills parametrosPesquisa and calls Open. Open wraps the
 * statement as a subquery with where and order markers, fills the field list and the eleven grid
 * columns, and runs the dialog modally. Each search rebuilds the SQL through lookup::withSearch,
 * adds an optional active or inactive condition, and, outside the show step, confirms a lone
 * match. chosen reads the text of the result column, either of the current row or of every row
 * whose SEL field is "1". The parameters are reset after a confirmation, on any other close
 * through done, and on errors, so each use must set them again.
 */
#include "C_PesquisaGlobal5Report.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>

#include "lookup_sql.h"
#include "platform/db/qt_value.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/app/seams.h"
#include "platform/ui/controls/db_grid.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/keys.h"
#include "platform/ui/controls/wait_cursor.h"
#include "ui_C_PesquisaGlobal5Report.h"
#include "grid_menu.h"

using namespace trevo;

namespace {
// Column 0 is the check box, columns 1 to 9 hold data, and column 10 holds the active flag and
// stays hidden.
constexpr int kGridColumns = 11;  // check box, nine data columns, active flag
constexpr int kActiveColumn = 10;
const QColor kSelectedBack(10, 36, 106);
}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent)
    : QDialog(parent), ui_(new Ui::TF_PesquisaGlobal5Report), PopupMenu1(new QMenu(this)), PopupMenu2(new QMenu(this)) {
  ui_->setupUi(this);
  setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
  Query.name = "Query";
  for (auto* b : {ui_->B_OK, ui_->B_Cancela, ui_->B_Localiza}) ui::makeToolbarButton(b);
  ui_->ComboBox2->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                            QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                            QStringLiteral(">="), QStringLiteral("<>")});

  auto* grid = ui_->cxGrid1;
  grid->setDataSource(&DataSource1);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  QPalette pal = grid->palette();
  pal.setColor(QPalette::Highlight, kSelectedBack);
  pal.setColor(QPalette::HighlightedText, Qt::white);
  // The same colours are set for the inactive group, so the selected row looks alike when the grid
  // loses focus.
  pal.setColor(QPalette::Inactive, QPalette::Highlight, kSelectedBack);
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
  grid->setPalette(pal);
  // Each cell's colours come from cellColors, which looks only at the row.
  grid->queryModel()->setCellColors([this](int r, int c) { return cellColors(r, c); });
  std::vector<ui::GridColumn> cols(kGridColumns);
  cols[0].checkBox = true;
  cols[kActiveColumn].visible = false;
  grid->queryModel()->setColumns(cols);
  // Widths are recomputed after each reset of the model, that is after every reopening of Query.
  connect(grid->queryModel(), &QAbstractItemModel::modelReset, this, [this] { sizeColumns(); });

  // The "Localizar" action is kept so Open can enable it.
  Pesquisar1 = lookup::fillGridMenu(PopupMenu1, QStringLiteral("&Localizar"), [this] { Pesquisar1Click(this); },
                                    [this] { B_OKClick(this); }, [this] { B_CancelaClick(this); });
  ui::attachContextMenu(this, PopupMenu1);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  ui::addMenuItem(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"), ui::enterKeys(),
                  [this] { Localizar1Click(this); });
  ui::attachContextMenu(ui_->Word_Search, PopupMenu2);

  ui::connectHandler(ui_->B_OK, &QToolButton::clicked, this, [this] { B_OKClick(ui_->B_OK); });
  ui::connectHandler(ui_->B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(ui_->B_Cancela); });
  ui::connectHandler(ui_->B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(ui_->B_Localiza); });
  ui::connectHandler(ui_->Word_Search, &QLineEdit::textChanged, this,
                     [this](const QString& t) { Word_SearchChange(t); });
  ui::connectHandler(ui_->chkAtivos, &QCheckBox::clicked, this, [this] { chkAtivosClick(ui_->chkAtivos); });
  ui::connectHandler(ui_->chkInativos, &QCheckBox::clicked, this, [this] { chkInativosClick(ui_->chkInativos); });
  ui::connectHandler(ui_->b_SelecionarTodos, &QToolButton::clicked, this,
                     [this] { b_SelecionarTodosClick(ui_->b_SelecionarTodos); });
  ui::connectHandler(ui_->b_DesmarcarTodos, &QToolButton::clicked, this,
                     [this] { b_DesmarcarTodosClick(ui_->b_DesmarcarTodos); });
  ui::connectHandler(ui_->b_InverterSelecao, &QToolButton::clicked, this,
                     [this] { b_InverterSelecaoClick(ui_->b_InverterSelecao); });
  ui::connectHandler(grid, &ui::DBGrid::rowDoubleClicked, this, [this] { cxGrid1DBTableView1DblClick(ui_->cxGrid1); });

  // The filter runs Word_SearchKeyDown under the guard on each key press and returns false, so the
  // edit still receives every key.
  struct KeyDown : QObject {
    TF_PesquisaGlobal5Report* d;
    explicit KeyDown(TF_PesquisaGlobal5Report* dlg) : QObject(dlg), d(dlg) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::KeyPress)
        ui::runGuarded(o, [&] { d->Word_SearchKeyDown(o, *static_cast<QKeyEvent*>(e)); });
      return false;
    }
  };
  ui_->Word_Search->installEventFilter(new KeyDown(this));
  LimpaParametros();  // FormCreate
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() {
  // The grid must stop listening while this object is still whole.
  ui_->cxGrid1->setDataSource(nullptr);
  Query.close();
  delete ui_;
}

std::string TF_PesquisaGlobal5Report::Predicado(const QString& operador, const QString& valor) {
  return lookup::Predicado(db::ss(operador), db::ss(valor));
}

void TF_PesquisaGlobal5Report::LimpaParametros() { parametrosPesquisa = TParametrosPesquisa{}; }

// The caller's statement becomes subquery T, followed by two marker lines where withSearch later
// places the condition and the order. Opening here gives the field names that Open reads.
void TF_PesquisaGlobal5Report::MontaConsulta() {
  Query.close();
  Query.setSql({"SELECT T.*  FROM (", parametrosPesquisa.Sql, ") T ", std::string(lookup::kWhereMarker),
                std::string(lookup::kOrderMarker)});
  Query.open();
}

std::optional<std::vector<std::string>> TF_PesquisaGlobal5Report::Open() {
  auto& p = parametrosPesquisa;
  auto* grid = ui_->cxGrid1;
  auto* model = grid->queryModel();
  try {
    // Only multi-selection shows the check-box column and the select-all panel.
    const bool multi = p.utilizaMultiplasSelecao;
    ui_->pnlMultiplasSelecao->setVisible(multi);
    grid->setColumnVisible(0, multi);

    // Without a given name, a statement whose upper-cased text contains "ATIVO" anywhere gets the
    // filter on a column named ATIVO.
    if (p.nomeCampoAtivo.empty() && lookup::upperAZ(db::ss(db::qs(p.Sql).toUpper())).find("ATIVO") != std::string::npos)
      p.nomeCampoAtivo = "ATIVO";
    ui_->pnlAtivo->setVisible(!p.nomeCampoAtivo.empty());

    MontaConsulta();

    ui_->B_Localiza->show();
    ui_->Panel1->show();
    Pesquisar1->setEnabled(true);
    ui_->ComboBox1->clear();
    const auto& names = Query.fieldNames();
    for (const auto& n : names) ui_->ComboBox1->addItem(db::qs(n));

    std::vector<ui::GridColumn> cols = model->columns();
    // In multi mode field i fills column i, so field 0 lands in the check-box column. Otherwise
    // field i fills column i+1: fields CODIGO and NOME go to columns 1 and 2. Fields that would
    // reach column 10 or beyond get no column.
    for (int c = 0; c < kGridColumns; ++c) cols[c].fieldName.clear();
    cols[kActiveColumn].fieldName = p.nomeCampoAtivo;
    int activePos = -1;
    selField_ = -1;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      const std::string upper = db::ss(db::qs(names[i]).toUpper());
      // Field names are compared in upper case with nomeCampoAtivo as given.
      if (upper == p.nomeCampoAtivo) activePos = i;
      if (multi && upper == "SEL") selField_ = i;
      // Wider statements than the grid simply have no column for the rest.
      const int col = multi ? i : i + 1;
      if (col < kActiveColumn) cols[col].fieldName = names[i];
    }
    if (multi) cols[0].title = QString(QLatin1String(""));  // the check-box column has no title
    model->setColumns(cols);

    // The active column is removed from the search list before the data columns are counted.
    if (activePos >= 0) ui_->ComboBox1->removeItem(activePos);
    const int n = ui_->ComboBox1->count();
    // An earlier, wider statement may have hidden columns this one needs.
    const int firstData = multi ? 0 : 1;
    const int firstHidden = multi ? n : n + 1;
    // Without multi-selection and with n = 2, firstHidden is 3, so columns 1 and 2 show and
    // columns 3 to 9 hide. Column 0 is never changed here.
    for (int c = std::max(firstData, 1); c < kActiveColumn; ++c) grid->setColumnVisible(c, c < firstHidden);
    grid->setColumnVisible(kActiveColumn, false);
    // Three or fewer listed fields stretch to fill the grid; more are sized to their contents.
    autoWidth_ = n <= 3;
    sizeColumns();

    // MatchFixedString ignores case, so "sel" is found too and removed from the search list.
    const int selEntry = ui_->ComboBox1->findText(QStringLiteral("SEL"), Qt::MatchFixedString);
    if (selEntry >= 0 && ui_->ComboBox1->itemText(selEntry).toUpper() == QLatin1String("SEL"))
      ui_->ComboBox1->removeItem(selEntry);
    // Both defaults are 1-based over the lists as they stand after the removals. Out-of-range
    // values leave no entry selected; DefaultOperator 1 is "Iniciado".
    ui_->ComboBox1->setCurrentIndex(p.DefaultField >= 1 && p.DefaultField <= ui_->ComboBox1->count() ? p.DefaultField - 1
                                                                                                   : -1);
    ui_->ComboBox2->setCurrentIndex(
        p.DefaultOperator >= 1 && p.DefaultOperator <= ui_->ComboBox2->count() ? p.DefaultOperator - 1 : -1);
    Tag = 1;

    // result stays empty unless the dialog was accepted, so a cancel returns no value at all, not
    // an empty list.
    const int r = ui::execModal(*this);
    std::optional<std::vector<std::string>> result;
    if (r == QDialog::Accepted) {
      // chosen runs before the reset because it reads ResultField and utilizaMultiplasSelecao.
      result = chosen();
      LimpaParametros();
    }
    Query.close();
    return result;
  } catch (...) {
    // Reported by the caller's handler (never mistaken for a cancel); the
    // dialog is ready for the next use all the same.
    LimpaParametros();
    Query.close();
    throw;
  }
}

std::vector<std::string> TF_PesquisaGlobal5Report::chosen() const {
  const auto& p = parametrosPesquisa;
  std::vector<std::string> list;
  // An inactive Query gives an empty list.
  if (!Query.active()) return list;
  // ResultField counts the statement's columns without SEL.
  int field = p.ResultField - 1;
  // With fields SEL, CODIGO and NOME, selField_ is 0. ResultField 1 gives field 0, which is at or
  // past SEL, so it becomes 1, which is CODIGO.
  if (selField_ >= 0 && field >= selField_) ++field;
  auto textAt = [&](std::size_t row) {
    return field >= 0 && field < Query.fieldCount() ? Query.valueAt(row, field).toText() : std::string();
  };
  if (p.utilizaMultiplasSelecao) {
    const std::size_t rows = Query.recordCount();
    // A single listed row is returned whether or not it is ticked.
    if (rows == 1) {
      list.push_back(textAt(0));
    } else {
      for (std::size_t r = 0; r < rows; ++r)
        if (selField_ >= 0 && Query.valueAt(r, selField_).toText() == "1") list.push_back(textAt(r));
    }
  } else {
    // Single selection always yields exactly one entry: the current row's text, or an empty string
    // when nothing is listed.
    list.push_back(Query.isEmpty() ? std::string() : textAt(Query.recNo()));
  }
  return list;
}

void TF_PesquisaGlobal5Report::sizeColumns() {
  auto* grid = ui_->cxGrid1;
  if (autoWidth_) {
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return;
  }
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->resizeColumnsToContents();
  // The check-box column gets a fixed width, and the first data column is kept at least 50 wide.
  grid->setColumnWidth(0, 41);
  if (grid->columnWidth(1) < 50) grid->setColumnWidth(1, 50);
}

void TF_PesquisaGlobal5Report::done(int r) {
  // Cancel, Escape and closing the window all come through here, so they all reset the parameters.
  if (r != QDialog::Accepted) LimpaParametros();
  QDialog::done(r);
}

void TF_PesquisaGlobal5Report::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) ui::runGuarded(this, [this] { FormShow(this); });
}

void TF_PesquisaGlobal5Report::FormShow(QObject*) {
  if (Tag == 1) {
    ui_->Word_Search->setFocus();
    ui_->Word_Search->selectAll();
  } else {
    ui_->cxGrid1->setFocus();
  }
  // Every show restarts with only active rows. The listing passes fromShow, so nothing is
  // confirmed on opening.
  ui_->chkAtivos->setChecked(true);
  ui_->chkInativos->setChecked(false);
  search(/*fromShow=*/true);
}

void TF_PesquisaGlobal5Report::search(bool fromShow) {
  // With the active filter in use and neither box checked, nothing is queried.
  if (activeFilterInUse() && !ui_->chkAtivos->isChecked() && !ui_->chkInativos->isChecked()) {
    ui::showMessage(ui::MessageKind::Information,
                    QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), this);
    return;
  }
  // The base statement is rebuilt first, so conditions from earlier searches never pile up.
  MontaConsulta();
  ui::SqlWaitCursor wait;
  // With neither letter-case radio checked, the word is compared as typed.
  const auto lc = ui_->RadioMaiuscula->isChecked()   ? lookup::LetterCase::Upper
                  : ui_->RadioMinuscula->isChecked() ? lookup::LetterCase::Lower
                                                     : lookup::LetterCase::Identical;
  auto lines = lookup::withSearch(Query.sql(), db::ss(ui_->ComboBox1->currentText()), lc,
                                  db::ss(ui_->ComboBox2->currentText()), db::ss(ui_->Word_Search->text()));
  if (activeFilterInUse()) {
    const auto& name = parametrosPesquisa.nomeCampoAtivo;
    const bool on = ui_->chkAtivos->isChecked(), off = ui_->chkInativos->isChecked();
    // Follows the ORDER BY marker, a comment, so it continues the condition.
    lines.push_back(on && off ? std::string() : " AND " + name + (on ? " = 1 " : " = 0 "));
  }
  Query.setSql(std::move(lines));
  Query.open();
  if (fromShow || Query.isEmpty()) return;
  Query.first();
  // Two or more rows stop here for the user to pick; a single row is confirmed.
  if (Query.recordCount() >= 2) ui::abortSilently();
  B_OKClick(ui_->B_Localiza);
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject*) { search(false); }
void TF_PesquisaGlobal5Report::Pesquisar1Click(QObject*) { B_LocalizaClick(ui_->B_Localiza); }

void TF_PesquisaGlobal5Report::Localizar1Click(QObject*) {
  B_LocalizaClick(ui_->B_Localiza);
  ui_->cxGrid1->setFocus();
}

void TF_PesquisaGlobal5Report::Word_SearchKeyDown(QObject*, QKeyEvent& key) {
  // Enter in the word edit searches. Since the filter returns false, the edit still receives the
  // key.
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) B_LocalizaClick(ui_->B_Localiza);
}

void TF_PesquisaGlobal5Report::Word_SearchChange(const QString& text) { ui_->B_Localiza->setEnabled(!text.isEmpty()); }
// Each click on either box lists again at once.
void TF_PesquisaGlobal5Report::chkAtivosClick(QObject*) { search(false); }
void TF_PesquisaGlobal5Report::chkInativosClick(QObject*) { search(false); }

// Mode 1 ticks every row, 0 clears every row, and -1 flips each row: values 1, 0 become 0, 1. Each
// row is posted, and the cursor goes back to the row it started on. Without a SEL field nothing
// changes.
void TF_PesquisaGlobal5Report::setAll(int mode) {
  if (!Query.active()) Query.open();
  if (Query.isEmpty() || selField_ < 0) return;
  const std::size_t keep = Query.recNo();
  for (std::size_t r = 0; r < Query.recordCount(); ++r) {
    Query.moveTo(r);
    const bool ticked = Query.valueAt(r, selField_).toText() == "1";
    const int v = mode == -1 ? (ticked ? 0 : 1) : mode;
    Query.setFieldValue(selField_, db::Value(v));
    Query.post();
  }
  Query.moveTo(keep);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject*) { setAll(1); }
void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject*) { setAll(0); }
void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject*) { setAll(-1); }

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject*) {
  if (!Query.active() || Query.isEmpty()) return;
  if (parametrosPesquisa.utilizaMultiplasSelecao && selField_ >= 0) {
    // In multi mode the double-clicked row is ticked before confirming, so chosen includes it.
    Query.setFieldValue(selField_, db::Value(1));
    Query.post();
  }
  B_OKClick(ui_->cxGrid1);
}

void TF_PesquisaGlobal5Report::B_OKClick(QObject*) { accept(); }
void TF_PesquisaGlobal5Report::B_CancelaClick(QObject*) { reject(); }

// The column is ignored: the whole row turns red when its active field is anything other than "1".
ui::CellColors TF_PesquisaGlobal5Report::cellColors(int row, int) const {
  ui::CellColors c;
  c.text = QColor(Qt::black);
  if (!activeFilterInUse() || !Query.active()) return c;
  const int f = Query.fieldIndex(parametrosPesquisa.nomeCampoAtivo);
  if (f >= 0 && Query.valueAt(static_cast<std::size_t>(row), f).toText() != "1") c.text = QColor(Qt::red);
  return c;
}
