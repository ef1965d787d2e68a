/*
 * Keeps one module application object behind a file-local pointer: instance() creates it on first
 * use, and destroy() deletes it and resets the pointer, so exists() can check for it without
 * creating it. Owned objects are held through QPointer, so an object deleted elsewhere leaves a
 * null entry that is skipped when listing or deleting. The free helpers read the date format only
 * when the object already exists, and send plain errors through the message seam.
 */
#include "application.h"

#include <QApplication>

#include <algorithm>
#include <QObject>
#include <QWidget>

#include "seams.h"

namespace trevo::ui {

namespace {
// Null until the first instance() call and again after destroy().
ModuleApplication* g_app = nullptr;
}

ModuleApplication& ModuleApplication::instance() {
  if (!g_app) g_app = new ModuleApplication();
  return *g_app;
}

bool ModuleApplication::exists() { return g_app != nullptr; }

void ModuleApplication::destroy() {
  delete g_app;
  g_app = nullptr;
}

ModuleApplication::~ModuleApplication() {
  handler_ = nullptr;
  // Without a running QApplication, deleting widgets would crash; the
  // process is ending anyway.
  if (!QApplication::instance()) return;
  // Last owned first: later objects may refer to earlier ones.
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
    if (!it->isNull()) delete it->data();
  owned_.clear();
  // The hidden window goes after every owned object, and only when a QApplication still runs.
  delete window_.data();
}

void ModuleApplication::ownObject(QObject* obj) {
  if (!obj) return;
  // Dropping dead entries here stops the list from growing with objects that were deleted
  // elsewhere; live entries keep their order.
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [](const QPointer<QObject>& p) { return p.isNull(); }),
               owned_.end());
  owned_.append(QPointer<QObject>(obj));
}

QList<QObject*> ModuleApplication::owned() const {
  QList<QObject*> out;
  for (const auto& p : owned_)
    if (!p.isNull()) out.append(p.data());
  return out;
}

QWidget* ModuleApplication::applicationWindow() {
  if (window_.isNull()) {
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(QStringLiteral("TrevoModuleApplication"));
    // The widget stays off screen even if something shows it.
    w->setAttribute(Qt::WA_DontShowOnScreen);
    window_ = w;
  }
  return window_.data();
}

QString formatShortDate(const QDate& d) {
  // Checking exists() first means a date conversion never creates the application object; without
  // one the literal default is used.
  const QString fmt = ModuleApplication::exists() ? ModuleApplication::instance().shortDateFormat()
                                                  : QStringLiteral("dd/MM/yyyy");
  return d.toString(fmt);
}

void showPlainError(const QString& text) noexcept {
  // The message seam may throw, and catching here stops noexcept from ending the process through
  // std::terminate.
  try {
    showMessage(MessageKind::Error, text);
  } catch (...) {
  }
}

}  // namespace trevo::ui
