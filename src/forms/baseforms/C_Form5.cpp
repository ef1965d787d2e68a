#include "C_Form5.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include "platform/ui/app/guard.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/keys.h"
#include "ui_C_Form5.h"

TF_Single_Form5::TF_Single_Form5(QWidget* parent)
    : TF_Global_Form5(parent), ui_(new Ui::TF_Single_Form5), popupMenu3_(new QMenu(this)) {
  auto* items = new QWidget(ToolBar1());
  ui_->setupUi(items);
  addToolBarItem(items);
  trevo::ui::makeToolbarButton(ui_->B_Sair);

  // Sizeable, without a maximise box; the fixed size of the base is lifted.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);

  popupMenu3_->setObjectName(QStringLiteral("PopupMenu3"));
  trevo::ui::addMenuItem(popupMenu3_, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                         {QKeySequence(Qt::Key_Escape)}, [this] { Sair1Click(this); });
  trevo::ui::attachContextMenu(this, popupMenu3_);

  trevo::ui::connectHandler(ui_->B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(ui_->B_Sair); });
  trevo::ui::setKeyPreview(this, [this](QKeyEvent& e) { return FormKeyPress(this, e); });
  FormCreate(this);
}

TF_Single_Form5::~TF_Single_Form5() { delete ui_; }

QToolButton* TF_Single_Form5::B_Sair() const { return ui_->B_Sair; }

void TF_Single_Form5::FormCreate(QObject*) {
  // Let the window paint before the derived screen goes on building itself.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TF_Single_Form5::FormKeyPress(QObject*, QKeyEvent& key) {
  return trevo::ui::enterMovesFocus(this, key, /*memosKeepEnter=*/true);
}

void TF_Single_Form5::B_SairClick(QObject*) { close(); }

void TF_Single_Form5::Sair1Click(QObject*) { ui_->B_Sair->click(); }

void TF_Single_Form5::keyPressEvent(QKeyEvent* e) {
  // Esc belongs to the context menu's "Sair" item; a control's own menu may
  // claim it first, and then the dialog must not close on its own.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  TF_Global_Form5::keyPressEvent(e);
}
