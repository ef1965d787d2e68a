#pragma once
// Base window of the module's report screens: a toolbar with preview, print
// and close, a printer dialog, a context menu, Enter moving to the next
// field, and a guard around the preview and print commands.
#include <QDialog>
#include <QString>
#include <functional>

class QMenu;
class QPrinter;
class QToolButton;

namespace Ui {
class TF_Print_Form;
}

class TF_Print_Form : public QDialog {
  Q_OBJECT
 public:
  explicit TF_Print_Form(QWidget* parent = nullptr);
  ~TF_Print_Form() override;

  // Where a derived screen puts its own controls.
  QWidget* clientArea() const;

  QToolButton* B_Visualiza() const;
  QToolButton* B_Imprime() const;
  QToolButton* B_Sair() const;
  QMenu* PopupMenu1() const { return popupMenu1_; }
  QPrinter& PrintDialog1();

  // True only while a preview or print command runs.
  bool BotaoClicado = false;

  // The handlers the derived screen binds to the two commands; the guards
  // call them. By default they call the virtual B_VisualizaClick and
  // B_ImprimeClick, so a derived screen may override those or rebind these.
  std::function<void(QObject* sender)> EventoVisualizaFilho;
  std::function<void(QObject* sender)> EventoImprimeFilho;

  // The screen-permission check FormShow asks ("print", component name);
  // the database's answer unless replaced (tests answer it themselves).
  using AccessCheck = std::function<bool(const QString& acao, const QString& tela)>;
  static void setAccessCheck(AccessCheck check);

  virtual void B_VisualizaClick(QObject* sender);
  virtual void B_ImprimeClick(QObject* sender);
  void B_SairClick(QObject* sender);
  // Printer set-up; no button of this module is bound to it.
  void B_ConfiguraClick(QObject* sender);

  void FormShow(QObject* sender);
  // Enter handling; true when the key was consumed.
  bool FormKeyPress(QObject* sender, QKeyEvent& key);

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FormCreate(QObject* sender);
  void B_VisualizaClickPai(QObject* sender);
  void B_ImprimeClickPai(QObject* sender);
  void runCommand(const std::function<void(QObject*)>& handler, QObject* sender);

  Ui::TF_Print_Form* ui_;
  QMenu* popupMenu1_;
  QPrinter* printer_ = nullptr;
};
