/*
 * Runs the module's life. startup creates each start-up instance in table order and sets the date
 * format. DBSync installs the error handler, hands the host's database handle to the data module
 * and reads the session parameters and language. executa_rel_nota_entrada builds a report screen
 * and shows it, or runs it modally after a clock check. LibExit frees the instances in table order
 * and finalises the controls, and unload destroys the application object so a later load starts
 * afresh.
 */
#include "module.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>

#include <sstream>
#include <stdexcept>
#include <utility>

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "U_Erro.h"
#include "U_Relatorio_Nota_Entrada.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_TREVO.h"
#include "lookup/lookups.h"
#include "platform/db/qt_value.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/localizer.h"
#include "platform/ui/app/seams.h"

TF_Erro* F_Erro = nullptr;
trevo::data::TDataModule_Library* DataModule_Library = nullptr;
TF_Relatorio_Nota_Entrada* F_Relatorio_Nota_Entrada = nullptr;

namespace trevo::module {

namespace {

// Cleared only by unload, so startup runs once per load.
bool g_started = false;
QString g_exeDir;
std::function<db::DateTime()> g_localClock;
std::function<db::DateTime()> g_serverClock;
std::function<void(std::string_view)> g_releaseObserver;

void createErro() {
  auto& app = ui::ModuleApplication::instance();
  F_Erro = app.own(new TF_Erro(app.applicationWindow()));
  F_Erro->hide();
}

void createDataModule() {
  auto& app = ui::ModuleApplication::instance();
  // An empty exeDir from the options falls back to the host executable's folder, looked up at
  // creation time.
  const QString dir = g_exeDir.isEmpty() ? data::hostExecutableDir() : g_exeDir;
  DataModule_Library = app.own(new data::TDataModule_Library(data::loadConnectionSettings(dir), dir));
}

template <class T>
QObject* take(T*& var) {
  // The variable is emptied before the instance goes, so nothing reached
  // through it during the release sees a half-destroyed object.
  return std::exchange(var, nullptr);
}

// The one list of module-wide instances: created in this order at start-up,
// freed in this order by LibExit.
struct StartupInstance {
  const char* name;
  void (*create)();
  QObject* (*take)();
};

// LibExit frees in this same order, so the data module goes last, after every dialog and the error
// dialog.
const StartupInstance kStartupInstances[] = {
    {"F_PesquisaGlobal", &lookup::createPesquisaGlobal, [] { return take(F_PesquisaGlobal); }},
    {"F_PesquisaGlobal2", &lookup::createPesquisaGlobal2, [] { return take(F_PesquisaGlobal2); }},
    {"F_PesquisaGlobal5", &lookup::createPesquisaGlobal5, [] { return take(F_PesquisaGlobal5); }},
    {"F_PesquisaGlobal5Report", &lookup::createPesquisaGlobal5Report, [] { return take(F_PesquisaGlobal5Report); }},
    {"F_Erro", &createErro, [] { return take(F_Erro); }},
    {"DataModule_Library", &createDataModule, [] { return take(DataModule_Library); }},
};

// The control layer's finalisation: windows whose deletion was deferred
// must go while their code is still loaded, and the localizer lets go of
// its texts.
void finalizeControls() {
  if (g_releaseObserver) g_releaseObserver("finalize");
  // Deferred deletions are flushed before the localizer is cleared; without a core application
  // there is no queue to flush.
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ui::localizer().clear();
}

data::TDataModule_Library& dataModule() {
  // Throws before startup has run or after LibExit has taken the data module.
  if (!DataModule_Library) throw std::runtime_error("O módulo não foi iniciado.");
  return *DataModule_Library;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each line break; a last line without one is still kept.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

void startup(const StartupOptions& options) {
  if (g_started) return;
  g_started = true;
  g_exeDir = options.exeDir;
  for (const auto& inst : kStartupInstances) inst.create();
  ui::ModuleApplication::instance().setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
}

bool started() { return g_started; }

void DBSync(void*, db::DbHandle handle, void*) {
  auto& app = ui::ModuleApplication::instance();
  app.applicationWindow();
  app.setExceptionHandler([](QObject* sender, const std::exception& e) {
    if (!F_Erro) throw std::runtime_error(e.what());  // falls back to the plain message
    F_Erro->Translate(sender, e);
  });
  db::Database& d = dataModule().Database1();
  // The parameters are read through the adopted handle; it is released before setParams and
  // adopted again afterwards, so the parameters are set while the database holds no handle.
  d.close();
  d.adopt(handle);
  const std::string lines = data::LeParametrosSessao();
  d.releaseHandle();
  d.setParams(splitLines(lines));
  d.adopt(handle);
  dataModule().siLangDispatcher_Main.activeLanguage = languageFromParams(d.params());
}

int languageFromParams(const std::vector<std::string>& params) {
  for (const auto& line : params) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (QString::fromStdString(line.substr(0, eq)).compare(QLatin1String("LANGUAGE"), Qt::CaseInsensitive) != 0)
      continue;
    bool ok = false;
    // Example: LANGUAGE= 2 trims to 2 and gives 2; language=abc or =4 gives 1. Only the first line
    // whose name matches counts, even when its value is invalid.
    const int n = QString::fromStdString(line.substr(eq + 1)).trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 3 ? n : 1;
  }
  return 1;
}

// Before startup or after LibExit there is no data module, so 1 comes back.
int activeLanguage() { return DataModule_Library ? DataModule_Library->siLangDispatcher_Main.activeLanguage : 1; }

bool clockTooFar(db::DateTime server, db::DateTime local) {
  // 10 800 000 ms; server 12:00 and local 15:00 passes, local 15:00:00.001 is too far.
  constexpr std::int64_t kLimit = 3LL * 60 * 60 * 1000;  // 0.125 day
  return local.msecs < server.msecs - kLimit || local.msecs > server.msecs + kLimit;
}

void setLocalClock(std::function<db::DateTime()> clock) { g_localClock = std::move(clock); }
void setServerClock(std::function<db::DateTime()> clock) { g_serverClock = std::move(clock); }
void setReleaseObserver(std::function<void(std::string_view)> observer) { g_releaseObserver = std::move(observer); }

void executa_rel_nota_entrada(void*, bool modal) {
  auto& app = ui::ModuleApplication::instance();
  // QPointer becomes null if the screen is deleted elsewhere, so the cleanup below never frees it
  // twice.
  QPointer<TF_Relatorio_Nota_Entrada> screen = app.own(new TF_Relatorio_Nota_Entrada(app.applicationWindow()));
  F_Relatorio_Nota_Entrada = screen;
  // A modal screen is this call's to free, whatever happens below.
  struct FreeModal {
    QPointer<TF_Relatorio_Nota_Entrada>& s;
    bool modal;
    ~FreeModal() {
      if (!modal || !s) return;
      // The global is emptied only while it still points at this screen, since a later call may
      // have replaced it.
      if (F_Relatorio_Nota_Entrada == s) F_Relatorio_Nota_Entrada = nullptr;
      delete s.data();
    }
  } freeModal{screen, modal};

  // Both clocks are read before the mode is checked; only the modal path compares them.
  const db::DateTime server = g_serverClock ? g_serverClock() : data::DataHoraServidor();
  const db::DateTime local = g_localClock ? g_localClock() : db::fromQDateTime(QDateTime::currentDateTime());
  if (!modal) {
    screen->show();
    // A modeless screen stays owned by the application object and goes with it at unload.
    return;
  }
  if (clockTooFar(server, local)) {
    ui::showMessage(ui::MessageKind::Warning, QString::fromUtf8(kClockWarning));
    // After the warning the call ends without running the screen; the guard still frees it.
    return;
  }
  ui::execModal(*screen);
}

void LibExit() {
  for (const auto& inst : kStartupInstances) {
    // A variable already empty yields null and is skipped, so a second LibExit frees nothing.
    QObject* obj = inst.take();
    if (!obj) continue;
    if (g_releaseObserver) g_releaseObserver(inst.name);
    delete obj;
  }
  // The handler pointed at the error dialog just freed.
  if (ui::ModuleApplication::exists()) ui::ModuleApplication::instance().clearExceptionHandler();
  finalizeControls();
}

void unload() {
  // Destroying the application object deletes what it still owns, modeless report screens
  // included, so the global that may point at one is emptied next.
  ui::ModuleApplication::destroy();
  F_Relatorio_Nota_Entrada = nullptr;
  // Lets the next load run startup again.
  g_started = false;
}

}  // namespace trevo::module
