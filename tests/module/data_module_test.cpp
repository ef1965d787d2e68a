// The data module's own login and localisation, and the shared routines'
// edge cases, on the SQLite fixture.
#include <QDir>
#include <QFile>

#include <memory>

#include "data/U_Datamodule_Library.h"
#include "data/U_TREVO.h"
#include "database/fixture.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/ui/app/localizer.h"
#include "platform/ui/app/seam_recorder.h"
#include "schema/schema.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

// Role password written into each fixture database by fixtureWithRole and passed to the module
// through settingsFor.
constexpr const char* kRole = "PAPEL7XZ";

// Settings with the given URL first, empty second and third fields, and the role password fourth.
data::ConnectionSettings settingsFor(const std::string& url, const std::string& role = kRole) {
  return {url, "", "", role};
}

// Each call makes a fresh fixture file (dm1.db, dm2.db, ...), so one test's company or role state
// never leaks into the next. It also stores kRole as the password of the TREVO_USER role in that
// file.
std::string fixtureWithRole() {
  static int n = 0;
  const std::string url = sqliteFixtureUrl("dm" + std::to_string(++n) + ".db");
  schema::setRolePassword(*db::connect({url, {}, {}}), "TREVO_USER", kRole);
  return url;
}

// Each call makes a new directory (dmdir1, dmdir2, ...) holding no files, so the module finds
// neither a localisation file nor a settings file unless the test writes one.
QString emptyDir() {
  static int n = 0;
  const QString d = QString::fromStdString(tempPath("dmdir" + std::to_string(++n)));
  QDir().mkpath(d);
  return d;
}

// A missing DEFAULT COMPANY line, or a non-numeric value like "abc", falls back to company 1. The
// key matches in any letter case, so "default company=2" gives 2. The company is read after the
// module's own login on the first query. That login is not an adoption, so adopted() stays false.
TEST(DataModuleTest, OwnLoginRunsTheAfterConnectStepWithTheDefaultCompany) {
  const std::string url = fixtureWithRole();
  struct Case {
    const char* line;  // the DEFAULT COMPANY line, or none
    std::int64_t company;
  } cases[] = {{nullptr, 1}, {"DEFAULT COMPANY=abc", 1}, {"default company=2", 2}, {"DEFAULT COMPANY=12", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "missing");
    data::TDataModule_Library dm(settingsFor(url), emptyDir());
    auto params = data::TDataModule_Library::designTimeParams(settingsFor(url));
    // rfind from position 0 matches only at the start of a line. This drops the design-time
    // DEFAULT COMPANY lines, so each case's own line is the only one left.
    std::erase_if(params, [](const std::string& l) { return l.rfind("DEFAULT COMPANY", 0) == 0; });
    if (c.line) params.push_back(c.line);
    dm.Database1().setParams(params);
    // The first query on "Data_Base" logs in by itself.
    EXPECT_EQ(data::EmpresaAtual(), c.company);
    EXPECT_FALSE(dm.Database1().adopted());
  }
}

// The wrong role password makes open throw a DbError, and its text must not contain that password.
// The company statement is skipped, so EmpresaAtual stays 0. The connection still accepts
// SetEmpresa(2) afterwards.
TEST(DataModuleTest, AWrongRolePasswordStopsTheStepAndNeverShowsThePassword) {
  const std::string url = fixtureWithRole();
  data::TDataModule_Library dm(settingsFor(url, "ERRADA99"), emptyDir());
  try {
    dm.Database1().open();
    FAIL() << "the role was enabled with a wrong password";
  } catch (const db::DbError& e) {
    EXPECT_EQ(std::string(e.what()).find("ERRADA99"), std::string::npos) << e.what();
  }
  // The company statement after it never ran.
  EXPECT_EQ(data::EmpresaAtual(), 0);
  // SetEmpresa works on the open connection.
  dm.SetEmpresa(2);
  EXPECT_EQ(data::EmpresaAtual(), 2);
}

