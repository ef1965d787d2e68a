// The numeric edit under a Brazilian locale: comma decimals, point grouping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include "NumEdit.h"
#include "platform/ui/app/seam_recorder.h"

namespace {

// Each test gets a shown, active window holding the edit and a plain line edit to move the focus
// to; the default locale is Brazilian Portuguese and TearDown puts C back so later suites are
// unaffected.
class NumEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto* layout = new QVBoxLayout(&window);
    edit = new TNumEdit(&window);
    other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.resize(300, 80);
    window.show();
    window.activateWindow();
    // Key clicks and focus moves need an active window, and ASSERT here stops the test if it never
    // becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // Puts the edit in a known editing state: focused, given text, caret, and
  // optionally a selection [selStart, selStart + selLength).
  void Prepare(const QString& text, int caret, int selStart = -1, int selLength = 0) {
    // The focus comes first, so whatever the edit does on gaining focus is replaced by the text,
    // caret or selection set next.
    edit->setFocus(Qt::OtherFocusReason);
    edit->setText(text);
    // A negative selStart means no selection, only a caret position.
    if (selStart >= 0)
      edit->setSelection(selStart, selLength);
    else
      edit->setCursorPosition(caret);
  }

  // Keys as characters: '\b' backspace, '\r' Enter, anything else typed.
  void Type(const QString& keys) {
    for (QChar c : keys) {
      if (c == u'\b')
        QTest::keyClick(edit, Qt::Key_Backspace);
      else if (c == u'\r')
        QTest::keyClick(edit, Qt::Key_Return);
      else
        QTest::keyClick(edit, c.toLatin1());
    }
  }

  QWidget window;
  TNumEdit* edit = nullptr;
  QLineEdit* other = nullptr;
  trevo::ui::testing::SeamRecorder seams;
  // A reference into the recorder's count, so tests can zero and read the beeps the edit makes.
  int& beeps = seams.beeps;
};

TEST_F(NumEditTest, TextToValueKeepsDigitsAndFirstSeparator) {
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  // Digits and the first separator are kept and everything else dropped: "12-5" keeps 1, 2 and 5
  // and reads 125; "1,2,3" keeps the first comma and reads 1,23 as 1.23; the point is grouping
  // here, so "1.234,50" is 1234.5.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1.234,50", 1234.5}, {"-12,5", -12.5}, {"12-5", 125}, {"", 0},     {"12,", 12},
      {"1,2,3", 1.23},      {"abc", 0},       {"-", 0},      {" 7 ", 7}, {"-0,001", -0.001},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TNumEdit::TextToValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST_F(NumEditTest, FormatsUseTheLocaleSeparators) {
  // FixedFormat never groups while NumberFormat groups thousands; both round to the given
  // decimals, so -1234567.125 ends in ,13 and -0.001 rounds to 0,00 with no minus sign.
  EXPECT_EQ(TNumEdit::FixedFormat(1234.5, 2), "1234,50");
  EXPECT_EQ(TNumEdit::NumberFormat(-1234567.125, 2), "-1.234.567,13");
  EXPECT_EQ(TNumEdit::NumberFormat(1234, 0), "1.234");
  EXPECT_EQ(TNumEdit::FixedFormat(-0.001, 2), "0,00");
  // A point-decimal locale reads and writes the other way round.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The locale switch lasts only until TearDown resets it to C.
  EXPECT_EQ(TNumEdit::NumberFormat(1234.5, 2), "1,234.50");
  EXPECT_DOUBLE_EQ(TNumEdit::TextToValue("1,234.50"), 1234.5);
}

TEST_F(NumEditTest, KeyFiltering) {
  // selStart of -1 places only the caret; expectedBeeps counts the keys the edit refuses.
  const struct {
    const char* name;
    const char* text;
    int caret;
    int selStart, selLength;
    int decimals;
    const char* keys;
    const char* expected;
    int expectedCaret;
    int expectedBeeps;
  } cases[] = {
      {"point becomes the separator", "", 0, 0, 0, 2, "12.34", "12,34", 5, 0},
      {"third decimal at the end refused", "12,34", 5, -1, 0, 2, "5", "12,34", 5, 1},
      {"digit inside full decimals drops the last", "12,34", 4, -1, 0, 2, "9", "12,39", 5, 0},
      {"backspace inside full decimals", "12,34", 4, -1, 0, 2, "\b", "12,", 3, 0},
      {"second separator moves the caret", "12,34", 1, -1, 0, 2, ",", "12,34", 3, 0},
      {"separator keeps at most the decimals after it", "1234", 1, -1, 0, 2, ",", "1,23", 2, 0},
      {"minus on a positive value", "15", 1, -1, 0, 2, "-", "-15", 2, 0},
      {"minus on a negative value", "-15", 2, -1, 0, 2, "-", "15", 1, 0},
      {"minus on zero", "0", 1, -1, 0, 2, "-", "0", 1, 0},
      {"minus replaces the whole selection", "15", 0, 0, 2, 2, "-", "-", 1, 0},
      {"nothing in front of the minus", "-15", 0, -1, 0, 2, "3", "-15", 0, 1},
      {"no separator without decimals", "12", 2, -1, 0, 0, ",.", "12", 2, 2},
      {"letters, space and Enter", "12", 2, -1, 0, 2, "a \r", "12", 2, 3},
  };
  // One edit serves every case, so beeps and decimals are reset first. For example "12,34" with
  // the caret at 4 and typing 9 inserts to "12,394", drops the last decimal to "12,39", caret 5;
  // "1234" with the caret at 1 and typing a comma gives "1,234" cut to "1,23".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    beeps = 0;
    edit->SetDecimals(c.decimals);
    Prepare(QString::fromUtf8(c.text), c.caret, c.selStart, c.selLength);
    Type(QString::fromUtf8(c.keys));
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expected));
    EXPECT_EQ(edit->cursorPosition(), c.expectedCaret);
    EXPECT_EQ(beeps, c.expectedBeeps);
  }
}

