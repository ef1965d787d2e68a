#include "radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace trevo::ui {

RadioGroup::RadioGroup(QWidget* parent)
    : QWidget(parent), layout_(new QGridLayout(this)), group_(new QButtonGroup(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  group_->setExclusive(true);
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    index_ = id;
    emit clicked(id);
  });
}

// The chosen index is kept apart from the buttons, so that it may be set
// before the items (forms set properties in any order).
void RadioGroup::setItems(const QStringList& items) {
  items_ = items;
  rebuild();
}

void RadioGroup::setColumns(int n) {
  columns_ = std::max(1, n);
  rebuild();
}

void RadioGroup::setCentered(bool c) {
  centered_ = c;
  rebuild();
}

int RadioGroup::itemIndex() const { return index_ >= 0 && index_ < items_.size() ? index_ : -1; }

void RadioGroup::setItemIndex(int index) {
  index_ = index;
  if (QAbstractButton* b = group_->button(index)) {
    b->setChecked(true);
    return;
  }
  // Exclusive groups refuse to uncheck their last button directly.
  group_->setExclusive(false);
  for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
  group_->setExclusive(true);
}

QRadioButton* RadioGroup::button(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }

void RadioGroup::rebuild() {
  for (QAbstractButton* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  const int rows = (static_cast<int>(items_.size()) + columns_ - 1) / columns_;
  for (int i = 0; i < items_.size(); ++i) {
    auto* b = new QRadioButton(items_[i], this);
    b->setObjectName(QStringLiteral("item%1").arg(i));
    b->setFocusPolicy(Qt::ClickFocus);
    group_->addButton(b, i);
    // Filled column by column, as the items are read top to bottom.
    const int row = rows ? i % rows : 0;
    const int col = rows ? i / rows : 0;
    layout_->addWidget(b, row, col, centered_ ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  }
  setItemIndex(index_);
}

}  // namespace trevo::ui
