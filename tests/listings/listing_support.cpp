/*
 * Helpers for the listing tests. The shared "Data_Base" is opened once per process on a fixture
 * copy with the role password set, and a few extra rows are seeded into it. A printed PDF is read
 * back through the external pdftotext, pdfinfo and pdfimages tools into a PdfText holding its
 * text, page count, title and image count. The number helpers turn values written with "."
 * grouping and "," decimals into the default locale's separators and pull the numbers out of a
 * text line.
 */
#include "listing_support.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "data/statements.h"
#include "fixture.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "schema/schema.h"
#include "support/test_support.h"

namespace trevo::test {

namespace {

// Each named parameter is bound by name before the statement runs on "Data_Base".
void exec(const std::vector<std::string>& sql, const std::vector<std::pair<std::string, db::Value>>& params = {}) {
  db::Query q("Data_Base");
  q.setSql(sql);
  for (auto& [n, v] : params) q.param(n).setValue(v);
  q.execSql();
}

std::string run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // A timeout or non-zero exit is recorded as a non-fatal failure, and whatever standard output
  // was read is still returned.
  if (!p.waitForFinished(120000) || p.exitCode() != 0)
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

}  // namespace

db::Date ymd(int y, int m, int d) { return db::Date::fromYmd(y, m, d); }

const std::string& listingsDatabaseUrl() {
  // The static initializer runs once, so every caller gets the same fixture copy with the role
  // password already set.
  static const std::string url = [] {
    std::string u = sqliteFixtureUrl("listings.db");
    auto c = db::connect({u, {}, {}});
    schema::setRolePassword(*c, "TREVO_USER", "ROLE2024");
    return u;
  }();
  return url;
}

void openDataBase() {
  // Lives to the end of the process and is never destroyed: at exit the
  // default session it belongs to may already be gone.
  static db::Database* base = nullptr;
  // Later calls return here, so the seed rows are inserted only once per process.
  if (base) return;
  base = new db::Database("Data_Base");
  base->setParams({"SERVER NAME=" + listingsDatabaseUrl()});
  base->open();
  exec(data::statements::SetNlsParameters);
  exec(data::statements::SetEmpresa, {{"empresa", db::Value(1.0)}});
  // March 2024: one invoice of company 2 whose only item was returned in
  // part (a negative quantity) and which has no due dates.
  exec({"INSERT INTO TREVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE,",
        "CODIGO_FORNECEDOR, SEQUENCIAL_CATEGORIA_ENTRADA, DATA_EMISSAO, DATA_ENTRADA, VALOR_FRETE, VALOR_TOTAL,",
        "ORIGEM, SITUACAO) VALUES (20, 2, 3001, '1', 102, 1, :emissao, :entrada, 0, 90, 'M', 'N')"},
       {{"emissao", db::Value(ymd(2024, 3, 4))}, {"entrada", db::Value(ymd(2024, 3, 5))}});
  // One item with quantity -2.5 at 12.5 each, so the goods value is -2.5 × 12.5 = -31.25.
  exec({"INSERT INTO TREVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL,",
        "CODIGO_ALMOXARIFADO, QUANTIDADE, VALOR_UNITARIO, VALOR_MERCADORIA, VALOR_ACRESCIMO, VALOR_IPI,",
        "VALOR_DESCONTO) VALUES (200, 20, 30, 3, -2.5, 12.5, -31.25, 0, 0, 0)"});
}

std::vector<std::string> PdfText::lines() const {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline drops each newline, and a text ending in a newline yields no extra empty line.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> PdfText::linesWith(const std::string& needle) const {
  std::vector<std::string> out;
  for (const std::string& l : lines())
    if (l.find(needle) != std::string::npos) out.push_back(l);
  return out;
}

int PdfText::count(const std::string& needle) const {
  int n = 0;
  // The search resumes after each match, so matches do not overlap: "aa" is counted twice in
  // "aaaa".
  for (std::size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + needle.size())) ++n;
  return n;
}

PdfText readPdf(const std::string& path) {
  PdfText out;
  const QString file = QString::fromStdString(path);
  out.text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
  const QString info = QString::fromStdString(run(QStringLiteral("pdfinfo"), {file}));
  for (const QString& l : info.split(u'\n')) {
    // mid(6) skips the six characters of the "Pages:" or "Title:" label.
    if (l.startsWith(u"Pages:")) out.pages = l.mid(6).trimmed().toInt();
    if (l.startsWith(u"Title:")) out.title = l.mid(6).trimmed().toStdString();
  }
  const QString images = QString::fromStdString(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}));
  // Two lines of the listing are headers and the rest are images, so five lines give 3 images. The
  // result is clamped at 0 for short or empty output.
  out.images = std::max(0, static_cast<int>(images.trimmed().split(u'\n').size()) - 2);
  return out;
}

// Maps "." to the group separator and "," to the decimal point. With an en_US default, "1.234,56"
// becomes "1,234.56", and with pt_BR it stays unchanged.
std::string num(const std::string& ptBr) {
  const QLocale sys;  // the default locale, which the listings format with
  QString out;
  for (QChar c : QString::fromStdString(ptBr)) {
    if (c == u'.') out += sys.groupSeparator();
    else if (c == u',') out += sys.decimalPoint();
    else out += c;
  }
  return out.toStdString();
}

std::vector<std::string> numbersIn(const std::string& line) {
  const QLocale sys;  // the default locale, which the listings format with
  const QString g = QRegularExpression::escape(sys.groupSeparator());
  const QString d = QRegularExpression::escape(sys.decimalPoint());
  // The pattern takes an optional minus sign, one to three digits, any number of
  // separator-plus-three-digit groups, and an optional decimal part. In pt_BR, "Total -1.234,50 em
  // 3" yields "-1.234,50" and "3".
  const QRegularExpression re(QStringLiteral("-?\\d{1,3}(?:%1\\d{3})*(?:%2\\d+)?").arg(g, d));
  std::vector<std::string> out;
  auto it = re.globalMatch(QString::fromStdString(line));
  while (it.hasNext()) out.push_back(it.next().captured(0).toStdString());
  return out;
}

}  // namespace trevo::test
