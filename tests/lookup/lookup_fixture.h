#pragma once
// A small embedded database for the lookup dialogs, the "Data_Base" object
// on it, the seams answered by the test, and routed errors recorded.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/seam_recorder.h"
#include "platform/ui/controls/db_grid.h"
#include "support/test_support.h"

namespace lookup_test {

// Mangled names stand for the schema-qualified tables the statements use.
inline const std::vector<std::string> kSqliteSchema{
    "CREATE TABLE trevo_mat__fornecedor (codigo_fornecedor INTEGER, razao_social VARCHAR(60), cgc VARCHAR(20))",
    "CREATE TABLE trevo_mat__material (codigo INTEGER, descricao VARCHAR(60), ativo INTEGER)",
};
inline const std::vector<std::string> kPostgresSchema{
    "CREATE SCHEMA trevo_mat",
    "CREATE TABLE trevo_mat.fornecedor (codigo_fornecedor INTEGER, razao_social VARCHAR(60), cgc VARCHAR(20))",
    "CREATE TABLE trevo_mat.material (codigo INTEGER, descricao VARCHAR(60), ativo INTEGER)",
};
inline const std::vector<std::string> kRows{
    "INSERT INTO TREVO_MAT.FORNECEDOR VALUES (1, 'SILVA & FILHOS LTDA', '11')",
    "INSERT INTO TREVO_MAT.FORNECEDOR VALUES (2, 'SILVEIRA COMERCIO', '22')",
    "INSERT INTO TREVO_MAT.FORNECEDOR VALUES (3, 'D''ÁVILA MATERIAIS', '33')",
    "INSERT INTO TREVO_MAT.FORNECEDOR VALUES (4, 'AÇO BRASIL', '44')",
    "INSERT INTO TREVO_MAT.FORNECEDOR VALUES (5, 'COMERCIAL SUL', '55')",
    "INSERT INTO TREVO_MAT.FORNECEDOR VALUES (6, NULL, '66')",
    "INSERT INTO TREVO_MAT.MATERIAL VALUES (10, 'PARAFUSO', 1)",
    "INSERT INTO TREVO_MAT.MATERIAL VALUES (20, 'PORCA', 0)",
    "INSERT INTO TREVO_MAT.MATERIAL VALUES (30, 'PREGO', 1)",
    "INSERT INTO TREVO_MAT.MATERIAL VALUES (40, 'ARRUELA', 1)",
};

// Texts of one column of what a grid shows, top to bottom.
inline std::vector<std::string> shown(const QAbstractItemModel& m, int column) {
  std::vector<std::string> out;
  for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.index(r, column).data().toString().toStdString());
  return out;
}

class LookupFixture : public ::testing::Test {
 protected:
  static std::string sqliteUrl() {
    static const std::string url = [] {
      std::string u = "sqlite:" + trevo::test::tempPath("lookups.db");
      auto c = trevo::db::connect({u}, /*create=*/true);
      for (const auto& s : kSqliteSchema) c->run(s, {}, nullptr);
      return u;
    }();
    return url;
  }

  void useDatabase(const std::string& url, bool fill) {
    db_ = std::make_unique<trevo::db::Database>("Data_Base");
    db_->setParams({"SERVER NAME=" + url});
    if (fill)
      for (const auto& s : kRows) exec(s);
  }
  void SetUp() override {
    static bool filled = false;
    useDatabase(sqliteUrl(), !filled);
    filled = true;
    trevo::ui::ModuleApplication::instance().setExceptionHandler(
        [this](QObject*, const std::exception& e) { errors.push_back(e.what()); });
  }
  void TearDown() override {
    trevo::ui::ModuleApplication::instance().clearExceptionHandler();
    db_.reset();
  }
  void exec(const std::string& sql) {
    trevo::db::Query q;
    q.setSql({sql});
    q.execSql();
  }

  // Queues the user's part of the next modal run: the dialog is shown and
  // active, `fn` acts on it, and the run ends with the dialog's result.
  void whenShown(std::function<void(QDialog&)> fn) {
    seams.modalAnswers.push_back([fn](QDialog& d) {
      d.setResult(QDialog::Rejected);
      d.show();
      d.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
      fn(d);
      const int r = d.result();
      d.hide();
      return r;
    });
  }

  trevo::ui::testing::SeamRecorder seams;
  std::vector<std::string> errors;
  std::unique_ptr<trevo::db::Database> db_;
};

template <class W>
W* child(QObject& parent, const char* name) {
  auto* w = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

}  // namespace lookup_test
