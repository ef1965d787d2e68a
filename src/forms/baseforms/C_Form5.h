#pragma once
// Single-record screen: the exit command ("&Sair", also Esc through the
// window's context menu) and Enter moving to the next field.
#include "C_Global_Form5.h"

class QKeyEvent;
class QMenu;
class QToolButton;

namespace Ui {
class TF_Single_Form5;
}

class TF_Single_Form5 : public TF_Global_Form5 {
  Q_OBJECT
 public:
  explicit TF_Single_Form5(QWidget* parent = nullptr);
  ~TF_Single_Form5() override;

  QToolButton* B_Sair() const;
  QMenu* PopupMenu3() const { return popupMenu3_; }

  void FormCreate(QObject* sender);
  // Enter handling; true when the key was consumed.
  bool FormKeyPress(QObject* sender, QKeyEvent& key);
  void B_SairClick(QObject* sender);
  void Sair1Click(QObject* sender);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  Ui::TF_Single_Form5* ui_;
  QMenu* popupMenu3_;
};
