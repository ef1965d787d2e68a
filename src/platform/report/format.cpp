/*
 * Turns database values into the text that report objects print, and supplies the page-number
 * wording and a font fallback. Number patterns have up to three sections separated by semicolons,
 * for positive, negative and zero values. splitSections cuts the pattern, parseSection reads one
 * section into digit counts, grouping and literal text, and applySection renders a magnitude with
 * the locale's separators. displayText chooses how each kind of value is shown, and sends numbers,
 * and text that parses as a number when a pattern is set, through formatFloat.
 */
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontDatabase>

#include <cmath>
#include <mutex>

#include "report.h"

namespace trevo::report {

namespace {

struct Section {
  QString prefix, suffix;
  int minInt = 0;
  int minDec = 0, maxDec = 0;
  bool grouping = false;
};

// Placeholders are 0, #, comma and point. Text before the first placeholder becomes the prefix and
// text after the last becomes the suffix, while literals between placeholders are discarded. For
// example, "#,##0.00" gives minInt 1, minDec 2, maxDec 2 and grouping.
Section parseSection(const QString& s) {
  Section out;
  int firstDigit = -1, lastDigit = -1;
  bool afterPoint = false;
  QString literal;
  QChar quote;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      else literal += c;
      continue;
    }
    if (c == u'\'' || c == u'"') { quote = c; continue; }
    const bool placeholder = c == u'0' || c == u'#' || c == u',' || c == u'.';
    if (!placeholder) {
      literal += c;
      continue;
    }
    if (firstDigit < 0) {
      firstDigit = i;
      out.prefix = literal;
    }
    literal.clear();
    lastDigit = i;
    // A comma turns on grouping only before the decimal point.
    if (c == u'.') afterPoint = true;
    else if (c == u',') out.grouping = out.grouping || !afterPoint;
    else if (afterPoint) {
      ++out.maxDec;
      // minDec is the position of the last 0 after the point, so "0.0#" keeps one to two decimals.
      if (c == u'0') out.minDec = out.maxDec;
    } else if (c == u'0') {
      ++out.minInt;
    }
  }
  // A section with no placeholders is all prefix, so it prints only its literal text for any
  // value.
  if (firstDigit < 0) out.prefix = literal;
  else out.suffix = literal;
  Q_UNUSED(lastDigit);
  return out;
}

QStringList splitSections(const QString& pattern) {
  QStringList parts;
  QString cur;
  QChar quote;
  for (QChar c : pattern) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u';') {
      parts << cur;
      cur.clear();
      continue;
    }
    // Quote characters are kept, because parseSection needs them to tell literal text apart.
    cur += c;
  }
  parts << cur;
  return parts;
}

QString applySection(double magnitude, const Section& sec, const QLocale& locale) {
  // Rounding happens here, to maxDec places, before trailing zeros beyond minDec are trimmed.
  QString digits = QString::number(magnitude, 'f', sec.maxDec);
  QString intPart = digits, decPart;
  if (const int dot = digits.indexOf(u'.'); dot >= 0) {
    intPart = digits.left(dot);
    decPart = digits.mid(dot + 1);
  }
  while (decPart.size() > sec.minDec && decPart.endsWith(u'0')) decPart.chop(1);
  // When no integer digit is required, a lone 0 is dropped, so "#.##" shows 0.5 as .5.
  if (intPart == u"0" && sec.minInt == 0) intPart.clear();
  while (intPart.size() < sec.minInt) intPart.prepend(u'0');
  if (sec.grouping && intPart.size() > 3) {
    const QString sep = locale.groupSeparator();
    QString grouped;
    const int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
      // Puts a separator wherever the number of remaining digits is a multiple of three: 1234567
      // becomes 1,234,567 with a comma separator.
      if (i > 0 && (n - i) % 3 == 0) grouped += sep;
      grouped += intPart[i];
    }
    intPart = grouped;
  }
  QString out = sec.prefix + intPart;
  if (!decPart.isEmpty()) out += locale.decimalPoint() + decPart;
  return out + sec.suffix;
}

QDate qdate(db::Date d) { return QDate(1970, 1, 1).addDays(d.days); }

}  // namespace

std::optional<double> numberOf(const db::Value& v) {
  if (auto i = v.get<std::int64_t>()) return static_cast<double>(*i);
  if (auto d = v.get<double>()) return *d;
  if (auto s = v.get<std::string>()) {
    bool ok = false;
    const double d = QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size())).trimmed().toDouble(&ok);
    if (ok) return d;
  }
  return std::nullopt;
}

QString formatFloat(double value, const QString& pattern, const QLocale& locale) {
  if (pattern.isEmpty()) {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Without a pattern, shows the shortest round-trip digits with no group separators.
    return plain.toString(value, 'f', QLocale::FloatingPointShortest);
  }
  const QStringList sections = splitSections(pattern);
  // The zero section applies only when a third section exists. A second section receives the
  // magnitude, so it must carry its own sign or brackets; without one, a minus goes before the
  // first section's output.
  if (value == 0 && sections.size() >= 3) return applySection(0, parseSection(sections[2]), locale);
  if (value < 0) {
    if (sections.size() >= 2) return applySection(-value, parseSection(sections[1]), locale);
    return u'-' + applySection(-value, parseSection(sections[0]), locale);
  }
  return applySection(value, parseSection(sections[0]), locale);
}

QString displayText(const db::Value& v, const QString& pattern, bool blankWhenZero, const QLocale& locale) {
  if (v.isNull()) return {};
  if (auto d = v.get<db::Date>()) return qdate(*d).toString(QStringLiteral("dd/MM/yyyy"));
  if (auto dt = v.get<db::DateTime>()) {
    const std::int64_t dayMs = 86'400'000;
    std::int64_t days = dt->msecs / dayMs, ms = dt->msecs % dayMs;
    // Floors to the earlier day for times before 1970.
    if (ms < 0) { ms += dayMs; --days; }
    const QString date = QDate(1970, 1, 1).addDays(days).toString(QStringLiteral("dd/MM/yyyy"));
    if (ms == 0) return date;  // a date-time without a time shows as a date
    return date + u' ' + QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)).toString(QStringLiteral("hh:mm:ss"));
  }
  if (v.get<db::Blob>()) return {};
  if (auto s = v.get<std::string>()) {
    // Text is reformatted only when it parses as a number; otherwise it shows unchanged, even with
    // a pattern.
    if (!pattern.isEmpty() || blankWhenZero) {
      if (auto n = numberOf(v)) {
        if (blankWhenZero && *n == 0) return {};
        if (!pattern.isEmpty()) return formatFloat(*n, pattern, locale);
      }
    }
    return QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size()));
  }
  const double n = numberOf(v).value_or(0);
  if (blankWhenZero && n == 0) return {};
  if (pattern.isEmpty()) {
    // Integers without a pattern print exactly, not through a double.
    if (auto i = v.get<std::int64_t>()) return QString::number(*i);
  }
  return formatFloat(n, pattern, locale);
}

void registerFontSubstitutions() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Runs once per process and maps Arial to Liberation Sans only when Arial is not installed.
    if (!QFontDatabase::families().contains(QStringLiteral("Arial"), Qt::CaseInsensitive))
      QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  });
}

QString pageNumberText(int page) { return QString::number(page); }

QString pageNofMText(int page, int count) {
  // The wording is fixed and does not follow the locale.
  return QStringLiteral("Página %1 de %2").arg(page).arg(count);
}

}  // namespace trevo::report
