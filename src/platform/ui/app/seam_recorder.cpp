/*
 * Installs recording lambdas into the process-wide seams while the recorder lives, after copying
 * the previous seams so the destructor can put them back. Each lambda captures this, records what
 * was asked in a public field and takes its reply from the matching queue, falling back to a fixed
 * answer when the queue is empty. Tests fill the queues before running the code under test and
 * read the fields afterwards.
 */
#include "seam_recorder.h"

#include <QDialog>
#include <QPrinter>

namespace trevo::ui::testing {

namespace {
// With no default set, buttons Yes|No give Yes, while Cancel alone is found by the bit scan.
QMessageBox::StandardButton fallbackAnswer(const MessageRequest& r) {
  if (r.defaultButton != QMessageBox::NoButton) return r.defaultButton;
  for (auto b : {QMessageBox::Ok, QMessageBox::Yes})
    if (r.buttons.testFlag(b)) return b;
  // Tries single bits from the lowest upwards; the loop ends when the top bit shifts out and bit
  // becomes 0, and Ok is returned if no bit matched.
  for (unsigned bit = 1; bit; bit <<= 1)
    if (r.buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
      return static_cast<QMessageBox::StandardButton>(bit);
  return QMessageBox::Ok;
}
}  // namespace

// saved_ is copied before any entry is replaced, so it holds the seams that were in place before
// the recorder.
SeamRecorder::SeamRecorder() : saved_(seams()) {
  Seams& s = seams();
  s.message = [this](const MessageRequest& r) {
    messages.push_back(r);
    if (answers.empty()) return fallbackAnswer(r);
    auto a = answers.front();
    answers.pop_front();
    return a;
  };
  s.exec = [this](QDialog& d) {
    modalRuns.push_back(d.windowTitle());
    if (modalAnswers.empty()) return static_cast<int>(QDialog::Rejected);
    auto fn = std::move(modalAnswers.front());
    modalAnswers.pop_front();
    return fn(d);
  };
  s.setClipboardText = [this](const QString& t) { clipboard = t; };
  s.clipboardText = [this] { return clipboard; };
  s.beep = [this] { ++beeps; };
  s.printDialog = [this](QPrinter& p, QWidget*) {
    ++printDialogs;
    bool ok = true;
    if (!printAnswers.empty()) {
      ok = printAnswers.front();
      printAnswers.pop_front();
    }
    // Only an accepted dialog redirects output; a rejected one leaves the printer untouched.
    if (ok && !pdfPath.isEmpty()) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdfPath);
    }
    return ok;
  };
}

// Restoring by assignment drops the lambdas that capture this before the recorder's fields go
// away.
SeamRecorder::~SeamRecorder() { seams() = saved_; }

std::vector<QString> SeamRecorder::messageTexts() const {
  std::vector<QString> out;
  for (const auto& m : messages) out.push_back(m.text);
  return out;
}

int SeamRecorder::realExec(QDialog& d) { return d.exec(); }

}  // namespace trevo::ui::testing
