// Server objects of the embedded database. PostgreSQL has the same objects as
// SQL functions (db/postgres/003_server_objects.sql); both follow the rules
// written down in db/README.md, and the agreement tests hold them together.
#include "platform/db/sqlite_server_objects.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QList>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/sqlite_compat.h"

namespace trevo::db {
namespace {

// What the functions of one connection share. The company is also written to
// SqliteConnState, which the translated statements read; "set" tells an
// unset company (null, as on the server) from company 0.
struct ServerState {
  // Connection the helper statements run on. Every registered function gets this one ServerState
  // back through sqlite3_user_data, so they all see the same company and the same cached
  // statement.
  sqlite3* db = nullptr;
  // Per-connection state also read by the translated statements. The functions here use its user,
  // dmyDates and company fields.
  SqliteConnState* st = nullptr;
  // Stays false until set_empresa receives a non-null value. While false, get_empresa returns null
  // and execWithCompany binds null for ?1.
  bool companySet = false;
  // The cost function runs once per report row: its statement is prepared
  // once per connection and finalized when the connection closes.
  sqlite3_stmt* custo = nullptr;
};

// Returns the pointer passed to every registration in installServerObjects; it lives until the
// connection closes.
ServerState* stateOf(sqlite3_context* ctx) { return static_cast<ServerState*>(sqlite3_user_data(ctx)); }

// Folds only the ASCII letters, so the bytes of multi-byte UTF-8 characters pass through unchanged
// ("joão" becomes "JOãO").
std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The lower-case twin, used by mensagem_erro to match fragments without regard to ASCII case.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A SQL NULL argument yields an empty string. The length is read after the text conversion, so it
// matches the converted bytes.
std::string textArg(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string();
}

// A short-lived prepared statement: nothing is kept between calls, so the
// connection can always be closed.
class Stmt {
 public:
  // A failed prepare leaves s_ null; callers test ok() before binding and report the connection's
  // error.
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) s_ = nullptr;
  }
  // Finalizing a null statement does nothing, so a failed prepare needs no special case.
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return s_ != nullptr; }
  sqlite3_stmt* get() { return s_; }
  // SQLITE_TRANSIENT makes SQLite copy the text, which the temporaries passed in (such as
  // upperAscii(...)) require.
  void bind(int i, const std::string& t) { sqlite3_bind_text(s_, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT); }
  void bind(int i, sqlite3_value* v) { sqlite3_bind_value(s_, i, v); }
  // Company codes and other numeric arguments are bound as doubles, as they are stored in
  // SqliteConnState.
  void bind(int i, double d) { sqlite3_bind_double(s_, i, d); }
  void bindNull(int i) { sqlite3_bind_null(s_, i); }
  int step() { return sqlite3_step(s_); }
  std::string error() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

// Reports the connection's current error through the function's result.
void fail(sqlite3_context* ctx, sqlite3* db) { sqlite3_result_error(ctx, sqlite3_errmsg(db), -1); }

// Integral values below 9e15 come back as integers, so 42.0 gives 42 and 12.5 stays a double. The
// bound keeps the cast within the range where doubles hold integers exactly.
void resultNumber(sqlite3_context* ctx, double d) {
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(d));
  else
    sqlite3_result_double(ctx, d);
}

// ---- session ---------------------------------------------------------------

