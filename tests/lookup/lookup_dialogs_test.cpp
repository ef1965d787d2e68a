// The lookup dialogs driven through their widgets over a small database:
// what the user sees after each search and title click, what Open returns,
// and how failures surface.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "lookup_fixture.h"
#include "platform/db/error.h"

using namespace lookup_test;
using trevo::db::Value;
using trevo::ui::DBGrid;
using Strings = std::vector<std::string>;

namespace {

// Focuses the widget before the key press, so handlers that depend on the focused widget, such as
// the dialogs' menus and shortcuts, see what a user's keystroke would.
void press(QWidget* w, Qt::Key key) {
  w->setFocus();
  QTest::keyClick(w, key);
}

// Only sets the text and runs no search; each test then presses Enter or F3 or clicks B_Pesquisa
// itself.
void typeInto(QDialog& d, const QString& text) {
  auto* box = child<QLineEdit>(d, "Word_Search");
  box->setText(text);
}

// A statement split over three strings, with a :wordsearch parameter in its WHERE that the basic
// dialog binds from the search box.
const std::vector<std::string> kSupplierLookup{
    "SELECT razao_social \"Razão Social\", CGC \"CGC\", CODIGO_FORNECEDOR \"Código\"", "  FROM TREVO_MAT.Fornecedor",
    " WHERE razao_social like :wordsearch "};

// Has no parameter and no WHERE; the word-search dialogs add their own filter to it.
const std::string kSuppliers =
    "select codigo_fornecedor \"Código\", razao_social \"Razão Social\" from trevo_mat.fornecedor";

}  // namespace

// ---------------------------------------------------------------- basic dialog

class PesquisaGlobalTest : public LookupFixture {
 protected:
  void SetUp() override {
    // The fixture's database and seams are set up before the dialog is built.
    LookupFixture::SetUp();
    dlg = std::make_unique<TF_PesquisaGlobal>();
    dlg->Query.setSql(kSupplierLookup);
    // ResultField counts from 1: with 3, Open returns the code column, and GetResults(1) gives the
    // name.
    dlg->ResultField = 3;
    dlg->WordSearch = true;
  }
  std::unique_ptr<TF_PesquisaGlobal> dlg;
};

TEST_F(PesquisaGlobalTest, SearchesByModeAndReturnsTheConfirmedRow) {
  Strings onShow, found;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "DBGrid1");
    onShow = shown(*grid->model(), 0);
    // The spaces around the word are ignored: "  sil " with "Iniciado por" finds the two names
    // starting with SIL in any case.
    typeInto(d, "  sil ");
    child<QRadioButton>(d, "RadioButton2")->setChecked(true);  // "Iniciado por"
    press(child<QLineEdit>(d, "Word_Search"), Qt::Key_Return);
    found = shown(*grid->model(), 0);
    EXPECT_EQ(d.focusWidget(), grid) << "Enter in the search box searches, then moves to the grid";
    // Row 1 of the two found is SILVEIRA COMERCIO, code 2, which Open returns below.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    press(grid, Qt::Key_Return);  // OK
  });
  // Open runs the modal loop; the whenShown callback drives it and must end it with OK or Escape.
  Value v = dlg->Open();
  EXPECT_EQ(onShow.size(), 5u) << "an empty box lists every row whose column is not null";
  EXPECT_EQ(found, (Strings{"SILVA & FILHOS LTDA", "SILVEIRA COMERCIO"}));
  EXPECT_EQ(v.toInt(), 2);
  EXPECT_EQ(dlg->GetResults(1).toText(), "SILVEIRA COMERCIO");
  // Open closes the query on its way out.
  EXPECT_FALSE(dlg->Query.active());

  whenShown([](QDialog& d) { press(child<DBGrid>(d, "DBGrid1"), Qt::Key_Escape); });
  EXPECT_TRUE(dlg->Open().isNull());
  // "22" is column 2 of the row confirmed earlier, kept because Escape returns null without
  // touching the results.
  EXPECT_EQ(dlg->GetResults(2).toText(), "22") << "a cancel keeps the previous confirmation";
}

