// Keyboard and focus manners of the shared controls, and the wait cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/ui/app/application.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/keys.h"
#include "platform/ui/controls/wait_cursor.h"

using namespace trevo::ui;

namespace {

// Tests three behaviours of the shared controls, each on a small window. The first is which
// context menu handles a key. The second is when exit callbacks run as focus moves. The third is
// whether the wait cursor is restored after an exception. Window builds a top widget holding a
// panel with one line edit, plus a second line edit outside the panel. It shows the window and
// waits until it is active, so that setFocus and simulated keys reach the edits.
struct Window {
  QWidget w;
  QWidget* panel = new QWidget(&w);
  QLineEdit* inPanel = new QLineEdit(panel);
  QLineEdit* outside = new QLineEdit(&w);
  Window() {
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(panel);
    lay->addWidget(outside);
    (new QVBoxLayout(panel))->addWidget(inPanel);
    w.show();
    w.activateWindow();
    // Focus is only given to widgets of the active window, so every setFocus and key click in the
    // tests depends on this wait succeeding.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  }
};

// Return and keypad Enter typed in the panel's edit are expected to reach the panel menu's Enter
// item twice. F3 falls through to the form menu once the panel's F3 is disabled. With both F3
// items disabled, nothing is logged. Return in the edit outside the panel reaches only the form
// menu.
TEST(ContextMenuKeys, TheNearestMenuWithTheKeyWinsAndDisabledItemsPassItOn) {
  Window win;
  std::vector<std::string> log;
  QMenu formMenu, panelMenu;
  addMenuItem(&formMenu, "OK1", "OK", enterKeys(), [&] { log.push_back("form-enter"); });
  auto* f3 = addMenuItem(&formMenu, "F31", "F3", {QKeySequence(Qt::Key_F3)}, [&] { log.push_back("form-f3"); });
  auto* panelF3 = addMenuItem(&panelMenu, "F32", "F3", {QKeySequence(Qt::Key_F3)}, [&] { log.push_back("panel-f3"); });
  addMenuItem(&panelMenu, "Loc", "Localizar", enterKeys(), [&] { log.push_back("panel-enter"); });
  attachContextMenu(&win.w, &formMenu);
  attachContextMenu(win.panel, &panelMenu);

  win.inPanel->setFocus();
  QTest::keyClick(win.inPanel, Qt::Key_Return);
  QTest::keyClick(win.inPanel, Qt::Key_Enter, Qt::KeypadModifier);
  panelF3->setEnabled(false);
  QTest::keyClick(win.inPanel, Qt::Key_F3);
  f3->setEnabled(false);
  // Both F3 items are now disabled, so this click is expected to add nothing to the log.
  QTest::keyClick(win.inPanel, Qt::Key_F3);
  win.outside->setFocus();
  QTest::keyClick(win.outside, Qt::Key_Return);
  EXPECT_EQ(log, (std::vector<std::string>{"panel-enter", "panel-enter", "form-f3", "form-enter"}));
}

// A popup menu and a trip to another window and back must not count as leaving the edit, and must
// give focus back to it. Moving focus within the window counts once, and clearActiveControl counts
// a second time and leaves the window with no focus widget.
TEST(ExitHandlers, RunOnMovesInsideTheWindowAndOnClearingOnly) {
  Window win;
  int exits = 0;
  onExit(win.inPanel, [&] { ++exits; });
  win.inPanel->setFocus();
  QMenu popup;
  popup.addAction("x");
  popup.popup(win.inPanel->mapToGlobal(QPoint(0, 0)));
  // Gives the popup time to open and take focus before it is closed.
  QTest::qWait(10);
  popup.close();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  win.w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&win.w));
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(QApplication::focusWidget(), win.inPanel);

  win.outside->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(exits, 1);
  win.inPanel->setFocus();
  clearActiveControl(&win.w);
  EXPECT_EQ(exits, 2);
  EXPECT_EQ(win.w.focusWidget(), nullptr);
}

// The callback throws during a focus change. The test expects the exception's message to reach the
// application's handler instead of escaping setFocus.
TEST(ExitHandlers, AFailingCheckIsRoutedNotThrownIntoTheEventLoop) {
  Window win;
  std::vector<std::string> errors;
  ModuleApplication::instance().setExceptionHandler(
      [&](QObject*, const std::exception& e) { errors.push_back(e.what()); });
  onExit(win.inPanel, [] { throw std::runtime_error("check failed"); });
  win.inPanel->setFocus();
  win.outside->setFocus();
  // The handler captures errors by reference, so it is removed before the test returns and that
  // vector goes out of scope.
  ModuleApplication::instance().clearExceptionHandler();
  EXPECT_EQ(errors, std::vector<std::string>{"check failed"});
}

TEST(SqlWaitCursor, IsRestoredWhenTheWorkFails) {
  try {
    SqlWaitCursor outer;
    {
      SqlWaitCursor inner;
    }
    // Destroying the nested cursor must not remove the cursor the outer one set.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw std::runtime_error("rejected");
  } catch (const std::runtime_error&) {
  }
  // Unwinding through the exception destroys the outer cursor, which must leave no override cursor
  // at all.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
