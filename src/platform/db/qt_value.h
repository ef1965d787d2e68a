/*
 * Inline UTF-8 string conversions and day-count date conversions for the Qt edge. The date-time
 * and QVariant conversions are declared here and defined out of line.
 */
#pragma once
// Conversions at the Qt edge (widgets, report engine).
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "value.h"

namespace trevo::db {

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ss(const QString& s) { return s.toStdString(); }

// Days count from QDate(1970, 1, 1), so Date{0} is that day and negative counts fall before it.
inline QDate toQDate(Date d) { return QDate(1970, 1, 1).addDays(d.days); }
inline Date fromQDate(const QDate& d) { return Date{static_cast<std::int32_t>(QDate(1970, 1, 1).daysTo(d))}; }
QDateTime toQDateTime(DateTime d);
DateTime fromQDateTime(const QDateTime& d);

QVariant toQVariant(const Value& v);
Value fromQVariant(const QVariant& v);

}  // namespace trevo::db
