// The "Notas Entrada" screen driven through its widgets over the hand-built
// fixture database: the field checks and lookups, and the report request up
// to the preview window or the printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <set>

#include "U_Relatorio_Nota_Entrada.h"
#include "data/statements.h"
#include "fixture.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/lookups.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/report/report.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/seam_recorder.h"
#include "platform/ui/controls/currency_edit.h"
#include "platform/ui/controls/date_edit.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/radio_group.h"
#include "request.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

using nota_entrada::NotaEntradaLayouts;
using nota_entrada::NotaEntradaRequest;
using nota_entrada::Relatorio;
namespace st = data::statements;

// Band-less layouts over the request's data sources that remember what the
// request asked of them.
class RecordingLayouts : public NotaEntradaLayouts {
 public:
  // Wraps the request's band-less layouts. layout() is forwarded, while setAssetsVisible only
  // records its last argument and how many times it was called, so tests can check that the screen
  // sets it on every request.
  explicit RecordingLayouts(NotaEntradaRequest& r) : inner_(nota_entrada::emptyLayouts(r)) {}
  report::Report& layout(Relatorio which) override { return inner_->layout(which); }
  void setAssetsVisible(bool visible) override {
    assetsVisible = visible;
    ++assetCalls;
  }
  bool assetsVisible = false;
  int assetCalls = 0;

 private:
  std::unique_ptr<NotaEntradaLayouts> inner_;
};

// Distinct invoice keys of a query's rows, in order.
std::vector<std::int64_t> invoicesOf(const db::Query& q) {
  std::vector<std::int64_t> out;
  const int col = q.fieldIndex("SEQUENCIAL_NOTA_ENTRADA");
  for (std::size_t r = 0; r < q.recordCount(); ++r) {
    const std::int64_t k = q.valueAt(r, col).toInt();
    // Only consecutive repeats are dropped. Rows grouped by invoice give distinct keys, but keys
    // 1, 1, 2, 1 would give 1, 2, 1.
    if (out.empty() || out.back() != k) out.push_back(k);
  }
  return out;
}

class NotaEntradaScreenTest : public ::testing::Test {
 protected:
  static inline std::string url;
  static inline std::unique_ptr<db::Database> database;

  static void SetUpTestSuite() {
    // The URL is worked out once and reused. The database and both lookup dialogs live for the
    // whole suite and are released in TearDownTestSuite, while each test gets a new screen.
    if (url.empty()) url = sqliteFixtureUrl("screen_fixture.db");
    database = std::make_unique<db::Database>("Data_Base");
    database->setParams({"SERVER NAME=" + url});
    database->open();
    lookup::createPesquisaGlobal();
    lookup::createPesquisaGlobal2();
  }
  static void TearDownTestSuite() {
    lookup::releaseLookupDialogs();
    database.reset();
  }

  void SetUp() override {
    // Exceptions the application catches are collected here so every test can assert that none
    // occurred. onError lets a test inspect the screen at the moment of the error, before any
    // clean-up that follows it.
    ui::ModuleApplication::instance().setExceptionHandler([this](QObject*, const std::exception& e) {
      errors.push_back(e.what());
      if (onError) onError();
    });
    // The screen calls this factory with its request. Ownership of the layouts goes to the screen
    // through the returned unique_ptr, and the test keeps only a raw pointer, valid while that
    // screen lives.
    screen = std::make_unique<TF_Relatorio_Nota_Entrada>(nullptr, [this](NotaEntradaRequest& r) {
      auto l = std::make_unique<RecordingLayouts>(r);
      layouts = l.get();
      return l;
    });
    screen->show();
    activate();
  }
  void TearDown() override {
    screen.reset();
    ui::ModuleApplication::instance().clearExceptionHandler();
  }

  void activate() {
    // Focus and keyboard events need an active window; without it, setFocus and key clicks would
    // not reach the fields.
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
  }