void fnUsuario(sqlite3_context* ctx, int, sqlite3_value**) {
  // The stored user is upper-cased on every call; the permission tables are compared against the
  // same upper-case form.
  std::string u = upperAscii(stateOf(ctx)->st->user);
  sqlite3_result_text(ctx, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

// Only switches the connection to day-month-year dates; the SQL result is null.
void fnSetNls(sqlite3_context* ctx, int, sqlite3_value**) {
  stateOf(ctx)->st->dmyDates = true;
  sqlite3_result_null(ctx);
}

// A null argument clears the company. company is also set to 0 because the translated statements
// read that field directly, and companySet tells this case from an explicit company 0.
void fnSetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ServerState* s = stateOf(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    s->companySet = false;
    s->st->company = 0;
  } else {
    s->companySet = true;
    s->st->company = sqlite3_value_double(argv[0]);
  }
  sqlite3_result_null(ctx);
}

// An explicit company 0 returns 0; a cleared company returns null.
void fnGetEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
  ServerState* s = stateOf(ctx);
  if (!s->companySet)
    sqlite3_result_null(ctx);
  else
    resultNumber(ctx, s->st->company);
}

// ---- rights ----------------------------------------------------------------

void fnPermissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ServerState* s = stateOf(ctx);
  // A null company is answered with 0 without querying.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  // Only whether a matching row exists matters: SQLITE_ROW means 1 and SQLITE_DONE means 0. Any
  // other code is reported as an error.
  Stmt q(s->db, "SELECT 1 FROM trevo__usuario_empresa WHERE usuario = ?1 AND codigo_empresa = ?2");
  if (!q.ok()) return fail(ctx, s->db);
  q.bind(1, upperAscii(s->st->user));
  q.bind(2, sqlite3_value_double(argv[0]));
  int rc = q.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(ctx, s->db);
  sqlite3_result_int(ctx, rc == SQLITE_ROW ? 1 : 0);
}

// The first argument is matched against acao and the second against tela, both upper-cased. A row
// holding '*' in either column matches any value there.
void fnPermiteAcesso(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ServerState* s = stateOf(ctx);
  Stmt q(s->db,
         "SELECT 1 FROM trevo__permissao_tela WHERE usuario = ?1"
         " AND (tela = '*' OR upper(tela) = ?2) AND (acao = '*' OR upper(acao) = ?3)");
  if (!q.ok()) return fail(ctx, s->db);
  q.bind(1, upperAscii(s->st->user));
  q.bind(2, upperAscii(textArg(argv[1])));
  q.bind(3, upperAscii(textArg(argv[0])));
  int rc = q.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(ctx, s->db);
  sqlite3_result_int(ctx, rc == SQLITE_ROW ? 1 : 0);
}

// ---- role password -----------------------------------------------------------

constexpr int kIterations = 20000;

// With iterations = 1 the result is U1 = HMAC(password, salt || 00000001). Each further round
// computes HMAC(password, previous U) and XORs it into out. reset() clears the data but keeps the
// key.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
  // One block of PBKDF2-HMAC-SHA256 (32 bytes), enough for a verifier.
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
  mac.addData(salt);
  mac.addData(QByteArray("\x00\x00\x00\x01", 4));
  QByteArray u = mac.result();
  QByteArray out = u;
  for (int i = 1; i < iterations; ++i) {
    mac.reset();
    mac.addData(u);
    u = mac.result();
    for (int k = 0; k < out.size(); ++k) out[k] = static_cast<char>(out[k] ^ u[k]);
  }
  return out;
}

