// The error dialog as the module's exception handler, and the accounting
// inconsistency listing, on SQLite databases.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>

#include <memory>
#include <stdexcept>
#include <string>

#include "U_Erro.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "database/fixture.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/report/report.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/app/seam_recorder.h"
#include "schema/schema.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

// Opens a fresh SQLite database for each test under the name "Data_Base" and routes each exception
// caught by runGuarded into TF_Erro::Translate. The SeamRecorder stands in for the user: it
// records dialog titles, messages and clipboard text, and answers each modal run with the next
// queued callback. The tests replace server-side SQL functions on the raw connection to make the
// wording lookup, the listing query or the current-company read fail. They cover the
// accounting-marker path and the clean-up of its table, the text copied for support, the masking
// of passwords, and printing of the inconsistency listing. These two headers open the two blocks
// of the copied text.
const QString kHeader1 = QStringLiteral("****** Mensagem Exibida ******");
const QString kHeader2 = QString::fromUtf8("****** Mensagem Técnica ******");

// "Data_Base" over a fresh database; the error dialog installed as the
// application's handler, as DBSync leaves it.
class ErrorsTest : public ::testing::Test {
 protected:
  // The static counter gives each call its own file, errors1.db, errors2.db and so on, so no test
  // sees another's rows. Without the fixture, the schema is created on a temporary connection that
  // is dropped at the end of that statement.
  void open(bool withFixture) {
    static int n = 0;
    const std::string name = "errors" + std::to_string(++n) + ".db";
    std::string url;
    if (withFixture) {
      url = sqliteFixtureUrl(name);
    } else {
      url = "sqlite:" + tempPath(name);
      schema::create(*db::connect({url, {}, {}}, true));
    }
    // This connection is the one adopted as "Data_Base" and later closed in TearDown.
    handle_ = db::Session::defaultSession().addConnection(db::connect({url, {}, {}}));
    db_ = std::make_unique<db::Database>("Data_Base");
    db_->adopt(handle_);
    erro_ = std::make_unique<TF_Erro>();
    // The handler captures this and dereferences erro_, so it must be removed before erro_ is
    // destroyed.
    ui::ModuleApplication::instance().setExceptionHandler(
        [this](QObject* s, const std::exception& e) { erro_->Translate(s, e); });
  }
  void TearDown() override {
    // The application goes first so that its handler, which uses erro_, is gone before the dialog
    // is freed. The database is released before its connection is closed.
    ui::ModuleApplication::destroy();
    erro_.reset();
    db_.reset();
    if (handle_) db::Session::defaultSession().closeConnection(handle_);
  }
  // The raw sqlite3 handle lets the tests register SQL functions that override the ones the module
  // calls.
  sqlite3* native() { return static_cast<sqlite3*>(db_->connection().native()); }

  // Replaces the server's wording function for this connection.
  void wordingAnswers(void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    ASSERT_EQ(sqlite3_create_function_v2(native(), "trevo__pkg_erro__mensagem_erro", 1, SQLITE_UTF8, nullptr, fn,
                                         nullptr, nullptr, nullptr),
              SQLITE_OK);
  }

  // Returns the first column of the first row, which is meant for count(*) queries.
  long long count(const std::string& sql) {
    db::Query q("Data_Base");
    q.setSql({sql});
    q.open();
    return q.field(0).asInteger();
  }

  void execute(const std::string& sql) {
    db::Query q("Data_Base");
    q.setSql({sql});
    q.execSql();
  }

  // Raises through the route every handler takes; false when the handler
  // itself failed and the plain message stood in for it.
  bool raise(const std::string& message) {
    const auto before = seams_.messages.size();
    // No sender object is passed. Any message recorded during the run means the handler's own
    // failure was reported in its place.
    ui::runGuarded(nullptr, [&] { throw db::DbError(message); });
    return seams_.messages.size() == before;
  }

  ui::testing::SeamRecorder seams_;
  db::DbHandle handle_ = nullptr;
  std::unique_ptr<db::Database> db_;
  std::unique_ptr<TF_Erro> erro_;
};

// Answers the modal run of the error dialog with what it showed.
std::function<int(QDialog&)> capture(QString& shown) {
  // The answer writes through a reference, so shown must outlive the modal run. The cast assumes
  // that the dialog being answered is the error dialog.
  return [&shown](QDialog& d) {
    shown = static_cast<TF_Erro&>(d).Memo1()->toPlainText();
    return int(QDialog::Accepted);
  };
}

TEST_F(ErrorsTest, OnlyTheUpperCaseMarkerTakesTheAccountingPath) {
  // The upper-case marker on an empty table shows nothing and leaves the technical message unset.
  // The lower-case marker is handled as an ordinary error: a "Mensagem" dialog appears and the raw
  // text becomes the technical message.
  open(/*withFixture=*/false);
  raise("ORA-20100: CTB_ONLINE - lançamento sem conta");
  EXPECT_TRUE(seams_.modalRuns.empty());  // empty listing: nothing shown
  EXPECT_TRUE(erro_->sMensagemTecnica.isEmpty());

  raise("ORA-20100: ctb_online - lançamento sem conta");
  EXPECT_EQ(seams_.modalRuns, std::vector<QString>{"Mensagem"});
  EXPECT_EQ(erro_->sMensagemTecnica, QString::fromUtf8("ORA-20100: ctb_online - lançamento sem conta"));
}

