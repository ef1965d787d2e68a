#pragma once
// Plain value type of the data-access layer. Qt stays at the edges: widgets
// and the report engine convert with the helpers in qt_value.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace trevo::db {

// Days since 1970-01-01 (proleptic Gregorian); no time part.
struct Date {
  std::int32_t days = 0;
  friend bool operator==(Date, Date) = default;
  friend auto operator<=>(Date, Date) = default;
  static Date fromYmd(int y, int m, int d);
  void toYmd(int& y, int& m, int& d) const;
};

// Local wall-clock time, milliseconds since 1970-01-01 00:00:00 (no zone).
struct DateTime {
  std::int64_t msecs = 0;
  friend bool operator==(DateTime, DateTime) = default;
  friend auto operator<=>(DateTime, DateTime) = default;
  Date date() const;
  static DateTime fromParts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);
};

// The type a parameter is bound with, or a column holds.
enum class Type : std::uint8_t { Null, Int, Float, Date, DateTime, Text, Blob };

struct Blob {
  std::string bytes;
  friend bool operator==(const Blob&, const Blob&) = default;
};

// A null still carries the type it was declared with (a parameter never bound
// is sent as null of its declared type).
class Value {
 public:
  Value() = default;
  static Value null(Type declared = Type::Null) { Value v; v.nullType_ = declared; return v; }
  Value(std::int64_t i) : v_(i) {}
  Value(int i) : v_(std::int64_t{i}) {}
  Value(double d) : v_(d) {}
  Value(Date d) : v_(d) {}
  Value(DateTime d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Blob b) : v_(std::move(b)) {}

  bool isNull() const { return v_.index() == 0; }
  Type type() const;  // for a null: its declared type (Type::Null if none)

  // Conversions follow the database's usual implicit rules: numbers from
  // text that holds a number, 0 / empty text for null.
  std::int64_t toInt() const;
  double toFloat() const;
  std::string toText() const;  // dates as dd/mm/yyyy, date-times dd/mm/yyyy hh:mm:ss
  std::optional<Date> toDate() const;
  std::optional<DateTime> toDateTime() const;
  const Blob* blob() const { return std::get_if<Blob>(&v_); }

  template <class T> const T* get() const { return std::get_if<T>(&v_); }

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, std::int64_t, double, Date, DateTime, std::string, Blob> v_;
  Type nullType_ = Type::Null;
};

// Shortest exact decimal form of a double ("2", "2.5", "-0.125").
std::string formatNumber(double d);
// ISO forms used by the tools: YYYY-MM-DD, YYYY-MM-DD HH:MM:SS.
std::string isoDate(Date d);
std::string isoDateTime(DateTime d);
std::optional<Date> parseIsoDate(std::string_view s);
std::optional<DateTime> parseIsoDateTime(std::string_view s);  // also accepts a bare date

}  // namespace trevo::db