  template <class T = QWidget>
  T* w(const char* name) {
    // A missing widget fails the test but still returns nullptr, so the caller's next dereference
    // would crash instead of reporting.
    T* found = screen->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  ui::CurrencyEdit* num(const char* name) { return w<ui::CurrencyEdit>(name); }
  ui::DateEdit* date(const char* name) { return w<ui::DateEdit>(name); }
  QString label(const char* name) { return w<QLabel>(name)->text(); }
  NotaEntradaRequest& req() { return screen->request(); }

  // Typing into a field: focus it, replace its text.
  void type(QWidget* field, const QString& text) {
    field->setFocus(Qt::TabFocusReason);
    // Key clicks go to the widget itself, but the screen's checks react to focus changes, so the
    // field must really hold the focus.
    ASSERT_TRUE(field->hasFocus());
    // Every field typed into here is expected to be a QLineEdit or a subclass, such as the
    // currency and date edits; anything else gives a null pointer.
    auto* edit = qobject_cast<QLineEdit*>(field);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }
  // Leaves the focused field the way the command buttons do.
  void leave() { ui::clearActiveControl(screen.get()); }

  void setPeriod(const QString& ini, const QString& fim) {
    date("DateEdit1")->setText(ini);
    date("DateEdit2")->setText(fim);
  }
  // Tipo 0 is "Notas" and 1 is "Notas/Itens"; the grouping indexes are 0 Data, 1 Fornecedor and 2
  // Nota, as the layout test checks.
  void chooseTipo(int tipo) { w<ui::RadioGroup>("ZirconRadioGroup2")->button(tipo)->click(); }
  void chooseAgrupado(int index) { w<ui::RadioGroup>("ZirconRadioGroup1")->button(index)->click(); }

  // Runs a preview; `during` sees the screen while the preview window is up.
  void preview(std::function<void(QDialog&)> during = {}) {
    // The queued answer is used when the preview window runs modally. It calls `during` while the
    // window is up, then rejects, which closes the preview.
    seams.modalAnswers.push_back([during](QDialog& d) {
      if (during) during(d);
      return int(QDialog::Rejected);
    });
    screen->B_Visualiza()->click();
  }

  ui::testing::SeamRecorder seams;
  std::unique_ptr<TF_Relatorio_Nota_Entrada> screen;
  RecordingLayouts* layouts = nullptr;
  std::vector<std::string> errors;
  std::function<void()> onError;
};

// ------------------------------------------------------------------ layout

TEST_F(NotaEntradaScreenTest, OpensWithTheLayoutsInitialState) {
  EXPECT_EQ(screen->windowTitle(), "Notas Entrada");

  auto* tipo = w<ui::RadioGroup>("ZirconRadioGroup2");
  auto* agrupado = w<ui::RadioGroup>("ZirconRadioGroup1");
  EXPECT_EQ(tipo->items(), QStringList({"Notas", "Notas/Itens"}));
  EXPECT_EQ(tipo->itemIndex(), 1);
  EXPECT_EQ(agrupado->items(), QStringList({"Data", "Fornecedor", "Nota"}));
  EXPECT_EQ(agrupado->itemIndex(), 0);
  EXPECT_FALSE(agrupado->isEnabled());
  for (const char* c : {"Chk_DadosPatrimonial", "Chk_VencimentoNota"}) {
    EXPECT_TRUE(w(c)->isEnabled()) << c;
    EXPECT_FALSE(w<QCheckBox>(c)->isChecked()) << c;
  }
  EXPECT_EQ(w<QCheckBox>("Chk_DadosPatrimonial")->text(), "Exibir Dados Patrimonial");
  EXPECT_EQ(w<QCheckBox>("Chk_VencimentoNota")->text(), "Exibir Vencimentos da Nota");

  for (const char* n : {"Edit4", "Edit2", "Edit3", "Edit5"}) {
    EXPECT_EQ(num(n)->value(), 0) << n;
    EXPECT_EQ(num(n)->text(), "0") << n;
  }
  EXPECT_EQ(w<QLineEdit>("Edit1")->text(), "");
  EXPECT_EQ(date("DateEdit1")->maskedText(), "  /  /    ");
  EXPECT_EQ(date("DateEdit2")->maskedText(), "  /  /    ");

  const struct {
    const char* name;
    int width;
    const char* text;
  } names[] = {{"Label11", 281, "-"}, {"Label3", 290, ""}, {"Label8", 253, ""}, {"Label7", 272, ""}, {"Label13", 272, ""}};
  for (const auto& n : names) {
    EXPECT_EQ(w(n.name)->width(), n.width) << n.name;
    EXPECT_EQ(label(n.name), n.text) << n.name;
  }

  // Tab order of the filter fields; the radio groups are not tab stops.
  auto nextTabStop = [](QWidget* from) {
    // Follows the focus chain past widgets that take no tab focus. If none takes it, the loop
    // comes back to `from` and stops there.
    QWidget* n = from->nextInFocusChain();
    while (n != from && !(n->focusPolicy() & Qt::TabFocus)) n = n->nextInFocusChain();
    return n;
  };
  // The list ends with Edit4 again, so the wrap from the last check box back to the first field is
  // checked too.
  const char* order[] = {"Edit4", "Edit1", "Edit2", "DateEdit1", "DateEdit2", "Edit3", "Edit5",
                         "Chk_DadosPatrimonial", "Chk_VencimentoNota", "Edit4"};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    EXPECT_EQ(nextTabStop(w(order[i])), w(order[i + 1])) << order[i];

  // Q_NotasData runs once at creation with nothing bound; the rest are closed.
  EXPECT_TRUE(req().Q_NotasData.active());
  EXPECT_TRUE(req().Q_NotasData.isEmpty());
  for (const auto& p : req().Q_NotasData.params()) EXPECT_TRUE(p.isNull()) << p.name();
  // Only Q_NotasData is opened at creation; the other queries stay closed until a request needs
  // them.
  for (db::Query* q : {&req().Q_NotasFornecedor, &req().Q_NotasNota, &req().Q_NotasItens, &req().Q_DadosPatrimonial,
                       &req().Q_Vencimentos})
    EXPECT_FALSE(q->active()) << q->name;
}

// ------------------------------------------------------------------ field checks

struct ExitCase {
  const char* field;
  const char* typed;
  const char* label;
  const char* expected;
};

class ExitCheckTest : public NotaEntradaScreenTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCheckTest, LeavingTheFieldShowsWhatTheCodeStandsFor) {
  const ExitCase& c = GetParam();
  // The case's text replaces the field's content, and leave() then triggers the field's exit
  // check.
  type(w(c.field), QString::fromUtf8(c.typed));
  leave();
  EXPECT_EQ(label(c.label), QString::fromUtf8(c.expected));
  EXPECT_TRUE(seams.messages.empty());
  EXPECT_TRUE(errors.empty());
}

