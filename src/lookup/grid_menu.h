#pragma once
// The grid's context menu every lookup dialog carries: search (F3), a
// separator, OK (Enter) and Cancel (Esc).
#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace trevo::lookup {

// Fills menu and returns its search item (the dialogs enable it by style).
QAction* fillGridMenu(QMenu* menu, const QString& searchCaption, std::function<void()> search,
                      std::function<void()> ok, std::function<void()> cancel);

}  // namespace trevo::lookup
