#pragma once
// The incoming-invoice report screen "Notas Entrada": filter fields with their
// checks and lookups, and the report request (preview or print).
#include <QKeyEvent>
#include <QPointer>

#include <memory>

#include "C_Print_Form.h"
#include "request.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace Ui {
class TF_Relatorio_Nota_Entrada;
}
namespace trevo::ui {
class CurrencyEdit;
class DateEdit;
class RadioGroup;
}  // namespace trevo::ui

class TF_Relatorio_Nota_Entrada : public TF_Print_Form {
  Q_OBJECT
 public:
  // Opens Q_NotasData (a database failure ends the construction). An empty
  // factory means the real layouts.
  explicit TF_Relatorio_Nota_Entrada(QWidget* parent = nullptr,
                                     const trevo::nota_entrada::LayoutsFactory& layouts = {});
  ~TF_Relatorio_Nota_Entrada() override;

  trevo::nota_entrada::NotaEntradaRequest& request() { return *request_; }

  // Running sum of the item layout (kept by the request, shared with the tool).
  double& total_produtos() { return request_->total_produtos; }

  // The filter values as the fields hold them now.
  trevo::nota_entrada::Filtros filtros() const;

  // Preview (sender B_Visualiza) or print (any other sender).
  void B_VisualizaClick(QObject* sender) override;

  void b_fornecedorClick(QObject* sender);
  void Edit1Exit(QObject* sender);
  void Edit1KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
  void ZirconRadioGroup2Click(QObject* sender);
  void Edit3Exit(QObject* sender);
  void Edit3KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
  void SpeedButton1Click(QObject* sender);
  void Edit2Enter(QObject* sender);
  void Edit2Exit(QObject* sender);
  void b_empresaClick(QObject* sender);
  void CurrencyEdit1Exit(QObject* sender);
  void CurrencyEdit1KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
  void Edit5Exit(QObject* sender);
  void Edit5KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
  void SpeedButton2Click(QObject* sender);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void preview(trevo::report::Report& report, trevo::db::Query& query);
  // The exit check of a field the focus only passed through (see Edit2Exit).
  bool skipExit(QObject* field) const { return field == passedThrough_; }

  Ui::TF_Relatorio_Nota_Entrada* ui_;
  std::unique_ptr<trevo::nota_entrada::NotaEntradaRequest> request_;
  QObject* passedThrough_ = nullptr;
  bool alive_ = true;
};