TEST(DataModuleTest, LocalisationFileIsOptionalAndABadOneIsReportedOnly) {
  ui::testing::SeamRecorder seams;
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    bool active;
    const char* total;    // text of grid.footer.total once created
    bool message;
  } cases[] = {
      {"no file", nullptr, false, "Total:", false},
      {"two languages: the second", "[Português]\ngrid.footer.total=Soma:\n[English]\ngrid.footer.total=Sum:\n", true,
       "Sum:", false},
      {"one language", "; só um\n[Español]\ngrid.footer.total=Suma:\n", true, "Suma:", false},
      {"malformed", "[English]\nthis line has no equals sign\n", false, "Total:", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages from the previous case are cleared, so the count below covers only this
    // construction.
    seams.messages.clear();
    const QString dir = emptyDir();
    if (c.content) {
      QFile f(QDir(dir).filePath("traducaodevexpress.ini"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    // The directory decides the outcome here; the URL is empty.
    auto dm = std::make_unique<data::TDataModule_Library>(settingsFor(""), dir);
    EXPECT_EQ(dm->localizerActive(), c.active);
    EXPECT_EQ(ui::localized("grid.footer.total", "Total:"), QString::fromUtf8(c.total));
    EXPECT_EQ(seams.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_TRUE(seams.messages[0].text.contains("linha 2")) << seams.messages[0].text.toStdString();
    }
    // Destroying the module must take its translations out of the global lookup, which the next
    // check confirms.
    dm.reset();
    EXPECT_EQ(ui::localized("grid.footer.total", "Total:"), "Total:");
  }
}

// The url and user keys come from the [database] section of trevo.ini. The password key in the
// same file is ignored, so the loaded password differs from "nunca".
TEST(DataModuleTest, ConnectionSettingsComeFromTheFileAndTheEnvironmentOnly) {
  const QString dir = emptyDir();
  QFile f(QDir(dir).filePath("trevo.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[database]\nurl=sqlite:/srv/trevo.db\nuser=maria\npassword=nunca\n");
  f.close();
  const auto s = data::loadConnectionSettings(dir);
  EXPECT_EQ(s.serverName, "sqlite:/srv/trevo.db");
  EXPECT_EQ(s.userName, "maria");
  // A password written into the file is not a source of secrets.
  EXPECT_NE(s.password, "nunca");
}

// Each test gets its own fixture file, whose connection is added to the default session and
// adopted by a "Data_Base" object, so the routines under test query that file. TearDown destroys
// the object before closing the connection in the session.
class RoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    const std::string url = sqliteFixtureUrl("routines" + std::to_string(++n) + ".db");
    handle_ = db::Session::defaultSession().addConnection(db::connect({url, {}, {}}));
    db_ = std::make_unique<db::Database>("Data_Base");
    db_->adopt(handle_);
  }
  void TearDown() override {
    db_.reset();
    db::Session::defaultSession().closeConnection(handle_);
  }
  void exec(const std::string& sql) {
    db::Query q;
    q.setSql({sql});
    q.execSql();
  }
  db::DbHandle handle_ = nullptr;
  std::unique_ptr<db::Database> db_;
};

// Company numbers of 0 and below answer "<Todas>" without any query. asciiUpper changes only ASCII
// letters, so ç, ã and é stay lower-case.
TEST(RoutinesNoDatabase, NomeEmpresaOfNoCompanyNeedsNoDatabase) {
  // No "Data_Base" exists here: touching the database would throw.
  EXPECT_EQ(data::NomeEmpresa(0), "<Todas>");
  EXPECT_EQ(data::NomeEmpresa(-3), "<Todas>");
  EXPECT_EQ(data::asciiUpper("ação é boa"), "AçãO é BOA");
}

// An unknown company gives an empty name, and BuscaValor gives a null value when no row matches.
// The optional fifth argument adds an extra condition to the lookup. LogotipoEmpresa follows the
// company set on the session: with no logo stored it is empty, not an error.
TEST_F(RoutinesTest, LookupsAnswerNothingWhenThereIsNothing) {
  EXPECT_EQ(data::NomeEmpresa(999), "");
  EXPECT_TRUE(data::BuscaValor("TREVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", db::Value(999)).isNull());
  EXPECT_EQ(data::BuscaValor("TREVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", db::Value(1),
                             "CODIGO_EMPRESA > 0")
                .toText(),
            "Agropecuária Boa Vista Ltda");
  // Company 2 has no logo: nothing, and no error.
  exec("BEGIN TREVO.PKG_TREVO.SET_EMPRESA(2); END;");
  exec("update trevo_fis.empresa set logotipo = null where codigo_empresa = 2");
  EXPECT_FALSE(data::LogotipoEmpresa().has_value());
  exec("BEGIN TREVO.PKG_TREVO.SET_EMPRESA(1); END;");
  EXPECT_TRUE(data::LogotipoEmpresa().has_value());
}

// The *BDE* prefix is stripped and the row comes back as "LANGUAGE=2\n". The read deletes the row,
// so a second call returns an empty string.
TEST_F(RoutinesTest, HandOffIsReadOnceAndDeleted) {
  exec("insert into trevo.trevo_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)");
  EXPECT_EQ(data::LeParametrosSessao(), "LANGUAGE=2\n");
  EXPECT_EQ(data::LeParametrosSessao(), "");
}

// The answer comes from trevo.permissao_tela, so emptying that table turns a permitted action into
// a refused one.
TEST_F(RoutinesTest, PermiteAcessoAsksTheDatabase) {
  EXPECT_TRUE(data::PermiteAcesso("print", "F_Relatorio_Nota_Entrada"));
  exec("delete from trevo.permissao_tela");
  EXPECT_FALSE(data::PermiteAcesso("print", "F_Relatorio_Nota_Entrada"));
}

}  // namespace
}  // namespace trevo::test
