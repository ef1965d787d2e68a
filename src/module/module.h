#pragma once
// The module's life: start-up at load, the three exported entry points and
// what unloading releases. The shared library's exports are a thin shell
// over these; tests and tools call them directly.
#include <QString>

#include <functional>
#include <string_view>

#include "platform/db/session.h"
#include "platform/db/value.h"

class TF_Erro;
class TF_Relatorio_Nota_Entrada;
namespace trevo::data {
class TDataModule_Library;
}

// Module-wide instances not declared elsewhere (the lookup dialogs are in
// lookup/lookups.h).
extern TF_Erro* F_Erro;
extern trevo::data::TDataModule_Library* DataModule_Library;
// The screen of the latest call of executa_rel_nota_entrada, while it lives.
extern TF_Relatorio_Nota_Entrada* F_Relatorio_Nota_Entrada;

namespace trevo::module {

struct StartupOptions {
  // Where the localisation file and the configuration are looked for; empty:
  // the folder of the process's executable.
  QString exeDir;
};

// Start-up: the module-wide instances, hidden, owned by the module's
// application object, and the module's date format. Runs once per load.
void startup(const StartupOptions& options = {});
bool started();

// The exported entry points (unused arguments kept for the host's calls).
void DBSync(void* unused1, db::DbHandle handle, void* unused3);
void executa_rel_nota_entrada(void* unused, bool modal);
void LibExit();

// What unloading does: the application object goes, with every object it
// still owns (report screens shown without waiting).
void unload();

// The active language set by the last DBSync (1 Portuguese, 2 Spanish,
// 3 English).
int activeLanguage();

// Clock check of a modal report screen: too far when the local clock is
// more than 0.125 day (exactly 3 hours is still fine) from the server's.
bool clockTooFar(db::DateTime server, db::DateTime local);
inline constexpr const char* kClockWarning = "Data/hora do servidor é muito diferente do computador local.";

// Clocks; tests replace them. Empty functions restore the real ones.
void setLocalClock(std::function<db::DateTime()> clock);
void setServerClock(std::function<db::DateTime()> clock);

// Called with the name of each start-up instance just before it is freed,
// and with "finalize" when the control layer's finalisation runs.
void setReleaseObserver(std::function<void(std::string_view)> observer);

// Language number from the handed-over parameter list: "LANGUAGE" (any case),
// 1 when missing, not a number, or not one of the three languages.
int languageFromParams(const std::vector<std::string>& params);

}  // namespace trevo::module
