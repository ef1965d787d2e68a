/*
 * Converts the data layer's Value variant to numbers, text and calendar values, and reads and
 * writes the ISO date forms. Dates count days from 1970-01-01 and date-times count milliseconds
 * from the same instant. Every calendar conversion therefore goes through daysFromCivil and
 * civilFromDays, plus a floor division that keeps times before 1970 on the right day. Text is
 * trimmed of surrounding whitespace and control bytes before parsing, and text that does not parse
 * as a number reads as 0. The parsers check the field layout and the calendar ranges, and return
 * nullopt instead of throwing.
 */
#include "value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace trevo::db {

namespace {

// Howard Hinnant's civil-date algorithms: exact for the whole proleptic
// Gregorian range and free of time-zone surprises.
std::int32_t daysFromCivil(int y, unsigned m, unsigned d) {
  // March counts as the first month, so the leap day falls at the end of the year and January and
  // February belong to the previous year. Check: 1970-01-01 gives y=1969, era 4, yoe 369, doy 306
  // and doe 135080, and 4*146097+135080-719468 = 0.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int>(doe) - 719468;
}

void civilFromDays(std::int32_t z, int& y, int& m, int& d) {
  z += 719468;
  // Floors the era for negative day counts, so doe stays within 0..146096.
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Removes the leap days inside the 400-year era before dividing by 365, which gives the year of
  // the era, 0..399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int yy = static_cast<int>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0) to February (11); the next lines map it back to 1..12 and move
  // January and February into the following year.
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yy + (m <= 2);
}

constexpr std::int64_t kMsPerDay = 86400000;

// Rounds toward negative infinity, unlike C++ division: floorDiv(-1, 86400000) is -1, so one
// millisecond before 1970 falls on 1969-12-31.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Reads exactly n ASCII digits at pos. Fails on any other byte or when the field runs past the
// end, and leaves out untouched on failure.
bool parseDigits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

bool validYmd(int y, int m, int d) {
  if (m < 1 || m > 12 || d < 1) return false;
  static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int max = dim[m - 1];
  // Gregorian leap rule: 2000-02-29 passes and 1900-02-29 does not.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

// Strips every leading and trailing byte at or below space, so control characters are removed too.
std::string_view trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

Date Date::fromYmd(int y, int m, int d) { return Date{daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))}; }
void Date::toYmd(int& y, int& m, int& d) const { civilFromDays(days, y, m, d); }

Date DateTime::date() const { return Date{static_cast<std::int32_t>(floorDiv(msecs, kMsPerDay))}; }

DateTime DateTime::fromParts(int y, int mo, int d, int h, int mi, int s, int ms) {
  // Adds the milliseconds into the day to the day count; for example, 1970-01-02 01:00 is 86400000
  // + 3600000 = 90000000.
  return DateTime{std::int64_t{Date::fromYmd(y, mo, d).days} * kMsPerDay + ((h * 60LL + mi) * 60 + s) * 1000 + ms};
}

Type Value::type() const {
  // The cases follow the order of the variant's alternatives in value.h, so reordering the variant
  // means reordering these cases. A null reports the type it was declared with.
  switch (v_.index()) {
    case 0: return nullType_;
    case 1: return Type::Int;
    case 2: return Type::Float;
    case 3: return Type::Date;
    case 4: return Type::DateTime;
    case 5: return Type::Text;
    default: return Type::Blob;
  }
}

std::int64_t Value::toInt() const {
  if (auto p = std::get_if<std::int64_t>(&v_)) return *p;
  // Doubles truncate toward zero: -2.7 gives -2.
  if (auto p = std::get_if<double>(&v_)) return static_cast<std::int64_t>(std::trunc(*p));
  if (auto p = std::get_if<std::string>(&v_)) {
    std::string_view t = trim(*p);
    std::int64_t i = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), i);
    // Text counts as an integer only when from_chars consumes all of it. Otherwise the float
    // reading is used, so " 2.9 " gives 2 and "abc" gives 0.
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return i;
    return static_cast<std::int64_t>(std::trunc(toFloat()));
  }
  // A Date reads as its day count; date-times, blobs and null read as 0.
  if (auto p = std::get_if<Date>(&v_)) return p->days;
  return 0;
}

double Value::toFloat() const {
  if (auto p = std::get_if<double>(&v_)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*p);
  if (auto p = std::get_if<std::string>(&v_)) {
    std::string t(trim(*p));
    if (t.empty()) return 0;
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // Any characters left after the number make the whole text read as 0.
    return (end && *end == '\0') ? d : 0;
  }
  return 0;
}

