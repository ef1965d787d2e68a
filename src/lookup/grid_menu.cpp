/*
 * Fills a lookup grid's context menu through the control layer's helper, moving each callback into
 * the item that runs it.
 */
#include "grid_menu.h"

#include <QKeySequence>
#include <QMenu>

#include "platform/ui/controls/keys.h"

namespace trevo::lookup {

QAction* fillGridMenu(QMenu* menu, const QString& searchCaption, std::function<void()> search,
                      std::function<void()> ok, std::function<void()> cancel) {
  menu->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* searchItem = ui::addMenuItem(menu, QStringLiteral("Pesquisar1"), searchCaption,
                                        {QKeySequence(Qt::Key_F3)}, std::move(search));
  menu->addSeparator();
  ui::addMenuItem(menu, QStringLiteral("OK1"), QStringLiteral("OK"), ui::enterKeys(), std::move(ok));
  ui::addMenuItem(menu, QStringLiteral("Cancela1"), QStringLiteral("Cancela"), {QKeySequence(Qt::Key_Escape)},
                  std::move(cancel));
  // Only the search item is returned, so the caller can enable it by style while OK and Cancel
  // stay usable.
  return searchItem;
}

}  // namespace trevo::lookup
