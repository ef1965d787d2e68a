#pragma once
// Lists the accounting inconsistencies the database recorded for a failed
// online check, and prints them.
#include <QString>

#include <memory>

#include "C_Form5.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/report/report.h"

class QLabel;
class QTableView;
class QToolButton;

namespace trevo::ui {
class QueryModel;
}

namespace Ui {
class TF_ProcessarContabilizacaoInconsistencia;
}

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
  Q_OBJECT
 public:
  // Opens Q_Inconsistencia; a database error there leaves no screen (the
  // constructor throws).
  explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
  ~TF_ProcessarContabilizacaoInconsistencia() override;

  QString sEmpresaContabil;
  QString sPeriodoContabil;

  trevo::db::Query& Q_Inconsistencia() { return q_; }
  trevo::db::DataSource& DS_Inconsistencia() { return ds_; }
  QTableView* cxGrid1() const;
  QLabel* footer() const;
  QToolButton* B_Imprime() const { return bImprime_; }
  trevo::report::Report& Relatorio() { return *relatorio_; }

  void FormCreate(QObject* sender);
  void B_ImprimeClick(QObject* sender);
  void RelatorioBeforePrint();

  // The grid cuts descriptions at this many characters; the report does not.
  static constexpr int kGridDescriptionLength = 250;

 private:
  void buildReport();
  void updateFooter();

  Ui::TF_ProcessarContabilizacaoInconsistencia* ui_;
  trevo::db::Query q_;
  trevo::db::DataSource ds_;
  int dsSub_ = -1;
  trevo::ui::QueryModel* model_;
  QToolButton* bImprime_;
  std::unique_ptr<trevo::report::Report> relatorio_;
  std::unique_ptr<trevo::report::DataSourcePipeline> Q_Relatorio_;
};