TEST_F(NumEditTest, TypesOnlyWhatFitsTheWidth) {
  // At 60 pixels only some of the 20 digits fit, so the edit stops accepting keys once the text
  // would be wider than the widget.
  edit->setFixedWidth(60);
  Prepare("", 0);
  Type("12345678901234567890");
  const int typed = edit->text().size();
  EXPECT_GT(typed, 2);
  EXPECT_LT(typed, 20);
  EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width());
}

TEST_F(NumEditTest, ClipboardKeysPassAndCopyLeavesDecimalsAlone) {
  Prepare("12,34", 4);
  // Ctrl+C leaves the text alone even with the caret inside full decimals; cutting "12" leaves the
  // caret at 0, so pasting it back restores "12,34", all without a beep.
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "12,34");
  edit->setSelection(0, 2);
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), ",34");
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "12,34");
  EXPECT_EQ(beeps, 0);
}

TEST_F(NumEditTest, PaintsGroupedWithoutFocusAndPlainWithFocus) {
  edit->SetDecimals(0);
  edit->SetAlignment(Qt::AlignHCenter);
  // With the focus elsewhere the display text is grouped, and SetShowSeparator(false) turns the
  // grouping off.
  other->setFocus();
  edit->SetValue(1234);
  EXPECT_EQ(edit->DisplayText(), "1.234");
  edit->SetShowSeparator(false);
  EXPECT_EQ(edit->DisplayText(), "1234");
  edit->SetShowSeparator(true);

  // Shift+Backtab moves the focus back from the other edit into this one, which then holds the
  // plain ungrouped text with all of it selected.
  QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->text(), "1234");
  EXPECT_EQ(edit->selectedText(), "1234");
}

TEST_F(NumEditTest, DisabledPaintsInTheGreyTextColour) {
  other->setFocus();
  edit->SetValue(888888);
  const QColor active = edit->palette().color(QPalette::Active, QPalette::Text);
  const QColor grey = edit->palette().color(QPalette::Disabled, QPalette::Text);
  // The check below means nothing unless the palette gives disabled text its own colour.
  ASSERT_NE(active, grey);
  // Counts pixels of the grabbed widget whose RGB matches the colour exactly.
  auto countPixels = [&](const QColor& colour) {
    const QImage img = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += QColor(img.pixel(x, y)).rgb() == colour.rgb();
    return n;
  };
  const int activeBefore = countPixels(active);
  EXPECT_GT(activeBefore, 0);
  edit->setEnabled(false);
  EXPECT_GT(countPixels(grey), 0);
  EXPECT_LT(countPixels(active), activeBefore);
}

TEST_F(NumEditTest, RangeCheckOnLeaving) {
  int enters = 0, exits = 0, outOfRange = 0;
  other->setFocus(Qt::TabFocusReason);
  QObject::connect(edit, &TNumEdit::Enter, [&] { ++enters; });
  QObject::connect(edit, &TNumEdit::Exit, [&] { ++exits; });
  // The sender check shows the edit passes itself to the handler.
  edit->OnOutOfRange = [&](TNumEdit* sender) {
    EXPECT_EQ(sender, edit);
    ++outOfRange;
  };
  edit->SetMinValue(1);
  edit->SetMaxValue(10);

  // 11 is over the maximum 10, so leaving calls the handler, keeps the focus in the edit with all
  // its text selected and emits no Exit.
  edit->setFocus(Qt::TabFocusReason);
  edit->SetValue(11);
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(outOfRange, 1);
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), edit->text());
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(enters, 1);  // taking the focus back is not a second entry

  // 10 is on the bound and counts as in range, so the focus leaves and Exit fires.
  edit->SetValue(10);
  other->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(other->hasFocus());
  EXPECT_EQ(exits, 1);

  // Without a handler the failure beeps.
  edit->OnOutOfRange = nullptr;
  edit->setFocus(Qt::TabFocusReason);
  // 0 is under the minimum 1; with no handler the edit beeps instead and still keeps the focus.
  edit->SetValue(0);
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(edit->hasFocus());

  // Both bounds 0: no check at all.
  edit->SetMinValue(0);
  edit->SetMaxValue(0);
  // -99 is accepted because the check is off, so the focus leaves and Exit fires a second time.
  edit->SetValue(-99);
  other->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(other->hasFocus());
  EXPECT_EQ(exits, 2);
}

TEST_F(NumEditTest, FirstClickSelectsAllThenClicksPlaceTheCaret) {
  edit->SetValue(1234);
  other->setFocus();
  // Clicks near the left edge at mid height; the click that brings the focus selects all, and a
  // second click on the focused edit places the caret and clears the selection.
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), edit->text());
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
  EXPECT_FALSE(edit->hasSelectedText());
}

}  // namespace
