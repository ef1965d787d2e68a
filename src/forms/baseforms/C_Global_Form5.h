#pragma once
// Root of the single-record screens: the white toolbar strip at the top and
// a client area below it for the screen's own controls.
#include <QDialog>

class QHBoxLayout;

namespace Ui {
class TF_Global_Form5;
}

class TF_Global_Form5 : public QDialog {
  Q_OBJECT
 public:
  explicit TF_Global_Form5(QWidget* parent = nullptr);
  ~TF_Global_Form5() override;

  QWidget* clientArea() const;
  QWidget* ToolBar1() const;
  // Adds a toolbar item after the ones already there (before the filler).
  void addToolBarItem(QWidget* item);

 private:
  Ui::TF_Global_Form5* ui_;
};
