#pragma once
// Test helper: while alive, answers every seam from queues and records what
// was asked; the previous seams come back when it is destroyed.
#include <QMessageBox>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

#include "seams.h"

namespace trevo::ui::testing {

class SeamRecorder {
 public:
  SeamRecorder();
  ~SeamRecorder();
  SeamRecorder(const SeamRecorder&) = delete;
  SeamRecorder& operator=(const SeamRecorder&) = delete;

  // Message boxes: each is recorded; the answer is the next queued one, or
  // else the default button, or else the first of Ok/Yes/the lowest button.
  std::vector<MessageRequest> messages;
  std::deque<QMessageBox::StandardButton> answers;
  // Texts of the recorded messages, in order.
  std::vector<QString> messageTexts() const;

  // Modal runs: the dialog's window title is recorded; the next queued
  // answer runs with the dialog (it may fill fields, click buttons, check
  // what is shown) and returns the result. With no answer queued the run
  // returns QDialog::Rejected at once. The dialog is not shown unless the
  // answer shows it.
  std::vector<QString> modalRuns;
  std::deque<std::function<int(QDialog&)>> modalAnswers;
  // Answer that runs the real nested loop (close it from a timer or a click).
  static int realExec(QDialog& d);

  QString clipboard;
  int beeps = 0;

  // Print dialogs: counted; answered by the next queued bool, else true.
  // With pdfPath set, an accepted dialog points the printer at that PDF.
  int printDialogs = 0;
  std::deque<bool> printAnswers;
  QString pdfPath;

 private:
  Seams saved_;
};

}  // namespace trevo::ui::testing
