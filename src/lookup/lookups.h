#pragma once
// The module-wide lookup dialogs: created hidden at start-up, owned by the
// module's application object, reused by every caller, released at exit.
class QWidget;
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;

extern TF_PesquisaGlobal* F_PesquisaGlobal;
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

namespace trevo::lookup {

// One factory per instance, for the start-up list (each sets its variable;
// the application object owns the dialog).
void createPesquisaGlobal();
void createPesquisaGlobal2();
void createPesquisaGlobal5();
void createPesquisaGlobal5Report();

// Frees the four dialogs (those still alive) and clears the variables.
void releaseLookupDialogs();

}  // namespace trevo::lookup