TEST_F(PesquisaGlobalTest, TitleClicksAlternateTheOrderAndKeepTheSearch) {
  std::vector<Strings> seen;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "DBGrid1");
    typeInto(d, "co");
    child<QToolButton>(d, "B_Pesquisa")->click();
    // Three clicks on one title give ascending, descending, ascending, and the "co" search stays
    // applied.
    for (int i = 0; i < 3; ++i) {
      emit grid->titleClicked(0);
      seen.push_back(shown(*grid->model(), 0));
    }
    emit grid->titleClicked(2);
    seen.push_back(shown(*grid->model(), 0));
  });
  dlg->Open();
  const Strings asc{"COMERCIAL SUL", "SILVEIRA COMERCIO"}, desc{"SILVEIRA COMERCIO", "COMERCIAL SUL"};
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], asc);
  EXPECT_EQ(seen[1], desc);
  EXPECT_EQ(seen[2], asc);
  EXPECT_EQ(seen[3], desc) << "another title sorts by its own column (codes 2, 5)";
  EXPECT_TRUE(errors.empty());
}

// OK with no row at all returns a null value rather than an error.
TEST_F(PesquisaGlobalTest, OkOnAnEmptyListIsNull) {
  whenShown([](QDialog& d) {
    typeInto(d, "nothing like this");
    child<QToolButton>(d, "B_Pesquisa")->click();
    child<QToolButton>(d, "B_OK")->click();
  });
  EXPECT_TRUE(dlg->Open().isNull());
}

TEST_F(PesquisaGlobalTest, WithoutWordSearchThereIsNoPanelAndF3DoesNothing) {
  // The statement has no :wordsearch, so F3 below must leave the two rows as they are and raise
  // nothing.
  dlg->Query.setSql({"SELECT CODIGO_FORNECEDOR \"Código\" FROM TREVO_MAT.Fornecedor WHERE codigo_fornecedor < 3"});
  dlg->ResultField = 1;
  dlg->WordSearch = false;
  int rowsBefore = -1, rowsAfter = -1;
  whenShown([&](QDialog& d) {
    EXPECT_FALSE(child<QWidget>(d, "Panel1")->isVisible());
    auto* grid = child<DBGrid>(d, "DBGrid1");
    rowsBefore = grid->model()->rowCount();
    press(grid, Qt::Key_F3);
    rowsAfter = grid->model()->rowCount();
    press(grid, Qt::Key_Return);
  });
  EXPECT_EQ(dlg->Open().toInt(), 1);
  EXPECT_EQ(rowsBefore, 2);
  EXPECT_EQ(rowsAfter, 2);
  EXPECT_TRUE(errors.empty()) << "F3 must not try to bind a parameter the statement lacks";
}

TEST_F(PesquisaGlobalTest, AFailingReSortSaysErroNoFiltroAndKeepsTheList) {
  // "where" inside a column name splits the text at the wrong place.
  dlg->Query.setSql({"SELECT codigo_fornecedor \"nowhere\" FROM TREVO_MAT.Fornecedor", " WHERE cgc like :wordsearch "});
  dlg->ResultField = 1;
  Strings before, after;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "DBGrid1");
    before = shown(*grid->model(), 0);
    // The re-sort fails: the dialog shows "Erro no filtro!", no exception reaches the handler, and
    // the grid keeps its rows.
    emit grid->titleClicked(0);
    after = shown(*grid->model(), 0);
  });
  dlg->Open();
  EXPECT_EQ(seams.messageTexts(), std::vector<QString>{QStringLiteral("Erro no filtro!")});
  EXPECT_EQ(after, before);
  EXPECT_FALSE(before.empty());
  EXPECT_TRUE(errors.empty());
}

// ---------------------------------------------------------- word-search dialogs

class PesquisaGlobal2Test : public LookupFixture {
 protected:
  // One dialog per test; each Open in a test reuses it.
  TF_PesquisaGlobal2 dlg;
};

