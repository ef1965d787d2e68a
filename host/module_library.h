#pragma once
// The module as the host sees it: a shared library loaded at run time with
// its three entry points looked up by name.
#include <string>

#include "platform/db/session.h"

namespace trevo::host {

class ModuleLibrary {
 public:
  ModuleLibrary() = default;
  ~ModuleLibrary();  // LibExit (when loaded and not yet called) and unload
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // Throws HostError naming the file and the loader's reason.
  void load(const std::string& path);
  bool loaded() const { return handle_ != nullptr; }

  void dbSync(db::DbHandle h);
  void openNotasEntrada(bool modal);
  void libExit();
  void unload();

  // Beside the host's executable, else in ../lib (the build tree).
  static std::string defaultPath();

 private:
  void* handle_ = nullptr;
  void (*dbSync_)(void*, void*, void*) = nullptr;
  void (*executa_)(void*, bool) = nullptr;
  void (*libExit_)() = nullptr;
  bool exited_ = false;
};

}  // namespace trevo::host
