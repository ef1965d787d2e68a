#include "guard.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "application.h"

namespace trevo::ui {

void abortSilently() { throw SilentAbort(); }

namespace {

// A handler that raises while handling (or a second failure while the error
// dialog is up) must not recurse into itself.
bool g_inHandler = false;

void deliver(QObject* sender, const std::exception& e) {
  if (!ModuleApplication::exists() || !ModuleApplication::instance().hasExceptionHandler() || g_inHandler) {
    showPlainError(QString::fromUtf8(e.what()));
    return;
  }
  // Copy: the handler may be replaced (LibExit) while it runs.
  ModuleApplication::ExceptionHandler h = ModuleApplication::instance().exceptionHandler();
  g_inHandler = true;
  try {
    h(sender, e);
  } catch (const SilentAbort&) {
  } catch (const std::exception& inner) {
    g_inHandler = false;
    showPlainError(QString::fromUtf8(inner.what()));
    return;
  } catch (...) {
    g_inHandler = false;
    showPlainError(QString::fromUtf8(e.what()));
    return;
  }
  g_inHandler = false;
}

}  // namespace

void routeException(QObject* sender, std::exception_ptr ep) noexcept {
  if (!ep) return;
  try {
    try {
      std::rethrow_exception(ep);
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
      deliver(sender, e);
    } catch (...) {
      deliver(sender, std::runtime_error("Erro desconhecido"));
    }
  } catch (...) {
    // Last line: nothing may leave towards Qt's event loop.
    std::fputs("trevo: an error could not be reported\n", stderr);
  }
}

}  // namespace trevo::ui