TEST_F(PesquisaGlobal2Test, SearchesLiterallyWithTheTypedQuote) {
  std::vector<Strings> seen;
  QString defaultOperator, defaultColumn;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "DBGrid1");
    defaultOperator = child<QComboBox>(d, "ComboBox2")->currentText();
    defaultColumn = child<QComboBox>(d, "ComboBox1")->currentText();
    // Each text is searched literally: the quote is matched as a character, so the
    // injection-shaped text just finds nothing.
    for (const char* text : {"d'ávila", "D'ÁVILA", "' OR '1'='1"}) {
      typeInto(d, QString::fromUtf8(text));
      press(child<QLineEdit>(d, "Word_Search"), Qt::Key_F3);
      seen.push_back(shown(*grid->model(), 1));
    }
  });
  dlg.Open(kSuppliers, 1, 2, 1, pgWordSearch);
  EXPECT_EQ(defaultOperator, "Contendo") << "operator 1 of this dialog";
  EXPECT_EQ(defaultColumn, "Razão Social");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], Strings{}) << "the dialog upper-cases a to z only: 'á' stays, UPPER() made it 'Á'";
  EXPECT_EQ(seen[1], Strings{"D'ÁVILA MATERIAIS"});
  EXPECT_EQ(seen[2], Strings{});
  EXPECT_TRUE(errors.empty());
}

// A search followed by a title click keeps the filter; a new search afterwards keeps the sort by
// name, so the five "s" matches come back as codes 4, 5, 3, 1, 2.
TEST_F(PesquisaGlobal2Test, SearchAndTitleClickKeepEachOther) {
  Strings searchThenSort, sortThenSearch;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "DBGrid1");
    typeInto(d, "co");
    child<QToolButton>(d, "B_Pesquisa")->click();
    emit grid->titleClicked(1);
    searchThenSort = shown(*grid->model(), 1);
    typeInto(d, "s");
    child<QToolButton>(d, "B_Pesquisa")->click();
    sortThenSearch = shown(*grid->model(), 0);
  });
  dlg.Open(kSuppliers, 1, 2, 1, pgWordSearch);
  EXPECT_EQ(searchThenSort, (Strings{"COMERCIAL SUL", "SILVEIRA COMERCIO"}));
  EXPECT_EQ(sortThenSearch, (Strings{"4", "5", "3", "1", "2"})) << "still sorted by name";
}

// pgSingle hides the search panel and F3 changes nothing (all six rows stay), but a title click
// still sorts: row 1 by name is AÇO BRASIL, code 4.
TEST_F(PesquisaGlobal2Test, SingleStyleHasNoSearchButTitlesStillSort) {
  Strings sorted;
  bool panelVisible = true;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "DBGrid1");
    panelVisible = child<QWidget>(d, "Panel1")->isVisible();
    press(grid, Qt::Key_F3);
    emit grid->titleClicked(1);
    sorted = shown(*grid->model(), 1);
    grid->setCurrentIndex(grid->model()->index(1, 0));
    press(grid, Qt::Key_Return);
  });
  Value v = dlg.Open(kSuppliers, 1, 2, 1, pgSingle);
  EXPECT_FALSE(panelVisible);
  ASSERT_EQ(sorted.size(), 6u);
  EXPECT_EQ(sorted[1], "AÇO BRASIL");
  EXPECT_EQ(v.toInt(), 4);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PesquisaGlobal2Test, ARejectedStatementFailsBeforeTheDialogShows) {
  // The statement runs before the modal loop, so a rejected one throws DbError out of Open with no
  // modal run and leaves the query closed.
  EXPECT_THROW(dlg.Open("select nothing from trevo_mat.no_such_table", 1, 1, 1, pgWordSearch), trevo::db::DbError);
  EXPECT_TRUE(seams.modalRuns.empty());
  EXPECT_FALSE(dlg.Query.active());
}

class PesquisaGlobal5Test : public LookupFixture {
 protected:
  TF_PesquisaGlobal5 dlg;
  // rowid comes first so the dialog has a column to hide and keep out of the searchable titles.
  const std::string rowidSuppliers =
      "select rowid, codigo_fornecedor \"Código\", razao_social \"Razão Social\" from trevo_mat.fornecedor";
};

