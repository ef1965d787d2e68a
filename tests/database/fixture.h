#pragma once
// A small hand-built database whose report rows are worked out by hand in the
// tests: the cases the invoice report must get right (tax groups, excluded
// invoices, commitment paths, due dates of both kinds, assets, rural
// property, complements, box quantities). Reusable by screen and report
// tests: buildFixture() on an empty database, then run the statements.
#include <string>

namespace trevo::db {
class Connection;
}

namespace trevo::test {

// Creates the schema and the fixture rows. The connecting user may see
// companies 1 and 2 (not 3) and use every screen.
void buildFixture(db::Connection& c);

// A new SQLite fixture database in a temporary folder; returns its URL.
std::string sqliteFixtureUrl(const std::string& fileName = "fixture.db");

// Company 1's logo as stored (a BMP image).
std::string fixtureLogoBmp();

}  // namespace trevo::test
