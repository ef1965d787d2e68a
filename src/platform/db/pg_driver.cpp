// PostgreSQL on libpq: typed parameters (so a date stays a date and an
// untyped text lets the server infer, as Oracle's implicit conversion
// would) and rows streamed one at a time into the compact result.
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "drivers.h"
#include "error.h"

namespace trevo::db::drivers {

namespace {

// Type OIDs from PostgreSQL's catalogue (pg_type.dat); stable across versions.
enum : Oid {
  // These are the only catalogue types mapped. Other result columns are read as text, and
  // parameters of other types are sent with OID 0.
  kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
  kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700
};

// Int and Float are always sent as int8 and float8, whatever the value's size.
Oid oidFor(Type t) {
  switch (t) {
    case Type::Int: return kInt8;
    case Type::Float: return kFloat8;
    case Type::Date: return kDate;
    case Type::DateTime: return kTimestamp;
    case Type::Blob: return kBytea;
    default: return 0;  // text and untyped: the server infers from context
  }
}

// Strips trailing newlines and spaces only. Newlines inside the message stay.
std::string firstLine(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The server's own words: its primary message, and its detail line when it
// gives one; not libpq's decoration ("ERROR:  ", "LINE 1: ...").
std::string serverMessage(PGresult* r) {
  const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
  // When the error has no primary field, the whole error message is used, trimmed.
  if (!primary) return firstLine(PQresultErrorMessage(r));
  std::string m = primary;
  if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) m += std::string("\n") + detail;
  return m;
}

// Highest $N outside literals and quoted identifiers.
std::size_t highestPlaceholder(const std::string& sql) {
  std::size_t hi = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    // Skips to the matching quote. A doubled quote as in 'it''s' closes and reopens the literal,
    // which scans the same.
    if (c == '\'' || c == '"') {
      for (++i; i < sql.size() && sql[i] != c; ++i) {
      }
    } else if (c == '$' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      std::size_t n = 0;
      while (i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) n = n * 10 + (sql[++i] - '0');
      hi = std::max(hi, n);
    }
  }
  return hi;
}

// A character that is not a hex digit counts as 0.
int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Dates come back ISO or, after the NLS set-up, day/month/year.
std::optional<Date> parsePgDate(std::string_view t) {
  if (auto d = parseIsoDate(t)) return d;
  // "DD/MM/YYYY" is rearranged to "YYYY-MM-DD" by slicing at the fixed offsets 6, 3 and 0.
  if (t.size() == 10 && t[2] == '/' && t[5] == '/') {
    std::string iso = std::string(t.substr(6, 4)) + "-" + std::string(t.substr(3, 2)) + "-" + std::string(t.substr(0, 2));
    return parseIsoDate(iso);
  }
  return std::nullopt;
}

std::optional<DateTime> parsePgDateTime(std::string_view t) {
  if (t.size() >= 10 && t[2] == '/' && t[5] == '/') {
    auto d = parsePgDate(t.substr(0, 10));
    if (!d) return std::nullopt;
    // The date is re-emitted as ISO and the time tail is appended unchanged. The result is cut to
    // 23 characters, the length of "YYYY-MM-DD HH:MM:SS.mmm", so finer fractions are dropped.
    std::string iso = isoDate(*d) + std::string(t.substr(10));
    return parseIsoDateTime(iso.substr(0, std::min<std::size_t>(iso.size(), 23)));
  }
  // Drop a zone suffix ("+00") of timestamptz.
  std::size_t end = t.size();
  // The search starts at 19, past "YYYY-MM-DD HH:MM:SS", so the date's own hyphens and the space
  // before the time are not taken for a zone. In "...12:00:00+01" the text ends at the '+'.
  for (std::size_t i = 19; i < t.size(); ++i)
    if (t[i] == '+' || t[i] == '-' || t[i] == ' ') {
      end = i;
      break;
    }
  return parseIsoDateTime(t.substr(0, std::min<std::size_t>(end, 23)));
}

class PgConnection final : public Connection {
 public:
  PgConnection(PGconn* c, std::string describe) : c_(c), describe_(std::move(describe)) {
    user_ = PQuser(c_) ? PQuser(c_) : "";
    // user() reports the libpq login upper-cased, so "app" reads as "APP".
    for (auto& ch : user_) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    PQsetClientEncoding(c_, "UTF8");
    // Server notices ("... does not exist, skipping") are not errors and
    // must not end up on the user's terminal.
    PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);
    // Quote doubling is the only escape inside '...' that our statements
    // rely on; a server configured otherwise would let a backslash end a
    // literal.
    PQclear(PQexec(c_, "SET standard_conforming_strings = on"));
  }
  ~PgConnection() override { PQfinish(c_); }

