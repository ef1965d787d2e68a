#pragma once
// A loaded module over a SQLite fixture database, with the host's side of
// the hand-off: an open connection in the default session and the session
// table to write into.
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/session.h"
#include "platform/ui/app/seam_recorder.h"

namespace trevo::db {
class Connection;
}

namespace trevo::test {

class ModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host's connection (as it would write the hand-off rows).
  db::Connection& host();
  struct HandOffRow {
    std::string name, value;
    int order;
  };
  void writeHandOff(const std::vector<HandOffRow>& rows);
  long long countRows(const std::string& oracleSql);

  std::string url_;
  db::DbHandle handle_ = nullptr;
  QString exeDir_;
  std::unique_ptr<ui::testing::SeamRecorder> seams_;
};

}  // namespace trevo::test
