#include "NumEdit.h"

#include "platform/ui/app/seams.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kCopy = 3;
constexpr char16_t kBackspace = 8;
constexpr char16_t kPaste = 22;
constexpr char16_t kCut = 24;
constexpr char16_t kNone = 0;

// Read at the time of use, so a change of the user's settings (or a test's
// default locale) applies at once.
char16_t DecimalSeparator() {
  const QString s = QLocale().decimalPoint();
  return s.isEmpty() ? u'.' : s.at(0).unicode();
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The character a key press would type, as the classic edit sees it: control
// characters for the clipboard keys, backspace, Enter and Ctrl+letter; 0 for
// keys that type nothing (arrows, Delete, Tab, Escape...), which go to the
// line edit untouched.
char16_t CharacterOf(const QKeyEvent* e) {
  if (e->matches(QKeySequence::Copy)) return kCopy;
  if (e->matches(QKeySequence::Paste)) return kPaste;
  if (e->matches(QKeySequence::Cut)) return kCut;
  switch (e->key()) {
    case Qt::Key_Backspace: return kBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete: return kNone;
    default: break;
  }
  const auto mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (mods & Qt::ControlModifier) {
    if (!(mods & Qt::AltModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
      return static_cast<char16_t>(e->key() - Qt::Key_A + 1);
    return kNone;
  }
  const QString text = e->text();
  if (!text.isEmpty() && text.at(0).isPrint()) return text.at(0).unicode();
  return kNone;
}

// Ctrl+letter keys other than the clipboard ones belong to the window (menu
// short-cuts such as Ctrl+Z or Ctrl+G), not to the edit's undo or select-all.
bool IsWindowShortcut(const QKeyEvent* e) {
  const char16_t c = CharacterOf(e);
  return c >= 1 && c <= 26 && c != kCopy && c != kPaste && c != kCut && c != kBackspace;
}

QString Format(double x, int decimals, bool grouping) {
  QLocale loc;
  loc.setNumberOptions(grouping ? loc.numberOptions() & ~QLocale::OmitGroupSeparator
                                : loc.numberOptions() | QLocale::OmitGroupSeparator);
  QString s = loc.toString(std::fabs(x), 'f', decimals);
  const bool nonZero = std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
  if (x < 0 && nonZero) s.prepend(u'-');
  return s;
}

}  // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
  QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
}

QString TNumEdit::FixedFormat(double x, int decimals) { return Format(x, decimals, false); }

QString TNumEdit::NumberFormat(double x, int decimals) { return Format(x, decimals, true); }

double TNumEdit::TextToValue(const QString& text) {
  const char16_t sep = DecimalSeparator();
  QString acc = QStringLiteral("0");
  bool hasSeparator = false;
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    if (IsDigit(c)) {
      acc += ch;
    } else if (c == sep && !hasSeparator) {
      acc += ch;
      hasSeparator = true;
    }
  }
  // The accumulator is a plain decimal, so the C conversion reads it the
  // same as the locale's would; a trailing separator ("12,") means "12".
  QString plain = acc;
  if (hasSeparator) plain.replace(QChar(sep), u'.');
  if (plain.endsWith(u'.')) plain += u'0';
  double v = plain.toDouble();
  if (acc != QStringLiteral("0") && text.startsWith(u'-')) v = -v;
  return v;
}

double TNumEdit::Value() const { return TextToValue(text()); }

void TNumEdit::SetValue(double x) {
  setText(FixedFormat(x, FDecimals));
  if (hasFocus()) selectAll();
  update();
}

void TNumEdit::SetDecimals(int decimals) {
  const double v = Value();
  FDecimals = static_cast<std::uint8_t>(decimals);
  setText(FixedFormat(v, FDecimals));
  if (hasFocus()) selectAll();
  update();
}

void TNumEdit::SetAlignment(Qt::Alignment alignment) {
  alignment &= Qt::AlignHorizontal_Mask;
  if (alignment == FAlignment) return;
  FAlignment = alignment;
  QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
  if (hasFocus()) selectAll();
}

void TNumEdit::SetShowSeparator(bool show) {
  if (show == FShowSeparator) return;
  FShowSeparator = show;
  update();
}

QString TNumEdit::DisplayText() const {
  return FShowSeparator ? NumberFormat(Value(), FDecimals) : FixedFormat(Value(), FDecimals);
}

int TNumEdit::Caret() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

bool TNumEdit::AllSelected() const { return selectedText().size() == text().size(); }

void TNumEdit::RefuseKey(char16_t& key) {
  trevo::ui::beep();
  key = kNone;
}

bool TNumEdit::FitsWidth(const QString& candidate) const {
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this) - TextMargins();
  return fontMetrics().horizontalAdvance(candidate) <= r.width();
}

bool TNumEdit::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride && IsWindowShortcut(static_cast<QKeyEvent*>(e))) {
    e->ignore();
    return true;
  }
  return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
  emit KeyDown(this, e->key(), e->modifiers());
  const char16_t c = CharacterOf(e);
  if (c == kNone) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  KeyPress(e, c);
}

