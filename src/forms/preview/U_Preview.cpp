/*
 * Shows a prepared report in a maximised modal window and drives the page viewer from its
 * controls. Execute attaches the report and runs the window. Each showing started by the program
 * resets Executed, and the report is generated when the page number field first takes the focus.
 * The viewer's page and status signals update the field and the status label, while the field's
 * exit and key signals become page jumps and scrolling. Closing stops any generation still
 * running.
 */
#include "U_Preview.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "NumEdit.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/app/seams.h"
#include "platform/ui/viewer/page_viewer.h"
#include "ui_U_Preview.h"

using trevo::ui::connectHandler;
using trevo::ui::ZoomSetting;

namespace {

// One entry of the zoom list: the text to match, how the viewer zooms, and the percentage, which
// is read only when the setting is Percentage.
struct ZoomItem {
  const char* text;
  ZoomSetting setting;
  int percentage;
};

// In the list's order; the first item whose text matches wins.
constexpr ZoomItem kZoomItems[] = {
    {"Largura da Página", ZoomSetting::PageWidth, 0},
    {"Página Inteira", ZoomSetting::WholePage, 0},
    {"Tamanho Normal", ZoomSetting::Percentage, 100},
    {"10%", ZoomSetting::Percentage, 10},
    {"25%", ZoomSetting::Percentage, 25},
    {"50%", ZoomSetting::Percentage, 50},
    {"75%", ZoomSetting::Percentage, 75},
    {"100%", ZoomSetting::Percentage, 100},
    {"150%", ZoomSetting::Percentage, 150},
};

}  // namespace

TF_Preview::TF_Preview(QWidget* parent) : QDialog(parent), ui_(new Ui::TF_Preview) {
  ui_->setupUi(this);
  setWindowState(Qt::WindowMaximized);

  QStyle* st = style();
  ui_->B_Sair->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
  ui_->B_Imprime->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                           st->standardIcon(QStyle::SP_DialogSaveButton)));
  ui_->B_Sair->setIconSize(QSize(24, 24));
  ui_->B_Imprime->setIconSize(QSize(24, 24));
  ui_->SpeedButton3->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
  ui_->SpeedButton4->setIcon(st->standardIcon(QStyle::SP_MediaSeekBackward));
  ui_->SpeedButton5->setIcon(st->standardIcon(QStyle::SP_MediaSeekForward));
  ui_->SpeedButton6->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));

  TNumEdit* num = ui_->NumEdit1;
  QFont numFont = num->font();
  numFont.setBold(true);
  numFont.setPixelSize(13);
  num->setFont(numFont);
  num->SetAlignment(Qt::AlignHCenter);
  // With no decimals the edit refuses the decimal separator key, so only whole page numbers can be
  // typed; the field starts at page 1.
  num->SetDecimals(0);
  num->SetShowSeparator(true);
  num->SetValue(1);

  // The menu is parented to the window, so Qt deletes it along with the window; the destructor
  // frees only ui_.
  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
  popupMenu1_->addAction(ui_->Imprime1);
  popupMenu1_->addSeparator()->setObjectName(QStringLiteral("N1"));
  popupMenu1_->addAction(ui_->Irparapgina1);
  popupMenu1_->addAction(ui_->Zoom1);
  popupMenu1_->addSeparator()->setObjectName(QStringLiteral("N3"));
  popupMenu1_->addAction(ui_->Sair1);
  // The short-cuts work anywhere in the window, with or without the menu.
  addActions({ui_->Imprime1, ui_->Irparapgina1, ui_->Zoom1, ui_->Sair1});
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popupMenu1_->popup(mapToGlobal(pos)); });

  // Enter and Exit fire only when the focus enters or leaves the field within the window. KeyDown
  // fires for each key before the field filters it, so arrow and page keys reach NumEdit1KeyDown
  // while the field keeps the focus.
  connectHandler(num, &TNumEdit::Enter, this, [this](TNumEdit* s) { NumEdit1Enter(s); });
  connectHandler(num, &TNumEdit::Exit, this, [this](TNumEdit* s) { NumEdit1Exit(s); });
  connectHandler(num, &TNumEdit::KeyDown, this,
                 [this](TNumEdit* s, int key, Qt::KeyboardModifiers m) { NumEdit1KeyDown(s, key, m); });
  connectHandler(ui_->SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(ui_->SpeedButton3); });
  connectHandler(ui_->SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(ui_->SpeedButton4); });
  connectHandler(ui_->SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(ui_->SpeedButton5); });
  connectHandler(ui_->SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(ui_->SpeedButton6); });
  connectHandler(ui_->ppViewer1, &trevo::ui::PageViewer::pageChanged, this,
                 [this] { ppViewer1PageChange(ui_->ppViewer1); });
  connectHandler(ui_->ppViewer1, &trevo::ui::PageViewer::statusChanged, this,
                 [this] { ppViewer1StatusChange(ui_->ppViewer1); });
  // Chosen by the user (mouse or keys), not set by code.
  connectHandler(ui_->ZirconComboBox1, &QComboBox::activated, this,
                 [this] { ZirconComboBox1Change(ui_->ZirconComboBox1); });
  connectHandler(ui_->B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(ui_->B_Imprime); });
  connectHandler(ui_->B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(ui_->B_Sair); });
  connectHandler(ui_->Imprime1, &QAction::triggered, this, [this] { Imprime1Click(ui_->Imprime1); });
  connectHandler(ui_->Irparapgina1, &QAction::triggered, this, [this] { Irparapgina1Click(ui_->Irparapgina1); });
  connectHandler(ui_->Zoom1, &QAction::triggered, this, [this] { Zoom1Click(ui_->Zoom1); });
  connectHandler(ui_->Sair1, &QAction::triggered, this, [this] { Sair1Click(ui_->Sair1); });
}

