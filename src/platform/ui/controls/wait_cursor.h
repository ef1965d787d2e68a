#pragma once
#include <QApplication>
#include <QCursor>

namespace trevo::ui {

// The SQL-wait cursor for one scope. Override cursors stack, so nested waits
// (a search inside a title click) unwind in order, and an exception leaving
// the scope still puts the previous cursor back.
class SqlWaitCursor {
 public:
  SqlWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~SqlWaitCursor() { QApplication::restoreOverrideCursor(); }
  SqlWaitCursor(const SqlWaitCursor&) = delete;
  SqlWaitCursor& operator=(const SqlWaitCursor&) = delete;
};

}  // namespace trevo::ui