  Dialect dialect() const override { return Dialect::Postgres; }
  std::string describe() const override { return describe_; }
  std::string user() const override { return user_; }
  void* native() override { return c_; }

  // Only the first N parameters are sent, where N is the highest $N in the text. With three
  // parameters and a statement that uses $1 and $2, two values go out. This relies on placeholders
  // being numbered from $1.
  void run(const std::string& sql, std::span<const Value> allParams, ResultSet* out) override {
    // A block adapted into several statements shares one parameter list;
    // each statement gets the placeholders it uses, as the server refuses
    // parameters it cannot type.
    std::span<const Value> params = allParams.first(std::min(allParams.size(), highestPlaceholder(sql)));
    std::vector<Oid> types;
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Value& v : params) {
      types.push_back(oidFor(v.type()));
      // Blobs are sent as raw bytes in binary format (1). Every other value is sent as text (0).
      formats.push_back(v.blob() ? 1 : 0);
      if (v.isNull()) {
        // A null still gets an entry in texts so that indices stay aligned with params. Its value
        // pointer becomes nullptr below.
        texts.emplace_back();
        continue;
      }
      if (auto b = v.blob()) texts.push_back(b->bytes);
      else if (auto d = v.get<Date>()) texts.push_back(isoDate(*d));
      else if (auto dt = v.get<DateTime>()) texts.push_back(isoDateTime(*dt));
      else if (auto f = v.get<double>()) texts.push_back(formatNumber(*f));
      else texts.push_back(v.toText());
    }
    // Pointers into texts are taken only after texts has stopped growing, since push_back may
    // reallocate and move the strings.
    for (std::size_t i = 0; i < params.size(); ++i) {
      values.push_back(params[i].isNull() ? nullptr : texts[i].c_str());
      lengths.push_back(static_cast<int>(texts[i].size()));
    }

    // With no parameters and no rows wanted, the simple-query call is used, which also accepts
    // several statements in one string. Otherwise the statement goes through the extended protocol
    // with typed parameters.
    int ok = params.empty() && !out ? PQsendQuery(c_, sql.c_str())
                                    : PQsendQueryParams(c_, sql.c_str(), static_cast<int>(params.size()), types.data(),
                                                        values.data(), lengths.data(), formats.data(), 0);
    if (!ok) throw DbError(firstLine(PQerrorMessage(c_)));
    // Single-row mode delivers each row as its own result, so a large SELECT is never held whole
    // in libpq's memory.
    if (out) PQsetSingleRowMode(c_);

