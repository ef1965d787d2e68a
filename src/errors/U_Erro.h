#pragma once
// The module's error dialog and, through Translate, its application-wide
// exception handler: the database words the message; failures of the online
// accounting check list the recorded inconsistencies instead.
#include <QDialog>
#include <QString>

#include <exception>

class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace Ui {
class TF_Erro;
}

class TF_Erro : public QDialog {
  Q_OBJECT
 public:
  explicit TF_Erro(QWidget* parent = nullptr);
  ~TF_Erro() override;

  // Full text of the last exception shown through the dialog.
  QString sMensagemTecnica;

  QPlainTextEdit* Memo1() const;
  QToolButton* SpeedButton1() const;
  QMenu* PopupMenu1() const { return popupMenu1_; }

  void Translate(QObject* sender, const std::exception& e);
  void SpeedButton1Click(QObject* sender);
  void Copiarinformaestcnicas1Click(QObject* sender);

  // The pictures of the dialog (drawn, not loaded).
  static QPixmap backgroundPicture();
  static QPixmap signPicture();

 private:
  void translateAccounting();
  void translateMessage(const QString& message);

  Ui::TF_Erro* ui_;
  QMenu* popupMenu1_;
};

// Masks passwords in a text before it is shown or copied: "password=...",
// "senha=...", "IDENTIFIED BY ...", the password part of a URL, and the
// configured secrets themselves.
QString redactSecrets(QString text);