// "1.4" and "1.6" show that the code looked up is the rounded whole number. Unknown category and
// commitment codes blank the label without a message; an unknown supplier is tested on its own
// below.
INSTANTIATE_TEST_SUITE_P(
    Fields, ExitCheckTest,
    ::testing::Values(ExitCase{"Edit4", "0", "Label11", "< Todas >"},
                      ExitCase{"Edit4", "2", "Label11", "Comércio Serra Azul S.A."},
                      // Looked up by the whole number the field shows once left.
                      ExitCase{"Edit4", "1.4", "Label11", "Agropecuária Boa Vista Ltda"},
                      ExitCase{"Edit4", "1.6", "Label11", "Comércio Serra Azul S.A."},
                      ExitCase{"Edit4", "77", "Label11", ""},
                      ExitCase{"Edit1", "", "Label3", "<Todos>"},
                      ExitCase{"Edit1", "102", "Label3", "DISTRIBUIDORA PARANÁ DE INSUMOS LTDA"},
                      ExitCase{"Edit3", "0", "Label7", "< todos >"},
                      ExitCase{"Edit3", "2", "Label7", "COMPRA PARA USO E CONSUMO"},
                      ExitCase{"Edit3", "4", "Label7", ""},
                      ExitCase{"Edit5", "0", "Label13", "< todos >"},
                      ExitCase{"Edit5", "502", "Label13", "INSUMOS AGRÍCOLAS SAFRA 2024"},
                      ExitCase{"Edit5", "8", "Label13", ""}));

TEST_F(NotaEntradaScreenTest, UnknownSupplierIsReportedAndKeptInTheField) {
  type(w("Edit1"), "999");
  leave();
  ASSERT_EQ(seams.messageTexts(), std::vector<QString>{"Fornecedor não encontrado no Sistema!"});
  EXPECT_EQ(seams.messages[0].kind, ui::MessageKind::Information);
  EXPECT_EQ(seams.messages[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(label("Label3"), "<Todos>");
  EXPECT_EQ(w<QLineEdit>("Edit1")->text(), "999");
}

TEST_F(NotaEntradaScreenTest, InvoiceNumberDisablesThePeriodAndZeroBringsItBackWithTheFocus) {
  // The dates are disabled as soon as a nonzero number is typed, before the field is even left.
  type(w("Edit2"), "1003");
  EXPECT_FALSE(w("DateEdit1")->isEnabled());
  EXPECT_FALSE(w("DateEdit2")->isEnabled());
  QTest::keyClick(w("Edit2"), Qt::Key_Tab);
  EXPECT_FALSE(w("DateEdit1")->isEnabled());
  EXPECT_FALSE(w("DateEdit2")->isEnabled());
  EXPECT_EQ(label("Label8"), "");
  // Tab skips the disabled dates and lands on the next tab stop after them.
  EXPECT_EQ(QApplication::focusWidget(), w("Edit3"));  // the disabled dates are skipped

  // Back with 0, leaving for another field: the focus still lands on the
  // initial date, and the field passed through runs no check of its own.
  type(w("Edit2"), "0");
  w<QLabel>("Label13")->setText("untouched");
  w("Edit5")->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), w("DateEdit1"));
  EXPECT_TRUE(w("DateEdit1")->isEnabled());
  EXPECT_TRUE(w("DateEdit2")->isEnabled());
  EXPECT_EQ(label("Label8"), "< Todas >");
  EXPECT_EQ(label("Label13"), "untouched");

  // Tab (over the dates, disabled again on entering) lands there too.
  type(w("Edit2"), "0");
  w<QLabel>("Label7")->setText("untouched");
  QTest::keyClick(w("Edit2"), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w("DateEdit1"));
  EXPECT_EQ(label("Label7"), "untouched");
}

