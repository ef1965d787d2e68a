/*
 * Converts between the database Value types and Qt's QVariant, QDate and QDateTime at the Qt
 * boundary. A Date is a day count from the origin used in toQDate. A DateTime is milliseconds from
 * that same origin, with no time zone applied.
 */
#include "qt_value.h"

namespace trevo::db {

QDateTime toQDateTime(DateTime d) {
  QDate date = toQDate(d.date());
  // Milliseconds since midnight are the total minus the whole days. For example, 90000000 on day 1
  // leaves 3600000, which is one o'clock.
  std::int64_t ms = d.msecs - std::int64_t{d.date().days} * 86400000;
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

DateTime fromQDateTime(const QDateTime& d) {
  return DateTime{std::int64_t{fromQDate(d.date()).days} * 86400000 + d.time().msecsSinceStartOfDay()};
}

QVariant toQVariant(const Value& v) {
  if (v.isNull()) return {};
  if (auto p = v.get<std::int64_t>()) return QVariant::fromValue(static_cast<qlonglong>(*p));
  if (auto p = v.get<double>()) return *p;
  if (auto p = v.get<Date>()) return toQDate(*p);
  if (auto p = v.get<DateTime>()) return toQDateTime(*p);
  if (auto p = v.get<std::string>()) return qs(*p);
  if (auto p = v.blob()) return QByteArray(p->bytes.data(), static_cast<qsizetype>(p->bytes.size()));
  return {};
}

Value fromQVariant(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    // A bool becomes 1 or 0. Unsigned and short values go through toLongLong.
    case QMetaType::Bool: return Value(static_cast<std::int64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QDate: return Value(fromQDate(v.toDate()));
    case QMetaType::QDateTime: return Value(fromQDateTime(v.toDateTime()));
    case QMetaType::QByteArray: {
      QByteArray b = v.toByteArray();
      return Value(Blob{std::string(b.constData(), static_cast<std::size_t>(b.size()))});
    }
    // Every other type, including strings, falls back to its text form.
    default: return Value(v.toString().toStdString());
  }
}

}  // namespace trevo::db