    std::string error;
    bool described = false;
    std::vector<Oid> colTypes;
    // Every result is drained until PQgetResult returns null, even after an error, because the
    // connection takes no new command before that. Only the first error message is kept.
    while (PGresult* r = PQgetResult(c_)) {
      ExecStatusType s = PQresultStatus(r);
      if (s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE) {
        if (error.empty()) error = serverMessage(r);
      } else if (out && (s == PGRES_SINGLE_TUPLE || s == PGRES_TUPLES_OK) && error.empty()) {
        if (!described) {
          // Columns are described from the first result that carries fields. That is the lone
          // TUPLES_OK result of a query with no rows, so such a query still gets its columns.
          describe(r, *out, colTypes);
          described = true;
        }
        for (int row = 0; row < PQntuples(r); ++row) readRow(r, row, colTypes, *out);
      }
      PQclear(r);
    }
    if (!error.empty()) throw DbError(error);
    // Also reports a connection that went bad during the call, with the message libpq keeps on the
    // connection.
    if (PQstatus(c_) == CONNECTION_BAD) throw DbError(firstLine(PQerrorMessage(c_)));
  }

 private:
  static void describe(PGresult* r, ResultSet& out, std::vector<Oid>& colTypes) {
    int n = PQnfields(r);
    std::vector<std::string> names;
    std::vector<Type> types;
    for (int c = 0; c < n; ++c) {
      // Lower-case names, as PostgreSQL reports unquoted identifiers, are upper-cased the way
      // Oracle reports them.
      names.push_back(oracleColumnName(PQfname(r, c)));
      Oid t = PQftype(r, c);
      colTypes.push_back(t);
      switch (t) {
        // bool is surfaced as an Int, 1 or 0, as readRow shows.
        case kBool: case kInt2: case kInt4: case kInt8: case kOid: types.push_back(Type::Int); break;
        case kFloat4: case kFloat8: case kNumeric: types.push_back(Type::Float); break;
        case kDate: types.push_back(Type::Date); break;
        case kTimestamp: case kTimestampTz: types.push_back(Type::DateTime); break;
        case kBytea: types.push_back(Type::Blob); break;
        default: types.push_back(Type::Text);
      }
    }
    out.setColumns(std::move(names), std::move(types));
  }

  static void readRow(PGresult* r, int row, const std::vector<Oid>& colTypes, ResultSet& out) {
    out.beginRow();
    for (int c = 0; c < static_cast<int>(colTypes.size()); ++c) {
      if (PQgetisnull(r, row, c)) {
        out.putNull(c);
        continue;
      }
      const char* v = PQgetvalue(r, row, c);
      std::string_view t(v, static_cast<std::size_t>(PQgetlength(r, row, c)));
      switch (colTypes[c]) {
        // In text format a bool arrives as "t" or "f".
        case kBool: out.putInt(c, t == "t" ? 1 : 0); break;
        // strtoll and strtod read v, which libpq null-terminates, rather than the string_view.
        case kInt2: case kInt4: case kInt8: case kOid: out.putInt(c, std::strtoll(v, nullptr, 10)); break;
        case kFloat4: case kFloat8: out.putFloat(c, std::strtod(v, nullptr)); break;
        case kNumeric:
          // A numeric with no point, no exponent and no 'N', and shorter than 18 characters, fits
          // int64. So "12345" is stored as an Int, while "12.50" or a 20-digit value is stored as
          // a Float.
          if (t.find_first_of(".eEN") == std::string_view::npos && t.size() < 18) out.putInt(c, std::strtoll(v, nullptr, 10));
          else out.putFloat(c, std::strtod(v, nullptr));
          break;
        case kDate:
          // A date that does not parse is kept as text rather than lost.
          if (auto d = parsePgDate(t)) out.putDate(c, *d);
          else out.putText(c, t);
          break;
        case kTimestamp: case kTimestampTz:
          if (auto d = parsePgDateTime(t)) out.putDateTime(c, *d);
          else out.putText(c, t);
          break;
        case kBytea: {
          std::string bytes;
          // Bytea hex output is "\x" followed by two hex digits per byte, so "\x4142" gives the
          // bytes 0x41 and 0x42. Any other form is stored as is.
          if (t.size() >= 2 && t[0] == '\\' && t[1] == 'x') {
            bytes.reserve((t.size() - 2) / 2);
            for (std::size_t i = 2; i + 1 < t.size(); i += 2)
              bytes.push_back(static_cast<char>(hexVal(t[i]) * 16 + hexVal(t[i + 1])));
          } else {
            bytes.assign(t);
          }
          out.putBlob(c, bytes);
          break;
        }
        default: out.putText(c, t);
      }
    }
  }

  PGconn* c_;
  std::string describe_;
  std::string user_;
};

// The URL as shown to people: never with its password.
std::string withoutPassword(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) {
    // conninfo: drop a password=... pair
    std::string s = url;
    auto p = s.find("password=");
    if (p != std::string::npos) {
      // The pair ends at the next space, which stays, so "host=h password=x user=u" becomes
      // "host=h  user=u".
      auto e = s.find(' ', p);
      s.erase(p, e == std::string::npos ? std::string::npos : e - p);
    }
    return s;
  }
  auto at = url.find('@', scheme);
  auto colon = url.find(':', scheme + 3);
  if (at != std::string::npos && colon != std::string::npos && colon < at)
    return url.substr(0, colon) + url.substr(at);
  return url;
}

}  // namespace

std::unique_ptr<Connection> openPostgres(const ConnectOptions& o) {
  // The whole URL goes in as dbname with expand_dbname set (the final 1), so libpq parses it as a
  // URI or conninfo. User and password from the options are added only when non-empty.
  std::vector<const char*> keys{"dbname", "connect_timeout", "application_name"};
  std::vector<const char*> vals{o.url.c_str(), "10", "trevo"};
  if (!o.user.empty()) {
    keys.push_back("user");
    vals.push_back(o.user.c_str());
  }
  if (!o.password.empty()) {
    keys.push_back("password");
    vals.push_back(o.password.c_str());
  }
  keys.push_back(nullptr);
  vals.push_back(nullptr);
  PGconn* c = PQconnectdbParams(keys.data(), vals.data(), 1);
  if (!c) throw DbError("Out of memory connecting to PostgreSQL");
  if (PQstatus(c) != CONNECTION_OK) {
    std::string m = firstLine(PQerrorMessage(c));
    // The connection object is freed before throwing, and only the first line of the message is
    // shown.
    PQfinish(c);
    auto nl = m.find('\n');
    if (nl != std::string::npos) m = m.substr(0, nl);
    throw DbError("Cannot connect to " + withoutPassword(o.url) + ": " + m);
  }
  // The stored description drops any password written in the URL.
  return std::make_unique<PgConnection>(c, withoutPassword(o.url));
}

}  // namespace trevo::db::drivers
