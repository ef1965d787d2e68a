#include "host_test_common.h"
#include "schema/schema.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

TEST(HostPgTest, HandOffEndToEndOnPostgres) {
  TREVO_REQUIRE_POSTGRES(admin);
  const std::string url = freshPostgresDatabase("trevo_host_handoff");
  {
    auto c = db::connect({url, {}, {}});
    schema::create(*c);
    schema::setRolePassword(*c, "TREVO_USER", "PAPEL7XZ");
  }
  // The URL carries the login's password: it must not reach the rows.
  const auto at = url.find('@');
  const auto colon = url.rfind(':', at);
  const std::string password = url.substr(colon + 1, at - colon - 1);
  host::HostConfig cfg{url, "", 1, 2};
  handOffEndToEnd(cfg, "", "PAPEL7XZ", {password, "PAPEL7XZ"});
}

}  // namespace
}  // namespace trevo::test
