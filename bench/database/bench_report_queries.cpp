// The four main report statements over the demo data, as the module sends
// them (Oracle text adapted by the data-access layer, run through Query) and
// as a developer would write the same query in the backend's own dialect
// (run through the same driver), in the same run. Prints the ratio.
//
//   bench_report_queries [--sizes 10000,100000] [--dir DIR] [--pg ADMIN_URL] [--repeat N]
//
// Demo databases are made once with init-demo and kept in DIR (SQLite) or as
// databases trevo_bench_N (PostgreSQL) for later runs.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/trevo-db/init_demo.h"
#include "data/statements.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "schema/loader.h"
#include "schema/schema.h"

namespace {

using trevo::db::Date;
using trevo::db::Dialect;
using trevo::db::Value;
namespace st = trevo::data::statements;

// ---- the same queries, hand-written per backend ------------------------------

struct Native {
  // Backend the SQL text is spelled for. Every helper below branches only on whether this is
  // Postgres, so any other dialect gets the SQLite spellings.
  Dialect d;
  // Maps an Oracle-style schema-qualified name such as "TREVO_MAT.NOTA_ENTRADA" to this backend's
  // table name through the schema library, so the queries below can keep the Oracle names
  // throughout.
  std::string t(const char* oracle) const { return trevo::schema::tableName(d, oracle); }
  bool pg() const { return d == Dialect::Postgres; }
  // SQL expression for the current user name, used as the usuario column in both report queries.
  std::string user() const { return pg() ? "session_user" : "trevo__usuario()"; }
  // Wraps arg in a call to the note total-cost function. Postgres gets the schema-qualified name;
  // SQLite gets the name joined by a double underscore.
  std::string custo(const std::string& arg) const {
    return (pg() ? "trevo_mat.custo_total_nota(" : "trevo_mat__custo_total_nota(") + arg + ")";
  }
  // Formats the date expression p as day/month/year text. Used for the period caption.
  std::string dmy(const std::string& p) const {
    return pg() ? "to_char(" + p + ", 'DD/MM/YYYY')" : "strftime('%d/%m/%Y', " + p + ")";
  }
  std::string text(const std::string& e) const { return pg() ? e + "::text" : "CAST(" + e + " AS TEXT)"; }
  // Renders a numeric expression as zero-padded eight-digit text. Used for the supplier, category
  // and rural property codes in the item listing.
  std::string code8(const std::string& e) const {
    return pg() ? "to_char(" + e + ", '00000009')" : "printf(' %08d', " + e + ")";
  }
  // Expression for the carriage-return character, which joins supplier and rural property into one
  // cell in itemQuery.
  std::string cr() const { return pg() ? "chr(13)" : "char(13)"; }
};

// Chooses which of the three invoice listings invoiceQuery builds. It decides the sub-total
// partition, the extra columns and the leading ORDER BY keys.
enum class Grouping { Data, Fornecedor, Nota };

// Builds the commitment filter for the note expression nota. It is true when :empenho is 0.
// Otherwise the note must reach that commitment through its cost-object items, through its payable
// titles' costs, or through its due dates' titles' costs; any one of the three paths is enough.
std::string commitmentPaths(const Native& n, const std::string& nota) {
  return "(:empenho = 0 OR EXISTS (SELECT 1 FROM " + n.t("TREVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA") +
         " ocie WHERE ocie.sequencial_nota_entrada = " + nota + " AND ocie.codigo_empenho = :empenho)"
         " OR EXISTS (SELECT 1 FROM " + n.t("TREVO_FIN.TITULO_PAGAR") + " tp JOIN " + n.t("TREVO_FIN.CUSTO_TITULO_PAGAR") +
         " ctp ON ctp.sequencial_titulo_pagar = tp.sequencial_titulo_pagar WHERE tp.sequencial_nota_entrada = " + nota +
         " AND ctp.codigo_empenho = :empenho)"
         " OR EXISTS (SELECT 1 FROM " + n.t("TREVO_MAT.VENCIMENTOS_NOTA") + " vn JOIN " + n.t("TREVO_FIN.CUSTO_TITULO_PAGAR") +
         " ctp ON ctp.sequencial_titulo_pagar = vn.sequencial_titulo_pagar WHERE vn.sequencial_nota_entrada = " + nota +
         " AND ctp.codigo_empenho = :empenho))";
}

// Builds the filter-description columns for the report heading. A filter bound to 0 yields a fixed
// "all" label; otherwise the column shows the row's own value. The period always shows both bound
// dates formatted by dmy, and the commitment caption is looked up by its code.
std::string captions(const Native& n, const std::string& notaCaption) {
  return "CASE WHEN :empresa = 0 THEN '< Todas >' ELSE tmp.codigo_empresa || ' - ' || tmp.razao_social_empresa END p_empresa,\n"
         "CASE WHEN :fornecedor = 0 THEN '< Todos >' ELSE tmp.fornecedor END p_fornecedor,\n"
         "CASE WHEN :nota = 0 THEN '< Todas >' ELSE " + notaCaption + " END p_nota,\n" +
         n.dmy(":inicial") + " || ' à ' || " + n.dmy(":final") + " p_periodo,\n"
         "CASE WHEN :categoria = 0 THEN '< Todas >' ELSE tmp.categoria END p_categoria,\n"
         "CASE WHEN :empenho = 0 THEN '< Todos >' ELSE (SELECT e.codigo_empenho || ' - ' || e.descricao FROM " +
         n.t("TREVO_GER.EMPENHO") + " e WHERE e.codigo_empenho = :empenho) END p_empenho";
}

// Builds an invoice listing as an outer SELECT over an inner grouped SELECT named tmp. The inner
// query yields one row per note, nature of operation, tax type and rate. The outer query blanks
// repeated note columns and adds windowed tax totals.
std::string invoiceQuery(const Native& n, Grouping g) {
  // Partition key for the sub_ totals: the entry date, the supplier's cgc, or the note number.
  const std::string part = g == Grouping::Data ? "tmp.data_entrada" : g == Grouping::Fornecedor ? "tmp.cgc" : "tmp.nota_entrada";
  // Shows a note-level column only on the first row of each note (cont = 1, from ROW_NUMBER in the
  // inner query), so a note's further tax rows print these columns blank.
  auto first = [](const std::string& c) { return "CASE WHEN cont = 1 THEN tmp." + c + " END " + c + ",\n"; };
  std::string s = "SELECT tmp.sequencial_nota_entrada,\n" + first("serie") + first("fornecedor");
  if (g == Grouping::Data) s += first("propriedade_rural");
  s += "tmp.data_entrada,\n" + first("total_nota") + first("categoria") + first("valor_total") + first("codigo_empresa") +
       "tmp.tipo_imposto, tmp.nota_entrada,\n" + first("nota_entrada_complemento") +
       "tmp.codigo_natureza_operacao, tmp.aliquota, tmp.base_calculo, tmp.imposto_creditado, tmp.isentas, tmp.outras,\n";
  if (g == Grouping::Fornecedor) s += "tmp.razao_social, tmp.cgc, tmp.id_propriedade_rural, tmp.propriedade_rural,\n";
  s += n.user() + " usuario,\n" + captions(n, "tmp.nota_entrada_complemento") + ",\n";
  const char* cols[] = {"base_calculo", "imposto_creditado", "isentas", "outras"};
  // Emits 16 totals: sub and total, times ICMS and IPI, times the four amount columns. sub_ sums
  // over the grouping partition, while total_ has an empty OVER () and sums over every row.
  // COALESCE turns a sum with no matching tax rows into 0.
  for (const char* over : {"sub", "total"})
    for (const char* tax : {"ICMS", "IPI"})
      for (const char* c : cols) {
        std::string name = std::string(over) + "_" + c + "_" + tax;
        // The tax-credit column has its own naming. For example, sub with ICMS gives
        // "sub_imposto_creditada_icms", while base_calculo with IPI under total gives
        // "total_base_calculo_IPI".
        if (std::string(c) == "imposto_creditado") name = std::string(over) + (tax == std::string("ICMS") ? "_imposto_creditada_icms" : "_imposto_creditado_ipi");
        s += "COALESCE(SUM(CASE WHEN tmp.tipo_imposto = '" + std::string(tax) + "' THEN tmp." + c + " END) OVER (" +
             (std::string(over) == "sub" ? "PARTITION BY " + part : std::string()) + "), 0) " + name + ",\n";
      }
  // The loop leaves a trailing ",\n" after the last window column; dropping it keeps the select
  // list valid before FROM.
  s.erase(s.size() - 2);  // last ",\n"
  // cont numbers the rows of each note inside tmp, and the outer columns test it to blank repeats.
  s += "\nFROM (SELECT ROW_NUMBER() OVER (PARTITION BY n.sequencial_nota_entrada ORDER BY n.sequencial_nota_entrada) cont,\n"
       "CASE WHEN n.numero_complemento IS NULL THEN " + n.text("n.nota_entrada") + " ELSE n.nota_entrada || ' A ' || n.numero_complemento END nota_entrada_complemento,\n"
       "n.sequencial_nota_entrada, n.serie, n.codigo_fornecedor || ' - ' || f.razao_social fornecedor,\n";
  // Only the date listing gets a combined "id - description" property column, and only when the
  // note has a positive property id. The supplier listing takes the id and the description as
  // separate columns.
  if (g == Grouping::Data)
    s += "CASE WHEN COALESCE(n.id_propriedade_rural, 0) > 0 THEN n.id_propriedade_rural || ' - ' || pp.descricao END propriedade_rural,\n";
  if (g == Grouping::Fornecedor) s += "n.id_propriedade_rural, pp.descricao propriedade_rural,\n";
  // tipo_imposto falls back from the tax-type description to a fixed name for codes 1 to 4. The
  // four SUMs split base and credited tax by taxation type codes 1, 2 and 3, treating NULL as 0.
  s += "n.data_entrada, n.valor_total total_nota, n.sequencial_categoria_entrada || ' - ' || c.descricao categoria,\n"
       "f.razao_social, f.cgc cgc_fornecedor, " + n.custo("n.sequencial_nota_entrada") + " valor_total,\n"
       "n.codigo_empresa, e.razao_social razao_social_empresa, t.codigo_natureza_operacao, t.aliquota,\n"
       "COALESCE(tp.descricao, CASE t.codigo_tipo_imposto WHEN 1 THEN 'ICMS' WHEN 2 THEN 'IPI' WHEN 3 THEN 'PIS' WHEN 4 THEN 'Cofins' END) tipo_imposto,\n"
       "SUM(CASE WHEN t.codigo_tipo_tributacao = 1 THEN COALESCE(t.base_calculo, 0) ELSE 0 END) base_calculo,\n"
       "SUM(CASE WHEN t.codigo_tipo_tributacao = 1 THEN COALESCE(t.imposto_creditado, 0) ELSE 0 END) imposto_creditado,\n"
       "SUM(CASE WHEN t.codigo_tipo_tributacao = 2 THEN COALESCE(t.base_calculo, 0) ELSE 0 END) isentas,\n"
       "SUM(CASE WHEN t.codigo_tipo_tributacao = 3 THEN COALESCE(t.base_calculo, 0) ELSE 0 END) outras,\n"
       "t.codigo_tipo_imposto, n.nota_entrada, f.cgc\n"
       "FROM " + n.t("TREVO_MAT.NOTA_ENTRADA") + " n\n"
       "JOIN " + n.t("TREVO_MAT.FORNECEDOR") + " f ON f.codigo_fornecedor = n.codigo_fornecedor\n"
       "JOIN " + n.t("TREVO_FIS.EMPRESA") + " e ON e.codigo_empresa = n.codigo_empresa\n"
       "JOIN " + n.t("TREVO_MAT.CATEGORIA_NOTA_ENTRADA") + " c ON c.sequencial_categoria_entrada = n.sequencial_categoria_entrada\n";
  // Only the date and supplier listings need the rural property join, and its columns enter the
  // GROUP BY under the same condition.
  if (g != Grouping::Nota)
    s += "LEFT JOIN " + n.t("TREVO_PEC.PROPRIEDADE_RURAL") + " pp ON pp.id_propriedade_rural = n.id_propriedade_rural\n";
  // Tax rows come from a LEFT JOIN, so a note with no tax rows still yields one row with NULL tax
  // columns. The WHERE clause keeps only allowed companies, origins M and D, situations other than
  // C and R, non-return categories, and notes with no customer return.
  s += "LEFT JOIN " + n.t("TREVO_MAT.TRIBUTACAO_ENTRADA") + " t ON t.sequencial_nota_entrada = n.sequencial_nota_entrada\n"
       "LEFT JOIN " + n.t("TREVO_FIS.TIPO_IMPOSTO") + " tp ON tp.codigo_tipo_imposto = t.codigo_tipo_imposto\n"
       "WHERE (:nota = 0 OR n.nota_entrada = :nota) AND (:fornecedor = 0 OR n.codigo_fornecedor = :fornecedor)\n"
       "AND (:categoria = 0 OR n.sequencial_categoria_entrada = :categoria) AND (:empresa = 0 OR n.codigo_empresa = :empresa)\n"
       "AND n.data_entrada BETWEEN :inicial AND :final\n"
       "AND n.codigo_empresa IN (SELECT codigo_empresa FROM " + n.t("TREVO.EMPRESAS_PERMITIDAS") + ")\n"
       "AND n.origem IN ('M', 'D') AND n.situacao NOT IN ('C', 'R') AND c.devolucao = 0\n"
       "AND NOT EXISTS (SELECT 1 FROM " + n.t("TREVO_VEN.DEVOLUCAO_CLIENTE") + " d WHERE d.sequencial_nota_entrada = n.sequencial_nota_entrada)\n"
       "AND " + commitmentPaths(n, "n.sequencial_nota_entrada") + "\n"
       "GROUP BY n.numero_complemento, n.nota_entrada, n.sequencial_nota_entrada, n.serie, n.codigo_fornecedor, n.data_entrada,\n"
       "n.valor_total, n.sequencial_categoria_entrada, c.descricao, f.razao_social, f.cgc, " +
       std::string(g != Grouping::Nota ? "n.id_propriedade_rural, pp.descricao, " : "") +
       "n.codigo_empresa, e.razao_social, t.codigo_natureza_operacao, t.codigo_tipo_imposto, tp.descricao, t.aliquota) tmp\n";
  // The first sort keys follow the grouping. The shared tail starts with tmp.cont, so each note's
  // first row comes before its other tax rows.
  s += g == Grouping::Data ? "ORDER BY tmp.data_entrada, tmp.codigo_empresa, tmp.nota_entrada, tmp.cgc, "
       : g == Grouping::Fornecedor ? "ORDER BY tmp.cgc, tmp.codigo_empresa, tmp.data_entrada, tmp.nota_entrada, "
                                   : "ORDER BY tmp.nota_entrada, tmp.data_entrada, tmp.codigo_empresa, tmp.cgc, ";
  s += "tmp.cont, tmp.codigo_natureza_operacao, tmp.codigo_tipo_imposto, tmp.aliquota";
  return s;
}

// Builds the item listing. Each inner row is one note, material, warehouse and rounded unit price,
// with quantities summed. The captions use the plain note number as the note caption.
std::string itemQuery(const Native& n) {
  // The supplier caption is the padded code plus the name. When the note has a positive rural
  // property id, a carriage return and the padded property code and description follow it.
  const std::string forn = n.code8("n.codigo_fornecedor") + " || ' - ' || f.razao_social";
  const std::string cat = n.code8("n.sequencial_categoria_entrada") + " || ' - ' || c.descricao";
  // valor_total_item multiplies and divides by the same sum of quantities, counting a zero
  // quantity as 1: items with quantities 2 and 0 give 3 × amounts / 3. natureza takes a single
  // nature of operation per note through LIMIT 1.
  return "SELECT tmp.*,\n" + captions(n, n.text("tmp.nota_entrada")) +
         "\nFROM (SELECT n.nota_entrada, n.sequencial_nota_entrada, n.serie,\n"
         "CASE WHEN COALESCE(n.id_propriedade_rural, 0) > 0 THEN " + forn + " || " + n.cr() + " || " +
         n.code8("n.id_propriedade_rural") + " || ' - ' || pp.descricao ELSE " + forn + " END fornecedor,\n"
         "n.data_entrada, n.data_emissao, " + cat + " categoria, n.codigo_objeto_custo, n.codigo_empenho,\n" +
         n.user() + " usuario, n.valor_total total_nota, f.cgc cgc_fornecedor, " + n.custo("n.sequencial_nota_entrada") +
         " valor_total,\n"
         "e.codigo_empresa, e.razao_social razao_social_empresa, i.codigo_material, m.nome nome_material,\n"
         "m.codigo_unidade_medida, i.codigo_almoxarifado, SUM(i.quantidade) quantidade,\n"
         "SUM(CASE WHEN COALESCE(i.quantidade_caixa, 0) = 0 THEN i.quantidade ELSE i.quantidade_caixa END) quantidade_caixa,\n"
         "SUM(i.quantidade_conferida) quantidade_conferida, ROUND(i.valor_unitario, 4) valor_unitario,\n"
         "SUM(CASE WHEN i.quantidade = 0 THEN 1 ELSE i.quantidade END) * SUM(i.valor_acrescimo + i.valor_mercadoria + i.valor_ipi - i.valor_desconto)\n"
         " / SUM(CASE WHEN i.quantidade = 0 THEN 1 ELSE i.quantidade END) valor_total_item,\n"
         "(SELECT no.codigo_natureza_operacao FROM " + n.t("TREVO_MAT.TRIBUTACAO_ENTRADA") + " te JOIN " +
         n.t("TREVO_MAT.NATUREZA_OPERACAO") + " no ON no.codigo_natureza_operacao = te.codigo_natureza_operacao\n"
         " WHERE te.sequencial_nota_entrada = n.sequencial_nota_entrada LIMIT 1) natureza\n"
         "FROM " + n.t("TREVO_MAT.NOTA_ENTRADA") + " n\n"
         "JOIN " + n.t("TREVO_MAT.FORNECEDOR") + " f ON f.codigo_fornecedor = n.codigo_fornecedor\n"
         "JOIN " + n.t("TREVO_FIS.EMPRESA") + " e ON e.codigo_empresa = n.codigo_empresa\n"
         "JOIN " + n.t("TREVO_MAT.CATEGORIA_NOTA_ENTRADA") + " c ON c.sequencial_categoria_entrada = n.sequencial_categoria_entrada\n"
         "LEFT JOIN " + n.t("TREVO_PEC.PROPRIEDADE_RURAL") + " pp ON pp.id_propriedade_rural = n.id_propriedade_rural\n"
         "LEFT JOIN " + n.t("TREVO_MAT.ITEM_ENTRADA") + " i ON i.sequencial_nota_entrada = n.sequencial_nota_entrada\n"
         "LEFT JOIN " + n.t("TREVO_MAT.MATERIAL") + " m ON m.codigo_material = i.codigo_material\n"
         "WHERE n.data_entrada BETWEEN :inicial AND :final\n"
         "AND (:nota = 0 OR n.nota_entrada = :nota) AND (:fornecedor = 0 OR n.codigo_fornecedor = :fornecedor)\n"
         "AND (:categoria = 0 OR n.sequencial_categoria_entrada = :categoria) AND (:empresa = 0 OR n.codigo_empresa = :empresa)\n"
         "AND n.codigo_empresa IN (SELECT codigo_empresa FROM " + n.t("TREVO.EMPRESAS_PERMITIDAS") + ")\n"
         "AND n.origem IN ('M', 'D') AND n.situacao NOT IN ('C', 'R') AND c.devolucao = 0\n"
         "AND NOT EXISTS (SELECT 1 FROM " + n.t("TREVO_VEN.DEVOLUCAO_CLIENTE") + " d WHERE d.sequencial_nota_entrada = n.sequencial_nota_entrada)\n"
         "AND " + commitmentPaths(n, "n.sequencial_nota_entrada") + "\n"
         "GROUP BY n.nota_entrada, n.sequencial_nota_entrada, n.serie, n.codigo_fornecedor, f.razao_social, n.id_propriedade_rural,\n"
         "pp.descricao, n.data_entrada, n.data_emissao, n.sequencial_categoria_entrada, c.descricao, n.codigo_objeto_custo,\n"
         "n.codigo_empenho, n.valor_total, f.cgc, e.codigo_empresa, e.razao_social, i.codigo_material, m.nome,\n"
         "m.codigo_unidade_medida, i.codigo_almoxarifado, ROUND(i.valor_unitario, 4)) tmp\n"
         "ORDER BY tmp.data_entrada, tmp.codigo_empresa, tmp.cgc_fornecedor, tmp.nota_entrada, tmp.codigo_material";
}

// :name -> the backend's positional placeholders, in a fixed order.
const std::vector<std::string> kParamOrder = {"empresa", "fornecedor", "nota", "inicial", "final", "categoria", "empenho"};

// Rewrites each :name in kParamOrder into the backend placeholder numbered by its position, e.g.
// :empresa becomes placeholder 1 and :empenho becomes placeholder 7. Every occurrence of a name
// gets the same number, so nativeParams must list its values in the same order.
std::string positional(const Native& n, std::string sql) {
  for (std::size_t i = 0; i < kParamOrder.size(); ++i) {
    const std::string from = ":" + kParamOrder[i];
    const std::string to = trevo::schema::placeholder(n.d, static_cast<int>(i + 1));
    // After a replacement, the next search starts past the inserted placeholder.
    for (std::size_t p = sql.find(from); p != std::string::npos; p = sql.find(from, p + to.size())) {
      // A match followed by a letter, digit or underscore belongs to a longer name and is left
      // alone. The end of the text counts as a boundary.
      const char next = p + from.size() < sql.size() ? sql[p + from.size()] : ' ';
      if (std::isalnum(static_cast<unsigned char>(next)) || next == '_') continue;
      sql.replace(p, from.size(), to);
    }
  }
  return sql;
}

// ---- timing ------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// One timed run: the elapsed seconds and the number of rows returned, so the two forms can be
// compared on both.
struct Run {
  double seconds = 0;
  std::size_t rows = 0;
};

// Fixed first-quarter period, bound as :inicial and :final by both forms. Every other filter is 0,
// which means no filter.
const Date kFrom = Date::fromYmd(2024, 1, 1);
const Date kTo = Date::fromYmd(2024, 3, 31);

// Values in kParamOrder order: zero for the five code filters, and the two dates in places 4 and
// 5.
std::vector<Value> nativeParams() {
  return {Value(std::int64_t{0}), Value(std::int64_t{0}), Value(std::int64_t{0}), Value(kFrom), Value(kTo),
          Value(std::int64_t{0}), Value(std::int64_t{0})};
}

// Opens the module's statement through Query with the same filter values as nativeParams. Only
// open is timed; the row count is read after the clock stops.
Run timeAdapted(trevo::db::Session& s, const st::Lines& sql) {
  trevo::db::Query q("Data_Base", s);
  q.setSql(sql);
  q.param("empresa").setInt(0);
  q.param("fornecedor").setInt(0);
  q.param("Nota").setInt(0);
  q.param("inicial").setDate(kFrom);
  q.param("final").setDate(kTo);
  q.param("categoria").setInt(0);
  q.param("Empenho").setInt(0);
  auto t0 = Clock::now();
  q.open();
  Run r{std::chrono::duration<double>(Clock::now() - t0).count(), q.recordCount()};
  q.close();
  return r;
}

// Runs the hand-written SQL directly on the connection. The parameter vector is built before the
// clock starts, so only the driver call and the fetch into rs are timed.
Run timeNative(trevo::db::Connection& c, const std::string& sql) {
  auto params = nativeParams();
  trevo::db::ResultSet rs;
  auto t0 = Clock::now();
  c.run(sql, params, &rs);
  return {std::chrono::duration<double>(Clock::now() - t0).count(), rs.rowCount()};
}

// The demo counts as ready only when the schema exists and NOTA_ENTRADA holds exactly the
// requested number of invoices. A database built for another size is rebuilt.
bool demoReady(trevo::db::Connection& c, int invoices) {
  if (!trevo::schema::exists(c)) return false;
  trevo::db::ResultSet rs;
  c.run("SELECT count(*) FROM " + trevo::schema::tableName(c.dialect(), "TREVO_MAT.NOTA_ENTRADA"), {}, &rs);
  return rs.rowCount() == 1 && rs.intAt(0, 0) == invoices;
}

// Calls the init-demo entry point in-process with a fixed seed and --force. argv holds pointers
// into args, which must stay alive until the call returns.
void makeDemo(const std::string& url, int invoices) {
  std::vector<std::string> args = {"init-demo", url, "--invoices", std::to_string(invoices), "--seed", "1", "--force"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  if (trevo::tools::initDemoMain(static_cast<int>(argv.size()), argv.data()) != 0)
    throw trevo::db::DbError("init-demo failed for " + url);
}

// Makes sure a demo database of the given size exists at url. It then times each of the four
// report statements repeat times in both forms and prints the best time of each with their ratio.
void bench(const std::string& label, const std::string& url, int invoices, int repeat) {
  {
    // A failed connect leaves probe empty and counts as "not ready" rather than stopping the run.
    std::unique_ptr<trevo::db::Connection> probe;
    try {
      probe = trevo::db::connect({url, {}, {}});
    } catch (const trevo::db::DbError&) {
    }
    if (!probe || !demoReady(*probe, invoices)) {
      // The probe connection is closed before init-demo rewrites the database.
      probe.reset();
      auto t0 = Clock::now();
      makeDemo(url, invoices);
      std::cout << label << " " << invoices << ": demo built in "
                << std::chrono::duration<double>(Clock::now() - t0).count() << " s\n";
    }
  }
  trevo::db::Session session("bench");
  trevo::db::Database database("Data_Base", session);
  // c stays valid after conn is moved into the session, because moving the unique_ptr does not
  // move the connection object itself.
  auto conn = trevo::db::connect({url, {}, {}});
  trevo::db::Connection& c = *conn;
  database.adopt(session.addConnection(std::move(conn)));
  {
    // Runs the module's session-setup statement once, before any timing, on the same session the
    // adapted queries use.
    trevo::db::Query nls("Data_Base", session);
    nls.setSql(st::SetNlsParameters);
    nls.execSql();
  }
  const Native n{c.dialect()};
  struct Case {
    const char* name;
    const st::Lines* adapted;
    std::string native;
  };
  // The native SQL is built and made positional once per backend, outside the timed loop.
  const std::vector<Case> cases = {
      {"Q_NotasData", &st::Q_NotasData, positional(n, invoiceQuery(n, Grouping::Data))},
      {"Q_NotasFornecedor", &st::Q_NotasFornecedor, positional(n, invoiceQuery(n, Grouping::Fornecedor))},
      {"Q_NotasNota", &st::Q_NotasNota, positional(n, invoiceQuery(n, Grouping::Nota))},
      {"Q_NotasItens", &st::Q_NotasItens, positional(n, itemQuery(n))},
  };
  for (const Case& k : cases) {
    // Starting at 1e9 seconds lets the first run replace the best. Within each repeat, the adapted
    // and hand-written runs alternate.
    Run best{1e9, 0}, bestNative{1e9, 0};
    try {
      for (int i = 0; i < repeat; ++i) {
        Run a = timeAdapted(session, *k.adapted);
        Run b = timeNative(c, k.native);
        if (a.seconds < best.seconds) best = a;
        if (b.seconds < bestNative.seconds) bestNative = b;
      }
    } catch (const trevo::db::DbError& e) {
      std::cout << label << " " << invoices << " " << k.name << ": failed: " << e.what() << "\n";
      continue;
    }
    // A ratio above 1 means the adapted form is slower: 0.30 s against 0.20 s prints 1.5.
    // Differing row counts are flagged on the same line.
    std::cout << label << " " << invoices << " " << k.name << ": adapted " << best.seconds << " s (" << best.rows
              << " rows), hand-written " << bestNative.seconds << " s (" << bestNative.rows << " rows), ratio "
              << best.seconds / bestNative.seconds << (best.rows != bestNative.rows ? "  ROW COUNTS DIFFER" : "") << "\n";
  }
}

}  // namespace

// Parses the options, then benchmarks SQLite for each size, and PostgreSQL too when --pg is given.
int main(int argc, char** argv) {
  std::vector<int> sizes = {10000, 100000};
  std::string dir = ".";
  std::string pgAdmin;
  int repeat = 3;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::stringstream ss(argv[++i]);
      // Sizes are comma-separated, and atoi turns a non-number into 0.
      for (std::string part; std::getline(ss, part, ',');) sizes.push_back(std::atoi(part.c_str()));
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--pg" && i + 1 < argc) {
      pgAdmin = argv[++i];
    } else if (a == "--repeat" && i + 1 < argc) {
      // repeat is at least 1, so a best time always exists.
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      // An unknown option, or one missing its value, prints the usage and exits with 2.
      std::cerr << "usage: bench_report_queries [--sizes 10000,100000] [--dir DIR] [--pg ADMIN_URL] [--repeat N]\n";
      return 2;
    }
  }
  // Sets a default only when the variable is absent. setenv is also told not to overwrite an
  // existing value.
  if (!std::getenv("TREVO_ROLE_PASSWORD")) ::setenv("TREVO_ROLE_PASSWORD", "BENCHROLE1", 0);
  std::cout << "period " << trevo::db::isoDate(kFrom) << " to " << trevo::db::isoDate(kTo)
            << ", every company, no other filter; best of " << repeat << "\n";
  try {
    for (int size : sizes) {
      // Each size has its own SQLite file: --dir /tmp and size 10000 give
      // sqlite:/tmp/bench_demo_10000.db.
      bench("sqlite", "sqlite:" + dir + "/bench_demo_" + std::to_string(size) + ".db", size, repeat);
      if (!pgAdmin.empty()) {
        const std::string name = "trevo_bench_" + std::to_string(size);
        auto admin = trevo::db::connect({pgAdmin, {}, {}});
        trevo::db::ResultSet rs;
        // Creates the per-size database through the admin connection only if pg_database has no
        // row for that name.
        admin->run("SELECT 1 FROM pg_database WHERE datname = '" + name + "'", {}, &rs);
        if (rs.rowCount() == 0) admin->run("CREATE DATABASE " + name, {}, nullptr);
        // The bench URL replaces the admin URL's last path segment with the database name, so
        // ".../postgres" becomes ".../trevo_bench_10000".
        std::string url = pgAdmin.substr(0, pgAdmin.rfind('/')) + "/" + name;
        bench("postgres", url, size, repeat);
      }
    }
  } catch (const trevo::db::DbError& e) {
    // A DbError not caught per statement, such as one from connecting or building the demo, stops
    // all remaining sizes and exits with 1.
    std::cerr << "bench_report_queries: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
