// The report screen base through a small screen of the tests' own: the
// command guard (nested loops, failures), exit checks before commands, the
// Enter key, the permission check on show, and the inert context menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "C_Print_Form.h"
#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/seam_recorder.h"
#include "platform/ui/controls/db_grid.h"
#include "platform/ui/controls/focus.h"
#include "support/test_support.h"

namespace {

// Screen used by every test: two line edits and a grid in the client area, and an exit check on
// edit1 that logs "exit:" plus its text, so a test can see when the exit check runs relative to
// the commands.
class TestScreen : public TF_Print_Form {
 public:
  TestScreen() {
    // The object name is what the permission check receives as the screen, giving
    // "print/F_TestScreen" in the show test.
    setObjectName(QStringLiteral("F_TestScreen"));
    auto* lay = new QVBoxLayout(clientArea());
    lay->addWidget(edit1 = new QLineEdit);
    lay->addWidget(edit2 = new QLineEdit);
    lay->addWidget(grid = new trevo::ui::DBGrid);
    trevo::ui::onExit(edit1, [this] { log.push_back("exit:" + edit1->text().toStdString()); });
  }
  // Like the invoice screen: one handler for both buttons, told apart by the sender.
  void B_VisualizaClick(QObject* sender) override {
    TF_Print_Form::B_VisualizaClick(sender);
    // Only a sender equal to the print button logs "print"; any other sender logs "preview".
    log.push_back(sender == static_cast<QObject*>(B_Imprime()) ? "print" : "preview");
    // The hook lets a test open a modal loop or throw from inside a running command; the log entry
    // is already made by then.
    if (onRun) onRun();
  }
  // The print button goes through the same handler, so both buttons share the logging and the
  // hook.
  void B_ImprimeClick(QObject* sender) override { B_VisualizaClick(sender); }

  QLineEdit* edit1;
  QLineEdit* edit2;
  trevo::ui::DBGrid* grid;
  // Exit entries and command entries in the order they happened.
  std::vector<std::string> log;
  std::function<void()> onRun;
};

// The commands run, leaving out the exit checks.
std::vector<std::string> commands(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const auto& e : log)
    if (e.rfind("exit:", 0) != 0) out.push_back(e);
  return out;
}

class PrintFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records each check as "action/screen" and answers with the fixture's allowed flag, read at
    // call time.
    TF_Print_Form::setAccessCheck([this](const QString& acao, const QString& tela) {
      checks.push_back((acao + "/" + tela).toStdString());
      return allowed;
    });
    // Exceptions from the screen are collected in errors instead of being shown.
    trevo::ui::ModuleApplication::instance().setExceptionHandler(
        [this](QObject*, const std::exception& e) { errors.push_back(e.what()); });
    screen = std::make_unique<TestScreen>();
    screen->show();
    screen->activateWindow();
    // The focus and exit tests need the screen to be the active window first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
  }
  void TearDown() override {
    // The screen is destroyed while the recording handler is still installed.
    screen.reset();
    trevo::ui::ModuleApplication::instance().clearExceptionHandler();
    // Puts back a check that allows everything, so screens made after this test are not denied.
    TF_Print_Form::setAccessCheck([](const QString&, const QString&) { return true; });
  }

  trevo::ui::testing::SeamRecorder seams;
  std::vector<std::string> errors, checks;
  // Set to false only by the show test, before it builds its own screen.
  bool allowed = true;
  std::unique_ptr<TestScreen> screen;
};

TEST_F(PrintFormTest, ACommandArrivingWhileOneRunsIsDroppedSilently) {
  int nested = 0;
  // The first call sees zero and opens the modal loop; any call made inside it returns at once.
  screen->onRun = [&] {
    if (nested++) return;
    // A preview is modal: its loop delivers clicks on the screen's buttons.
    QDialog preview;
    // Runs inside the modal loop, clicking both buttons while the first command is still running.
    QTimer::singleShot(0, &preview, [&] {
      screen->B_Imprime()->click();
      screen->B_Visualiza()->click();
      preview.reject();
    });
    preview.exec();
  };
  screen->B_Visualiza()->click();
  EXPECT_EQ(commands(screen->log), std::vector<std::string>{"preview"});
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(seams.messages.empty());
  // The running-command flag is clear again once the command returns.
  EXPECT_FALSE(screen->BotaoClicado);

  screen->B_Imprime()->click();
  EXPECT_EQ(screen->log.back(), "print") << "the buttons work again after the command";
}

