/*
 * The error dialog and the application's exception handler. Translate picks a path from the
 * exception text. Texts containing CTB_ONLINE record the accounting inconsistencies, list them on
 * their own screen and then clear them. Any other text is looked up in the database for its
 * display wording and shown modally in Memo1. Every text that is shown or copied passes through
 * redactSecrets first. sMensagemTecnica keeps the redacted raw message for the copy menu item.
 */
#include "U_Erro.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>

#include <cstdlib>

#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "data/statements.h"
#include "platform/db/query.h"
#include "platform/db/qt_value.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/app/seams.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/keys.h"
#include "ui_U_Erro.h"

namespace {
const QColor kBlue(0, 51, 153);
const QColor kDarkBlue(0, 32, 96);
}  // namespace

// Runs three pattern passes, then a literal pass over the configured secrets. "senha = 'abc'"
// becomes "senha = ****": the key and separator are kept and the quoted or bare value is masked.
QString redactSecrets(QString text) {
  static const QRegularExpression keyed(
      QStringLiteral(R"(\b(password|passwd|pwd|senha)(\s*[=:]\s*)('[^']*'|"[^"]*"|[^\s;&]+))"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression identified(QStringLiteral(R"(\b(IDENTIFIED\s+BY\s+)('[^']*'|"[^"]*"|\S+))"),
                                             QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression urlPassword(QStringLiteral(R"((://[^/\s:@]+:)[^@\s/]+@)"));
  text.replace(keyed, QStringLiteral("\\1\\2****"));
  text.replace(identified, QStringLiteral("\\1****"));
  text.replace(urlPassword, QStringLiteral("\\1****@"));
  for (const char* var : {"TREVO_DB_PASSWORD", "TREVO_ROLE_PASSWORD"}) {
    const char* secret = std::getenv(var);
    // Environment values shorter than three characters are not replaced. This keeps a very short
    // value from masking every matching fragment of ordinary text.
    if (secret && std::char_traits<char>::length(secret) >= 3)
      text.replace(QString::fromUtf8(secret), QStringLiteral("****"));
  }
  return text;
}

// The fixed 479 by 208 size matches the drawn background pixmap exactly.
TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent), ui_(new Ui::TF_Erro), popupMenu1_(new QMenu(this)) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(479, 208);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  ui_->Image1->setPixmap(backgroundPicture());
  ui_->Image2->setPixmap(signPicture());
  ui_->Image2->setAttribute(Qt::WA_TranslucentBackground);
  trevo::ui::makeToolbarButton(ui_->SpeedButton1);

  popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
  trevo::ui::addMenuItem(popupMenu1_, QStringLiteral("Copiarinformaestcnicas1"),
                         QStringLiteral("Copiar informações técnicas"), {},
                         [this] { Copiarinformaestcnicas1Click(this); });
  trevo::ui::addMenuItem(popupMenu1_, QStringLiteral("Fechar1"), QStringLiteral("Fechar"), trevo::ui::enterKeys(),
                         [this] { SpeedButton1Click(this); });
  // The copy and close menu is attached to Memo1 only.
  trevo::ui::attachContextMenu(ui_->Memo1, popupMenu1_);
  trevo::ui::connectHandler(ui_->SpeedButton1, &QToolButton::clicked, this,
                            [this] { SpeedButton1Click(ui_->SpeedButton1); });
}

TF_Erro::~TF_Erro() { delete ui_; }

QPlainTextEdit* TF_Erro::Memo1() const { return ui_->Memo1; }
QToolButton* TF_Erro::SpeedButton1() const { return ui_->SpeedButton1; }

QPixmap TF_Erro::backgroundPicture() {
  QPixmap pm(479, 208);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kBlue, 2));
  // Inset by one pixel so the two-pixel pen stays inside the 479 by 208 pixmap.
  p.drawRect(QRectF(1, 1, 477, 206));
  p.fillRect(QRectF(0, 0, 130, 208), kBlue);
  // The wordmark runs up the band.
  p.save();
  // After moving to (78,190) and turning by -90 degrees, the 172-wide text box runs from y=190 up
  // to y=18, so the word reads bottom to top inside the blue band.
  p.translate(78, 190);
  p.rotate(-90);
  QFont f(QStringLiteral("Liberation Sans"), 26, QFont::Bold);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, -40, 172, 50), Qt::AlignCenter, QStringLiteral("Trevo"));
  p.restore();
  return pm;
}

