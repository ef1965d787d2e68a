#pragma once
#include <stdexcept>
#include <string>

namespace trevo::db {

// Every database failure. what() is the server's own message, unchanged:
// callers search it for markers (for instance the online accounting check).
class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace trevo::db
