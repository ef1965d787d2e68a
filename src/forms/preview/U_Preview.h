#pragma once
// The module's preview window: a maximised window around the page viewer,
// with close and print, page navigation, a zoom list, a status line and a
// context menu with short-cuts. It shows whatever report it is given.
#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class TNumEdit;

namespace Ui {
class TF_Preview;
}
namespace trevo::report {
class Report;
}
namespace trevo::ui {
class PageViewer;
}

class TF_Preview : public QDialog {
  Q_OBJECT
 public:
  explicit TF_Preview(QWidget* parent = nullptr);
  ~TF_Preview() override;

  // Attaches the report (already prepared by the caller, device "Screen")
  // to the viewer and shows the window modally; returns when it closes. The
  // caller owns the window and the report.
  void Execute(trevo::report::Report& Report);

  // True once the report has been generated into the viewer during this
  // showing.
  bool Executed = false;

  trevo::ui::PageViewer* ppViewer1() const;
  TNumEdit* NumEdit1() const;
  QComboBox* ZirconComboBox1() const;
  QLabel* L_Status() const;
  QToolButton* B_Sair() const;
  QToolButton* B_Imprime() const;
  QToolButton* SpeedButton3() const;
  QToolButton* SpeedButton4() const;
  QToolButton* SpeedButton5() const;
  QToolButton* SpeedButton6() const;
  QMenu* PopupMenu1() const { return popupMenu1_; }

  void FormShow(QObject* sender);
  void NumEdit1Enter(QObject* sender);
  void NumEdit1Exit(QObject* sender);
  void NumEdit1KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
  void SpeedButton3Click(QObject* sender);
  void SpeedButton4Click(QObject* sender);
  void SpeedButton5Click(QObject* sender);
  void SpeedButton6Click(QObject* sender);
  void ppViewer1PageChange(QObject* sender);
  void ppViewer1StatusChange(QObject* sender);
  void ZirconComboBox1Change(QObject* sender);
  void B_ImprimeClick(QObject* sender);
  void B_SairClick(QObject* sender);
  void Imprime1Click(QObject* sender);
  void Irparapgina1Click(QObject* sender);
  void Zoom1Click(QObject* sender);
  void Sair1Click(QObject* sender);

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  Ui::TF_Preview* ui_;
  QMenu* popupMenu1_;
};
