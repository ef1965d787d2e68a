#pragma once
// Exceptions must never cross Qt's event loop (Qt cannot unwind through it),
// and every failure in a handler of the module's windows has to reach the
// module's installed exception handler. This is the one place that does it:
// connect handlers with connectHandler(), wrap callables with guarded(), and
// wrap the body of event overrides (keyPressEvent, closeEvent, ...) with
// runGuarded(). Do not write try/catch into individual handlers.
//
// Data-set events (Query::afterOpen and friends) are NOT wrapped: they run
// inside the call that opened the data set and their failure must stop that
// call; the guard sits where Qt called in (the click, the key, the timer).
#include <QObject>
#include <QPointer>

#include <exception>
#include <type_traits>
#include <utility>

namespace trevo::ui {

// Stops a command without any message; every route drops it silently.
struct SilentAbort : std::exception {
  const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] void abortSilently();  // throws SilentAbort

// Hands an exception to the installed handler of the module's application
// object (a plain error message when none is installed). SilentAbort is
// dropped. Never throws: a failure inside the handler falls back to the plain
// message, and a failure of that is swallowed.
void routeException(QObject* sender, std::exception_ptr e) noexcept;

// Runs fn; whatever it throws is routed. True when fn completed normally.
template <class F>
bool runGuarded(QObject* sender, F&& fn) noexcept {
  try {
    std::forward<F>(fn)();
    return true;
  } catch (...) {
    routeException(sender, std::current_exception());
    return false;
  }
}

// A callable that runs fn guarded. It accepts the signal's arguments and
// passes them on when fn takes them, or calls fn without arguments.
template <class F>
auto guarded(QObject* sender, F fn) {
  return [sender = QPointer<QObject>(sender), fn = std::move(fn)](auto&&... args) mutable noexcept {
    runGuarded(sender.data(), [&] {
      if constexpr (std::is_invocable_v<F&, decltype(args)...>)
        fn(std::forward<decltype(args)>(args)...);
      else
        fn();
    });
  };
}

// QObject::connect for handlers: the one way the module's windows bind code
// to signals. `context` bounds the connection's life (usually the window).
template <class Sender, class Signal, class F>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, QObject* context, F fn) {
  return QObject::connect(sender, signal, context, guarded(sender, std::move(fn)));
}

}  // namespace trevo::ui