TEST_F(PesquisaGlobal5Test, ASingleMatchConfirmsBySearchAlone) {
  QString op;
  whenShown([&](QDialog& d) {
    op = child<QComboBox>(d, "ComboBox2")->currentText();
    // The dialog upper-cases only a to z, so "aço" keeps its ç and matches nothing; Identical mode
    // with "AÇO" then matches one row, and a single match confirms and closes the dialog,
    // returning code 4.
    typeInto(d, "aço");
    press(child<QLineEdit>(d, "Word_Search"), Qt::Key_Return);  // "aço" keeps its ç: nothing
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.focusWidget(), child<DBGrid>(d, "DBGrid1")) << "none found: the grid takes the focus";
    child<QRadioButton>(d, "RadioIdentico")->setChecked(true);
    typeInto(d, "AÇO");
    press(child<QLineEdit>(d, "Word_Search"), Qt::Key_Return);
  });
  Value v = dlg.Open(kSuppliers, 1, 2, 1, pgWordSearch, "");
  EXPECT_EQ(op, "Iniciado") << "operator 1 of this dialog";
  EXPECT_EQ(v.toInt(), 4);
}

TEST_F(PesquisaGlobal5Test, SeveralMatchesEndTheSearchSilently) {
  bool open = false;
  QWidget* focus = nullptr;
  int current = -1;
  // "SIL" matches two rows: the dialog stays open, the focus stays in the search box, row 0 is
  // current, and Open returns null once the callback ends without confirming.
  whenShown([&](QDialog& d) {
    typeInto(d, "SIL");
    press(child<QLineEdit>(d, "Word_Search"), Qt::Key_Return);
    open = d.isVisible();
    focus = d.focusWidget();
    current = child<DBGrid>(d, "DBGrid1")->currentIndex().row();
  });
  EXPECT_TRUE(dlg.Open(kSuppliers, 1, 2, 1, pgWordSearch, "Razão Social").isNull());
  EXPECT_TRUE(open);
  EXPECT_EQ(focus, dlg.findChild<QLineEdit*>("Word_Search")) << "the several-rows end stops the move to the grid";
  EXPECT_EQ(current, 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(seams.messages.empty());
}

TEST_F(PesquisaGlobal5Test, TheRowIdColumnIsHiddenAndNotSearchable) {
  struct Case {
    int defaultField;
    QString selected;
  } cases[] = {{1, QString()}, {3, QStringLiteral("Razão Social")}, {2, QStringLiteral("Código")}};
  for (const auto& c : cases) {
    QStringList titles;
    QString selected;
    bool rowidHidden = false;
    Strings order;
    whenShown([&](QDialog& d) {
      auto* combo = child<QComboBox>(d, "ComboBox1");
      for (int i = 0; i < combo->count(); ++i) titles << combo->itemText(i);
      selected = combo->currentText();
      auto* grid = child<DBGrid>(d, "DBGrid1");
      rowidHidden = grid->isColumnHidden(0);
      order = shown(*grid->model(), 2);
    });
    dlg.Open(rowidSuppliers, 2, c.defaultField, 1, pgWordSearch, "Razão Social");
    EXPECT_EQ(titles, (QStringList{"Código", "Razão Social"}));
    EXPECT_EQ(selected, c.selected) << "DefaultField " << c.defaultField;
    EXPECT_TRUE(rowidHidden);
    ASSERT_EQ(order.size(), 6u);
    // Row 1 is AÇO BRASIL because the last argument, "Razão Social", sets the initial sort.
    EXPECT_EQ(order[1], "AÇO BRASIL") << "the initial sort column";
  }
}

// Enter in a drop-down list: the second dialog's search menu covers the
// whole panel, the fifth dialog's only the search box, so there the form's
// "OK" item takes it.
TEST_F(LookupFixture, EnterInTheColumnListSearchesInOneDialogAndConfirmsInTheOther) {
  TF_PesquisaGlobal2 two;
  TF_PesquisaGlobal5 five;
  struct Case {
    trevo::lookup::WordSearchDialog* dlg;
    bool confirmed;
  } cases[] = {{&two, false}, {&five, true}};
  for (const auto& c : cases) {
    bool searched = false;
    whenShown([&](QDialog& d) {
      typeInto(d, "sil");
      press(child<QComboBox>(d, "ComboBox1"), Qt::Key_Return);
      searched = child<DBGrid>(d, "DBGrid1")->model()->rowCount() == 2;
    });
    // The two Open calls differ in arguments, so the case is told apart by which dialog it holds.
    Value v = c.dlg == &two ? two.Open(kSuppliers, 1, 2, 2, pgWordSearch)
                            : five.Open(kSuppliers, 1, 2, 1, pgWordSearch, "");
    EXPECT_EQ(!v.isNull(), c.confirmed) << c.dlg->objectName().toStdString();
    EXPECT_EQ(searched, !c.confirmed);
  }
}

// ------------------------------------------------------- multi-select dialog

class PesquisaGlobal5ReportTest : public LookupFixture {
 protected:
  TF_PesquisaGlobal5Report dlg;
  // Builds a multi-select statement: a SEL tick column first, the ATIVO flag last, and an optional
  // WHERE appended; DefaultField 2 is the code.
  void multi(const std::string& where = "") {
    dlg.parametrosPesquisa.Sql =
        "select 0 \"SEL\", codigo \"Código\", descricao \"Descrição\", ativo \"ATIVO\" from trevo_mat.material" + where;
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    dlg.parametrosPesquisa.DefaultField = 2;
  }
  void clickBottom(QDialog& d, const char* name) { child<QToolButton>(d, name)->click(); }
};

TEST_F(PesquisaGlobal5ReportTest, MultiSelectReturnsTheTickedRowsOrTheOnlyRow) {
  // Several rows, none ticked: an empty list, not a cancel.
  multi();
  whenShown([&](QDialog& d) { child<QToolButton>(d, "B_OK")->click(); });
  auto none = dlg.Open();
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  // Open clears the parameters after use, which is why multi() runs again before each Open below.
  EXPECT_TRUE(dlg.parametrosPesquisa.Sql.empty()) << "parameters reset after use";

  // One row: returned even though nobody ticked it.
  multi(" where codigo = 30");
  whenShown([&](QDialog& d) { child<QToolButton>(d, "B_OK")->click(); });
  EXPECT_EQ(dlg.Open(), std::optional<Strings>(Strings{"30"}));

  // Select all, invert, then tick one by double click: that one and no other.
  multi();
  // ResultField 2 is the description, so the ticked row comes back as "ARRUELA", not its code.
  dlg.parametrosPesquisa.ResultField = 2;
  Strings shownCodes;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "cxGrid1");
    EXPECT_TRUE(grid->isColumnHidden(3)) << "the active flag, last in the statement, is not shown";
    shownCodes = shown(*grid->model(), 1);
    clickBottom(d, "b_SelecionarTodos");
    clickBottom(d, "b_InverterSelecao");
    grid->setCurrentIndex(grid->model()->index(2, 1));
    // Select all followed by invert leaves nothing ticked, so the double-clicked row is the only
    // one returned.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 1)).center());
  });
  EXPECT_EQ(dlg.Open(), std::optional<Strings>(Strings{"ARRUELA"}));
  EXPECT_EQ(shownCodes, (Strings{"10", "30", "40"})) << "only active rows on show";
}