TF_Preview::~TF_Preview() { delete ui_; }

trevo::ui::PageViewer* TF_Preview::ppViewer1() const { return ui_->ppViewer1; }
TNumEdit* TF_Preview::NumEdit1() const { return ui_->NumEdit1; }
QComboBox* TF_Preview::ZirconComboBox1() const { return ui_->ZirconComboBox1; }
QLabel* TF_Preview::L_Status() const { return ui_->L_Status; }
QToolButton* TF_Preview::B_Sair() const { return ui_->B_Sair; }
QToolButton* TF_Preview::B_Imprime() const { return ui_->B_Imprime; }
QToolButton* TF_Preview::SpeedButton3() const { return ui_->SpeedButton3; }
QToolButton* TF_Preview::SpeedButton4() const { return ui_->SpeedButton4; }
QToolButton* TF_Preview::SpeedButton5() const { return ui_->SpeedButton5; }
QToolButton* TF_Preview::SpeedButton6() const { return ui_->SpeedButton6; }

// The report is attached before the window runs, so the generation started by the field's first
// focus has it to work on.
void TF_Preview::Execute(trevo::report::Report& Report) {
  ui_->ppViewer1->setReport(&Report);
  trevo::ui::execModal(*this);
}

// Spontaneous show events come from the window system, for example when the window is restored
// from minimised. Only a showing started by the program runs FormShow, and it runs before the base
// class handles the event.
void TF_Preview::showEvent(QShowEvent* e) {
  if (!e->spontaneous()) trevo::ui::runGuarded(this, [this] { FormShow(this); });
  QDialog::showEvent(e);
}

void TF_Preview::done(int result) {
  // Nothing of the report may run once the window is closed: the caller
  // closes the data set behind it right after.
  ui_->ppViewer1->stopGeneration();
  QDialog::done(result);
}

// Resetting Executed lets the next entry into the page field generate the report for this showing;
// the blocker silences the combo box's signals while its first item is selected.
void TF_Preview::FormShow(QObject*) {
  Executed = false;
  const QSignalBlocker quiet(ui_->ZirconComboBox1);
  ui_->ZirconComboBox1->setCurrentIndex(0);
}

// Enter fires again each time the focus comes back after a real exit, so Executed is what limits
// generation to once per showing.
void TF_Preview::NumEdit1Enter(QObject*) {
  if (Executed) return;
  ui_->ppViewer1->generate();
  Executed = true;
}

// Only whole values within int range reach the viewer. For example, 7 jumps to page 7. The value
// 3.5 fails because its trunc of 3 differs from 3.5, and 1e10 fails because it is above INT_MAX;
// both throw with the value in its shortest locale form.
void TF_Preview::NumEdit1Exit(QObject*) {
  const double value = ui_->NumEdit1->Value();
  if (value != std::trunc(value) || std::fabs(value) > INT_MAX) {
    const QString shortest = QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
    throw std::invalid_argument(QStringLiteral("'%1' não é um valor inteiro válido").arg(shortest).toStdString());
  }
  ui_->ppViewer1->gotoPage(static_cast<int>(value));
}

