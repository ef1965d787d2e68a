/*
 * Implements Oracle built-ins on SQLite as scalar functions, and replaces SQLite's upper and lower
 * with versions that map non-ASCII letters. installOracleCompat registers each function and passes
 * the connection's SqliteConnState as user data, which stateOf reads back inside every call. Text
 * conversion and rounding work on the shortest decimal digits of a double rather than its binary
 * value, so results match Oracle's exact NUMBER. Dates are ISO text, recognised only by their
 * exact shape, and TO_CHAR picks number or date formatting from its format string. Empty text
 * results generally become NULL, as Oracle treats '' as null.
 */
#include "sqlite_compat.h"

#include <sqlite3.h>

#include <QString>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace trevo::db {

namespace {

// Shortest decimal that reads back as v, without exponent: the digits the
// user wrote, which is what Oracle's exact NUMBER would hold.
std::string shortestFixed(double v) {
  // 400 bytes holds any finite double in fixed form, whose longest integer part is 309 digits;
  // with no precision given, to_chars yields the shortest digits that read back as v, so 0.1 gives
  // "0.1".
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// Oracle's default number text: no trailing zeros, no leading zero before
// the decimal point (0.5 -> ".5", -0.5 -> "-.5").
std::string oracleNumber(double v) {
  // -0.0 also compares equal to 0, so it prints "0" rather than "-0".
  if (v == 0) return "0";
  std::string s = shortestFixed(v);
  // Only a lone zero integer part is dropped: "10.5" does not start with "0." and stays as it is.
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

// True only if all n characters starting at from exist and are ASCII digits; running past the end
// counts as a mismatch.
bool digits(std::string_view s, std::size_t from, std::size_t n) {
  for (std::size_t i = from; i < from + n; ++i)
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  return true;
}

struct IsoParts {
  std::string y, m, d, hh = "00", mi = "00", ss = "00";
  bool hasTime = false;
};

// Dates are stored as ISO text; only text of exactly that shape is a date.
std::optional<IsoParts> isoShape(std::string_view s) {
  // Only lengths 10 (yyyy-mm-dd) and 19 (the date, a space, then hh:mm:ss) are accepted; each
  // position is checked for a digit or its separator, not for a value range.
  if (s.size() != 10 && s.size() != 19) return std::nullopt;
  if (!digits(s, 0, 4) || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2)) return std::nullopt;
  IsoParts p{std::string(s.substr(0, 4)), std::string(s.substr(5, 2)), std::string(s.substr(8, 2))};
  if (s.size() == 19) {
    if (s[10] != ' ' || !digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2))
      return std::nullopt;
    p.hh = std::string(s.substr(11, 2));
    p.mi = std::string(s.substr(14, 2));
    p.ss = std::string(s.substr(17, 2));
    p.hasTime = true;
  }
  return p;
}

// Returns an empty view for NULL; the length comes from sqlite3_value_bytes, called after
// sqlite3_value_text so it counts the UTF-8 form.
std::string_view textOf(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

// The text Oracle gives a value in "||" or TO_CHAR(x); "" for null.
std::string oracleText(sqlite3_value* v, const SqliteConnState* st) {
  // Integers print in full and floats go through oracleNumber, so a float 2.50 prints "2.5".
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return oracleNumber(sqlite3_value_double(v));
    default: break;
  }
  std::string_view s = textOf(v);
  // Only text of an exact ISO shape is rewritten, to dd/mm/yyyy; a datetime whose time is all
  // zeros prints as the date alone, like an Oracle DATE at midnight.
  if (st && st->dmyDates) {
    if (auto p = isoShape(s)) {
      std::string r = p->d + "/" + p->m + "/" + p->y;
      if (p->hasTime && (p->hh != "00" || p->mi != "00" || p->ss != "00")) r += " " + p->hh + ":" + p->mi + ":" + p->ss;
      return r;
    }
  }
  return std::string(s);
}

// Returns the user data that reg passed at registration; it can be null, which oracleText and
// fnUser check.
const SqliteConnState* stateOf(sqlite3_context* ctx) { return static_cast<const SqliteConnState*>(sqlite3_user_data(ctx)); }

// SQLITE_TRANSIENT makes SQLite copy s, since callers pass temporaries.
void resultText(sqlite3_context* ctx, const std::string& s) {
  // Oracle has no empty text: '' is null.
  if (s.empty()) sqlite3_result_null(ctx);
  else sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// A NULL argument adds nothing, so 'a' || NULL gives 'a'; the result is NULL only when every piece
// is NULL or empty.
void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string r;
  for (int i = 0; i < argc; ++i) r += oracleText(argv[i], stateOf(ctx));
  resultText(ctx, r);
}

// Single-argument TO_CHAR: the same text that || would use, and NULL for NULL or empty input.
void fnText(sqlite3_context* ctx, int, sqlite3_value** argv) { resultText(ctx, oracleText(argv[0], stateOf(ctx))); }

// Half away from zero on the decimal digits, as Oracle's NUMBER rounds:
// round(1.005, 2) is 1.01 even though the double sits just below 1.005.
double decimalRound(double v, int places) {
  // NaN and the infinities have no decimal digits to round and are returned unchanged.
  if (!std::isfinite(v)) return v;
  const bool neg = v < 0;
  std::string s = shortestFixed(std::fabs(v));
  std::size_t dot = s.find('.');
  std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
  std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
  // kept: the digits that stay, as one integer string; scale: where the
  // decimal point goes back (digits after it) or how many zeros follow.
  std::string kept;
  char next = '0';
  if (places >= 0) {
    const auto p = static_cast<std::size_t>(places);
    // When there are no more fraction digits than places, nothing is cut, so round(1.5, 2) returns
    // 1.5 unchanged.
    if (fp.size() <= p) return v;
    kept = ip + fp.substr(0, p);
    // Worked example round(1.005, 2): ip is "1", fp is "005", kept is "100" and next is '5'.
    next = fp[p];
  } else {
    const auto k = static_cast<std::size_t>(-places);
    // Left-pads with zeros so at least one digit stays in kept: round(55, -2) makes ip "055", kept
    // "0" and next '5', giving 100, while round(45, -2) gives 0.
    if (ip.size() < k + 1) ip.insert(0, k + 1 - ip.size(), '0');
    kept = ip.substr(0, ip.size() - k);
    next = ip[ip.size() - k];
  }
  // Adds one to kept as a decimal string, carrying through 9s and growing by one digit if all were
  // 9: round(9.96, 1) turns kept "99" into "100", which is 10.0.
  if (next >= '5') {
    std::size_t i = kept.size();
    for (;;) {
      if (i == 0) {
        kept.insert(0, "1");
        break;
      }
      --i;
      if (kept[i] != '9') {
        ++kept[i];
        break;
      }
      kept[i] = '0';
    }
  }
  std::string out;
  if (places >= 0) {
    const auto p = static_cast<std::size_t>(places);
    // Puts the point back p digits from the right: kept "101" with p 2 gives "1.01"; with p 0 the
    // text ends in '.', which strtod accepts.
    out = kept.substr(0, kept.size() - p) + "." + kept.substr(kept.size() - p);
    if (out[0] == '.') out.insert(0, "0");
  } else {
    // Negative places append the dropped positions as zeros: round(1250, -2) gives kept "13" and
    // out "1300".
    out = kept + std::string(static_cast<std::size_t>(-places), '0');
  }
  double r = std::strtod(out.c_str(), nullptr);
  // The sign goes back on last because rounding ran on the magnitude, which makes halves round
  // away from zero: round(-2.5) is -3.
  return neg ? -r : r;
}

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
    sqlite3_result_null(ctx);
    return;
  }
  const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
  // An integer value, including text that SQLite converts to one, cannot change with non-negative
  // places, so it comes back as an integer rather than a float.
  if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER && places >= 0) {
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    return;
  }
  sqlite3_result_double(ctx, decimalRound(sqlite3_value_double(argv[0]), places));
}

