// trevo-report as a script runs it: options in, a PDF or a clear error and a
// non-zero exit out.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "listing_support.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

// `exit` stays -1 when the process did not end normally (a crash, or a kill after the timeout);
// `err` is everything the tool wrote to stderr.
struct Outcome {
  int exit = -1;
  std::string err;
};

// The role password goes through the environment, never the arguments, and the offscreen Qt
// platform lets the tool run without a display.
Outcome trevoReport(QStringList args, const QString& rolePassword = QStringLiteral("ROLE2024")) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TREVO_ROLE_PASSWORD"), rolePassword);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TREVO_BINARY_DIR "/bin/trevo-report"), args);
  // Waits up to 300000 ms (five minutes); on a timeout the process is killed and reaped, the test
  // is marked failed, and the abnormal exit turns into -1.
  if (!p.waitForFinished(300000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "trevo-report did not finish";
  }
  // Only a normal exit reports its exit code, so a crash can never pass for exit 0, 1 or 2.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError().toStdString()};
}

// URL of the fixture database, built once per process and shared with the listings tests.
QString db() { return QString::fromStdString(listingsDatabaseUrl()); }

// Every bad option or date must end with exit code 2 and a message on stderr holding the expected
// fragment; the later cases check the dates themselves, such as 31/02, an ISO date, a missing
// start, or a start after the end.
TEST(TrevoReport, RefusesBadOptionsAndDatesWithUsageExit) {
  const QString out = QString::fromStdString(tempPath("refused.pdf"));
  // Each case pairs its arguments with a fragment the stderr text must contain.
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{}, "--db is required"},
      {{"--db", db()}, "either --output"},
      {{"--db", db(), "--output", out, "--printer"}, "either --output"},
      {{"--db", db(), "--output", out, "--colour"}, "unknown option --colour"},
      {{"--db", db(), "--output", out, "--from"}, "--from needs a value"},
      {{"--db", db(), "--output", out, "--from", "31/02/2024", "--to", "01/03/2024"}, "not a date (dd/mm/yyyy)"},
      {{"--db", db(), "--output", out, "--from", "2024-01-01", "--to", "31/01/2024"}, "not a date (dd/mm/yyyy)"},
      {{"--db", db(), "--output", out, "--type", "resumo"}, "--type: notas or itens"},
      {{"--db", db(), "--output", out, "--group-by", "mes"}, "--group-by: data, fornecedor or nota"},
      {{"--db", db(), "--output", out, "--supplier", "abc"}, "--supplier: not a number"},
      {{"--db", db(), "--output", out, "--invoice", "12.5"}, "--invoice: not a number (a whole number)"},
      {{"--db", db(), "--output", out, "--invoice", "-3"}, "--invoice: must not be negative"},
      {{"--db", db(), "--output", out, "--company", "1.255"}, "--company: not a number"},
      {{"--db", db(), "--output", out, "--to", "31/01/2024"}, "Período inicial e/ou final inválido"},
      {{"--db", db(), "--output", out, "--from", "31/01/2024", "--to", "01/01/2024"},
       "Período inicial não pode ser maior que o final"},
  };
  // Each case starts its own process; SCOPED_TRACE prints the argument line when a case fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const Outcome r = trevoReport(c.args);
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(TrevoReport, DatabaseFailuresExitNonZeroInTheDatabasesWording) {
  const QString out = QString::fromStdString(tempPath("failed.pdf"));
  const QStringList period{"--from", "01/01/2024", "--to", "31/01/2024", "--output", out};
  // Reachable: the database words its own refusal.
  Outcome r = trevoReport(QStringList{"--db", db()} + period, QStringLiteral("WRONG"));
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("Acesso negado: senha da função de acesso do sistema ausente ou inválida."), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("WRONG"), std::string::npos) << r.err;
  // Unreachable: the driver's own text, still an error exit.
  r = trevoReport(QStringList{"--db", "sqlite:" + QString::fromStdString(tempPath("none")) + "/missing/x.db"} + period);
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("trevo-report: "), std::string::npos) << r.err;
}

TEST(TrevoReport, WritesTheScreensListingToAPdfFile) {
  const std::string out = tempPath("tool-itens.pdf");
  const Outcome r = trevoReport({"--db", db(), "--type", "itens", "--from", "01/01/2024", "--to", "31/01/2024",
                                 "--due-dates", "--assets", "--output", QString::fromStdString(out)});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Without --quiet, stderr reports how many rows the layout got.
  EXPECT_NE(r.err.find("ppRelNotasItens: 6 rows"), std::string::npos) << r.err;
  const PdfText pdf = readPdf(out);
  EXPECT_EQ(pdf.pages, 1);
  EXPECT_EQ(pdf.count("Entrada de Materiais"), 1);
  EXPECT_EQ(pdf.count("Vencimentos:"), 4);
  EXPECT_EQ(pdf.count("Stihl"), 2);
  EXPECT_NE(pdf.linesWith("Total Geral").at(0).find(num("2.070,00")), std::string::npos);
  EXPECT_EQ(pdf.images, 1);  // company 1's logo: its own login works in company 1

  // One invoice by number: the period is the whole history, the grouping the
  // screen's "Nota".
  const std::string one = tempPath("tool-nota.pdf");
  // Only --invoice is given, with no period, so the whole history is searched: the printed start
  // date 01/01/1990 shows this.
  ASSERT_EQ(trevoReport({"--db", db(), "--group-by", "nota", "--invoice", "1004", "--company", "1", "--output",
                         QString::fromStdString(one), "--quiet"})
                .exit,
            0);
  const PdfText nota = readPdf(one);
  EXPECT_EQ(nota.count("NÚMERO NOTA"), 1);
  EXPECT_EQ(nota.count("01/01/1990"), 1);
}

}  // namespace
}  // namespace trevo::test
