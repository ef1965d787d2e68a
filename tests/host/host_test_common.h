#pragma once
// The host's side end to end: log in, hand over, load the real plug-in,
// DBSync, open the screen, release.
#include <gtest/gtest.h>

#include <string>

#include "host_session.h"
#include "module_library.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

namespace trevo::test {

inline std::string pluginPath() { return std::string(TREVO_BINARY_DIR) + "/lib/libtrevo_nota_entrada.so"; }

inline long long handOffRows(db::DbHandle h) {
  db::Database d("HostCheck");
  d.adopt(h);
  long long n = 0;
  {
    db::Query q("HostCheck");
    q.setSql({"select count(*) from trevo.trevo_session where name like '*BDE*%'"});
    q.open();
    n = q.field(0).asInteger();
  }
  d.releaseHandle();
  return n;
}

// Logs in with cfg, writes the hand-off and hands it to the plug-in.
// `secrets` must appear in no hand-off row.
inline void handOffEndToEnd(const host::HostConfig& cfg, const std::string& password, const std::string& rolePassword,
                            const std::vector<std::string>& secrets) {
  db::DbHandle h = host::login(cfg, password, rolePassword);
  const auto params = host::handOffParameters(cfg, h);
  std::vector<std::string> names;
  for (const auto& [name, value] : params) {
    names.push_back(name);
    for (const auto& s : secrets) EXPECT_EQ(value.find(s), std::string::npos) << name << " carries a secret";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SERVER NAME", "USER NAME", "DEFAULT COMPANY", "LANGUAGE"}));
  host::writeHandOff(h, params);
  EXPECT_EQ(handOffRows(h), 4);

  {
    host::ModuleLibrary module;
    module.load(pluginPath());
    module.dbSync(h);
    EXPECT_EQ(handOffRows(h), 0);
    // The screen opens on the handed-over connection (its query runs there).
    EXPECT_NO_THROW(module.openNotasEntrada(/*modal=*/false));
    module.libExit();
    module.unload();
  }
  // The module let go of the handle; the host's connection still works.
  EXPECT_EQ(handOffRows(h), 0);
  db::Session::defaultSession().closeConnection(h);
}

}  // namespace trevo::test
