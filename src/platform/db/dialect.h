#pragma once
// Statements are written once, in Oracle's dialect, and never rewritten by
// the screens. This is where they are adapted to the connected backend.
#include <string>
#include <string_view>
#include <vector>

namespace trevo::db {

enum class Dialect { Oracle, SQLite, Postgres };

const char* dialectName(Dialect d);

// One Oracle statement adapted for a backend. An anonymous PL/SQL block of
// calls becomes several statements, run in order.
struct Adapted {
  std::vector<std::string> statements;
  // Distinct parameter names in order of first appearance, upper-cased.
  // SQLite placeholders are ?N, PostgreSQL's $N, where N-1 indexes this list
  // (the Oracle pass-through keeps :name).
  std::vector<std::string> paramNames;
  bool returnsRows = false;  // a SELECT (or WITH ... SELECT)
};

// Distinct named parameters of a statement (":name" outside string literals,
// quoted identifiers and comments), in order of first appearance, with the
// spelling of their first occurrence. Oracle's ":=" is not a parameter.
std::vector<std::string> parameterNames(std::string_view sql);

// Adapts an Oracle statement. Throws DbError when the text cannot be adapted.
Adapted adapt(Dialect target, std::string_view oracleSql);

// adapt() behind a cache keyed by dialect and text: each distinct text is
// adapted once per process.
const Adapted& adaptCached(Dialect target, std::string_view oracleSql);

}  // namespace trevo::db
