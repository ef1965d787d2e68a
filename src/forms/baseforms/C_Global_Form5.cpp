/*
 * Sets up the base dialog of the single-record screens from its generated form: fixed at 398 by
 * 210 pixels, with a white toolbar strip and accessors for the client area and toolbar.
 */
#include "C_Global_Form5.h"

#include <QHBoxLayout>

#include "ui_C_Global_Form5.h"

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent), ui_(new Ui::TF_Global_Form5) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(398, 210);
  // Auto-fill must be on, or the white Window colour set in the palette is not painted behind
  // these three widgets.
  for (QWidget* w : {static_cast<QWidget*>(ui_->Panel_TopToolBar), ui_->ToolBar1, static_cast<QWidget*>(ui_->Panel_Separator_1)}) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
  }
}

TF_Global_Form5::~TF_Global_Form5() { delete ui_; }

QWidget* TF_Global_Form5::clientArea() const { return ui_->ClientArea; }
QWidget* TF_Global_Form5::ToolBar1() const { return ui_->ToolBar1; }

void TF_Global_Form5::addToolBarItem(QWidget* item) {
  // The last entry of the toolbar's row is the filler that keeps the items
  // on the left.
  ui_->ToolBar1Layout->insertWidget(ui_->ToolBar1Layout->count() - 1, item);
}
