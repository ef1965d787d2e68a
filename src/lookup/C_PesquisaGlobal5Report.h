#pragma once
// Lookup for report filters that take several codes: a grid with a
// check-box column, select all / clear all / invert, a word search as in the
// word-search dialogs, an optional active-flag filter, and the chosen
// values back as a list of texts.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/controls/query_model.h"
#include "word_search_dialog.h"  // pgStyle

class QMenu;
class QAction;
namespace Ui {
class TF_PesquisaGlobal5Report;
}

struct TParametrosPesquisa {
  std::string Sql;
  int ResultField = 1;      // 1-based, the SEL column not counted
  int DefaultField = 2;     // 1-based, in the list of searchable titles
  int DefaultOperator = 3;  // 1-based: "Contendo"
  std::string nomeCampoAtivo;  // upper case; empty for none
  pgStyle Style = pgWordSearch;
  bool utilizaMultiplasSelecao = false;  // first column SEL (0/1)
};

class TF_PesquisaGlobal5Report : public QDialog {
  Q_OBJECT
 public:
  explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
  ~TF_PesquisaGlobal5Report() override;

  trevo::db::Query Query;  // ticks edit SEL in its change cache only
  trevo::db::DataSource DataSource1{&Query};

  // Set by the caller before Open; back to the defaults after every use.
  TParametrosPesquisa parametrosPesquisa;

  // No list: cancelled. A statement the database rejects is reported
  // through the module's exception handling (the parameters are reset and
  // no list comes back).
  std::optional<std::vector<std::string>> Open();

  static std::string Predicado(const QString& operador, const QString& valor);

  void B_LocalizaClick(QObject* sender);
  void Pesquisar1Click(QObject* sender);
  void Localizar1Click(QObject* sender);
  void Word_SearchKeyDown(QObject* sender, QKeyEvent& key);
  void Word_SearchChange(const QString& text);
  void chkAtivosClick(QObject* sender);
  void chkInativosClick(QObject* sender);
  void b_SelecionarTodosClick(QObject* sender);
  void b_DesmarcarTodosClick(QObject* sender);
  void b_InverterSelecaoClick(QObject* sender);
  void cxGrid1DBTableView1DblClick(QObject* sender);
  void B_OKClick(QObject* sender);
  void B_CancelaClick(QObject* sender);
  void FormShow(QObject* sender);

  int Tag = 0;  // 1: shown from Open in word-search mode

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;  // the close step (FormCloseQuery)

 private:
  void MontaConsulta();
  void LimpaParametros();
  void search(bool fromShow);
  void setAll(int mode);
  void sizeColumns();  // 1 tick, 0 clear, -1 invert
  bool activeFilterInUse() const { return !parametrosPesquisa.nomeCampoAtivo.empty(); }
  trevo::ui::CellColors cellColors(int row, int column) const;
  std::vector<std::string> chosen() const;

  Ui::TF_PesquisaGlobal5Report* ui_;
  QMenu* PopupMenu1;
  QMenu* PopupMenu2;
  QAction* Pesquisar1 = nullptr;
  int selField_ = -1;
  bool autoWidth_ = true;  // position of SEL among the statement's columns
};