std::string hashPassword(const std::string& password) {
  // The 16-byte salt is filled as four 32-bit words from the system generator.
  QByteArray salt(16, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
  QByteArray h = pbkdf2(QByteArray::fromStdString(password), salt, kIterations);
  // The stored form is "pbkdf2-sha256$20000$<salt>$<hash>". Base64 never contains '$', so
  // verifyPassword can split it into exactly four fields.
  return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + salt.toBase64().toStdString() + "$" +
         h.toBase64().toStdString();
}

// The iteration count is read from the stored string, so a hash written with a different count
// still verifies.
bool verifyPassword(const std::string& password, const std::string& stored) {
  QList<QByteArray> parts = QByteArray::fromStdString(stored).split('$');
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
  bool ok = false;
  int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1) return false;
  QByteArray expected = QByteArray::fromBase64(parts[3]);
  QByteArray got = pbkdf2(QByteArray::fromStdString(password), QByteArray::fromBase64(parts[2]), iterations);
  // A stored hash of another length fails at once; otherwise the loop below visits every byte
  // before deciding.
  if (got.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (int i = 0; i < got.size(); ++i) diff |= static_cast<unsigned char>(got[i] ^ expected[i]);
  return diff == 0;
}

// The first argument is the role name and the second the password. A null password reads as empty
// and is rejected.
void fnDefineSenhaRole(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ServerState* s = stateOf(ctx);
  std::string senha = textArg(argv[1]);
  if (senha.empty()) {
    sqlite3_result_error(ctx, "ORA-20001: A senha da função de acesso não pode ser vazia.", -1);
    return;
  }
  Stmt q(s->db, "INSERT OR REPLACE INTO trevo__configuracao (nome, valor) VALUES (?1, ?2)");
  if (!q.ok()) return fail(ctx, s->db);
  // The setting key is "SENHA_ROLE_" plus the upper-cased role. INSERT OR REPLACE lets a second
  // call overwrite the earlier hash.
  q.bind(1, "SENHA_ROLE_" + upperAscii(textArg(argv[0])));
  q.bind(2, hashPassword(senha));
  if (q.step() != SQLITE_DONE) return fail(ctx, s->db);
  sqlite3_result_null(ctx);
}

// The embedded database has no roles to switch to; enabling one checks its
// password all the same, so a wrong setting shows up on either backend.
void fnEnableRole(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // A missing setting, an empty stored value, a null password and a wrong password all raise the
  // same ORA-01979 text.
  ServerState* s = stateOf(ctx);
  std::string role = upperAscii(textArg(argv[0]));
  Stmt q(s->db, "SELECT valor FROM trevo__configuracao WHERE nome = ?1");
  if (!q.ok()) return fail(ctx, s->db);
  q.bind(1, "SENHA_ROLE_" + role);
  int rc = q.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(ctx, s->db);
  std::string stored = rc == SQLITE_ROW ? textArg(sqlite3_column_value(q.get(), 0)) : std::string();
  if (stored.empty() || sqlite3_value_type(argv[1]) == SQLITE_NULL || !verifyPassword(textArg(argv[1]), stored)) {
    std::string msg = "ORA-01979: missing or invalid password for role '" + role + "'";
    sqlite3_result_error(ctx, msg.c_str(), -1);
    return;
  }
  sqlite3_result_null(ctx);
}

// ---- error wording -------------------------------------------------------------

// Text raised by our own server code (ORA-20000 to ORA-20999) is already
// worded for the user.
std::optional<std::string> ownMessage(const std::string& m) {
  // Each "ORA-20" occurrence is tried in turn. For "ORA-20001: A senha...\nORA-06512..." p points
  // at "ORA-", d at "001", and the text up to the newline is returned. An occurrence followed by
  // empty text is skipped.
  for (std::size_t p = m.find("ORA-20"); p != std::string::npos; p = m.find("ORA-20", p + 1)) {
    std::size_t d = p + 6;
    // Fewer than five characters remain after "ORA-20", too few for three digits, a colon and a
    // space, so no later occurrence can fit either.
    if (d + 5 > m.size()) break;
    bool digits = true;
    for (std::size_t k = d; k < d + 3; ++k) digits = digits && m[k] >= '0' && m[k] <= '9';
    if (!digits || m[d + 3] != ':' || m[d + 4] != ' ') continue;
    std::size_t end = m.find('\n', d + 5);
    std::string text = m.substr(d + 5, end == std::string::npos ? std::string::npos : end - d - 5);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

// A null argument gives null. A message of the ORA-20xxx form is returned as worded. Otherwise the
// first table row, in sequencia order, whose trecho occurs in the text ignoring ASCII case
// supplies the answer. A row with an empty trecho matches every message, and with no match the raw
// text comes back.
void fnMensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ServerState* s = stateOf(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string raw = textArg(argv[0]);
  std::string answer = raw;
  if (auto own = ownMessage(raw)) {
    answer = *own;
  } else {
    Stmt q(s->db, "SELECT trecho, mensagem FROM trevo__mensagem_erro ORDER BY sequencia");
    if (!q.ok()) return fail(ctx, s->db);
    std::string lowered = lowerAscii(raw);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
      std::string trecho = lowerAscii(textArg(sqlite3_column_value(q.get(), 0)));
      if (lowered.find(trecho) != std::string::npos) {
        answer = textArg(sqlite3_column_value(q.get(), 1));
        break;
      }
    }
    // A match leaves the loop through break with rc still SQLITE_ROW, which passes this check.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(ctx, s->db);
  }
  sqlite3_result_text(ctx, answer.data(), static_cast<int>(answer.size()), SQLITE_TRANSIENT);
}

// ---- invoices ------------------------------------------------------------------

// Cost of an invoice to the company: goods, surcharges, IPI and freight, less
// discounts and less every tax the invoice lets the company credit.
void fnCustoTotalNota(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // A null invoice key gives null without preparing anything.
  ServerState* s = stateOf(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // The statement is prepared on the first call and kept in ServerState. A failed prepare leaves
  // custo null, so the next call tries again.
  if (!s->custo &&
      sqlite3_prepare_v3(
          s->db,
          "SELECT n.valor_frete"
          " + coalesce((SELECT sum(i.valor_mercadoria + i.valor_acrescimo + i.valor_ipi - i.valor_desconto)"
          "   FROM trevo_mat__item_entrada i WHERE i.sequencial_nota_entrada = n.sequencial_nota_entrada), 0)"
          " - coalesce((SELECT sum(t.imposto_creditado) FROM trevo_mat__tributacao_entrada t"
          "   WHERE t.sequencial_nota_entrada = n.sequencial_nota_entrada AND t.codigo_tipo_tributacao = 1), 0)"
          " FROM trevo_mat__nota_entrada n WHERE n.sequencial_nota_entrada = ?1",
          -1, SQLITE_PREPARE_PERSISTENT, &s->custo, nullptr) != SQLITE_OK) {
    s->custo = nullptr;
    return fail(ctx, s->db);
  }
  sqlite3_stmt* q = s->custo;
  // The key is rounded to the nearest integer before binding, so 12.6 looks up invoice 13.
  sqlite3_bind_int64(q, 1, std::llround(sqlite3_value_double(argv[0])));
  int rc = sqlite3_step(q);
  // The cost is rounded to cents before resultNumber, so 150.0 returns the integer 150. An unknown
  // invoice gives null.
  if (rc == SQLITE_ROW)
    resultNumber(ctx, std::round(sqlite3_column_double(q, 0) * 100.0) / 100.0);
  else if (rc == SQLITE_DONE)
    sqlite3_result_null(ctx);
  else
    sqlite3_result_error(ctx, sqlite3_errmsg(s->db), -1);
  // The reset returns the cached statement to its start so the next call can bind and step it
  // again.
  sqlite3_reset(q);
}

// For example, 1234.5 formats as "1234,50" with no thousands separator. -0.001 rounds to -0.0,
// which prints as "-0,00" and is turned into "0,00".
void fnFormataValor(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", std::round(sqlite3_value_double(argv[0]) * 100.0) / 100.0);
  std::string t(buf);
  for (char& c : t)
    if (c == '.') c = ',';
  if (t == "-0,00") t = "0,00";
  sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// ---- accounting check ------------------------------------------------------------

// The same two checks as on the server; ?1 is the current company or null.
constexpr const char* kGravaItens =
    "INSERT INTO trevo_fis__inconsistencia_contabilizacao"
    " (codigo_empresa, data, chave, especie, documento, descricao_erro)"
    " SELECT n.codigo_empresa, n.data_entrada, n.sequencial_nota_entrada, 'NOTA ENTRADA',"
    "        n.nota_entrada || coalesce('/' || n.serie, ''),"
    "        'Soma dos itens mais frete (' || trevo__formata_valor(i.soma + n.valor_frete)"
    "          || ') difere do valor total da nota (' || trevo__formata_valor(n.valor_total) || ').'"
    "   FROM trevo_mat__nota_entrada n"
    "   JOIN (SELECT sequencial_nota_entrada,"
    "                sum(valor_mercadoria + valor_acrescimo + valor_ipi - valor_desconto) soma"
    "           FROM trevo_mat__item_entrada GROUP BY sequencial_nota_entrada) i"
    "     ON i.sequencial_nota_entrada = n.sequencial_nota_entrada"
    "  WHERE n.situacao NOT IN ('C', 'R')"
    "    AND round(i.soma + n.valor_frete, 2) <> round(n.valor_total, 2)"
    "    AND (n.codigo_empresa = ?1"
    "         OR (coalesce(?1, 0) = 0"
    "             AND n.codigo_empresa IN (SELECT codigo_empresa FROM trevo__empresas_permitidas)))";

// Titles linked to a vencimento are replaced by that vencimento's valor_pago. When ?1 is null or
// 0, every company listed in trevo__empresas_permitidas is checked.
constexpr const char* kGravaTitulos =
    "INSERT INTO trevo_fis__inconsistencia_contabilizacao"
    " (codigo_empresa, data, chave, especie, documento, descricao_erro)"
    " SELECT n.codigo_empresa, n.data_entrada, n.sequencial_nota_entrada, 'TITULO A PAGAR',"
    "        n.nota_entrada || coalesce('/' || n.serie, ''),"
    "        'Soma dos títulos a pagar (' || trevo__formata_valor(t.soma)"
    "          || ') difere do valor total da nota (' || trevo__formata_valor(n.valor_total) || ').'"
    "   FROM trevo_mat__nota_entrada n"
    "   JOIN (SELECT x.sequencial_nota_entrada, sum(x.valor) soma"
    "           FROM (SELECT tp.sequencial_nota_entrada, tp.valor"
    "                   FROM trevo_fin__titulo_pagar tp"
    "                  WHERE tp.sequencial_nota_entrada IS NOT NULL"
    "                    AND NOT EXISTS (SELECT 1 FROM trevo_mat__vencimentos_nota v"
    "                                     WHERE v.sequencial_titulo_pagar = tp.sequencial_titulo_pagar)"
    "                 UNION ALL"
    "                 SELECT v.sequencial_nota_entrada, v.valor_pago FROM trevo_mat__vencimentos_nota v) x"
    "          GROUP BY x.sequencial_nota_entrada) t"
    "     ON t.sequencial_nota_entrada = n.sequencial_nota_entrada"
    "  WHERE n.situacao NOT IN ('C', 'R')"
    "    AND round(t.soma, 2) <> round(n.valor_total, 2)"
    "    AND (n.codigo_empresa = ?1"
    "         OR (coalesce(?1, 0) = 0"
    "             AND n.codigo_empresa IN (SELECT codigo_empresa FROM trevo__empresas_permitidas)))";

// Binds ?1 only when the statement has parameters, since kZera has none. A false return leaves the
// error on the connection for fail() to read.
bool execWithCompany(ServerState* s, const char* sql) {
  Stmt q(s->db, sql);
  if (!q.ok()) return false;
  if (sqlite3_bind_parameter_count(q.get()) > 0) {
    if (s->companySet)
      q.bind(1, s->st->company);
    else
      q.bindNull(1);
  }
  return q.step() == SQLITE_DONE;
}

// Clears the table for all companies; the company is never bound here.
constexpr const char* kZera = "DELETE FROM trevo_fis__inconsistencia_contabilizacao";

// Clears first, then runs the two checks. It stops at the first statement that fails and reports
// that statement's connection error.
void fnGravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
  ServerState* s = stateOf(ctx);
  if (!execWithCompany(s, kZera) || !execWithCompany(s, kGravaItens) || !execWithCompany(s, kGravaTitulos))
    return fail(ctx, s->db);
  sqlite3_result_null(ctx);
}

void fnZeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**) {
  ServerState* s = stateOf(ctx);
  if (!execWithCompany(s, kZera)) return fail(ctx, s->db);
  sqlite3_result_null(ctx);
}

// Runs once, as the destructor of the first registration, when the connection closes or that
// function is replaced.
void destroyState(void* p) { delete static_cast<ServerState*>(p); }

// Runs first thing in sqlite3_close/_close_v2, before the check for open
// statements: the cached statements go, so the connection really closes.
int onTrace(unsigned event, void* p, void*, void*) {
  // Setting custo to null after finalizing makes a repeated close notice finalize nothing.
  if (event == SQLITE_TRACE_CLOSE) {
    auto* s = static_cast<ServerState*>(p);
    sqlite3_finalize(s->custo);
    s->custo = nullptr;
  }
  return 0;
}

}  // namespace

// Creates one ServerState for the connection and shares it among every function and the trace
// callback.
void installServerObjects(sqlite3* db, SqliteConnState* st) {
  // A new connection starts with no company and no cached cost statement.
  auto* state = new ServerState{db, st, false};
  struct Fn {
    const char* name;
    int args;
    int flags;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  // Only pure readers are innocuous (usable from views); anything that
  // writes or changes the session is callable from statements alone.
  constexpr int kReader = SQLITE_UTF8 | SQLITE_INNOCUOUS;
  // Direct-only functions cannot be called from views or triggers, only from top-level statements.
  constexpr int kWriter = SQLITE_UTF8 | SQLITE_DIRECTONLY;
  // Each name is registered with a fixed argument count, so each function is callable only with
  // that many arguments.
  static constexpr Fn fns[] = {
      {"trevo__usuario", 0, kReader, fnUsuario},
      {"trevo__set_nls_parameters", 0, kWriter, fnSetNls},
      {"trevo__pkg_trevo__set_empresa", 1, kWriter, fnSetEmpresa},
      {"trevo__pkg_trevo__get_empresa", 0, kReader, fnGetEmpresa},
      {"trevo__permissao_empresa", 1, kReader, fnPermissaoEmpresa},
      {"trevo__permite_acesso", 2, kReader, fnPermiteAcesso},
      {"trevo__define_senha_role", 2, kWriter, fnDefineSenhaRole},
      {"trevo__enable_role", 2, kWriter, fnEnableRole},
      {"trevo__pkg_erro__mensagem_erro", 1, kReader, fnMensagemErro},
      {"trevo__formata_valor", 1, kReader | SQLITE_DETERMINISTIC, fnFormataValor},
      {"trevo_mat__custo_total_nota", 1, kReader, fnCustoTotalNota},
      {"trevo_fis__pkg_inconsistencia_contabil__grava_inconsistencia", 0, kWriter, fnGravaInconsistencia},
      {"trevo_fis__pkg_inconsistencia_contabil__zera_inconsistencia", 0, kWriter, fnZeraInconsistencia},
  };
  // The connection's one trace slot carries the close notice; nothing else
  // in this program traces SQLite.
  sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, onTrace, state);
  // Set true only on the first pass, so exactly one registration carries destroyState and the
  // state is freed once.
  bool first = true;
  for (const Fn& f : fns) {
    // The first registration owns the shared state and frees it when the
    // connection closes.
    sqlite3_create_function_v2(db, f.name, f.args, f.flags, state, f.fn, nullptr, nullptr,
                               first ? destroyState : nullptr);
    first = false;
  }
}

}  // namespace trevo::db
