#pragma once
// Every interaction that needs a person or a display goes through here:
// message boxes, modal runs, the clipboard, the beep and the print dialog.
// Tests replace the members (see seam_recorder.h); production code calls the
// helper functions below, never QMessageBox / QDialog::exec directly.
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace trevo::ui {

enum class MessageKind { Information, Warning, Error, Question };

struct MessageRequest {
  QWidget* parent = nullptr;
  MessageKind kind = MessageKind::Information;
  QString title;  // empty: the kind's own title ("Informação", "Aviso", ...)
  QString text;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

struct Seams {
  std::function<QMessageBox::StandardButton(const MessageRequest&)> message;
  std::function<int(QDialog&)> exec;  // a modal run; returns the dialog's result
  std::function<void(const QString&)> setClipboardText;
  std::function<QString()> clipboardText;
  std::function<void()> beep;
  std::function<bool(QPrinter&, QWidget* parent)> printDialog;  // true: print
};

// The live seams; members start as the real implementations.
Seams& seams();
// The real implementations (for restoring, or for a test that wants one).
Seams realSeams();

// Helpers.
void showMessage(MessageKind kind, const QString& text, QWidget* parent = nullptr,
                 const QString& title = {});  // single OK button
QMessageBox::StandardButton ask(const QString& text,
                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                QWidget* parent = nullptr, const QString& title = {});
int execModal(QDialog& dialog);
void copyToClipboard(const QString& text);
QString clipboardText();
void beep();
bool runPrintDialog(QPrinter& printer, QWidget* parent = nullptr);

}  // namespace trevo::ui