TEST_F(ErrorsTest, AccountingPathListsTheInconsistenciesThenEmptiesTheTable) {
  open(/*withFixture=*/true);
  // This value is preset so the later check shows that the accounting path leaves the technical
  // message untouched.
  erro_->sMensagemTecnica = "anterior";
  long long listed = -1;
  QString footer;
  seams_.modalAnswers.push_back([&](QDialog& d) {
    auto& screen = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(d);
    listed = static_cast<long long>(screen.Q_Inconsistencia().recordCount());
    footer = screen.footer()->text();
    return int(QDialog::Rejected);
  });
  // Rows of a company the check would not record: only the clean-up's own
  // DELETE removes them.
  execute("insert into trevo_fis.inconsistencia_contabilizacao (codigo_empresa, descricao_erro) values (99, 'x')");
  // A true result means no fallback message was needed, so the listing ran and was closed without
  // error.
  EXPECT_TRUE(raise("ORA-20100: CTB_ONLINE"));
  ASSERT_EQ(seams_.modalRuns.size(), 1u) << "the fixture records inconsistencies";
  EXPECT_EQ(seams_.modalRuns[0], QString::fromUtf8("Inconsistências Contábeis"));
  EXPECT_GT(listed, 0);
  // The count is formatted with the default locale. With a "." group separator, for example, 1234
  // rows would read "Total:1.234".
  EXPECT_EQ(footer, QStringLiteral("Total:") + QLocale().toString(listed));
  // Zero rows includes the company-99 row, so the clean-up removes more than what the check
  // recorded.
  EXPECT_EQ(count("select count(*) from trevo_fis.inconsistencia_contabilizacao"), 0);
  EXPECT_EQ(erro_->sMensagemTecnica, "anterior");
  // Deferred deletes are flushed first, so a listing freed with deleteLater no longer appears
  // among the owned objects.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QObject* o : ui::ModuleApplication::instance().owned())
    EXPECT_EQ(dynamic_cast<TF_ProcessarContabilizacaoInconsistencia*>(o), nullptr) << "the listing is freed";
}

