// The three entry points the host looks up by name. Everything else in this
// library is hidden (see CMakeLists.txt), so these are its only exports.
#include <QApplication>

#include <cstdio>

#include "module.h"

#define TREVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Start-up needs the host's QApplication; a host that loads the module
// before creating it gets the start-up at its first call instead.
void ensureStarted() {
  if (!trevo::module::started()) trevo::module::startup();
}
}  // namespace

TREVO_EXPORT void DBSync(void* unused1, void* handle, void* unused3) {
  ensureStarted();
  trevo::module::DBSync(unused1, handle, unused3);
}

TREVO_EXPORT void executa_rel_nota_entrada(void* unused, bool modal) {
  ensureStarted();
  trevo::module::executa_rel_nota_entrada(unused, modal);
}

TREVO_EXPORT void LibExit() { trevo::module::LibExit(); }

__attribute__((constructor)) static void trevoModuleLoad() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    trevo::module::startup();
  } else {
    std::fputs("trevo_nota_entrada: loaded without a QApplication; start-up waits for the first call\n", stderr);
  }
}

__attribute__((destructor)) static void trevoModuleUnload() { trevo::module::unload(); }
