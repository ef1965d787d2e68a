#include "focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QToolButton>

#include "platform/ui/app/guard.h"

namespace trevo::ui {
namespace {

class ExitFilter : public QObject {
 public:
  ExitFilter(QWidget* field, std::function<void()> fn) : QObject(field), fn_(std::move(fn)) {
    setObjectName(QStringLiteral("trevoExitFilter"));
  }

  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::FocusOut) return false;
    const auto reason = static_cast<QFocusEvent*>(ev)->reason();
    // The window lost the activation, or a pop-up took the keys for a
    // moment: the field is still the one being edited.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    auto* field = static_cast<QWidget*>(obj);
    if (QWidget* now = QApplication::focusWidget(); now && now->window() != field->window()) return false;
    runGuarded(field, fn_);
    return false;
  }

 private:
  std::function<void()> fn_;
};

}  // namespace

void onExit(QWidget* field, std::function<void()> handler) {
  for (auto* old : field->findChildren<QObject*>(QStringLiteral("trevoExitFilter"), Qt::FindDirectChildrenOnly)) {
    field->removeEventFilter(old);
    delete old;
  }
  field->installEventFilter(new ExitFilter(field, std::move(handler)));
}

void clearActiveControl(QWidget* window) {
  QWidget* w = window->window();
  QWidget* f = w->focusWidget();
  if (!f) return;
  if (f->hasFocus()) {
    f->clearFocus();
  } else {
    // The window is not the active one (a test driving it, or a click that
    // arrives while another window is active): the field is still the one
    // being edited, so its exit runs all the same.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(f, &out);
    f->clearFocus();
  }
}

void makeToolbarButton(QAbstractButton* b) {
  b->setFocusPolicy(Qt::NoFocus);
  if (auto* tb = qobject_cast<QToolButton*>(b)) {
    tb->setAutoRaise(true);
    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  QPalette p = b->palette();
  p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
  b->setPalette(p);
}

}  // namespace trevo::ui
