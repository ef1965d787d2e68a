// trevo-db: the administrator's database tool.
//   trevo-db translate --dialect sqlite|postgres      < statement
//   trevo-db query --db URL [--param NAME=TYPE:VALUE]... FILE|-
//   trevo-db init-demo URL [--invoices N] [--seed S] [--force]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/dialect.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#if __has_include("init_demo.h") && __has_include("init_demo.cpp")
#include "init_demo.h"
// Defined only when both the header and the source of init-demo are present; main routes
// "init-demo" only when it is defined.
#define TREVO_HAVE_INIT_DEMO 1
#endif

namespace {

using namespace trevo::db;

// Returns 2, the exit status for bad arguments, so each caller can write "return usage();".
int usage() {
  std::cerr << "usage:\n"
               "  trevo-db translate --dialect sqlite|postgres  (statement on standard input)\n"
               "  trevo-db query --db URL [--user U] [--param NAME=TYPE:VALUE]... FILE|-\n"
               "      TYPE is int, float, date, datetime, text or null; the password comes from\n"
               "      the environment variable TREVO_DB_PASSWORD, never the command line\n"
               "  trevo-db init-demo URL [--invoices N] [--seed S] [--force]\n";
  return 2;
}

std::string readAll(std::istream& in) { return {std::istreambuf_iterator<char>(in), {}}; }

int translate(const std::vector<std::string>& args) {
  Dialect d;
  if (args.size() == 2 && args[0] == "--dialect" && args[1] == "sqlite") d = Dialect::SQLite;
  else if (args.size() == 2 && args[0] == "--dialect" && args[1] == "postgres") d = Dialect::Postgres;
  else if (args.size() == 2 && args[0] == "--dialect" && args[1] == "oracle") d = Dialect::Oracle;
  else return usage();
  // One input may adapt to several statements. With more than one, each is printed with a trailing
  // ";" so the output reads as a script; a single statement gets none.
  Adapted a = adapt(d, readAll(std::cin));
  for (std::size_t i = 0; i < a.statements.size(); ++i) {
    std::cout << a.statements[i];
    if (a.statements.size() > 1) std::cout << ";";
    std::cout << "\n";
  }
  return 0;
}

// For int and float the whole text must be consumed: for "12x", stoll reads 2 characters, used is
// 2, not 3, so it throws. stoll and stod also throw on empty or out-of-range text; main reports
// all of these with exit status 1.
Value parseParamValue(const std::string& type, const std::string& v) {
  if (type == "int") {
    std::size_t used = 0;
    long long i = std::stoll(v, &used);
    if (used != v.size()) throw std::invalid_argument("not a whole number: " + v);
    return Value(static_cast<std::int64_t>(i));
  }
  if (type == "float") {
    std::size_t used = 0;
    double d = std::stod(v, &used);
    if (used != v.size()) throw std::invalid_argument("not a number: " + v);
    return Value(d);
  }
  if (type == "date") {
    auto d = parseIsoDate(v);
    if (!d) throw std::invalid_argument("not a date (YYYY-MM-DD): " + v);
    return Value(*d);
  }
  if (type == "datetime") {
    auto d = parseIsoDateTime(v);
    if (!d) throw std::invalid_argument("not a date-time (YYYY-MM-DD HH:MM:SS): " + v);
    return Value(*d);
  }
  if (type == "text") return Value(v);
  if (type == "null") return Value::null();
  throw std::invalid_argument("unknown parameter type " + type);
}

std::string cell(const Value& v) {
  // The null check comes first, so \N marks null apart from an empty text, which prints as
  // nothing.
  if (v.isNull()) return "\\N";
  if (auto d = v.get<Date>()) return isoDate(*d);
  if (auto d = v.get<DateTime>()) return isoDateTime(*d);
  if (auto f = v.get<double>()) return formatNumber(*f);
  if (auto b = v.blob()) return "<blob " + std::to_string(b->bytes.size()) + " bytes>";
  std::string s = v.toText();
  // One row per line: escape what would break the tab-separated layout.
  std::string out;
  // The backslash is escaped too, so a literal backslash followed by "n" prints as "\\n" and
  // cannot be read back as an escaped newline.
  for (char c : s) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

int query(const std::vector<std::string>& args) {
  std::string url, user, file;
  std::vector<std::pair<std::string, Value>> params;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value but is the last argument is a usage error.
    if ((a == "--db" || a == "--user" || a == "--param") && i + 1 >= args.size()) return usage();
    if (a == "--db") url = args[++i];
    else if (a == "--user") user = args[++i];
    else if (a == "--param") {
      const std::string& p = args[++i];
      // The colon is searched for from the "=" onward, so the first colon after the name ends
      // TYPE. For "n=int:5", eq is 1 and colon is 5, giving type "int" and value "5"; with
      // "t=text:a:b" the value is "a:b".
      auto eq = p.find('='), colon = p.find(':', eq == std::string::npos ? 0 : eq);
      if (eq == std::string::npos || colon == std::string::npos) {
        std::cerr << "trevo-db: --param takes NAME=TYPE:VALUE\n";
        return 2;
      }
      params.emplace_back(p.substr(0, eq), parseParamValue(p.substr(eq + 1, colon - eq - 1), p.substr(colon + 1)));
    } else if (file.empty()) file = a;
    else return usage();
  }
  // Both --db and a statement source are required; a second positional argument is already a usage
  // error.
  if (url.empty() || file.empty()) return usage();
  std::string sql;
  if (file == "-") sql = readAll(std::cin);
  else {
    std::ifstream f(file);
    if (!f) {
      std::cerr << "trevo-db: cannot read " << file << "\n";
      return 1;
    }
    sql = readAll(f);
  }
  while (!sql.empty() && (sql.back() == '\n' || sql.back() == ' ' || sql.back() == '\r')) sql.pop_back();
  // An unset variable gives an empty password.
  const char* pw = std::getenv("TREVO_DB_PASSWORD");

  Session session("trevo-db");
  Database db("TOOL", session);
  db.setParams({"SERVER NAME=" + url, "USER NAME=" + user, std::string("PASSWORD=") + (pw ? pw : "")});
  db.open();
  Query q("TOOL", session);
  std::vector<std::string> lines;
  std::istringstream ls(sql);
  // setSql takes a list of lines, so the trimmed statement is split on newlines.
  for (std::string l; std::getline(ls, l);) lines.push_back(l);
  q.setSql(lines);
  // Each name must match a parameter of the statement, or the run stops with status 2. A name
  // given twice keeps its last value.
  for (auto& [n, v] : params) {
    Param* p = q.findParam(n);
    if (!p) {
      std::cerr << "trevo-db: the statement has no parameter :" << n << "\n";
      return 2;
    }
    p->setValue(v);
  }
  // The statement adapted to the connected database's dialect decides whether rows come back; a
  // statement without rows is only executed and prints nothing.
  const Adapted& a = adaptCached(db.dialect(), q.text());
  if (!a.returnsRows) {
    q.execSql();
    return 0;
  }
  q.open();
  const auto& names = q.fieldNames();
  std::string out;
  // The first line holds the field names, separated by tabs like the cells.
  for (std::size_t c = 0; c < names.size(); ++c) out += (c ? "\t" : "") + names[c];
  out += '\n';
  for (std::size_t r = 0; r < q.recordCount(); ++r) {
    for (int c = 0; c < q.fieldCount(); ++c) {
      if (c) out += '\t';
      out += cell(q.valueAt(r, c));
    }
    out += '\n';
    // Output is buffered and written once it passes 65536 bytes, which bounds memory for large
    // results; the last write sends the remainder.
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (cmd == "translate") return translate(args);
    if (cmd == "query") return query(args);
#ifdef TREVO_HAVE_INIT_DEMO
    // Arguments are shifted by one, so initDemoMain sees "init-demo" as its argv[0].
    if (cmd == "init-demo") return trevo::tools::initDemoMain(argc - 1, argv + 1);
#endif
    return usage();
  } catch (const DbError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "trevo-db: " << e.what() << "\n";
    return 1;
  }
}