void TNumEdit::KeyPress(QKeyEvent* e, char16_t key) {
  const char16_t sep = DecimalSeparator();
  FilterKey(key);
  if (key == u'-') ToggleSign(key);
  if (key != kNone && key == sep) HandleDecimalSeparator(key);
  if (key != kNone) LimitDecimals(key);

  e->accept();
  switch (key) {
    case kNone: return;
    case kBackspace: QLineEdit::keyPressEvent(e); return;
    case kCopy: copy(); return;
    case kCut: cut(); return;
    case kPaste: paste(); return;
    default: break;
  }
  // The classic control types only as many characters as fit in its width.
  const QString typed(QChar{key});
  QString candidate = text();
  if (hasSelectedText())
    candidate.replace(selectionStart(), selectedText().size(), typed);
  else
    candidate.insert(cursorPosition(), typed);
  if (FitsWidth(candidate)) insert(typed);
}

void TNumEdit::FilterKey(char16_t& key) {
  const char16_t sep = DecimalSeparator();
  if (key == u',' || key == u'.') key = sep;
  bool accepted = key == kCopy || key == kBackspace || key == kPaste || key == kCut || key == u',' ||
                  key == u'-' || key == u'.' || IsDigit(key);
  // Nothing may be typed in front of the minus sign.
  if (accepted && key != u'-' && Value() < 0 && Caret() == 0 && !hasSelectedText()) accepted = false;
  if (accepted && key == sep && FDecimals == 0) accepted = false;
  if (!accepted) RefuseKey(key);
}

void TNumEdit::ToggleSign(char16_t& key) {
  if (AllSelected()) return;
  const int caret = Caret();
  const QString before = text();
  const double v = Value();
  QString after = before;
  if (v > 0)
    after.prepend(u'-');
  else if (v < 0)
    after.remove(0, 1);
  setText(after);
  setCursorPosition(std::max(0, caret + int(after.size() - before.size())));
  key = kNone;
}

void TNumEdit::HandleDecimalSeparator(char16_t& key) {
  if (AllSelected()) return;
  const QString t = text();
  const int p = t.indexOf(QChar(DecimalSeparator())) + 1;
  if (p > 0) {
    setCursorPosition(p);
    key = kNone;
    return;
  }
  const int caret = Caret();
  if (caret + FDecimals < t.size()) {
    setText(t.left(caret + FDecimals));
    setCursorPosition(caret);
  }
}

void TNumEdit::LimitDecimals(char16_t& key) {
  // Copy and cut with nothing selected type nothing, so they must not
  // shorten the decimals either.
  if (key == kCopy || key == kCut) return;
  QString t = text();
  const int p = t.indexOf(QChar(DecimalSeparator())) + 1;
  const int caret = Caret();
  if (p > 0 && caret >= p && t.size() - p >= FDecimals && !hasSelectedText()) {
    if (caret < t.size()) {
      t.chop(1);
      setText(t);
      setCursorPosition(caret);
    } else if (key != kBackspace) {
      RefuseKey(key);
    }
  }
}

bool TNumEdit::CheckRange() {
  if (FMaxValue == 0 && FMinValue == 0) return true;
  const double v = Value();
  if (FMinValue <= v && v <= FMaxValue) return true;
  if (OnOutOfRange)
    OnOutOfRange(this);
  else
    trevo::ui::beep();
  selectAll();
  setFocus(Qt::OtherFocusReason);
  return false;
}

QMargins TNumEdit::TextMargins() const {
  // The line edit keeps 2 pixels each side of its text; painting with the
  // same margins keeps the number still when the focus comes and goes.
  const QMargins m = textMargins();
  return {m.left() + 2, m.top(), m.right() + 2, m.bottom()};
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
  // Removes the grouping of the painted form.
  setText(FixedFormat(Value(), FDecimals));
  FSelectOnClick = e->reason() == Qt::MouseFocusReason;
  QLineEdit::focusInEvent(e);
  if (!FEntered) {
    FEntered = true;
    emit Enter(this);
  }
  selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
  // Another window or a context menu taking the focus does not leave the
  // field: the window still has it as its focused control.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
    QLineEdit::focusOutEvent(e);
    update();
    return;
  }
  if (!CheckRange()) return;
  FEntered = false;
  update();
  QLineEdit::focusOutEvent(e);
  emit Exit(this);
}

void TNumEdit::mousePressEvent(QMouseEvent* e) {
  // Qt has already moved the focus here by now; the press that brought it
  // is the one whose caret placement is replaced by select-all.
  QLineEdit::mousePressEvent(e);
  if (FSelectOnClick && e->button() == Qt::LeftButton) selectAll();
  FSelectOnClick = false;
}

void TNumEdit::paintEvent(QPaintEvent* e) {
  if (hasFocus()) {
    QLineEdit::paintEvent(e);
    return;
  }
  QPainter p(this);
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);

  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this) - TextMargins();
  const QString s = DisplayText();
  const QFontMetrics fm = fontMetrics();
  const int w = fm.horizontalAdvance(s);
  int x = r.left();
  if (FAlignment & Qt::AlignRight)
    x = r.right() - w - 1;
  else if (FAlignment & Qt::AlignHCenter)
    x = (r.left() + r.right() - w) / 2;
  const int y = r.top() + (r.height() - fm.height() + 1) / 2 + fm.ascent();

  p.setFont(font());
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  p.setClipRect(r);
  p.drawText(x, y, s);
}
