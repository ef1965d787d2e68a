#include "keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <map>
#include <vector>

#include "db_grid.h"
#include "platform/ui/app/guard.h"

#include "platform/ui/app/application.h"

namespace trevo::ui {
namespace {

struct Registry {
  std::map<const QWidget*, QPointer<QMenu>> menus;
  std::map<const QWidget*, std::function<bool(QKeyEvent&)>> previews;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The keypad's Enter is the same short-cut as the main one.
QKeySequence keyOf(const QKeyEvent& e) {
  return QKeySequence(QKeyCombination(e.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(e.key())));
}

// Finds an enabled item of `menu` (or its sub-menus) bound to the key.
QAction* findItem(QMenu* menu, const QKeySequence& key) {
  for (QAction* a : menu->actions()) {
    if (a->menu()) {
      if (QAction* sub = findItem(a->menu(), key)) return sub;
      continue;
    }
    if (!a->isEnabled()) continue;
    const auto keys = a->property("trevoKeys").value<QList<QKeySequence>>();
    for (const auto& k : keys)
      if (k == key) return a;
  }
  return nullptr;
}

class KeyRouter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress || !obj->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(obj);
    QWidget* focus = QApplication::focusWidget();
    // A key propagated from a child reaches the parents too; act only once,
    // on the widget the key was delivered to first.
    if (focus ? target != focus : !target->isWindow()) return false;
    auto& e = static_cast<QKeyEvent&>(*ev);
    auto& reg = registry();
    const QKeySequence key = keyOf(e);
    for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
      auto it = reg.menus.find(w);
      if (it == reg.menus.end() || !it->second) continue;
      if (QAction* a = findItem(it->second, key)) {
        a->trigger();
        return true;
      }
    }
    auto pv = reg.previews.find(target->window());
    if (pv != reg.previews.end()) {
      bool consumed = false;
      runGuarded(target->window(), [&] { consumed = pv->second(e); });
      return consumed;
    }
    return false;
  }
};

// The router's code lives in the plug-in: it belongs to the module's
// application object, so unloading the module removes it from the host's
// QApplication (Qt drops a deleted filter), and a later load installs a new one.
void ensureRouter() {
  static QPointer<KeyRouter> router;
  if (router) return;
  router = ModuleApplication::instance().own(new KeyRouter);
  qApp->installEventFilter(router);
}

}  // namespace

void attachContextMenu(QWidget* owner, QMenu* menu) {
  ensureRouter();
  registry().menus[owner] = menu;
  QObject::connect(owner, &QObject::destroyed, [owner] { registry().menus.erase(owner); });
  owner->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(owner, &QWidget::customContextMenuRequested, menu,
                   [owner, menu](const QPoint& p) { menu->popup(owner->mapToGlobal(p)); });
}

QAction* addMenuItem(QMenu* menu, const QString& objectName, const QString& caption,
                     const QList<QKeySequence>& keys, std::function<void()> handler) {
  auto* a = menu->addAction(caption);
  a->setObjectName(objectName);
  a->setProperty("trevoKeys", QVariant::fromValue(keys));
  if (!keys.isEmpty()) {
    // Shown beside the caption; matching is ours (see KeyRouter).
    a->setShortcut(keys.first());
    a->setShortcutContext(Qt::WidgetShortcut);
  }
  if (handler) connectHandler(a, &QAction::triggered, menu, std::move(handler));
  return a;
}

QList<QKeySequence> enterKeys() {
  return {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)};
}

void setKeyPreview(QWidget* window, std::function<bool(QKeyEvent&)> fn) {
  ensureRouter();
  registry().previews[window] = std::move(fn);
  QObject::connect(window, &QObject::destroyed, [window] { registry().previews.erase(window); });
}

bool enterMovesFocus(QWidget* window, QKeyEvent& e, bool memosKeepEnter) {
  if (e.key() != Qt::Key_Return && e.key() != Qt::Key_Enter) return false;
  if (e.modifiers() & ~Qt::KeypadModifier) return false;
  QWidget* focus = window->focusWidget();
  if (auto* grid = qobject_cast<DBGrid*>(focus)) {
    grid->selectNextColumn();
    return true;  // the grid has no use of its own for the key
  }
  if (memosKeepEnter && (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))) return false;
  // The same step the Tab key takes, wrapping from the last control to the first.
  QWidget* next = focus ? focus->nextInFocusChain() : window;
  while (next && next != focus) {
    if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(window) && next->isEnabled() &&
        next->window() == window)
      break;
    next = next->nextInFocusChain();
  }
  if (next && next != focus) next->setFocus(Qt::TabFocusReason);
  return true;
}

}  // namespace trevo::ui