// TO_CHAR(number, '00000009'): a sign position, then the digits; positions
// from the first '0' on keep leading zeros, '9' positions before it are
// blanks. FM drops the padding. Too many digits give '#'s, as Oracle does.
std::string numberFormat(double v, std::string_view fmt) {
  bool fm = false;
  // An FM prefix, in any case, is stripped before the rest of the format is read.
  if (fmt.size() >= 2 && (fmt[0] == 'F' || fmt[0] == 'f') && (fmt[1] == 'M' || fmt[1] == 'm')) {
    fm = true;
    fmt.remove_prefix(2);
  }
  // '.', 'D' or 'd' splits the integer format from the fraction format; the fraction's length sets
  // the decimal places, and the value is rounded before any digits are placed.
  std::size_t dot = fmt.find_first_of(".Dd");
  std::string_view intFmt = fmt.substr(0, dot);
  std::string_view fracFmt = dot == std::string_view::npos ? std::string_view() : fmt.substr(dot + 1);
  const int fracDigits = static_cast<int>(fracFmt.size());
  const double r = decimalRound(v, fracDigits);
  const bool neg = r < 0;
  std::string s = shortestFixed(std::fabs(r));
  std::size_t p = s.find('.');
  std::string ip = p == std::string::npos ? s : s.substr(0, p);
  std::string fp = p == std::string::npos ? "" : s.substr(p + 1);
  fp.resize(static_cast<std::size_t>(fracDigits), '0');
  // A zero integer part counts as no digits, so 0.5 with '9.9' gives "  .5", or ".5" with FM.
  if (ip == "0") ip.clear();

  std::size_t digitSlots = 0, firstZero = std::string_view::npos;
  for (std::size_t i = 0; i < intFmt.size(); ++i) {
    if (intFmt[i] == '0' || intFmt[i] == '9') {
      if (intFmt[i] == '0' && firstZero == std::string_view::npos) firstZero = i;
      ++digitSlots;
    }
  }
  // Too many digits fill the result with '#', one longer than the format to cover the sign
  // position: 1234 with '99' gives "###".
  if (ip.size() > digitSlots) return std::string(fmt.size() + 1, '#');
  // Zero with only '9' positions and no fraction still prints a single "0".
  if (ip.empty() && fracDigits == 0 && firstZero == std::string_view::npos) ip = "0";

  std::string body(intFmt.size(), ' ');
  std::size_t d = ip.size();
  // Fills right to left: 42 with '00000009' has firstZero 0, so the digits take the last two slots
  // and every earlier slot gets '0', giving "00000042".
  for (std::size_t i = intFmt.size(); i-- > 0;) {
    const char f = intFmt[i];
    if (f == '0' || f == '9') {
      if (d > 0) body[i] = ip[--d];
      else if (firstZero != std::string_view::npos && i >= firstZero) body[i] = '0';
    } else if (f == ',' || f == 'G' || f == 'g') {
      // A group separator prints only when digits remain to its left or it lies inside the
      // zero-padded run; otherwise it becomes a blank.
      body[i] = (d > 0 || (firstZero != std::string_view::npos && i > firstZero)) ? ',' : ' ';
    } else {
      body[i] = f;
    }
  }
  std::size_t lead = body.find_first_not_of(' ');
  if (lead == std::string::npos) lead = body.size();
  // The sign, or a blank in its place, goes right before the first non-blank: -5 with '999' gives
  // "  -5", and the 42 example becomes " 00000042".
  std::string out = body.substr(0, lead) + (neg ? "-" : " ") + body.substr(lead);
  if (dot != std::string_view::npos) out += "." + fp;
  // FM strips the leading blanks, including the sign's blank, which leaves "00000042".
  if (fm) {
    std::size_t b = out.find_first_not_of(' ');
    out = b == std::string::npos ? "" : out.substr(b);
  }
  return out;
}

