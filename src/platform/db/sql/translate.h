#pragma once
// Rewriting and output layer: an Oracle statement, parsed into a tree, is
// restructured where the target lacks the construct (outer-join markers,
// ROWNUM, DUAL, package calls, PL/SQL blocks) and written out in the
// target's own text.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dialect.h"

namespace trevo::db::sql {

struct Translation {
  std::vector<std::string> statements;
  std::vector<std::string> paramNames;  // upper-cased, first-appearance order
  bool returnsRows = false;
};

// target is Dialect::SQLite or Dialect::Postgres. Throws DbError.
Translation translate(Dialect target, std::string_view oracleSql);

}  // namespace trevo::db::sql
