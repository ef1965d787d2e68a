#pragma once
// Exit handlers: a field's check runs when the focus moves from it to another
// control of the same window, or when the window's active control is
// cleared. A message box, a menu or another window taking the activation is
// not an exit: the field still has the window's focus when it comes back.
#include <functional>

class QAbstractButton;
class QWidget;

namespace trevo::ui {

// Binds the exit handler of `field` (guarded; one handler per field).
void onExit(QWidget* field, std::function<void()> handler);

// No control focused in `window`; the field that had the focus gets its exit
// handler run now, before this returns.
void clearActiveControl(QWidget* window);

// The look and manners of a toolbar button: flat, bold navy caption, and it
// never takes the focus, so the field being edited keeps it.
void makeToolbarButton(QAbstractButton* b);

}  // namespace trevo::ui
