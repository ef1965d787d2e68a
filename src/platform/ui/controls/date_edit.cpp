/*
 * Wraps a line edit under a dd/MM/yyyy input mask and converts between its masked text and an
 * optional QDate.
 */
#include "date_edit.h"

namespace trevo::ui {

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) { setInputMask(QStringLiteral("99/99/9999; ")); }

std::optional<QDate> DateEdit::date() const {
  // Text with mask blanks, or an impossible day such as 31/02/2024, fails the parse and gives
  // nullopt.
  const QDate d = QDate::fromString(maskedText(), QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) return std::nullopt;
  return d;
}

void DateEdit::setDate(const std::optional<QDate>& d) {
  if (d && d->isValid())
    setText(d->toString(QStringLiteral("dd/MM/yyyy")));
  else
    clear();
}

}  // namespace trevo::ui