TEST_F(PrintFormTest, AFailingCommandIsReportedAndLeavesTheButtonsUsable) {
  // A database error thrown from inside the command.
  screen->onRun = [] { throw trevo::db::DbError("ORA-00942: table or view does not exist"); };
  screen->B_Visualiza()->click();
  EXPECT_EQ(errors, std::vector<std::string>{"ORA-00942: table or view does not exist"});
  EXPECT_FALSE(screen->BotaoClicado);
  screen->onRun = nullptr;
  screen->B_Imprime()->click();
  // "preview" is logged even though the command threw, because the log entry comes before the
  // hook.
  EXPECT_EQ(commands(screen->log), (std::vector<std::string>{"preview", "print"}));
}

TEST_F(PrintFormTest, TheFieldBeingEditedIsCheckedBeforeTheCommand) {
  screen->edit1->setFocus();
  QTest::keyClicks(screen->edit1, "123");
  // Another window taking the activation is not an exit.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // Neither the other window nor the message fires edit1's exit check.
  trevo::ui::showMessage(trevo::ui::MessageKind::Information, "x", screen.get());
  screen->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
  EXPECT_TRUE(screen->log.empty());
  EXPECT_EQ(screen->focusWidget(), screen->edit1);

  screen->B_Visualiza()->click();  // the toolbar button never takes the focus
  EXPECT_EQ(screen->log, (std::vector<std::string>{"exit:123", "preview"}));
}

TEST_F(PrintFormTest, EnterMovesThroughTheFieldsAndTheGridColumns) {
  trevo::db::connect({"sqlite:" + trevo::test::tempPath("printform.db")}, /*create=*/true);
  trevo::db::Database db("Data_Base");
  db.setParams({"SERVER NAME=sqlite:" + trevo::test::tempPath("printform.db")});
  trevo::db::Query q;
  trevo::db::DataSource ds(&q);
  q.setSql({"SELECT 1 \"A\", 2 \"B\", 3 \"C\" FROM DUAL"});
  q.open();
  screen->grid->setDataSource(&ds);

  screen->edit1->setFocus();
  QTest::keyClick(screen->edit1, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), screen->edit2);
  QTest::keyClick(screen->edit2, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), screen->grid);
  // Index 2 is the last of the query's three columns, so the next Return wraps to 0 and the one
  // after moves to 1.
  screen->grid->setSelectedIndex(2);
  QTest::keyClick(screen->grid, Qt::Key_Return);
  EXPECT_EQ(screen->grid->selectedIndex(), 0) << "the last column wraps to the first";
  EXPECT_EQ(QApplication::focusWidget(), screen->grid);
  QTest::keyClick(screen->grid, Qt::Key_Return);
  EXPECT_EQ(screen->grid->selectedIndex(), 1);
  // The data source is local to the test, but the grid lives until TearDown; detaching it here
  // keeps the grid from holding a destroyed source.
  screen->grid->setDataSource(nullptr);
}

TEST_F(PrintFormTest, ShowAsksThePermissionForBothCommands) {
  // Set before the second screen is built, so its show is denied.
  allowed = false;
  TestScreen denied;
  denied.show();
  EXPECT_FALSE(denied.B_Visualiza()->isEnabled());
  EXPECT_FALSE(denied.B_Imprime()->isEnabled());
  EXPECT_TRUE(denied.B_Sair()->isEnabled());
  // The last check asked for "print", so show asks about the print command after the preview
  // command.
  EXPECT_EQ(checks.back(), "print/F_TestScreen");
}

TEST_F(PrintFormTest, TheBaseMenuShortCutsDoNothing) {
  // Escape, Ctrl+L and Ctrl+P neither close the screen nor run a command; only the exit button
  // hides it.
  for (auto key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::CTRL | Qt::Key_P)}) {
    screen->edit1->setFocus();
    QTest::keySequence(screen->edit1, key);
  }
  EXPECT_TRUE(screen->isVisible());
  EXPECT_TRUE(screen->log.empty());
  screen->B_Sair()->click();
  EXPECT_FALSE(screen->isVisible());
}

}  // namespace