TEST_F(PesquisaGlobal5ReportTest, CancelGivesNoListAndSingleStyleOnNothingGivesOneEmptyEntry) {
  multi();
  // Escape in the search box is a cancel: nullopt, not an empty list, and the parameters are still
  // reset.
  whenShown([&](QDialog& d) { press(child<QLineEdit>(d, "Word_Search"), Qt::Key_Escape); });
  EXPECT_FALSE(dlg.Open().has_value());
  EXPECT_TRUE(dlg.parametrosPesquisa.Sql.empty());

  // The parameters were reset, so this statement without a SEL column runs in single style; OK on
  // its empty result gives one empty string.
  dlg.parametrosPesquisa.Sql = "select codigo \"Código\", descricao \"Descrição\" from trevo_mat.material where 1 = 0";
  whenShown([&](QDialog& d) { child<QToolButton>(d, "B_OK")->click(); });
  EXPECT_EQ(dlg.Open(), std::optional<Strings>(Strings{""}));
}

TEST_F(PesquisaGlobal5ReportTest, ActiveFlagFilterWithItsMessageAndColours) {
  multi();
  Strings both, afterNeither;
  QColor inactiveText, activeText;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "cxGrid1");
    auto* ativos = child<QCheckBox>(d, "chkAtivos");
    // Unticking "Ativos" leaves neither box ticked: a message appears and the grid keeps the
    // active rows; ticking both adds the inactive row 20, drawn in red.
    ativos->click();  // neither ticked
    afterNeither = shown(*grid->model(), 1);
    ativos->click();
    child<QCheckBox>(d, "chkInativos")->click();  // both
    both = shown(*grid->model(), 1);
    activeText = grid->model()->index(0, 2).data(Qt::ForegroundRole).value<QColor>();
    inactiveText = grid->model()->index(1, 2).data(Qt::ForegroundRole).value<QColor>();
  });
  dlg.Open();
  EXPECT_EQ(seams.messageTexts(),
            std::vector<QString>{QString::fromUtf8("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
  EXPECT_EQ(afterNeither, (Strings{"10", "30", "40"})) << "the list keeps its previous content";
  EXPECT_EQ(both, (Strings{"10", "20", "30", "40"}));
  EXPECT_EQ(activeText, QColor(Qt::black));
  EXPECT_EQ(inactiveText, QColor(Qt::red));
  EXPECT_TRUE(errors.empty());
}

TEST_F(PesquisaGlobal5ReportTest, ActiveFlagNameInLowerCaseStaysSearchable) {
  multi();
  // Given in lower case, the flag's name leaves the ATIVO column among the search titles.
  dlg.parametrosPesquisa.nomeCampoAtivo = "ativo";
  QStringList titles;
  whenShown([&](QDialog& d) {
    auto* combo = child<QComboBox>(d, "ComboBox1");
    for (int i = 0; i < combo->count(); ++i) titles << combo->itemText(i);
  });
  dlg.Open();
  EXPECT_EQ(titles, (QStringList{"Código", "Descrição", "ATIVO"}));
}

TEST_F(PesquisaGlobal5ReportTest, TheSearchOnShowUsesTheRemainingTextAndNeverConfirms) {
  // The text is typed before Open, and the search run on show uses it: the single row found
  // ("PREGO") is shown but not confirmed, so Open returns nullopt.
  dlg.findChild<QLineEdit*>("Word_Search")->setText("PREGO");
  multi();
  dlg.parametrosPesquisa.DefaultField = 2;
  Strings onShow;
  bool open = false;
  whenShown([&](QDialog& d) {
    onShow = shown(*child<DBGrid>(d, "cxGrid1")->model(), 2);
    open = d.isVisible();
  });
  EXPECT_FALSE(dlg.Open().has_value());
  EXPECT_TRUE(open) << "one row on show does not confirm";
  EXPECT_EQ(onShow, Strings{"PREGO"});
}

TEST_F(PesquisaGlobal5ReportTest, AFailureInsideOpenIsReportedNotTakenForACancel) {
  // A failure inside Open propagates as DbError; the parameters are still reset (ResultField back
  // to 1) and the query is left closed.
  dlg.parametrosPesquisa.Sql = "select codigo from trevo_mat.no_such_table";
  dlg.parametrosPesquisa.ResultField = 5;
  EXPECT_THROW(dlg.Open(), trevo::db::DbError);
  EXPECT_TRUE(dlg.parametrosPesquisa.Sql.empty());
  EXPECT_EQ(dlg.parametrosPesquisa.ResultField, 1);
  EXPECT_FALSE(dlg.Query.active());
}

// ------------------------------------------------------------- on PostgreSQL

class LookupPostgresTest : public LookupFixture {
 protected:
  // The empty SetUp lets the test pick its PostgreSQL database before the dialogs connect;
  // TearDown still runs the fixture's cleanup.
  void SetUp() override {}
  void TearDown() override { LookupFixture::TearDown(); }
};

TEST_F(LookupPostgresTest, WrappedStatementsSearchAndSortOnPostgres) {
  // Skips when no PostgreSQL server is available; the admin handle itself is not used.
  TREVO_REQUIRE_POSTGRES(admin);
  (void)admin;
  const std::string url = trevo::test::freshPostgresDatabase("lookup_dialogs_test");
  {
    // The schema is created on its own connection, which closes at the end of this block, before
    // useDatabase points the dialogs at the same URL.
    auto c = trevo::db::connect({url});
    for (const auto& s : kPostgresSchema) c->run(s, {}, nullptr);
  }
  useDatabase(url, true);
  // Installed here, after the database is chosen, so the server's rejection below is collected
  // instead of escaping.
  trevo::ui::ModuleApplication::instance().setExceptionHandler(
      [this](QObject*, const std::exception& e) { errors.push_back(e.what()); });

  TF_PesquisaGlobal2 two;
  Strings searched;
  bool openAfterFailure = false;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "DBGrid1");
    auto* column = child<QComboBox>(d, "ComboBox1");
    // With no column selected the server rejects the search: one error, and the dialog stays open
    // with an empty grid.
    column->setCurrentIndex(-1);  // no column: the server rejects the search
    child<QToolButton>(d, "B_Pesquisa")->click();
    openAfterFailure = d.isVisible() && grid->model()->rowCount() == 0;
    EXPECT_EQ(errors.size(), 1u);
    errors.clear();
    column->setCurrentIndex(1);
    // "d'á" in Identical mode finds nothing, because the dialog upper-cases only a to z.
    typeInto(d, "d'á");
    child<QRadioButton>(d, "RadioIdentico")->setChecked(true);
    child<QToolButton>(d, "B_Pesquisa")->click();
    EXPECT_TRUE(shown(*grid->model(), 1).empty());
    typeInto(d, "co");
    child<QRadioButton>(d, "RadioMaiuscula")->setChecked(true);
    child<QToolButton>(d, "B_Pesquisa")->click();
    emit grid->titleClicked(1);
    searched = shown(*grid->model(), 1);
  });
  two.Open(kSuppliers, 1, 2, 1, pgWordSearch);
  EXPECT_TRUE(openAfterFailure);
  EXPECT_EQ(searched, (Strings{"COMERCIAL SUL", "SILVEIRA COMERCIO"}));

  TF_PesquisaGlobal basic;
  basic.Query.setSql(kSupplierLookup);
  basic.ResultField = 3;
  basic.WordSearch = true;
  std::vector<Strings> clicks;
  whenShown([&](QDialog& d) {
    auto* grid = child<DBGrid>(d, "DBGrid1");
    typeInto(d, "co");
    child<QToolButton>(d, "B_Pesquisa")->click();
    for (int i = 0; i < 2; ++i) {
      emit grid->titleClicked(0);
      clicks.push_back(shown(*grid->model(), 0));
    }
  });
  basic.Open();
  EXPECT_EQ(clicks, (std::vector<Strings>{{"COMERCIAL SUL", "SILVEIRA COMERCIO"}, {"SILVEIRA COMERCIO", "COMERCIAL SUL"}}));

  TF_PesquisaGlobal5Report multi;
  multi.parametrosPesquisa.Sql =
      "select 0 \"SEL\", codigo \"Código\", descricao \"Descrição\", ativo \"ATIVO\" from trevo_mat.material";
  multi.parametrosPesquisa.utilizaMultiplasSelecao = true;
  whenShown([&](QDialog& d) {
    child<QToolButton>(d, "b_SelecionarTodos")->click();
    child<QToolButton>(d, "B_OK")->click();
  });
  // Select all ticks only the shown active rows, so the inactive 20 is not returned.
  EXPECT_EQ(multi.Open(), std::optional<Strings>(Strings{"10", "30", "40"}));
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}