// Tokens match in any case, and where one token is a prefix of another the longer is tried first
// (YYYY before YY, HH24 before HH); any other character is copied as it is.
std::string dateFormat(const IsoParts& p, std::string_view fmt) {
  std::string out;
  std::size_t i = 0;
  auto at = [&](std::string_view tok) {
    if (fmt.size() - i < tok.size()) return false;
    for (std::size_t k = 0; k < tok.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(fmt[i + k])) != tok[k]) return false;
    return true;
  };
  while (i < fmt.size()) {
    if (at("YYYY")) { out += p.y; i += 4; }
    else if (at("YY")) { out += p.y.substr(2); i += 2; }
    else if (at("MM")) { out += p.m; i += 2; }
    else if (at("DD")) { out += p.d; i += 2; }
    else if (at("HH24")) { out += p.hh; i += 4; }
    else if (at("HH")) {
      // 12-hour clock: hour 00 gives 12 and hour 13 gives 01.
      int h = std::atoi(p.hh.c_str()) % 12;
      if (h == 0) h = 12;
      out += (h < 10 ? "0" : "") + std::to_string(h);
      i += 2;
    }
    else if (at("MI")) { out += p.mi; i += 2; }
    else if (at("SS")) { out += p.ss; i += 2; }
    else out += fmt[i++];
  }
  return out;
}

void fnToChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string fmt(textOf(argv[1]));
  // A '0' or '9' anywhere in the format selects number formatting; otherwise the value must be ISO
  // date text.
  if (fmt.find_first_of("09") != std::string::npos) {
    // The numeric type check can convert text that looks like a number; anything else fails, like
    // Oracle's invalid number.
    if (sqlite3_value_numeric_type(argv[0]) != SQLITE_INTEGER && sqlite3_value_numeric_type(argv[0]) != SQLITE_FLOAT) {
      sqlite3_result_error(ctx, "invalid number", -1);
      return;
    }
    resultText(ctx, numberFormat(sqlite3_value_double(argv[0]), fmt));
    return;
  }
  auto p = isoShape(textOf(argv[0]));
  if (!p) {
    sqlite3_result_error(ctx, "TO_CHAR: not a date", -1);
    return;
  }
  resultText(ctx, dateFormat(*p, fmt));
}

void fnUser(sqlite3_context* ctx, int, sqlite3_value**) {
  const SqliteConnState* st = stateOf(ctx);
  // Upper-cased through Qt so non-ASCII letters map too; with no state the result is NULL.
  resultText(ctx, st ? QString::fromStdString(st->user).toUpper().toStdString() : std::string());
}

// SQLite's own upper/lower leave accented letters alone; Oracle's do not.
template <bool Upper>
void fnCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Registered under the built-in names, this replaces SQLite's upper and lower on the connection;
  // empty text stays empty instead of becoming NULL, because it does not go through resultText.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string_view s = textOf(argv[0]);
  QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  QByteArray r = (Upper ? q.toUpper() : q.toLower()).toUtf8();
  sqlite3_result_text(ctx, r.constData(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

void reg(sqlite3* db, const char* name, int argc, Fn fn, SqliteConnState* st, bool deterministic = true) {
  // SQLITE_INNOCUOUS lets the functions run inside views, triggers and schema expressions when
  // trusted_schema is off; DETERMINISTIC lets SQLite reuse a result for equal arguments and use
  // the function in indexes.
  int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (deterministic ? SQLITE_DETERMINISTIC : 0);
  // st goes to SQLite as user data, which stateOf reads inside each call; no destructor is given,
  // so SQLite never frees it.
  sqlite3_create_function_v2(db, name, argc, flags, st, fn, nullptr, nullptr, nullptr);
}

}  // namespace

void installOracleCompat(sqlite3* db, SqliteConnState* st) {
  reg(db, "ora_concat", -1, fnConcat, st);
  reg(db, "ora_text", 1, fnText, st);
  reg(db, "ora_round", 1, fnRound, st);
  // Registered for both one and two arguments, so ora_round(x) and ora_round(x, n) both reach
  // fnRound, which reads argc.
  reg(db, "ora_round", 2, fnRound, st);
  reg(db, "ora_to_char", 2, fnToChar, st);
  // Not deterministic, because its result comes from connection state rather than from its
  // arguments.
  reg(db, "ora_user", 0, fnUser, st, false);
  reg(db, "upper", 1, fnCase<true>, st);
  reg(db, "lower", 1, fnCase<false>, st);
  // Oracle's LIKE is case-sensitive, while SQLite's ignores ASCII case by default.
  sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
}

}  // namespace trevo::db