void TF_Preview::NumEdit1KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift) {
  trevo::ui::PageViewer* viewer = ui_->ppViewer1;
  QScrollBar* vertical = viewer->verticalBar();
  QScrollBar* horizontal = viewer->horizontalBar();
  // The bar's range is its maximum plus the client extent.
  const auto bottom = [&] { return vertical->maximum() + vertical->pageStep() - viewer->clientHeight(); };
  // Ctrl alone, with or without the keypad flag, selects the page jump; Ctrl+Shift+End instead
  // scrolls to the bottom of the current page.
  const bool ctrlOnly = (shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      NumEdit1Exit(sender);
      break;
    case Qt::Key_PageUp:
      if (vertical->value() != 0) {
        vertical->setValue(vertical->value() - 10 * vertical->singleStep());
      } else {
        // On the first page there is no page above to go to.
        const int before = viewer->absolutePageNo();
        viewer->priorPage();
        // The page number shows whether the viewer actually moved; only then does the view jump to
        // the bottom of the new page, so reading continues upwards.
        if (viewer->absolutePageNo() != before) vertical->setValue(bottom());
      }
      break;
    case Qt::Key_PageDown:
      // bottom() is the scroll value at which the page's end is in view. For example, a maximum of
      // 500, a page step of 300 and a client height of 300 give 500, so PageDown at 500 turns the
      // page and resets the view to the top.
      if (vertical->value() == bottom()) {
        const int before = viewer->absolutePageNo();
        viewer->nextPage();
        if (viewer->absolutePageNo() != before) vertical->setValue(0);
      } else {
        vertical->setValue(vertical->value() + 10 * vertical->singleStep());
      }
      break;
    case Qt::Key_End:
      if (ctrlOnly)
        viewer->lastPage();
      else
        vertical->setValue(bottom());
      break;
    case Qt::Key_Home:
      if (ctrlOnly)
        viewer->firstPage();
      else
        vertical->setValue(0);
      break;
    case Qt::Key_Left: horizontal->setValue(horizontal->value() - horizontal->singleStep()); break;
    case Qt::Key_Up: vertical->setValue(vertical->value() - vertical->singleStep()); break;
    case Qt::Key_Right: horizontal->setValue(horizontal->value() + horizontal->singleStep()); break;
    case Qt::Key_Down: vertical->setValue(vertical->value() + vertical->singleStep()); break;
    default: break;
  }
}

void TF_Preview::SpeedButton3Click(QObject*) { ui_->ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click(QObject*) { ui_->ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click(QObject*) { ui_->ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click(QObject*) { ui_->ppViewer1->lastPage(); }

// Keeps the number field in step with the viewer, however the page changed; SetValue rewrites the
// text with no decimals and selects it if the field has the focus.
void TF_Preview::ppViewer1PageChange(QObject*) { ui_->NumEdit1->SetValue(ui_->ppViewer1->absolutePageNo()); }

void TF_Preview::ppViewer1StatusChange(QObject*) { ui_->L_Status->setText(ui_->ppViewer1->statusText()); }

// Text that matches no entry in kZoomItems leaves the zoom unchanged; the focus returns to the
// page field in either case.
void TF_Preview::ZirconComboBox1Change(QObject*) {
  const QString text = ui_->ZirconComboBox1->currentText();
  for (const ZoomItem& item : kZoomItems) {
    if (text != QString::fromUtf8(item.text)) continue;
    if (item.setting == ZoomSetting::Percentage)
      ui_->ppViewer1->setZoomPercentage(item.percentage);
    else
      ui_->ppViewer1->setZoomSetting(item.setting);
    break;
  }
  // Back in the page field, the navigation keys work again; if this is the field's first entry in
  // this showing, it also generates the report.
  ui_->NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::B_ImprimeClick(QObject*) { ui_->ppViewer1->print(); }
void TF_Preview::B_SairClick(QObject*) { close(); }
// These menu items click the toolbar buttons, so one handler serves both the button and the menu;
// Sair1 does the same with B_Sair.
void TF_Preview::Imprime1Click(QObject*) { ui_->B_Imprime->click(); }
void TF_Preview::Irparapgina1Click(QObject*) { ui_->NumEdit1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Zoom1Click(QObject*) { ui_->ZirconComboBox1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Sair1Click(QObject*) { ui_->B_Sair->click(); }