std::string Value::toText() const {
  switch (v_.index()) {
    case 0: return {};
    case 1: return std::to_string(std::get<std::int64_t>(v_));
    case 2: return formatNumber(std::get<double>(v_));
    case 3: {
      int y, m, d;
      std::get<Date>(v_).toYmd(y, m, d);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
      return buf;
    }
    case 4: {
      auto dt = std::get<DateTime>(v_);
      int y, m, d;
      dt.date().toYmd(y, m, d);
      // Milliseconds into the day; this is never negative because date() floors.
      std::int64_t ms = dt.msecs - std::int64_t{dt.date().days} * kMsPerDay;
      int s = static_cast<int>(ms / 1000);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d, m, y, s / 3600, (s / 60) % 60, s % 60);
      return buf;
    }
    case 5: return std::get<std::string>(v_);
    default: return std::get<Blob>(v_).bytes;
  }
}

std::optional<Date> Value::toDate() const {
  if (auto p = std::get_if<Date>(&v_)) return *p;
  if (auto p = std::get_if<DateTime>(&v_)) return p->date();
  if (auto p = std::get_if<std::string>(&v_)) {
    // Text may hold a bare ISO date or a date-time; a date-time's time part is discarded.
    if (auto d = parseIsoDate(*p)) return d;
    if (auto dt = parseIsoDateTime(*p)) return dt->date();
  }
  return std::nullopt;
}

std::optional<DateTime> Value::toDateTime() const {
  if (auto p = std::get_if<DateTime>(&v_)) return *p;
  // A Date becomes midnight of that day.
  if (auto p = std::get_if<Date>(&v_)) return DateTime{std::int64_t{p->days} * kMsPerDay};
  if (auto p = std::get_if<std::string>(&v_)) return parseIsoDateTime(*p);
  return std::nullopt;
}

std::string formatNumber(double d) {
  if (std::isnan(d)) return "NaN";
  if (d == 0) return "0";
  // Whole values below 2^53 print as integers, since every integer in that range is exact in a
  // double.
  if (std::trunc(d) == d && std::fabs(d) < 9.007199254740992e15) {
    return std::to_string(static_cast<std::int64_t>(d));
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  // Falls back to the shortest round-trip form, which may be exponential, when fixed notation
  // fails or runs past 40 characters.
  if (r.ec != std::errc() || r.ptr - buf > 40) r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string isoDate(Date d) {
  int y, m, dd;
  d.toYmd(y, m, dd);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, dd);
  return buf;
}

std::string isoDateTime(DateTime dt) {
  std::int64_t ms = dt.msecs - std::int64_t{dt.date().days} * kMsPerDay;
  int s = static_cast<int>(ms / 1000);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s %02d:%02d:%02d", isoDate(dt.date()).c_str(), s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

std::optional<Date> parseIsoDate(std::string_view s) {
  int y, m, d;
  // Accepts only the exact YYYY-MM-DD shape, checking the digits, the separators and the calendar
  // day.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  if (!parseDigits(s, 0, 4, y) || !parseDigits(s, 5, 2, m) || !parseDigits(s, 8, 2, d)) return std::nullopt;
  if (!validYmd(y, m, d)) return std::nullopt;
  return Date::fromYmd(y, m, d);
}

std::optional<DateTime> parseIsoDateTime(std::string_view s) {
  if (s.size() == 10) {
    auto d = parseIsoDate(s);
    if (!d) return std::nullopt;
    return DateTime{std::int64_t{d->days} * kMsPerDay};
  }
  // Anything longer than a bare date needs at least YYYY-MM-DD?HH:MM:SS with a space or T as the
  // separator, so lengths 11 to 18 are rejected.
  if (s.size() < 19 || (s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':') return std::nullopt;
  auto d = parseIsoDate(s.substr(0, 10));
  int h, mi, sec, ms = 0;
  if (!d || !parseDigits(s, 11, 2, h) || !parseDigits(s, 14, 2, mi) || !parseDigits(s, 17, 2, sec)) return std::nullopt;
  // A seconds value of 60 is allowed.
  if (h > 23 || mi > 59 || sec > 60) return std::nullopt;
  if (s.size() > 19) {
    if (s[19] != '.') return std::nullopt;
    std::string_view frac = s.substr(20);
    // Fraction digits weigh 100, 10 and 1 ms and then 0, so ".5" adds 500 ms and digits past the
    // third are checked but add nothing.
    int scale = 100;
    for (char c : frac) {
      if (c < '0' || c > '9') return std::nullopt;
      ms += (c - '0') * scale;
      scale /= 10;
    }
  }
  return DateTime{std::int64_t{d->days} * kMsPerDay + ((h * 60LL + mi) * 60 + sec) * 1000 + ms};
}

}  // namespace trevo::db
