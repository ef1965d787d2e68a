/*
 * Holds the four lookup dialog variables. create builds a dialog under the application window,
 * lets the application object own it and empties the variable when the dialog is destroyed.
 * release deletes directly.
 */
#include "lookups.h"

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "platform/ui/app/application.h"

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace trevo::lookup {
namespace {
template <class T>
void create(T*& var) {
  auto& app = ui::ModuleApplication::instance();
  var = app.own(new T(app.applicationWindow()));
  // The variable must not outlive the dialog, whoever deletes it.
  QObject::connect(var, &QObject::destroyed, [&var] { var = nullptr; });
}
template <class T>
void release(T*& var) {
  // Deleting null does nothing, so a dialog whose variable the destroyed handler already emptied
  // is skipped.
  delete var;
  var = nullptr;
}
}  // namespace

void createPesquisaGlobal() { create(F_PesquisaGlobal); }
void createPesquisaGlobal2() { create(F_PesquisaGlobal2); }
void createPesquisaGlobal5() { create(F_PesquisaGlobal5); }
void createPesquisaGlobal5Report() { create(F_PesquisaGlobal5Report); }

void releaseLookupDialogs() {
  release(F_PesquisaGlobal);
  release(F_PesquisaGlobal2);
  release(F_PesquisaGlobal5);
  release(F_PesquisaGlobal5Report);
}

}  // namespace trevo::lookup
