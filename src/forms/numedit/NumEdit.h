#pragma once
// Single-line edit for numbers: plain number and filtered keys while focused,
// the formatted value (fixed decimals, optional digit grouping) otherwise.
#include <QLineEdit>

#include <cstdint>
#include <functional>

class TNumEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
  Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE SetShowSeparator)
  Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)

 public:
  explicit TNumEdit(QWidget* parent = nullptr);

  // The text is the only store of the value: reading parses it, writing
  // rewrites it in fixed format.
  double Value() const;
  void SetValue(double x);

  std::uint8_t Decimals() const { return FDecimals; }
  void SetDecimals(int decimals);

  // Left, right or centre (Qt::AlignLeft / AlignRight / AlignHCenter); used
  // both while editing and when painted without focus.
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment alignment);

  bool ShowSeparator() const { return FShowSeparator; }
  void SetShowSeparator(bool show);

  // Both bounds 0 means no range check on leaving.
  double MinValue() const { return FMinValue; }
  void SetMinValue(double v) { FMinValue = v; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double v) { FMaxValue = v; }

  // Called with the control when the range check fails on leaving; without
  // one the control beeps.
  std::function<void(TNumEdit*)> OnOutOfRange;

  // The value in the two text forms, with the current locale's separators.
  static QString FixedFormat(double x, int decimals);
  static QString NumberFormat(double x, int decimals);
  // Digits and the first decimal separator count; a leading minus negates.
  static double TextToValue(const QString& text);

  // The text painted while the control has no focus.
  QString DisplayText() const;

 signals:
  // Enter and exit are relative to the window: switching to another window
  // and back, or opening a context menu, neither leaves nor enters.
  void Enter(TNumEdit* sender);
  void Exit(TNumEdit* sender);
  // Every key press, before the edit filters it; the key stays in place.
  void KeyDown(TNumEdit* sender, int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // The four key steps share one pending character; 0 means dropped.
  void KeyPress(QKeyEvent* e, char16_t key);
  void FilterKey(char16_t& key);
  void ToggleSign(char16_t& key);
  void HandleDecimalSeparator(char16_t& key);
  void LimitDecimals(char16_t& key);
  bool CheckRange();
  QMargins TextMargins() const;

  int Caret() const;
  bool AllSelected() const;
  bool Selected() const { return hasSelectedText(); }
  void RefuseKey(char16_t& key);
  bool FitsWidth(const QString& text) const;

  Qt::Alignment FAlignment = Qt::AlignRight;
  std::uint8_t FDecimals = 2;
  double FMaxValue = 0;
  double FMinValue = 0;
  bool FShowSeparator = true;
  bool FEntered = false;
  bool FSelectOnClick = false;
};
