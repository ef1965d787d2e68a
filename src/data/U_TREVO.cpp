/*
 * Shared database routines for the module's screens, each running its own temporary query with a
 * statement from statements.h and turning the first row, or every row, into a plain value. Nothing
 * is kept between calls, so they can be called in any order. Only LeParametrosSessao changes data,
 * and it deletes the rows it has just read.
 */
#include "U_TREVO.h"

#include "platform/db/query.h"
#include "statements.h"

namespace trevo::data {

namespace {
constexpr const char* kMarker = "*BDE*";

// Erases every occurrence from left to right. The search resumes at the erase point, so
// back-to-back copies such as "*BDE**BDE*" both go.
void removeAll(std::string& s, const std::string& what) {
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p)) s.erase(p, what.size());
}
}  // namespace

// Works byte by byte, so UTF-8 accented letters keep their case: "joão" becomes "JOãO".
std::string asciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The field handles are taken once, before the loop. The delete runs only after the read has
// closed; if open throws, the rows stay.
std::string LeParametrosSessao() {
  db::TempQuery q;
  q.setSql(statements::LeParametrosSessao);
  q.open();
  std::string text;
  const auto name = q.field("name");
  const auto value = q.field("c_value");
  for (q.first(); !q.eof(); q.next()) {
    std::string n = name.asString();
    removeAll(n, kMarker);
    // A row named "*BDE*EMPRESA" with value 3 adds "EMPRESA=3\n".
    text += n + "=" + value.asString() + "\n";
  }
  q.close();
  q.setSql(statements::LeParametrosSessaoDelete);
  q.execSql();
  return text;
}

std::int64_t EmpresaAtual() {
  db::TempQuery q;
  q.setSql(statements::EmpresaAtual);
  q.open();
  return q.field("EMPRESA").asInteger();
}

std::string NomeEmpresa(double codigoEmpresa) {
  // Zero or negative codes return before any query is built.
  if (codigoEmpresa <= 0) return "<Todas>";
  db::TempQuery q;
  q.setSql(statements::NomeEmpresa);
  q.param("empresa").setFloat(codigoEmpresa);
  q.open();
  if (q.isEmpty()) return {};
  return asciiUpper(q.field("NOME").asString());
}

std::optional<QImage> LogotipoEmpresa() {
  try {
    db::TempQuery q;
    q.setSql(statements::LogotipoEmpresa);
    q.open();
    if (q.isEmpty()) return std::nullopt;
    const int col = q.fieldIndex("LOGOTIPO");
    // fieldIndex gives a negative index when the column is missing.
    if (col < 0 || q.rows().isNull(0, col)) return std::nullopt;
    const auto bytes = q.rows().textAt(0, col);
    QImage img;
    // QImage detects the image format from the bytes themselves. Data it cannot decode gives no
    // image rather than a failure.
    if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
      return std::nullopt;
    return img;
  } catch (...) {
    // The logo is decoration: a report prints without it rather than fail.
    return std::nullopt;
  }
}

db::DateTime DataHoraServidor() {
  db::TempQuery q;
  q.setSql(statements::DataHoraServidor);
  q.open();
  // A null or unreadable value becomes a default-constructed DateTime.
  return q.field("Data").asDateTime().value_or(db::DateTime{});
}

db::Value BuscaValor(const std::string& table, const std::string& column, const std::string& keyColumn,
                     const db::Value& key, const std::string& extraCondition) {
  db::TempQuery q;
  q.setSql(statements::BuscaValor(table, column, keyColumn, extraCondition));
  // The key is always bound as text, whatever the type of the Value.
  q.param("1").setText(key.toText());
  q.open();
  if (q.isEmpty()) return db::Value();
  return q.field(0).value();
}

bool PermiteAcesso(const std::string& action, const std::string& screen) {
  // The database decides (1 = allowed); no answer means no right.
  db::TempQuery q;
  q.setSql(statements::PermiteAcesso);
  q.param("acao").setText(action);
  q.param("tela").setText(screen);
  q.open();
  // The empty check short-circuits, so PERMITE is never read when there is no row.
  return !q.isEmpty() && q.field("PERMITE").asInteger() == 1;
}

}  // namespace trevo::data
