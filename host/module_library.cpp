/*
 * Loads the module's shared library with dlopen and resolves its three exported entry points by
 * name. The expected sequence is load, dbSync, openNotasEntrada as often as needed, then unload.
 * exited_ ensures LibExit runs at most once per load, whether it is called directly or through
 * unload or the destructor.
 */
#include "module_library.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "host_session.h"

namespace trevo::host {

namespace {
constexpr const char* kModuleFile = "libtrevo_nota_entrada.so";
}

// Every exception is swallowed so that destruction never throws.
ModuleLibrary::~ModuleLibrary() {
  try {
    unload();
  } catch (...) {
  }
}

std::string ModuleLibrary::defaultPath() {
  const QString exeDir = QCoreApplication::applicationDirPath();
  for (const QString& dir : {exeDir, exeDir + "/../lib"}) {
    const QString p = QDir(dir).filePath(kModuleFile);
    if (QFileInfo::exists(p)) return QDir::cleanPath(p).toStdString();
  }
  // If neither place has the file, the path beside the executable is returned, and load's error
  // then names that path.
  return QDir(exeDir).filePath(kModuleFile).toStdString();
}

void ModuleLibrary::load(const std::string& path) {
  // Any previous library is closed first, so one object holds at most one library.
  unload();
  // RTLD_NOW makes unresolved symbols fail here rather than on first call.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    throw HostError("Não foi possível carregar o módulo " + path + ": " + (why ? why : "motivo desconhecido"));
  }
  auto* sync = reinterpret_cast<void (*)(void*, void*, void*)>(dlsym(h, "DBSync"));
  auto* exec = reinterpret_cast<void (*)(void*, bool)>(dlsym(h, "executa_rel_nota_entrada"));
  auto* exit = reinterpret_cast<void (*)()>(dlsym(h, "LibExit"));
  // On failure the handle is closed and no member is set, leaving the object unloaded.
  if (!sync || !exec || !exit) {
    dlclose(h);
    throw HostError("O arquivo " + path + " não é o módulo Notas Entrada (funções exportadas ausentes).");
  }
  handle_ = h;
  dbSync_ = sync;
  executa_ = exec;
  libExit_ = exit;
  exited_ = false;
}

void ModuleLibrary::dbSync(db::DbHandle h) {
  if (!handle_ || exited_) throw HostError("O módulo não está carregado.");
  dbSync_(nullptr, h, nullptr);
}

void ModuleLibrary::openNotasEntrada(bool modal) {
  if (!handle_ || exited_) throw HostError("O módulo não está carregado.");
  executa_(nullptr, modal);
}

void ModuleLibrary::libExit() {
  if (!handle_ || exited_) return;
  // The flag is set before the call, so a LibExit that throws is not called again.
  exited_ = true;
  libExit_();
}

void ModuleLibrary::unload() {
  if (!handle_) return;
  libExit();
  dlclose(handle_);
  handle_ = nullptr;
  dbSync_ = nullptr;
  executa_ = nullptr;
  libExit_ = nullptr;
}

}  // namespace trevo::host