// Switching to "Notas" enables grouping and disables and unticks both options. Switching back to
// "Notas/Itens" disables grouping and re-enables the options still unticked. Re-clicking the
// current tipo clears them again.
TEST_F(NotaEntradaScreenTest, TipoSwitchesGroupingAndOptionsAndClearsTheOptions) {
  auto* dados = w<QCheckBox>("Chk_DadosPatrimonial");
  auto* venc = w<QCheckBox>("Chk_VencimentoNota");
  dados->setChecked(true);
  venc->setChecked(true);

  chooseTipo(0);
  EXPECT_TRUE(w("ZirconRadioGroup1")->isEnabled());
  EXPECT_FALSE(dados->isEnabled());
  EXPECT_FALSE(venc->isEnabled());
  EXPECT_FALSE(dados->isChecked());
  EXPECT_FALSE(venc->isChecked());

  chooseTipo(1);
  EXPECT_FALSE(w("ZirconRadioGroup1")->isEnabled());
  EXPECT_TRUE(dados->isEnabled());
  EXPECT_TRUE(venc->isEnabled());
  EXPECT_FALSE(dados->isChecked());

  // Picking the item already chosen still clears the options.
  dados->setChecked(true);
  chooseTipo(1);
  EXPECT_FALSE(dados->isChecked());
}

// ------------------------------------------------------------------ lookups

TEST_F(NotaEntradaScreenTest, F3OpensTheFieldsLookupWhateverModifierIsHeld) {
  const struct {
    const char* field;
    QDialog* dialog;
  } fields[] = {{"Edit4", F_PesquisaGlobal2}, {"Edit1", F_PesquisaGlobal}, {"Edit3", F_PesquisaGlobal},
                {"Edit5", F_PesquisaGlobal}};
  for (const auto& f : fields) {
    // Each modifier gets its own queued answer, cleared afterwards, so a key press that opens no
    // dialog leaves `ran` null instead of being served by a stale answer.
    for (Qt::KeyboardModifiers mod : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                      Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
      QDialog* ran = nullptr;
      seams.modalAnswers.push_back([&ran](QDialog& d) {
        ran = &d;
        return int(QDialog::Rejected);
      });
      w(f.field)->setFocus(Qt::TabFocusReason);
      QTest::keyClick(w(f.field), Qt::Key_F3, mod);
      EXPECT_EQ(ran, f.dialog) << f.field << " modifiers " << int(mod);
      seams.modalAnswers.clear();
    }
  }
  // F2 is nobody's lookup key.
  bool ran = false;
  // This answer would only run if F2 opened some dialog; `ran` staying false shows that none did.
  seams.modalAnswers.push_back([&ran](QDialog&) {
    ran = true;
    return int(QDialog::Rejected);
  });
  QTest::keyClick(w("Edit1"), Qt::Key_F2);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(errors.empty());
}

