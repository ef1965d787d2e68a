#include "C_Print_Form.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPrinter>

#include "data/U_TREVO.h"
#include "platform/db/qt_value.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/app/seams.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/keys.h"
#include "ui_C_Print_Form.h"

namespace {
TF_Print_Form::AccessCheck& accessCheck() {
  static TF_Print_Form::AccessCheck check = [](const QString& acao, const QString& tela) {
    return trevo::data::PermiteAcesso(trevo::db::ss(acao), trevo::db::ss(tela));
  };
  return check;
}
}  // namespace

void TF_Print_Form::setAccessCheck(AccessCheck check) { accessCheck() = std::move(check); }

TF_Print_Form::TF_Print_Form(QWidget* parent)
    : QDialog(parent), ui_(new Ui::TF_Print_Form), popupMenu1_(new QMenu(this)) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  for (QToolButton* b : {ui_->B_Visualiza, ui_->B_Imprime, ui_->B_Sair}) trevo::ui::makeToolbarButton(b);

  popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
  // No action in the base: a derived screen binds the items it wants.
  trevo::ui::addMenuItem(popupMenu1_, QStringLiteral("Visualiza1"), QStringLiteral("&Visualiza"),
                         {QKeySequence(Qt::CTRL | Qt::Key_L)}, nullptr);
  trevo::ui::addMenuItem(popupMenu1_, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                         {QKeySequence(Qt::CTRL | Qt::Key_P)}, nullptr);
  popupMenu1_->addSeparator()->setObjectName(QStringLiteral("N1"));
  trevo::ui::addMenuItem(popupMenu1_, QStringLiteral("Sair1"), QStringLiteral("&Sair"), {QKeySequence(Qt::Key_Escape)},
                         nullptr);
  trevo::ui::attachContextMenu(this, popupMenu1_);

  trevo::ui::connectHandler(ui_->B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(ui_->B_Sair); });
  trevo::ui::setKeyPreview(this, [this](QKeyEvent& e) { return FormKeyPress(this, e); });

  EventoVisualizaFilho = [this](QObject* s) { B_VisualizaClick(s); };
  EventoImprimeFilho = [this](QObject* s) { B_ImprimeClick(s); };
  FormCreate(this);
}

TF_Print_Form::~TF_Print_Form() {
  delete printer_;
  delete ui_;
}

QWidget* TF_Print_Form::clientArea() const { return ui_->ClientArea; }
QToolButton* TF_Print_Form::B_Visualiza() const { return ui_->B_Visualiza; }
QToolButton* TF_Print_Form::B_Imprime() const { return ui_->B_Imprime; }
QToolButton* TF_Print_Form::B_Sair() const { return ui_->B_Sair; }

QPrinter& TF_Print_Form::PrintDialog1() {
  if (!printer_) printer_ = new QPrinter(QPrinter::HighResolution);
  return *printer_;
}

void TF_Print_Form::FormCreate(QObject*) {
  // A repaint pass before the screen goes on building itself; user input
  // waits, so no command can start on a half-built screen.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The captured handlers dispatch at call time, so whatever a derived
  // screen binds (override or assignment) is what the guards run.
  trevo::ui::connectHandler(ui_->B_Visualiza, &QToolButton::clicked, this,
                            [this] { B_VisualizaClickPai(ui_->B_Visualiza); });
  trevo::ui::connectHandler(ui_->B_Imprime, &QToolButton::clicked, this,
                            [this] { B_ImprimeClickPai(ui_->B_Imprime); });
  BotaoClicado = false;
}

void TF_Print_Form::B_VisualizaClick(QObject*) {}
void TF_Print_Form::B_ImprimeClick(QObject*) {}

void TF_Print_Form::B_SairClick(QObject*) { close(); }

void TF_Print_Form::B_ConfiguraClick(QObject*) { trevo::ui::runPrintDialog(PrintDialog1(), this); }

void TF_Print_Form::B_VisualizaClickPai(QObject* sender) { runCommand(EventoVisualizaFilho, sender); }
void TF_Print_Form::B_ImprimeClickPai(QObject* sender) { runCommand(EventoImprimeFilho, sender); }

void TF_Print_Form::runCommand(const std::function<void(QObject*)>& handler, QObject* sender) {
  // The buttons never take the focus: clearing it is what makes the field
  // being edited run its exit check before the command sees its value.
  trevo::ui::clearActiveControl(this);
  if (BotaoClicado) trevo::ui::abortSilently();
  BotaoClicado = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{BotaoClicado};
  if (handler) handler(sender);
}

void TF_Print_Form::FormShow(QObject*) {
  const auto& check = accessCheck();
  const QString screen = objectName();
  ui_->B_Imprime->setEnabled(check(QStringLiteral("print"), screen));
  ui_->B_Visualiza->setEnabled(check(QStringLiteral("print"), screen));
}

bool TF_Print_Form::FormKeyPress(QObject*, QKeyEvent& key) {
  return trevo::ui::enterMovesFocus(this, key, /*memosKeepEnter=*/false);
}

void TF_Print_Form::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) trevo::ui::runGuarded(this, [this] { FormShow(this); });
}

void TF_Print_Form::keyPressEvent(QKeyEvent* e) {
  // Esc belongs to the context menu's "Sair" item, which the base leaves
  // unbound; the dialog's own Esc-closes-the-window must not step in.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}
