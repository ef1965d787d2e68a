/*
 * Defines the process-wide table of seams through which message boxes, modal dialogs, the
 * clipboard, the beep and print dialogs are reached. The table starts with the real Qt calls built
 * by realSeams(). Each helper at the end reads seams() on every call instead of keeping an entry,
 * so replacing an entry, as the test recorder does, redirects every caller. showMessage and ask
 * fill a MessageRequest and send it through the message entry, and realMessage turns that request
 * into a QMessageBox.
 */
#include "seams.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace trevo::ui {

namespace {

// Title used when a request gives none; a value outside the four kinds gives an empty title.
QString kindTitle(MessageKind k) {
  switch (k) {
    case MessageKind::Information: return QStringLiteral("Informação");
    case MessageKind::Warning: return QStringLiteral("Aviso");
    case MessageKind::Error: return QStringLiteral("Erro");
    case MessageKind::Question: return QStringLiteral("Confirmação");
  }
  return {};
}

QMessageBox::Icon kindIcon(MessageKind k) {
  switch (k) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton realMessage(const MessageRequest& r) {
  // An empty title is replaced by the kind's title, so an Error with no title shows "Erro" with
  // the critical icon.
  QMessageBox box(kindIcon(r.kind), r.title.isEmpty() ? kindTitle(r.kind) : r.title, r.text, r.buttons, r.parent);
  // NoButton leaves the default choice to QMessageBox.
  if (r.defaultButton != QMessageBox::NoButton) box.setDefaultButton(r.defaultButton);
  // With standard buttons, exec() returns the clicked button's value as an int.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

Seams realSeams() {
  Seams s;
  s.message = realMessage;
  s.exec = [](QDialog& d) { return d.exec(); };
  s.setClipboardText = [](const QString& t) { QApplication::clipboard()->setText(t); };
  s.clipboardText = [] { return QApplication::clipboard()->text(); };
  s.beep = [] { QApplication::beep(); };
  s.printDialog = [](QPrinter& p, QWidget* parent) {
    QPrintDialog dlg(&p, parent);
    // Only Accepted counts as success; the dialog writes the chosen settings into p.
    return dlg.exec() == QDialog::Accepted;
  };
  return s;
}

Seams& seams() {
  // Initialised once on first use, and returned by reference so assignments replace the live
  // entries.
  static Seams s = realSeams();
  return s;
}

void showMessage(MessageKind kind, const QString& text, QWidget* parent, const QString& title) {
  MessageRequest r;
  r.parent = parent;
  r.kind = kind;
  r.title = title;
  r.text = text;
  r.buttons = QMessageBox::Ok;
  // A plain message offers only Ok, and its answer is discarded.
  r.defaultButton = QMessageBox::Ok;
  seams().message(r);
}

QMessageBox::StandardButton ask(const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton, QWidget* parent, const QString& title) {
  MessageRequest r;
  r.parent = parent;
  r.kind = MessageKind::Question;
  r.title = title;
  r.text = text;
  r.buttons = buttons;
  r.defaultButton = defaultButton;
  // Returns whatever the message seam answers: the clicked button in real use, or a queued answer
  // under a recorder.
  return seams().message(r);
}

int execModal(QDialog& dialog) { return seams().exec(dialog); }
void copyToClipboard(const QString& text) { seams().setClipboardText(text); }
QString clipboardText() { return seams().clipboardText(); }
void beep() { seams().beep(); }
bool runPrintDialog(QPrinter& printer, QWidget* parent) { return seams().printDialog(printer, parent); }

}  // namespace trevo::ui
