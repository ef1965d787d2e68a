/*
 * Runs the host's log-in and hand-off into the real plug-in on a SQLite fixture whose role
 * password has been set, and checks the error messages for mistakes a user can make. The other
 * tests read settings from an ini file or the command line, find the role password in a file
 * beside the database, and list which symbols the built plug-in exports. The export check loads
 * the plug-in a second time, so it must run after the others.
 */
#include <dlfcn.h>

#include <QFile>

#include "database/fixture.h"
#include "host_test_common.h"
#include "schema/schema.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

constexpr const char* kRole = "PAPEL7XZ";

// Copies the fixture and sets the TREVO_USER role password on it, so the host can log in with
// kRole.
std::string fixtureWithRole(const std::string& name) {
  const std::string url = sqliteFixtureUrl(name);
  schema::setRolePassword(*db::connect({url, {}, {}}), "TREVO_USER", kRole);
  return url;
}

TEST(HostTest, HandOffEndToEndOnSqlite) {
  host::HostConfig cfg{fixtureWithRole("host1.db"), "", 2, 3};
  handOffEndToEnd(cfg, "", kRole, {kRole});
}

// Each case must throw a HostError whose text contains the expected phrase. A case that returns
// instead records a failure, and the wrong role password must never appear in the text.
TEST(HostTest, ClearErrorsForWhatTheUserCanGetWrong) {
  const std::string url = fixtureWithRole("host2.db");
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* says;
  } cases[] = {
      {"missing database", [] { host::login({"sqlite:" + tempPath("nao-existe.db"), "", 1, 1}, "", kRole); },
       "Não foi possível entrar no banco de dados"},
      {"refused role", [&] { host::login({url, "", 1, 1}, "", "ERRADA99"); }, "Acesso recusado"},
      {"module not loadable", [] { host::ModuleLibrary m; m.load(tempPath("nao-existe.so")); },
       "Não foi possível carregar o módulo"},
      {"missing configuration", [] { host::readConfig(QString::fromStdString(tempPath("nao-existe.ini"))); },
       "Arquivo de configuração não encontrado"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const host::HostError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("ERRADA99"), std::string::npos) << "password in the message";
    }
  }
}

TEST(HostTest, ReadsItsConfiguration) {
  const QString ini = QString::fromStdString(tempPath("trevo.ini"));
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Settings are split between a [database] and a [host] section.
  f.write("[database]\nurl=sqlite:/srv/trevo.db\nuser=maria\ncompany=2\n[host]\nlanguage=3\n");
  f.close();
  const auto cfg = host::readConfig(ini);
  EXPECT_EQ(cfg.url, "sqlite:/srv/trevo.db");
  EXPECT_EQ(cfg.user, "maria");
  EXPECT_EQ(cfg.company, 2);
  EXPECT_EQ(cfg.language, 3);

  // The command line may name the database (and no file is needed then);
  // it never carries a password.
  const auto args = host::configFromArgs({"trevo-host", "--db", "sqlite:/tmp/demo.db", "--company", "4"},
                                         QString::fromStdString(tempPath("ausente.ini")));
  EXPECT_EQ(args.url, "sqlite:/tmp/demo.db");
  EXPECT_EQ(args.company, 4);
  EXPECT_EQ(args.language, 1);
  EXPECT_THROW(host::configFromArgs({"trevo-host"}, QString::fromStdString(tempPath("ausente.ini"))), host::HostError);
}

TEST(HostTest, RolePasswordComesFromTheDemosOwnerOnlyFile) {
  if (std::getenv("TREVO_ROLE_PASSWORD")) GTEST_SKIP() << "the environment names the role password";
  const std::string dbFile = tempPath("papel.db");
  // The password file is the database path with ".role-password" appended. Its trailing newline is
  // dropped, and a database with no such file gives an empty string.
  QFile f(QString::fromStdString(dbFile + ".role-password"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Papel123\n");
  f.close();
  EXPECT_EQ(host::rolePassword({"sqlite:" + dbFile, "", 1, 1}), "Papel123");
  EXPECT_EQ(host::rolePassword({"sqlite:" + tempPath("outro.db"), "", 1, 1}), "");
}

// Last: it loads the plug-in a second time in this process, which also
// proves that an unloaded module left nothing of its code behind in Qt.
TEST(HostTest, PluginExportsOnlyTheThreeEntryPoints) {
  // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace, so dlsym is checked
  // against this handle only.
  void* h = dlopen(pluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const char* name : {"DBSync", "executa_rel_nota_entrada", "LibExit"}) EXPECT_NE(dlsym(h, name), nullptr) << name;
  // Module-wide variables and the logic behind the exports stay inside.
  for (const char* name : {"F_Erro", "DataModule_Library", "F_PesquisaGlobal", "_ZN5trevo6module7LibExitEv"})
    EXPECT_EQ(dlsym(h, name), nullptr) << name;
  // LibExit runs before dlclose so the module releases what it holds while its code is still
  // loaded.
  reinterpret_cast<void (*)()>(dlsym(h, "LibExit"))();
  dlclose(h);
}

}  // namespace
}  // namespace trevo::test