TEST_F(ErrorsTest, ListingFailureStillCleansUpThenTheErrorGoesOn) {
  open(/*withFixture=*/true);
  // The check records rows, then the listing's own query fails.
  ASSERT_EQ(sqlite3_create_function_v2(
                native(), "substr", 3, SQLITE_UTF8, nullptr,
                [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_error(c, "ORA-01652: sem espaço", -1); },
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The handler failed, so no dialog ran. A single error message carries the listing's database
  // error, and the table is still emptied.
  EXPECT_FALSE(raise("ORA-20100: CTB_ONLINE"));
  EXPECT_TRUE(seams_.modalRuns.empty());
  ASSERT_EQ(seams_.messages.size(), 1u);
  EXPECT_EQ(seams_.messages[0].kind, ui::MessageKind::Error);
  EXPECT_TRUE(seams_.messages[0].text.contains("ORA-01652")) << seams_.messages[0].text.toStdString();
  EXPECT_EQ(count("select count(*) from trevo_fis.inconsistencia_contabilizacao"), 0);
}

TEST_F(ErrorsTest, CopyPutsTheFiveLinesOnTheClipboard) {
  open(false);
  // Each case pairs a replacement for the wording function with the text the dialog is expected to
  // show: a SQL NULL shows as an empty memo.
  struct Case {
    const char* name;
    void (*wording)(sqlite3_context*, int, sqlite3_value**);
    QString shown;
  } cases[] = {
      {"null wording",
       [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_null(c); }, QString()},
      {"three lines",
       [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_text(c, "um\ndois\ntres", -1, SQLITE_STATIC); },
       QStringLiteral("um\ndois\ntres")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wordingAnswers(c.wording);
    // This sentinel makes the check fail if the dialog never ran.
    QString shown = QStringLiteral("not shown");
    seams_.modalAnswers.push_back(capture(shown));
    raise("ORA-01400: cannot insert NULL");
    EXPECT_EQ(shown, c.shown);
    erro_->Copiarinformaestcnicas1Click(nullptr);
    // The copied text has the first header, the shown text, a blank line, the second header, then
    // the raw message with a trailing newline. In the NULL case the shown part is empty, so three
    // line breaks follow the first header.
    const QString expected = kHeader1 + "\n" + c.shown + "\n\n" + kHeader2 + "\nORA-01400: cannot insert NULL\n";
    EXPECT_EQ(seams_.clipboard, expected);
  }
}

TEST_F(ErrorsTest, FailingWordingLookupShowsTheRawMessage) {
  open(false);
  wordingAnswers([](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_error(c, "ORA-03114: not connected", -1); });
  QString shown;
  seams_.modalAnswers.push_back(capture(shown));
  // The handler still succeeds when the wording lookup fails: the raw message is both shown and
  // kept as the technical message.
  EXPECT_TRUE(raise("ORA-00942: table or view does not exist"));
  EXPECT_EQ(shown, "ORA-00942: table or view does not exist");
  EXPECT_EQ(erro_->sMensagemTecnica, "ORA-00942: table or view does not exist");
}

TEST_F(ErrorsTest, NoPasswordIsShownOrCopied) {
  open(false);
  QString shown;
  seams_.modalAnswers.push_back(capture(shown));
  raise("could not connect to postgresql://trevo:Segredo42@db:5432/trevo (password=Segredo42)");
  erro_->Copiarinformaestcnicas1Click(nullptr);
  EXPECT_FALSE(shown.contains("Segredo42")) << shown.toStdString();
  EXPECT_FALSE(seams_.clipboard.contains("Segredo42")) << seams_.clipboard.toStdString();
  // The password inside the URL is replaced by "****" while the rest of the URL is kept, and the
  // copied text must not contain the password anywhere.
  EXPECT_TRUE(seams_.clipboard.contains("postgresql://trevo:****@db:5432/trevo"));
}

TEST_F(ErrorsTest, ListingShowsTheCutDescriptionAndPrintsAllOfIt) {
  open(false);
  // The description is 240 + 27 + 40 = 307 characters long, and the marker starts at index 241 and
  // ends past 250. The grid's 250-character cut therefore hides the marker, while the printed
  // report must show it.
  const std::string longText = std::string(240, 'a') + " FIM-DA-DESCRICAO-COMPLETA " + std::string(40, 'b');
  for (int i = 0; i < 3; ++i) {
    db::Query q("Data_Base");
    q.setSql({"insert into trevo_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, "
              "descricao_erro) values (1, :data, :chave, 'NF', '123', :descricao)"});
    // The rows have distinct dates and keys 1 to 3, and only the first row gets the long
    // description.
    q.param("data").setDate(db::Date::fromYmd(2024, 1, 10 + i));
    q.param("chave").setInt(i + 1);
    q.param("descricao").setText(i == 0 ? longText : "curta");
    q.execSql();
  }
  // Current company 0: the header names every company.
  execute("BEGIN TREVO.PKG_TREVO.SET_EMPRESA(0); END;");

  TF_ProcessarContabilizacaoInconsistencia screen;
  auto* model = screen.cxGrid1()->model();
  ASSERT_EQ(model->columnCount(), 6);
  QStringList titles;
  for (int c = 0; c < 6; ++c) titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_EQ(titles, QString::fromUtf8("Empresa,Data,Chave,Espécie,Documento,Descrição").split(','));
  EXPECT_EQ(model->rowCount(), 3);
  EXPECT_EQ(screen.footer()->text(), "Total:3");
  // The first row's description is cut to exactly 250 characters in the grid.
  EXPECT_EQ(model->index(0, 5).data().toString().size(), 250);
  EXPECT_EQ(screen.sEmpresaContabil, "<Todas>");
  // The period reads as two day/month/year dates joined by " a ".
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d/\d\d/\d{4} a \d\d/\d\d/\d{4}$)"))
                  .match(screen.sPeriodoContabil)
                  .hasMatch())
      << screen.sPeriodoContabil.toStdString();

  // Printed through the report's print dialog, answered with a PDF file.
  const QString pdf = QString::fromStdString(tempPath("inconsistencias.pdf"));
  // The hook answers the print dialog without user input and sends the output to a PDF file. The
  // previous hook is restored right after the click.
  auto previous = report::setPrintDialog([&](QPrinter& p, int) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  });
  screen.B_Imprime()->click();
  report::setPrintDialog(previous);
  EXPECT_TRUE(seams_.messages.empty());
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  // The 60-second limit keeps a stuck converter from hanging the test.
  ASSERT_TRUE(text.waitForFinished(60000));
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(printed.contains("FIM-DA-DESCRICAO-COMPLETA")) << printed.toStdString();
  EXPECT_TRUE(printed.contains("<Todas>"));
  EXPECT_TRUE(printed.contains(QString::fromUtf8("Relação Inconsistências Contabilização")));
}

TEST_F(ErrorsTest, FormCreateFailureIsReportedAndTheScreenStillOpens) {
  open(false);
  QString shown;
  seams_.modalAnswers.push_back(capture(shown));
  // Reading the current company fails after the screen's query opened.
  ASSERT_EQ(sqlite3_create_function_v2(
                native(), "trevo__pkg_trevo__get_empresa", 0, SQLITE_UTF8, nullptr,
                [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_error(c, "ORA-04068: package discarded", -1); },
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> screen;
  // The constructor catches the failed company read itself: it does not throw, a "Mensagem" dialog
  // reports the error, and both header strings stay empty.
  ASSERT_NO_THROW(screen = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>());
  EXPECT_EQ(seams_.modalRuns, std::vector<QString>{"Mensagem"});
  EXPECT_TRUE(screen->sEmpresaContabil.isEmpty());
  EXPECT_TRUE(screen->sPeriodoContabil.isEmpty());
}

}  // namespace
}  // namespace trevo::test
