#pragma once
// The module's own application object. It is not the host's QApplication:
// it owns the module-wide instances created at start-up and the screens shown
// without waiting, holds the installed exception handler and the module's
// date format, and goes away when the module is unloaded.
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class QObject;
class QWidget;

namespace trevo::ui {

class ModuleApplication {
 public:
  using ExceptionHandler = std::function<void(QObject* sender, const std::exception& e)>;

  // Created on first use.
  static ModuleApplication& instance();
  static bool exists();
  // Deletes every owned object still alive (when a QApplication still runs;
  // otherwise they are left to the process end) and the object itself.
  static void destroy();

  // Takes ownership; the object is deleted with the application object
  // unless it is deleted earlier (which is fine: ownership is tracked
  // weakly).
  template <class T>
  T* own(T* obj) {
    ownObject(obj);
    return obj;
  }
  void ownObject(QObject* obj);
  QList<QObject*> owned() const;  // live owned objects, in order of owning

  // Hidden window standing for the module's application; created on demand.
  QWidget* applicationWindow();
  bool hasApplicationWindow() const { return !window_.isNull(); }

  // Application-wide exception handler (what routeException calls).
  void setExceptionHandler(ExceptionHandler h) { handler_ = std::move(h); }
  void clearExceptionHandler() { handler_ = nullptr; }
  bool hasExceptionHandler() const { return static_cast<bool>(handler_); }
  const ExceptionHandler& exceptionHandler() const { return handler_; }

  // The module's short date format, used by every date/text conversion of
  // the module's own code that names no format.
  const QString& shortDateFormat() const { return dateFormat_; }
  void setShortDateFormat(QString f) { dateFormat_ = std::move(f); }

 private:
  ModuleApplication() = default;
  ~ModuleApplication();

  QList<QPointer<QObject>> owned_;
  QPointer<QWidget> window_;
  ExceptionHandler handler_;
  QString dateFormat_ = QStringLiteral("dd/MM/yyyy");
};

// A date in the module's short date format ("dd/mm/yyyy").
QString formatShortDate(const QDate& d);

// The plain error message shown when no handler is installed (or when the
// handler itself failed).
void showPlainError(const QString& text) noexcept;

}  // namespace trevo::ui
