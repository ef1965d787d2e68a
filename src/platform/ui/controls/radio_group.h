#pragma once
// A borderless group of radio buttons laid out in columns, one of them
// chosen (itemIndex, -1 for none). The buttons are not reached with Tab.
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace trevo::ui {

class RadioGroup : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList items READ items WRITE setItems)
  Q_PROPERTY(int columns READ columns WRITE setColumns)
  Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
  Q_PROPERTY(bool centered READ centered WRITE setCentered)

 public:
  explicit RadioGroup(QWidget* parent = nullptr);

  QStringList items() const { return items_; }
  void setItems(const QStringList& items);
  int columns() const { return columns_; }
  void setColumns(int n);
  bool centered() const { return centered_; }
  void setCentered(bool c);

  int itemIndex() const;
  // Sets the choice without emitting clicked().
  void setItemIndex(int index);

  QRadioButton* button(int index) const;

 signals:
  // The user picked an item (also the one already chosen).
  void clicked(int index);

 private:
  void rebuild();

  QStringList items_;
  int columns_ = 1;
  bool centered_ = false;
  int index_ = -1;
  QGridLayout* layout_;
  QButtonGroup* group_;
};

}  // namespace trevo::ui
