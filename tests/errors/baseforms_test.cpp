// Keyboard conventions of the single-record base window: Enter moves on
// (grids step through columns, memos keep it), Esc closes unless the focused
// control's own menu claims it.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "C_Form5.h"
#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/controls/db_grid.h"
#include "platform/ui/controls/keys.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

// Each test gets a fresh form whose client area stacks a line edit, a memo and a second line edit
// in a vertical layout, and the form is shown and made active before any key is sent. Because the
// widgets are created in that order, the default focus chain runs first, memo, last, which the
// Enter test relies on. The grid test builds its own form, because it needs a data-bound grid
// instead of these three controls.
class SingleFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* lay = new QVBoxLayout(form.clientArea());
    first = new QLineEdit(form.clientArea());
    memo = new QPlainTextEdit(form.clientArea());
    last = new QLineEdit(form.clientArea());
    lay->addWidget(first);
    lay->addWidget(memo);
    lay->addWidget(last);
    form.show();
    form.activateWindow();
    // Until the window is active, QApplication::focusWidget() would not report these widgets, so
    // the focus checks below would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  TF_Single_Form5 form;
  QLineEdit* first = nullptr;
  QPlainTextEdit* memo = nullptr;
  QLineEdit* last = nullptr;
};

TEST_F(SingleFormTest, HasTheToolbarFrameAndExitCommand) {
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("<Inserir um Título>"));
  EXPECT_EQ(form.B_Sair()->text(), "&Sair");
  EXPECT_EQ(form.B_Sair()->toolTip(), "Fechar a tela");
  EXPECT_EQ(form.B_Sair()->focusPolicy(), Qt::NoFocus);
  // The exit button has NoFocus, so clicking it does not move focus away from the field being
  // edited, and the click alone hides the form.
  form.B_Sair()->click();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(SingleFormTest, EnterMovesOnButAMemoKeepsIt) {
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), memo);

  memo->setPlainText("linha");
  // The cursor is put after the text so Return appends a line break rather than splitting the
  // word, giving "linha\n".
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), memo);
  EXPECT_EQ(memo->toPlainText(), "linha\n");
}

TEST_F(SingleFormTest, EscClosesFromAnyControlUnlessItsOwnMenuClaimsEsc) {
  // The menu is a child of the line edit, so Qt deletes it with that control.
  auto* menu = new QMenu(last);
  bool claimed = false;
  // An item with Esc as its shortcut is what lets this control claim the key before the form sees
  // it.
  ui::addMenuItem(menu, "Limpar", "Limpar", {QKeySequence(Qt::Key_Escape)}, [&] { claimed = true; });
  ui::attachContextMenu(last, menu);
  last->setFocus();
  QTest::keyClick(last, Qt::Key_Escape);
  EXPECT_TRUE(claimed);
  EXPECT_TRUE(form.isVisible());

  // The memo has no menu of its own, so the same key falls through and closes the form.
  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

TEST(SingleFormGrid, EnterOnTheLastColumnOfADataGridWrapsToTheFirst) {
  TF_Single_Form5 form;
  auto* lay = new QVBoxLayout(form.clientArea());
  db::Database d("GridDb");
  // A grid over a tiny in-memory query.
  auto conn = db::Session::defaultSession().addConnection(db::connect({"sqlite::memory:", {}, {}}, true));
  d.adopt(conn);
  db::Query q("GridDb");
  // Two rows of three columns, so the last column is index 2.
  q.setSql({"select 1 a, 2 b, 3 c from dual union all select 4, 5, 6 from dual"});
  db::DataSource ds(&q);
  auto* grid = new ui::DBGrid(form.clientArea());
  grid->setDataSource(&ds);
  lay->addWidget(grid);
  q.open();
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  grid->setFocus();
  // Row 1, column 2 is the last cell of the second row. After Enter the column index is 0 and the
  // row is still 1, so Enter wraps within the row instead of going to the next row or control.
  grid->setCurrentIndex(grid->model()->index(1, 2));
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(grid->selectedIndex(), 0);
  EXPECT_EQ(grid->currentIndex().row(), 1);
  EXPECT_EQ(QApplication::focusWidget(), grid);
  // ds, q and d are destroyed before the form that owns the grid, so the grid is unbound first to
  // avoid holding a pointer to a destroyed data source. The handle is then released before the
  // session closes the connection.
  grid->setDataSource(nullptr);
  q.close();
  d.releaseHandle();
  db::Session::defaultSession().closeConnection(conn);
}

}  // namespace
}  // namespace trevo::test
