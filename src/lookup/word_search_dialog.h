#pragma once
// What the two word-search lookup dialogs share: the caller's statement
// wrapped in an outer query with a condition region and an order region,
// the search on any column with an operator and a letter case, and the sort
// by a title click. TF_PesquisaGlobal2 and TF_PesquisaGlobal5 differ in
// their layout, operator order, menus and what follows a search.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

#include "platform/db/data_source.h"
#include "platform/db/query.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QWidget;
namespace trevo::ui {
class DBGrid;
}

enum pgStyle : std::uint8_t { pgSingle = 0, pgWordSearch = 1 };

namespace trevo::lookup {

class WordSearchDialog : public QDialog {
  Q_OBJECT
 public:
  trevo::db::Query Query;
  trevo::db::DataSource DataSource1{&Query};

  // The comparison that follows the column expression (operador is the
  // operator's caption).
  static std::string Predicado(const QString& operador, const QString& valor);

  void DBGrid1TitleClick(int column);
  void B_OKClick(QObject* sender);
  void B_CancelaClick(QObject* sender);
  void Pesquisar1Click(QObject* sender);
  void Localizar1Click(QObject* sender);
  virtual void Word_SearchKeyDown(QObject* sender, QKeyEvent& key);

 protected:
  struct Traits {
    QStringList operators;      // ComboBox2, position 1 first
    QString searchItemCaption;  // the F3 item
    QString enterItemCaption;   // the search area's Enter item
    bool enterMenuOnWholePanel;  // Enter in the drop-down lists searches too
  };
  explicit WordSearchDialog(QWidget* parent);
  ~WordSearchDialog() override;

  // Called by the derived class once its layout exists.
  void init(const Traits& t);

  // Open's common steps; the result of the modal run.
  trevo::db::Value run(const std::string& sql, int resultField, int defaultField, int defaultOperator, pgStyle style,
                       const std::string& orderField);
  // Rewrites the condition region from the search controls and re-opens.
  void search();
  QToolButton* searchButton() const { return searchButton_; }
  virtual void searchClick(QObject* sender) = 0;
  virtual void afterOpen(pgStyle) {}

  QWidget* panel_ = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QLineEdit* Word_Search = nullptr;
  QRadioButton* RadioMaiuscula = nullptr;
  QRadioButton* RadioMinuscula = nullptr;
  trevo::ui::DBGrid* DBGrid1 = nullptr;
  QToolButton* searchButton_ = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QAction* Pesquisar1 = nullptr;
};

}  // namespace trevo::lookup
