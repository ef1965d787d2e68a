#pragma once
// Masked date field (dd/mm/yyyy) that holds a date only, never a time. Its
// text with nothing typed is the bare mask "  /  /    ".
#include <QDate>
#include <QLineEdit>
#include <QString>

#include <optional>

namespace trevo::ui {

class DateEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit DateEdit(QWidget* parent = nullptr);

  static QString emptyMask() { return QStringLiteral("  /  /    "); }

  // The text with the mask's blanks, as the user sees it.
  QString maskedText() const { return displayText(); }
  bool isEmptyDate() const { return maskedText() == emptyMask(); }

  // The date typed; nullopt when empty, incomplete or not a date.
  std::optional<QDate> date() const;
  // nullopt or an invalid date empties the field.
  void setDate(const std::optional<QDate>& d);
};

}  // namespace trevo::ui
