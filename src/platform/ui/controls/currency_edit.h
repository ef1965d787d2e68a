#pragma once
// Numeric field of the filter screens: while it has the focus it holds the
// plain number being typed (digits, a leading minus, at most DecimalPlaces
// decimals); otherwise it shows the value in its display format ("0",
// "0.00", ",0.00" for grouped thousands).
#include <QLineEdit>
#include <QString>

namespace trevo::ui {

class CurrencyEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(double value READ value WRITE setValue)
  Q_PROPERTY(int decimalPlaces READ decimalPlaces WRITE setDecimalPlaces)
  Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)

 public:
  explicit CurrencyEdit(QWidget* parent = nullptr);

  double value() const;
  void setValue(double v);

  int decimalPlaces() const { return decimals_; }
  void setDecimalPlaces(int n);

  const QString& displayFormat() const { return format_; }
  void setDisplayFormat(const QString& f);

  // The value as the field shows it without the focus, whatever the focus
  // is now. Rounds half away from zero.
  QString formattedText() const;
  static QString format(double v, const QString& displayFormat);

 signals:
  // The focus came in from another control of the same window (not back
  // from another window, a menu or a message box).
  void entered();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void showEditText();
  void showDisplayText();
  void updateValidator();
  static double parse(const QString& text);

  double value_ = 0;
  int decimals_ = 2;
  QString format_ = QStringLiteral("0");
  bool editing_ = false;
};

}  // namespace trevo::ui
