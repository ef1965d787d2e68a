#pragma once
// Shared helpers for the test suites.
#include <gtest/gtest.h>

#include <string>

namespace trevo::test {

// URL of the run's PostgreSQL cluster (postgresql://user:pw@127.0.0.1:port/postgres).
// Without one the calling test is skipped, except under CI, where it fails:
// CI must prove the server tests ran.
std::string postgresAdminUrl();

// A new, empty PostgreSQL database for one test (dropped first if it exists);
// returns its URL. Call only where postgresAdminUrl() is available.
std::string freshPostgresDatabase(const std::string& name);

// A path in a fresh temporary folder that lives until the process ends.
std::string tempPath(const std::string& fileName);

// Root of the source tree, for fixtures.
std::string sourceDir();

}  // namespace trevo::test

// Put at the top of a test body that needs PostgreSQL.
#define TREVO_REQUIRE_POSTGRES(url_var)                                   \
  std::string url_var = ::trevo::test::postgresAdminUrl();                \
  if (url_var.empty()) {                                                  \
    if (std::getenv("CI")) FAIL() << "PostgreSQL test cluster not available"; \
    GTEST_SKIP() << "PostgreSQL test cluster not available";              \
  }