// Each lookup button's dialog is checked for the statement it was given, its result column, word
// search and the focus on the field behind it. Accepting without moving picks the first row, and
// the label must then show that row's description at once, with no leave() needed.
TEST_F(NotaEntradaScreenTest, LookupsSendTheirStatementsAndAPickRunsTheCheckAtOnce) {
  struct Lookup {
    const char* button;
    const char* field;
    const st::Lines* statement;
    int resultField;
    const char* label;
    QString expectedLabel;
  };
  // The basic dialog lists the rows in the statement's order; its first row
  // is what an OK without moving picks.
  for (const Lookup& l : {Lookup{"b_fornecedor", "Edit1", &st::PesquisaFornecedor, 3, "Label3", {}},
                          Lookup{"SpeedButton1", "Edit3", &st::PesquisaCategoria, 2, "Label7", {}},
                          Lookup{"SpeedButton2", "Edit5", &st::PesquisaEmpenho, 2, "Label13", {}}}) {
    db::Value chosenName;
    seams.modalAnswers.push_back([&](QDialog& d) {
      d.show();  // lists the rows
      EXPECT_EQ(F_PesquisaGlobal->Query.sql(), *l.statement) << l.button;
      EXPECT_EQ(F_PesquisaGlobal->ResultField, l.resultField);
      EXPECT_TRUE(F_PesquisaGlobal->WordSearch);
      EXPECT_EQ(QApplication::focusWidget(), w(l.field)) << l.button;
      EXPECT_TRUE(F_PesquisaGlobal->Query.active());
      EXPECT_FALSE(F_PesquisaGlobal->Query.isEmpty());
      // The value is read while the dialog's query is still open, because accepting may close or
      // move it.
      chosenName = F_PesquisaGlobal->Query.field(0).value();  // the description column comes first
      d.hide();
      return int(QDialog::Accepted);
    });
    w<QToolButton>(l.button)->click();
    // An empty answer queue proves the button ran the dialog exactly as many times as answers were
    // queued.
    ASSERT_TRUE(seams.modalAnswers.empty());
    EXPECT_EQ(label(l.label), QString::fromStdString(chosenName.toText())) << l.button;
    EXPECT_NE(label(l.label), "") << l.button;
  }

  // The company lookup goes through the word-search dialog and leaves the
  // focus where it was.
  w("Edit3")->setFocus(Qt::TabFocusReason);
  // The company lookup's answer accepts without choosing a row, so whatever the word-search dialog
  // holds as its current row is what fills Edit4 and Label11.
  seams.modalAnswers.push_back([](QDialog& d) {
    d.show();
    d.hide();
    return int(QDialog::Accepted);
  });
  w<QToolButton>("b_empresa")->click();
  EXPECT_EQ(seams.modalRuns.back(), F_PesquisaGlobal2->windowTitle());
  EXPECT_EQ(QApplication::focusWidget(), w("Edit3"));
  EXPECT_NE(num("Edit4")->value(), 0);
  EXPECT_NE(label("Label11"), "-");
  EXPECT_TRUE(errors.empty());
}

// Rejecting the supplier lookup keeps the typed 101 and the focus. The label stays empty because
// no exit check has run yet.
TEST_F(NotaEntradaScreenTest, CancelledLookupChangesNothing) {
  type(w("Edit1"), "101");
  seams.modalAnswers.push_back([](QDialog&) { return int(QDialog::Rejected); });
  w<QToolButton>("b_fornecedor")->click();
  EXPECT_EQ(w<QLineEdit>("Edit1")->text(), "101");
  EXPECT_EQ(QApplication::focusWidget(), w("Edit1"));
  EXPECT_EQ(label("Label3"), "");
}

// ------------------------------------------------------------------ period checks

struct PeriodCase {
  const char* ini;
  const char* fim;
  const char* message;
};

class PeriodCheckTest : public NotaEntradaScreenTest, public ::testing::WithParamInterface<PeriodCase> {};

