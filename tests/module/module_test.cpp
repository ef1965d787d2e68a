// The module through its entry points: hand-off, clock check, screens,
// release, and where exceptions in its windows end up.
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include <stdexcept>
#include <string>
#include <vector>

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "U_Erro.h"
#include "U_Relatorio_Nota_Entrada.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_TREVO.h"
#include "lookup/lookups.h"
#include "module/module.h"
#include "module_fixture.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/guard.h"

using trevo::db::DateTime;
namespace module = trevo::module;
namespace ui = trevo::ui;

namespace trevo::test {
namespace {

// The subclass only names these tests; all setup comes from ModuleFixture.
class ModuleTest : public ModuleFixture {};

// startup creates all six global instances and leaves F_Erro hidden. F_Erro and DataModule_Library
// are owned by the application. The short date format is day/month/year. Database1 stays
// unconnected and keeps the design-time DEFAULT COMPANY of 1.
TEST_F(ModuleTest, StartupCreatesTheInstancesHiddenAndOwnedByTheApplication) {
  ASSERT_NE(F_PesquisaGlobal, nullptr);
  ASSERT_NE(F_PesquisaGlobal2, nullptr);
  ASSERT_NE(F_PesquisaGlobal5, nullptr);
  ASSERT_NE(F_PesquisaGlobal5Report, nullptr);
  ASSERT_NE(F_Erro, nullptr);
  ASSERT_NE(DataModule_Library, nullptr);
  EXPECT_FALSE(F_Erro->isVisible());
  const auto owned = ui::ModuleApplication::instance().owned();
  EXPECT_TRUE(owned.contains(F_Erro));
  EXPECT_TRUE(owned.contains(DataModule_Library));
  EXPECT_EQ(ui::formatShortDate(QDate(2024, 3, 7)), "07/03/2024");
  // Loaded, not synchronised: the design-time list, no connection.
  EXPECT_FALSE(DataModule_Library->Database1().connected());
  EXPECT_EQ(DataModule_Library->Database1().param("DEFAULT COMPANY"), "1");
}

// Only rows named with the *BDE* prefix are taken: sorted by n_value (1, 2, 3), prefix stripped,
// and joined into NAME=value lines. Those rows are then deleted, while the unprefixed row stays.
// LANGUAGE=2 becomes the active language. The company name comes back with only ASCII letters
// upper-cased.
TEST_F(ModuleTest, DBSyncTakesTheHandOffAsTheParameterListInOrder) {
  writeHandOff({{"*BDE*USER NAME", "TREVO", 2},
                {"*BDE*SERVER NAME", "sqlite:demo", 1},
                {"*BDE*LANGUAGE", "2", 3},
                {"OUTRA_COISA", "fica", 0}});
  module::DBSync(nullptr, handle_, nullptr);

  auto& d = DataModule_Library->Database1();
  EXPECT_EQ(d.params(), (std::vector<std::string>{"SERVER NAME=sqlite:demo", "USER NAME=TREVO", "LANGUAGE=2"}));
  EXPECT_EQ(module::activeLanguage(), 2);
  EXPECT_EQ(countRows("select count(*) from trevo.trevo_session where name like '*BDE*%'"), 0);
  EXPECT_EQ(countRows("select count(*) from trevo.trevo_session"), 1);
  // The adopted connection serves the module's queries.
  EXPECT_TRUE(d.adopted());
  EXPECT_EQ(data::NomeEmpresa(1), "AGROPECUáRIA BOA VISTA LTDA");
}

TEST_F(ModuleTest, LanguageDefaultsToPortuguese) {
  struct Case {
    std::vector<std::string> params;
    int language;
  } cases[] = {
      {{}, 1},
      {{"SERVER NAME=x"}, 1},
      {{"LANGUAGE=abc"}, 1},
      {{"language=3"}, 3},
      {{"LANGUAGE=7"}, 1},
  };
  // A missing, non-numeric or unaccepted value (7) gives 1. The key matches in any letter case, so
  // "language=3" gives 3.
  for (const auto& c : cases) EXPECT_EQ(module::languageFromParams(c.params), c.language) << ::testing::PrintToString(c.params);

  // No hand-off rows at all: an empty list, language 1, queries still work.
  module::DBSync(nullptr, handle_, nullptr);
  EXPECT_TRUE(DataModule_Library->Database1().params().empty());
  EXPECT_EQ(module::activeLanguage(), 1);
  EXPECT_NO_THROW(data::DataHoraServidor());
}

// Company 2 is set through the host's own database object, so the company state lives on the
// connection that DBSync adopts. The check expects it unchanged afterwards.
TEST_F(ModuleTest, AdoptedConnectionKeepsTheHostsSessionSetUp) {
  // The host chose company 2 on its connection; adoption runs no
  // after-connect step that would reset it to the default company.
  {
    db::Database hostDb("HostDB");
    hostDb.adopt(handle_);
    db::Query q("HostDB");
    q.setSql({"BEGIN TREVO.PKG_TREVO.SET_EMPRESA(:empresa); END;"});
    q.param("empresa").setFloat(2);
    q.execSql();
    hostDb.releaseHandle();
  }
  module::DBSync(nullptr, handle_, nullptr);
  EXPECT_EQ(data::EmpresaAtual(), 2);
}

// The query opened on "Data_Base" must be closed by the second DBSync, which also picks up the new
// language 3 from the new hand-off row.
TEST_F(ModuleTest, SecondDBSyncClosesOpenDataSetsFirst) {
  module::DBSync(nullptr, handle_, nullptr);
  db::Query open("Data_Base");
  open.setSql({"select codigo_empresa from trevo_fis.empresa"});
  open.open();
  ASSERT_TRUE(open.active());
  writeHandOff({{"*BDE*LANGUAGE", "3", 1}});
  module::DBSync(nullptr, handle_, nullptr);
  EXPECT_FALSE(open.active());
  EXPECT_EQ(module::activeLanguage(), 3);
  // The handle is the host's: letting go of it never closes it.
  EXPECT_TRUE(db::Session::defaultSession().owns(handle_));
}

// A handle from another session is refused with a DbError carrying exactly this text.
TEST_F(ModuleTest, DBSyncWithAForeignHandleIsRefused) {
  db::Session other("Other");
  auto foreign = other.addConnection(db::connect({url_, {}, {}}));
  try {
    module::DBSync(nullptr, foreign, nullptr);
    FAIL() << "a handle of another session was adopted";
  } catch (const db::DbError& e) {
    EXPECT_STREQ(e.what(), "Database handle owned by a different session");
  }
}

// Boundaries in milliseconds: a difference of exactly 3 hours either way still shows the screen.
// One second more refuses it with the kClockWarning warning and no modal run. The screen's global
// is freed in both outcomes.
TEST_F(ModuleTest, ModalScreenIsRefusedWhenTheClocksDifferByMoreThanThreeHours) {
  module::DBSync(nullptr, handle_, nullptr);
  const DateTime server = DateTime::fromParts(2024, 5, 10, 12, 0, 0);
  module::setServerClock([=] { return server; });
  // 3 * 3600 * 1000 = 10,800,000 ms.
  constexpr std::int64_t h3 = 3LL * 3600 * 1000;
  struct Case {
    std::int64_t offset;
    bool shown;
  } cases[] = {{h3, true}, {-h3, true}, {h3 + 1000, false}, {-h3 - 1000, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    seams_->messages.clear();
    seams_->modalRuns.clear();
    // The local clock is the server time shifted by the case's offset.
    module::setLocalClock([=] { return DateTime{server.msecs + c.offset}; });
    QPointer<QDialog> seen;
    seams_->modalAnswers.push_back([&](QDialog& d) {
      seen = &d;
      return int(QDialog::Rejected);
    });
    module::executa_rel_nota_entrada(nullptr, true);
    if (c.shown) {
      ASSERT_EQ(seams_->modalRuns.size(), 1u);
      EXPECT_EQ(seams_->modalRuns[0], "Notas Entrada");
      EXPECT_TRUE(seams_->messages.empty());
    } else {
      // The unused answer is dropped so it cannot serve the next case.
      seams_->modalAnswers.clear();
      EXPECT_TRUE(seams_->modalRuns.empty());
      ASSERT_EQ(seams_->messageTexts(), std::vector<QString>{QString::fromUtf8(module::kClockWarning)});
      EXPECT_EQ(seams_->messages[0].kind, ui::MessageKind::Warning);
    }
    // Freed in either outcome.
    EXPECT_EQ(F_Relatorio_Nota_Entrada, nullptr);
    if (c.shown) {
      EXPECT_TRUE(seen.isNull());
    }
  }
}

// Non-modal runs skip the clock check, even with a 1999 local clock. Each call makes a new visible
// window, and the global points to the latest one. Both windows are destroyed by LibExit and
// unload, as children of the application object.
TEST_F(ModuleTest, NonModalScreensStayOpenWithoutAClockCheck) {
  module::DBSync(nullptr, handle_, nullptr);
  module::setLocalClock([] { return DateTime::fromParts(1999, 1, 1); });
  module::executa_rel_nota_entrada(nullptr, false);
  QPointer<QWidget> first = F_Relatorio_Nota_Entrada;
  module::executa_rel_nota_entrada(nullptr, false);
  QPointer<QWidget> second = F_Relatorio_Nota_Entrada;
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(second->isVisible());
  EXPECT_TRUE(seams_->messages.empty());
  // They belong to the application object: unloading takes them along.
  module::LibExit();
  module::unload();
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
  // Starts the module again so TearDown's LibExit and unload have something to release.
  module::startup({exeDir_});  // for TearDown
}

// A failing server clock propagates its DbError, and no modal run is recorded.
TEST_F(ModuleTest, ServerClockFailureShowsNoScreen) {
  module::DBSync(nullptr, handle_, nullptr);
  module::setServerClock([]() -> DateTime { throw db::DbError("ORA-03113: end-of-file on communication channel"); });
  EXPECT_THROW(module::executa_rel_nota_entrada(nullptr, true), db::DbError);
  EXPECT_TRUE(seams_->modalRuns.empty());
}

// LibExit releases the six instances in a fixed order, clearing each global before its instance
// goes. "finalize" comes last, after every instance is destroyed. It also removes the exception
// handler, so runGuarded falls back to the plain message.
TEST_F(ModuleTest, LibExitFreesEveryInstanceEmptiedFirstThenFinalises) {
  module::DBSync(nullptr, handle_, nullptr);
  std::vector<std::string> events;
  QList<QPointer<QObject>> instances;
  for (QObject* o : std::initializer_list<QObject*>{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                                   F_PesquisaGlobal5Report, F_Erro, DataModule_Library})
    instances.append(o);
  module::setReleaseObserver([&](std::string_view name) {
    events.emplace_back(name);
    // Each variable is already empty when its instance goes.
    if (name == "F_Erro") {
      EXPECT_EQ(F_Erro, nullptr);
    }
    if (name == "DataModule_Library") {
      EXPECT_EQ(DataModule_Library, nullptr);
    }
    if (name == "F_PesquisaGlobal") {
      EXPECT_EQ(F_PesquisaGlobal, nullptr);
    }
    if (name == "finalize") {
      for (const auto& p : instances) EXPECT_TRUE(p.isNull());
    }
  });
  module::LibExit();
  EXPECT_EQ(events, (std::vector<std::string>{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5",
                                              "F_PesquisaGlobal5Report", "F_Erro", "DataModule_Library",
                                              "finalize"}));
  EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
  EXPECT_FALSE(ui::ModuleApplication::instance().hasExceptionHandler());
  // After LibExit a stray exception still gets the plain message.
  ui::runGuarded(nullptr, [] { throw std::runtime_error("depois do LibExit"); });
  EXPECT_EQ(seams_->messageTexts(), std::vector<QString>{"depois do LibExit"});
}

// Before DBSync a guarded exception becomes a plain message with the error text. After DBSync a
// throwing handler opens the modal "Mensagem" dialog (TF_Erro), whose Memo1 shows the translated
// duplicate-key text, and no plain message appears. abortSilently produces neither a message nor a
// new modal run.
TEST_F(ModuleTest, ExceptionsInHandlersReachThePlainMessageBeforeDBSyncAndTheErrorDialogAfter) {
  ui::runGuarded(nullptr, [] { throw db::DbError("ORA-00001: unique constraint violated"); });
  ASSERT_EQ(seams_->messageTexts(), std::vector<QString>{"ORA-00001: unique constraint violated"});
  EXPECT_TRUE(seams_->modalRuns.empty());

  module::DBSync(nullptr, handle_, nullptr);
  seams_->messages.clear();
  QString shown;
  seams_->modalAnswers.push_back([&](QDialog& d) {
    shown = static_cast<TF_Erro&>(d).Memo1()->toPlainText();
    return int(QDialog::Accepted);
  });
  // Through a real signal connection, as a button click would.
  QPushButton button;
  ui::connectHandler(&button, &QPushButton::clicked, &button,
                     [] { throw db::DbError("ORA-00001: unique constraint violated"); });
  button.click();
  EXPECT_EQ(seams_->modalRuns, std::vector<QString>{"Mensagem"});
  EXPECT_EQ(shown, QString::fromUtf8("Registro duplicado: já existe um registro com esta chave."));
  EXPECT_TRUE(seams_->messages.empty());

  // The silent abort reaches nobody.
  ui::runGuarded(nullptr, [] { ui::abortSilently(); });
  EXPECT_EQ(seams_->modalRuns.size(), 1u);
  EXPECT_TRUE(seams_->messages.empty());
}

// Without DBSync the module tries its own login with the settings it loaded. That failure must
// surface as a std::exception, and no modal run may be recorded.
TEST_F(ModuleTest, ExecutaBeforeDBSyncLogsInWithTheConfiguredSettings) {
  // No DBSync and no configured database: the own login fails with a
  // database error, not a crash, and no screen is shown.
  EXPECT_THROW(module::executa_rel_nota_entrada(nullptr, true), std::exception);
  EXPECT_TRUE(seams_->modalRuns.empty());
}

}  // namespace
}  // namespace trevo::test