QPixmap TF_Erro::signPicture() {
  QPixmap pm(53, 57);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kDarkBlue);
  p.drawEllipse(QRectF(2, 4, 49, 49));
  // A white rounded bar and a dot over the dark circle form the exclamation sign.
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(23, 13, 7, 24), 3, 3);
  p.drawEllipse(QRectF(22.5, 40, 8, 8));
  return pm;
}

void TF_Erro::Translate(QObject*, const std::exception& e) {
  const QString message = QString::fromUtf8(e.what());
  // The match is case-sensitive.
  if (message.contains(QStringLiteral("CTB_ONLINE"), Qt::CaseSensitive))
    translateAccounting();
  else
    translateMessage(message);
}

void TF_Erro::translateAccounting() {
  {
    trevo::db::TempQuery q("Data_Base");
    q.setSql(trevo::data::statements::GravaInconsistencia);
    q.execSql();
  }
  // A QPointer reads null if the screen is destroyed in the meantime, so deleteLater is only
  // called on a live object.
  QPointer<TF_ProcessarContabilizacaoInconsistencia> screen;
  std::exception_ptr failure;
  try {
    auto& app = trevo::ui::ModuleApplication::instance();
    screen = app.own(new TF_ProcessarContabilizacaoInconsistencia(app.applicationWindow()));
    auto& q = screen->Q_Inconsistencia();
    // Closed and reopened so the rows just recorded are read. When there are none, nothing is
    // shown.
    q.close();
    q.open();
    if (!q.isEmpty()) trevo::ui::execModal(*screen);
  } catch (...) {
    // The failure is held so that ZeraInconsistencia still runs before it is rethrown.
    failure = std::current_exception();
  }
  if (screen) screen->deleteLater();
  {
    trevo::db::TempQuery q("Data_Base");
    q.setSql(trevo::data::statements::ZeraInconsistencia);
    q.execSql();
  }
  if (failure) std::rethrow_exception(failure);
}

void TF_Erro::translateMessage(const QString& message) {
  if (isVisible()) {
    // Already showing an error (a failure inside its own nested loop): a
    // second modal run of the same dialog is impossible, so the plain form.
    trevo::ui::showPlainError(redactSecrets(message));
    return;
  }
  // Stored already redacted, before the lookup, so the copy item has it even when the lookup
  // fails.
  sMensagemTecnica = redactSecrets(message);
  QString shown;
  try {
    trevo::db::TempQuery q("Data_Base");
    q.setSql(trevo::data::statements::MensagemErro);
    // The lookup receives the raw message; only what is displayed is redacted.
    q.param("1").setText(trevo::db::ss(message));
    q.open();
    shown = trevo::db::qs(q.field("mensagem").asString());
  } catch (...) {
    // The wording lives in the database; when it cannot be reached (a lost
    // connection is the usual cause) the raw message is still better than
    // losing the error.
    shown = message;
  }
  // Redacted again because both the database wording and the fallback may carry the raw text.
  ui_->Memo1->setPlainText(redactSecrets(shown));
  ui_->Memo1->setFocus();
  trevo::ui::execModal(*this);
}

void TF_Erro::SpeedButton1Click(QObject*) { done(QDialog::Accepted); }

void TF_Erro::Copiarinformaestcnicas1Click(QObject*) {
  // The copied text is, for example, "****** Mensagem Exibida ******\n<memo>\n\n****** Mensagem
  // Técnica ******\n<technical>\n", with each element followed by one line break.
  const QStringList lines{QStringLiteral("****** Mensagem Exibida ******"), ui_->Memo1->toPlainText(), QString(),
                          QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
  QString text;
  for (const auto& l : lines) text += l + u'\n';
  trevo::ui::copyToClipboard(redactSecrets(text));
}