// For every invalid period, the request is refused before any window or query is touched. There is
// one error message with OK, the focus goes to the initial date, and no modal run happens.
TEST_P(PeriodCheckTest, RefusesTheRequestAndFocusesTheInitialDate) {
  const PeriodCase& c = GetParam();
  chooseTipo(0);
  setPeriod(QString::fromLatin1(c.ini), QString::fromLatin1(c.fim));
  w("Edit5")->setFocus(Qt::TabFocusReason);
  screen->B_Visualiza()->click();

  ASSERT_EQ(seams.messageTexts(), std::vector<QString>{QString::fromUtf8(c.message)});
  EXPECT_EQ(seams.messages[0].kind, ui::MessageKind::Error);
  EXPECT_EQ(seams.messages[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(QApplication::focusWidget(), w("DateEdit1"));
  EXPECT_TRUE(seams.modalRuns.empty());
  EXPECT_TRUE(errors.empty());
  // Nothing touched: still the creation's open query with nothing bound.
  EXPECT_TRUE(req().Q_NotasData.active());
  EXPECT_TRUE(req().Q_NotasData.param("inicial").isNull());
  EXPECT_FALSE(screen->BotaoClicado);
}

// Cases: both dates empty, one date missing, a start date that does not exist (31 February), and a
// start date after the end date. The last case is the only one with its own message.
INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodCheckTest,
    ::testing::Values(PeriodCase{"", "", "Período inicial e/ou final inválido"},
                      PeriodCase{"10/01/2024", "", "Período inicial e/ou final inválido"},
                      PeriodCase{"", "10/01/2024", "Período inicial e/ou final inválido"},
                      PeriodCase{"31/02/2024", "10/03/2024", "Período inicial e/ou final inválido"},
                      PeriodCase{"20/01/2024", "10/01/2024", "Período inicial não pode ser maior que o final"}));

// ------------------------------------------------------------------ the request

TEST_F(NotaEntradaScreenTest, EqualDatesSelectThatDayAndThePreviewClosesTheQuery) {
  // With equal dates, both bounds are that day and the range includes it, so the test expects
  // invoices 1 and 2 from the fixture database.
  chooseTipo(0);
  setPeriod("10/01/2024", "10/01/2024");
  std::vector<std::int64_t> seen;
  QString device;
  preview([&](QDialog& d) {
    seen = invoicesOf(req().Q_NotasData);
    device = req().layouts().layout(Relatorio::NotasData).deviceType;
    // BotaoClicado is set while a request is running and cleared once the preview closes, as
    // checked after the call below.
    EXPECT_TRUE(screen->BotaoClicado);
    EXPECT_EQ(d.parent(), screen.get());
  });
  EXPECT_TRUE(seams.messages.empty());
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(device, "Screen");
  // The preview closes its query on return, but the bound parameters remain readable afterwards.
  EXPECT_FALSE(req().Q_NotasData.active());
  EXPECT_EQ(req().Q_NotasData.param("inicial").value(), db::Value(db::Date::fromYmd(2024, 1, 10)));
  EXPECT_EQ(req().Q_NotasData.param("final").type(), db::Type::Date);
  EXPECT_FALSE(screen->BotaoClicado);
  EXPECT_TRUE(errors.empty());
}

// A positive invoice number replaces the period with 1 January 1990 up to today, and the dates are
// neither checked nor used.
TEST_F(NotaEntradaScreenTest, InvoiceNumberSetsThePeriodBySign) {
  chooseTipo(0);
  chooseAgrupado(2);
  db::Query& q = req().Q_NotasNota;
  const QDate today = QDate::currentDate();

  // Positive: the dates are neither checked nor used.
  type(w("Edit2"), "1003");
  setPeriod("", "");
  std::vector<std::int64_t> seen;
  preview([&](QDialog&) { seen = invoicesOf(q); });
  EXPECT_TRUE(seams.messages.empty());
  EXPECT_EQ(seen, std::vector<std::int64_t>{3});
  EXPECT_EQ(q.param("inicial").value(), db::Value(db::Date::fromYmd(1990, 1, 1)));
  EXPECT_EQ(q.param("final").value(), db::Value(db::Date::fromYmd(today.year(), today.month(), today.day())));

  // A January request, then a negative number: no check, and the period
  // stays as the last request of this query bound it.
  type(w("Edit2"), "0");
  leave();
  setPeriod("01/01/2024", "31/01/2024");
  preview();
  type(w("Edit2"), "-5");
  leave();
  setPeriod("", "");
  preview([&](QDialog&) { seen = invoicesOf(q); });
  EXPECT_TRUE(seams.messages.empty());
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(q.param("inicial").value(), db::Value(db::Date::fromYmd(2024, 1, 1)));
  EXPECT_EQ(q.param("final").value(), db::Value(db::Date::fromYmd(2024, 1, 31)));
  EXPECT_EQ(q.param("Nota").value(), db::Value(std::int64_t{-5}));
  EXPECT_EQ(seams.modalRuns.size(), 3u);
  EXPECT_TRUE(errors.empty());
}

// With company 1.5, the Data and Nota queries bind it as an integer and find rows. The Fornecedor
// and Itens queries bind the float and match nothing.
TEST_F(NotaEntradaScreenTest, FractionalCompanyMatchesOnlyWhereBoundAsAWholeNumber) {
  const struct {
    int tipo, agrupado;
    Relatorio which;
    db::Type bound;
    bool rows;
  } cases[] = {{0, 0, Relatorio::NotasData, db::Type::Int, true},
               {0, 2, Relatorio::NotasNota, db::Type::Int, true},
               {0, 1, Relatorio::NotasFornecedor, db::Type::Float, false},
               // "Notas/Itens" whatever the grouping says.
               {1, 2, Relatorio::NotasItens, db::Type::Float, false}};
  type(w("Edit4"), "1.5");
  leave();
  setPeriod("01/01/2024", "31/01/2024");
  for (const auto& c : cases) {
    // Tipo goes back to 0 first because the grouping group is disabled under "Notas/Itens", and
    // clicking a disabled button does nothing.
    chooseTipo(0);
    chooseAgrupado(c.agrupado);
    if (c.tipo == 1) chooseTipo(1);
    db::Query& q = req().query(c.which);
    std::size_t rows = 0;
    preview([&](QDialog&) {
      ASSERT_TRUE(q.active()) << q.name;
      rows = q.recordCount();
    });
    EXPECT_EQ(q.param("empresa").type(), c.bound) << q.name;
    EXPECT_EQ(rows > 0, c.rows) << q.name;
  }
  EXPECT_EQ(seams.modalRuns.size(), std::size(cases));
  EXPECT_TRUE(errors.empty());
}

TEST_F(NotaEntradaScreenTest, SupplierTextThatIsNoNumberSelectsEverySupplier) {
  chooseTipo(0);
  setPeriod("01/01/2024", "31/01/2024");
  // setText does not move the focus, so the supplier check never runs, and the request itself
  // reads "abc" as code 0, which selects all suppliers.
  w<QLineEdit>("Edit1")->setText("abc");  // never left: no check runs
  std::vector<std::int64_t> seen;
  preview([&](QDialog&) { seen = invoicesOf(req().Q_NotasData); });
  EXPECT_EQ(req().Q_NotasData.param("fornecedor").value(), db::Value(std::int64_t{0}));
  EXPECT_EQ(std::set<std::int64_t>(seen.begin(), seen.end()), (std::set<std::int64_t>{1, 2, 3, 4}));

  const struct {
    const char* text;
    std::int64_t code;
  } texts[] = {{"", 0}, {"abc", 0}, {"101", 101}, {" 102 ", 102}, {"101x", 0}, {"1.5", 0}, {"-3", -3}, {"99999999999", 0}};
  for (const auto& t : texts) EXPECT_EQ(NotaEntradaRequest::fornecedorCodigo(t.text), t.code) << t.text;
}

TEST_F(NotaEntradaScreenTest, PrintLeavesTheQueryOpenAndPreviewRunsItAgain) {
  // The seam sends printed output to this file instead of a real printer.
  seams.pdfPath = QString::fromStdString(tempPath("nota_entrada_print.pdf"));
  chooseTipo(0);
  setPeriod("01/01/2024", "31/01/2024");
  int opens = 0;
  // Counting opens shows that the later preview runs the query again rather than reusing the
  // result that printing left open.
  req().Q_NotasData.afterOpen = [&opens](db::Query&) { ++opens; };

  screen->B_Imprime()->click();
  EXPECT_EQ(seams.printDialogs, 1);
  EXPECT_EQ(req().layouts().layout(Relatorio::NotasData).deviceType, "Printer");
  EXPECT_TRUE(req().Q_NotasData.active());
  EXPECT_EQ(opens, 1);

  // The preview opens the query a second time and closes it when the window is rejected.
  preview();
  EXPECT_EQ(opens, 2);
  EXPECT_FALSE(req().Q_NotasData.active());
  EXPECT_TRUE(errors.empty());
}

TEST_F(NotaEntradaScreenTest, SecondRequestWhilePreviewIsOpenIsDroppedSilently) {
  chooseTipo(0);
  setPeriod("01/01/2024", "31/01/2024");
  // Both clicks arrive while the preview is running modally. They are dropped with no message and
  // no second window or print dialog.
  preview([&](QDialog&) {
    screen->B_Visualiza()->click();
    screen->B_Imprime()->click();
  });
  EXPECT_EQ(seams.modalRuns.size(), 1u);
  EXPECT_EQ(seams.printDialogs, 0);
  EXPECT_TRUE(seams.messages.empty());
  EXPECT_TRUE(errors.empty());
  // And the screen takes the next request.
  preview();
  EXPECT_EQ(seams.modalRuns.size(), 2u);
}

TEST_F(NotaEntradaScreenTest, ErrorDuringPreviewReleasesTheWindowAndClosesTheQueryFirst) {
  chooseTipo(0);
  setPeriod("01/01/2024", "31/01/2024");
  QPointer<QDialog> window;
  bool queryOpenAtError = true, windowShownAtError = true;
  // Captures the state at the moment the exception handler is called, so the test can check that
  // the query was closed and the window hidden before the error was reported.
  onError = [&] {
    queryOpenAtError = req().Q_NotasData.active();
    windowShownAtError = window && window->isVisible();
  };
  seams.modalAnswers.push_back([&](QDialog& d) -> int {
    window = &d;
    d.show();
    // Throwing from inside the modal run imitates a database failure while the preview is up.
    throw db::DbError("ORA-03113: end-of-file on communication channel");
  });
  screen->B_Visualiza()->click();

  ASSERT_EQ(errors, std::vector<std::string>{"ORA-03113: end-of-file on communication channel"});
  EXPECT_FALSE(queryOpenAtError);
  EXPECT_FALSE(windowShownAtError);
  // The preview window is released with a deferred delete, so the QPointer becomes null only after
  // those posted events are processed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_FALSE(screen->BotaoClicado);
}

// Defaults to "Notas/Itens". The asset and due-date queries follow the current item row, so moving
// Q_NotasItens to invoice 3's item brings back that invoice's asset even though the item matches
// invoice 1's on material, warehouse and price.
TEST_F(NotaEntradaScreenTest, ItemReportOpensItsSubQueriesForTheCurrentItem) {
  setPeriod("01/01/2024", "31/01/2024");
  auto assetsOf = [](const db::Query& q) {
    std::vector<std::int64_t> out;
    for (std::size_t r = 0; r < q.recordCount(); ++r) out.push_back(q.valueAt(r, q.fieldIndex("CODIGO_BEM")).toInt());
    return out;
  };
  std::vector<std::int64_t> firstAssets, invoice3Assets;
  std::size_t dueDates = 0;
  preview([&](QDialog&) {
    NotaEntradaRequest& r = req();
    ASSERT_TRUE(r.Q_DadosPatrimonial.active());
    ASSERT_TRUE(r.Q_Vencimentos.active());
    ASSERT_EQ(r.Q_NotasItens.field("SEQUENCIAL_NOTA_ENTRADA").asInteger(), 1);
    // Invoice 3 has an item of the same material, warehouse and price; its
    // asset is not invoice 1's.
    firstAssets = assetsOf(r.Q_DadosPatrimonial);
    dueDates = r.Q_Vencimentos.recordCount();
    for (std::size_t row = 0; row < r.Q_NotasItens.recordCount(); ++row) {
      // Stops on the first row of invoice 3; the asset query is read again right after.
      r.Q_NotasItens.moveTo(row);
      if (r.Q_NotasItens.field("SEQUENCIAL_NOTA_ENTRADA").asInteger() == 3) break;
    }
    invoice3Assets = assetsOf(r.Q_DadosPatrimonial);
  });
  EXPECT_EQ(firstAssets, std::vector<std::int64_t>{9001});
  EXPECT_EQ(invoice3Assets, std::vector<std::int64_t>{9002});
  EXPECT_EQ(dueDates, 2u);
  EXPECT_FALSE(req().Q_NotasItens.active());
  EXPECT_FALSE(req().Q_DadosPatrimonial.active());
  // Hidden when not ticked, shown when ticked, on every request.
  EXPECT_FALSE(layouts->assetsVisible);
  w<QCheckBox>("Chk_DadosPatrimonial")->setChecked(true);
  preview();
  EXPECT_TRUE(layouts->assetsVisible);
  EXPECT_EQ(layouts->assetCalls, 2);

  // No item rows at all: the sub-queries still open, empty, without error.
  type(w("Edit2"), "4242");
  bool ran = false;
  preview([&](QDialog&) {
    ran = true;
    EXPECT_TRUE(req().Q_NotasItens.isEmpty());
    EXPECT_TRUE(req().Q_DadosPatrimonial.active());
    EXPECT_TRUE(req().Q_DadosPatrimonial.isEmpty());
    EXPECT_TRUE(req().Q_Vencimentos.active());
    EXPECT_TRUE(req().Q_Vencimentos.isEmpty());
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(seams.messages.empty());
  EXPECT_TRUE(errors.empty());
}

// The screen as the module builds it, with the real layouts: printing and
// previewing the item listing with both options ticked runs every band
// handler over the request's data sets.
TEST_F(NotaEntradaScreenTest, RealLayoutsPrintAndPreviewTheItemListing) {
  // The screen is rebuilt with its default constructor so that the module's real layouts, with
  // band handlers, are used instead of the recording ones.
  screen.reset();
  screen = std::make_unique<TF_Relatorio_Nota_Entrada>();
  screen->show();
  activate();
  setPeriod("01/01/2024", "31/01/2024");
  w<QCheckBox>("Chk_DadosPatrimonial")->setChecked(true);
  w<QCheckBox>("Chk_VencimentoNota")->setChecked(true);

  const QString pdf = QString::fromStdString(tempPath("nota_entrada_itens.pdf"));
  seams.pdfPath = pdf;
  screen->B_Imprime()->click();
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(seams.printDialogs, 1);
  EXPECT_GT(QFileInfo(pdf).size(), 0);
  // total_produtos is accumulated by the band handlers during the print run, so a positive value
  // shows the item bands ran.
  const double printed = screen->total_produtos();
  EXPECT_GT(printed, 0);

  // The preview generates its own run: the sum starts again and comes to
  // the same.
  screen->total_produtos() = -1;
  preview([&](QDialog& d) {
    d.show();
    // Activating the window and processing events lets the preview window show and handle its
    // pending events before it is hidden and rejected.
    QApplication::setActiveWindow(&d);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    QApplication::processEvents();
    d.hide();
  });
  EXPECT_TRUE(errors.empty());
  EXPECT_DOUBLE_EQ(screen->total_produtos(), printed);
  EXPECT_FALSE(req().Q_NotasItens.active());
}

}  // namespace
}  // namespace trevo::test
