// The filter screen's own controls: the currency edit, the masked date edit
// and the radio group.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "platform/ui/controls/currency_edit.h"
#include "platform/ui/controls/date_edit.h"
#include "platform/ui/controls/radio_group.h"

namespace trevo::test {
namespace {

TEST(CurrencyEditFormat, RoundsHalfAwayFromZeroInTheDisplayFormat) {
  const struct {
    double value;
    const char* format;
    const char* shown;
  } cases[] = {{0, "0", "0"},         {12.5, "0", "13"},    {12.49, "0", "12"}, {-12.5, "0", "-13"},
               {-0.4, "0", "0"},      {1.005, "0.00", "1.01"}, {2, "0.00", "2.00"}, {1234.5, ",0.00", "1,234.50"}};
  // The C locale makes "." the decimal separator and "," the group separator, as the expected
  // strings need. EXPECT failures do not abort the test, so the system locale is still restored.
  QLocale::setDefault(QLocale::c());
  for (const auto& c : cases)
    EXPECT_EQ(ui::CurrencyEdit::format(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.shown))
        << c.value << " " << c.format;
  QLocale::setDefault(QLocale::system());
}

class FilterControlsTest : public ::testing::Test {
 protected:
  // Two currency edits sit side by side: one keeps two decimals but displays with format "0", the
  // other allows no decimals. The window must be active, or focus changes would not deliver the
  // focus events the edits react to.
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    auto* l = new QVBoxLayout(&window);
    l->addWidget(edit = new ui::CurrencyEdit);
    l->addWidget(whole = new ui::CurrencyEdit);
    l->addWidget(date = new ui::DateEdit);
    edit->setDecimalPlaces(2);
    edit->setDisplayFormat("0");
    whole->setDecimalPlaces(0);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
  // Selecting all and deleting first means the typed text replaces what the field held instead of
  // being inserted into it.
  void typeInto(QLineEdit* e, const QString& text) {
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }

  QWidget window;
  ui::CurrencyEdit* edit = nullptr;
  ui::CurrencyEdit* whole = nullptr;
  ui::DateEdit* date = nullptr;
};

TEST_F(FilterControlsTest, CurrencyEditKeepsTypedDecimalsAndShowsTheFormatOnceLeft) {
  // With two decimal places, the keystroke for a third decimal is refused, so the value stays
  // 12.34.
  typeInto(edit, "12.345");  // the third decimal is refused
  EXPECT_DOUBLE_EQ(edit->value(), 12.34);
  EXPECT_EQ(edit->formattedText(), "12");
  // Moving the focus to the other edit is what makes `edit` switch to its display format.
  whole->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(edit->text(), "12");
  EXPECT_DOUBLE_EQ(edit->value(), 12.34);  // the display text is never read back

  // Back in: the full value to edit, and its signal for entering.
  QSignalSpy entered(edit, &ui::CurrencyEdit::entered);
  edit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(entered.count(), 1);
  EXPECT_EQ(edit->text(), "12.34");

  // With zero decimal places the "." is refused, so the typed digits "1" and "5" give 15.
  typeInto(whole, "1.5");  // no decimals at all
  EXPECT_DOUBLE_EQ(whole->value(), 15);
  typeInto(whole, "-7");
  EXPECT_DOUBLE_EQ(whole->value(), -7);
  // Empty text reads as 0, and once the field is left it shows "0" rather than staying blank.
  typeInto(whole, "");
  EXPECT_DOUBLE_EQ(whole->value(), 0);
  edit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(whole->text(), "0");
}

TEST_F(FilterControlsTest, DateEditHoldsADateOnlyAndItsEmptyTextIsTheBareMask) {
  // Two spaces, slash, two spaces, slash, four spaces: the mask with no digits filled in.
  EXPECT_EQ(date->maskedText(), "  /  /    ");
  EXPECT_TRUE(date->isEmptyDate());
  EXPECT_FALSE(date->date());

  typeInto(date, "29022024");
  EXPECT_EQ(date->maskedText(), "29/02/2024");
  EXPECT_EQ(date->date(), QDate(2024, 2, 29));

  // A day that does not exist in a non-leap year, too few digits, and a zero day and month. Each
  // leaves text in the mask, so the field is not empty, yet it yields no date.
  for (const char* bad : {"29022023", "1203", "00002024"}) {
    typeInto(date, bad);
    EXPECT_FALSE(date->isEmptyDate()) << bad;
    EXPECT_FALSE(date->date()) << bad;
  }
  date->setDate(QDate(1990, 1, 1));
  EXPECT_EQ(date->maskedText(), "01/01/1990");
  // Clearing through setDate(nullopt) returns the field to the empty state.
  date->setDate(std::nullopt);
  EXPECT_TRUE(date->isEmptyDate());
}

TEST_F(FilterControlsTest, RadioGroupKeepsItsIndexWhateverOrderItIsBuiltIn) {
  ui::RadioGroup g;
  // The index is set before the columns and items exist, and the group must still honour it once
  // the items arrive.
  g.setItemIndex(2);  // before the items, as a form may set it
  g.setColumns(3);
  g.setItems({"Data", "Fornecedor", "Nota"});
  EXPECT_EQ(g.itemIndex(), 2);
  EXPECT_TRUE(g.button(2)->isChecked());
  // Changing the layout rebuilds nothing that would lose the index.
  g.setCentered(true);
  EXPECT_EQ(g.itemIndex(), 2);

  QSignalSpy clicked(&g, &ui::RadioGroup::clicked);
  g.button(0)->click();
  // A click on the button that is already checked still emits `clicked`, so the count is 2, not 1.
  g.button(0)->click();  // the chosen one again still tells
  EXPECT_EQ(clicked.count(), 2);
  EXPECT_EQ(g.itemIndex(), 0);
  g.setItemIndex(1);
  EXPECT_EQ(clicked.count(), 2);  // setting it is not a click
  // The buttons are not tab stops, which is why the screen's tab order skips radio groups.
  EXPECT_FALSE(g.button(0)->focusPolicy() & Qt::TabFocus);
  // -1 clears the choice: no button stays checked.
  g.setItemIndex(-1);
  EXPECT_EQ(g.itemIndex(), -1);
  EXPECT_FALSE(g.button(1)->isChecked());
}

}  // namespace
}  // namespace trevo::test
