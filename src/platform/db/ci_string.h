#pragma once
// ASCII case-insensitive comparison: aliases, parameter and field names are
// plain identifiers, so no locale is involved.
#include <string>
#include <string_view>

namespace trevo::db {

inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

inline std::string upperAscii(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = asciiUpper(c);
  return r;
}

}  // namespace trevo::db
