#pragma once
// Keyboard conventions of the module's windows.
//
// Context-menu short-cuts: a menu attached to a control answers its items'
// short-cuts while the focus is on that control or inside it; the nearest
// control (walking from the focus up to the window) that has a matching,
// enabled item wins, so a search box's Enter beats the form's Enter.
//
// Key preview: a window may look at every key before its focused control
// does (after the context-menu short-cuts, as the original framework did).
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace trevo::ui {

// Shows `menu` on right click over `owner` and makes its items' short-cuts
// act while the focus is in `owner`. One menu may serve several owners.
void attachContextMenu(QWidget* owner, QMenu* menu);

// Adds an item; its short-cuts are only shown in the menu (they act through
// attachContextMenu's routing, never as window-wide Qt short-cuts). The
// handler is connected guarded.
QAction* addMenuItem(QMenu* menu, const QString& objectName, const QString& caption,
                     const QList<QKeySequence>& keys, std::function<void()> handler);

// Enter in either of its two keys (main and keypad).
QList<QKeySequence> enterKeys();

// Key preview for `window`: fn sees each key press aimed at a control inside
// the window before the control does; returning true consumes the key.
void setKeyPreview(QWidget* window, std::function<bool(QKeyEvent&)> fn);

// Enter handling shared by the module's windows: in a data grid select the
// next column (wrapping to the first) and leave the key; in a memo leave the
// key when memosKeepEnter; elsewhere consume the key and move the focus to
// the next control in tab order. True when the key was consumed.
bool enterMovesFocus(QWidget* window, QKeyEvent& e, bool memosKeepEnter);

}  // namespace trevo::ui
