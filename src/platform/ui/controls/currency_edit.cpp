/*
 * Keeps one rounded double behind a line edit and swaps the shown text between two forms.
 * focusInEvent switches to the plain edit form, and focusOutEvent parses what was typed back into
 * value_ and switches to the display format. The editing_ flag decides which form setValue and
 * setDisplayFormat refresh. While typing, each textEdited keeps value_ current. The validator
 * admits only the edit form and is rebuilt whenever the decimal count changes.
 */
#include "currency_edit.h"

#include <QFocusEvent>
#include <QLocale>
#include <QRegularExpressionValidator>

#include <cmath>

namespace trevo::ui {

CurrencyEdit::CurrencyEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  updateValidator();
  showDisplayText();
  connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { value_ = parse(t); });
}

double CurrencyEdit::value() const { return value_; }

void CurrencyEdit::setValue(double v) {
  const double scale = std::pow(10.0, decimals_);
  // Rounds to decimals_ places: with 2, the value 3.14159 scales to 314.159, rounds to 314 and is
  // stored as 3.14.
  value_ = std::round(v * scale) / scale;
  editing_ ? showEditText() : showDisplayText();
}

void CurrencyEdit::setDecimalPlaces(int n) {
  decimals_ = std::max(0, n);
  updateValidator();
  setValue(value_);
}

void CurrencyEdit::setDisplayFormat(const QString& f) {
  format_ = f;
  if (!editing_) showDisplayText();
}

QString CurrencyEdit::formattedText() const { return format(value_, format_); }

QString CurrencyEdit::format(double v, const QString& displayFormat) {
  const int dot = displayFormat.indexOf(QLatin1Char('.'));
  // The decimal count is the number of characters after the format's dot: ",0.00" gives 2, and "0"
  // (no dot) gives 0.
  const int decimals = dot < 0 ? 0 : static_cast<int>(displayFormat.size() - dot - 1);
  const double scale = std::pow(10.0, decimals);
  // Half away from zero, as the users' other programs print amounts; the
  // nudge lets a typed 1.005 (held as 1.00499...) round up as written.
  const double scaled = std::abs(v) * scale;
  double r = std::round(scaled + scaled * 1e-12) / scale;
  if (v < 0) r = -r;
  if (r == 0) r = 0;  // no "-0"
  QLocale loc;
  // A comma anywhere in the format turns group separators on; without one they are turned off,
  // whatever the locale's default is.
  if (displayFormat.contains(QLatin1Char(',')))
    loc.setNumberOptions(loc.numberOptions() & ~QLocale::OmitGroupSeparator);
  else
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
  return loc.toString(r, 'f', decimals);
}

void CurrencyEdit::focusInEvent(QFocusEvent* e) {
  // Coming back from another window or a popup is not an entry; editing_ is still set then, so the
  // typed text is not replaced.
  const bool fromWithin = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
  if (!editing_) {
    editing_ = true;
    showEditText();
  }
  QLineEdit::focusInEvent(e);
  if (fromWithin) emit entered();
}

void CurrencyEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Losing the focus to another window or a popup keeps edit mode, so the half-typed text survives
  // the return.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
  if (!editing_) return;  // the display text is rounded: never read it back
  editing_ = false;
  value_ = parse(text());
  showDisplayText();
}

void CurrencyEdit::showEditText() {
  QString t = QString::number(value_, 'f', decimals_);
  // Trailing zeros are cut only after a dot: 12.50 becomes 12.5 and 3.00 becomes 3, while 100,
  // having no dot, keeps its zeros.
  if (t.contains(QLatin1Char('.'))) {
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  }
  // A small negative such as -0.001 with 2 decimals prints "-0.00", which the chops reduce to
  // "-0"; the edit form shows "0" instead.
  if (t == QLatin1String("-0")) t = QStringLiteral("0");
  // The edit text uses the locale's decimal point; parse accepts either a dot or a comma back.
  const QChar sep = QLocale().decimalPoint().front();
  t.replace(QLatin1Char('.'), sep);
  setText(t);
  selectAll();
}

void CurrencyEdit::showDisplayText() { setText(formattedText()); }

void CurrencyEdit::updateValidator() {
  const QString pattern = decimals_ > 0 ? QStringLiteral("-?\\d*([.,]\\d{0,%1})?").arg(decimals_) : QStringLiteral("-?\\d*");
  // Only what is typed is validated; the display form is set by the control.
  const QValidator* old = validator();
  setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
  // The old validator is deleted only after the new one is installed.
  delete old;
}

double CurrencyEdit::parse(const QString& text) {
  QString t = text.trimmed();
  // With a locale whose group separator is a dot, "1.234,5" becomes "1234,5" and then "1234.5".
  // Text that does not convert, empty text included, yields 0.
  t.remove(QLocale().groupSeparator());
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? v : 0;
}

}  // namespace trevo::ui
