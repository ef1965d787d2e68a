/*
 * A filter form for the incoming-invoice report. Leaving a code field looks up its name into a
 * label, with 0 or empty meaning all; F3 or a lookup button opens a search dialog, writes its
 * choice to the field and runs that field's exit handler. B_VisualizaClick gathers the fields into
 * nota_entrada::Filtros, lets the request prepare the report and query, then either opens a
 * preview window for this one request or prints, depending on the sender. alive_ and
 * passedThrough_ keep exit handlers from running during teardown or for a focus move the form made
 * itself.
 */
#include "U_Relatorio_Nota_Entrada.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <cmath>

#include "data/U_TREVO.h"
#include "data/statements.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/lookups.h"
#include "platform/report/report.h"
#include "platform/ui/app/guard.h"
#include "platform/ui/app/seams.h"
#include "platform/ui/controls/currency_edit.h"
#include "platform/ui/controls/date_edit.h"
#include "platform/ui/controls/focus.h"
#include "platform/ui/controls/radio_group.h"
#include "ui_U_Relatorio_Nota_Entrada.h"

#include "U_Preview.h"

using namespace trevo;
namespace st = trevo::data::statements;

namespace {

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

std::optional<db::Date> toDbDate(const std::optional<QDate>& d) {
  // An empty date stays empty in the filter.
  if (!d) return std::nullopt;
  return db::Date::fromYmd(d->year(), d->month(), d->day());
}

// A null lookup result clears the label.
QString labelText(const db::Value& v) { return v.isNull() ? QString() : fromStd(v.toText()); }

db::Value buscaValor(const st::BuscaValorArgs& a, const db::Value& key) {
  return data::BuscaValor(a.table, a.column, a.keyColumn, key);
}

// The dialog is created on first use and the same instance is reused afterwards.
TF_PesquisaGlobal& pesquisaGlobal() {
  if (!F_PesquisaGlobal) lookup::createPesquisaGlobal();
  return *F_PesquisaGlobal;
}

TF_PesquisaGlobal2& pesquisaGlobal2() {
  if (!F_PesquisaGlobal2) lookup::createPesquisaGlobal2();
  return *F_PesquisaGlobal2;
}

// The basic lookup over one of the screen's statements.
db::Value pesquisa(const st::Lines& statement, int resultField) {
  TF_PesquisaGlobal& dlg = pesquisaGlobal();
  // The dialog is shared, so its SQL is cleared and rebuilt from the statement on every call;
  // callers treat a null result as no choice.
  dlg.Query.clearSql();
  for (const std::string& line : statement) dlg.Query.addLine(line);
  dlg.ResultField = resultField;
  dlg.WordSearch = true;
  return dlg.Open();
}

}  // namespace

TF_Relatorio_Nota_Entrada::TF_Relatorio_Nota_Entrada(QWidget* parent,
                                                     const nota_entrada::LayoutsFactory& layouts)
    : TF_Print_Form(parent), ui_(new Ui::TF_Relatorio_Nota_Entrada) {
  setObjectName(QStringLiteral("F_Relatorio_Nota_Entrada"));
  setWindowTitle(QStringLiteral("Notas Entrada"));
  // The generated widgets go into the base form's client area.
  ui_->setupUi(clientArea());

  const QIcon lupa = style()->standardIcon(QStyle::SP_FileDialogContentsView);
  for (QToolButton* b : {ui_->b_empresa, ui_->b_fornecedor, ui_->SpeedButton1, ui_->SpeedButton2}) {
    b->setIcon(lupa);
    // Lookup buttons are kept out of the focus chain; F3 in their field reaches them instead.
    b->setFocusPolicy(Qt::NoFocus);
  }

  using ui::connectHandler;
  using ui::onExit;
  // A field destroyed with the focus loses it too; that is no exit.
  auto exit = [this](void (TF_Relatorio_Nota_Entrada::*handler)(QObject*), QObject* field) {
    return [this, handler, field] {
      if (alive_) (this->*handler)(field);
    };
  };
  onExit(ui_->Edit4, exit(&TF_Relatorio_Nota_Entrada::CurrencyEdit1Exit, ui_->Edit4));
  onExit(ui_->Edit1, exit(&TF_Relatorio_Nota_Entrada::Edit1Exit, ui_->Edit1));
  onExit(ui_->Edit2, exit(&TF_Relatorio_Nota_Entrada::Edit2Exit, ui_->Edit2));
  onExit(ui_->Edit3, exit(&TF_Relatorio_Nota_Entrada::Edit3Exit, ui_->Edit3));
  onExit(ui_->Edit5, exit(&TF_Relatorio_Nota_Entrada::Edit5Exit, ui_->Edit5));
  connectHandler(ui_->Edit2, &ui::CurrencyEdit::entered, this, [this] { Edit2Enter(ui_->Edit2); });
  // Only the fields with an F3 lookup are filtered; Edit2 has none.
  for (QWidget* w : {static_cast<QWidget*>(ui_->Edit4), static_cast<QWidget*>(ui_->Edit1),
                     static_cast<QWidget*>(ui_->Edit3), static_cast<QWidget*>(ui_->Edit5)})
    w->installEventFilter(this);

  connectHandler(ui_->b_empresa, &QToolButton::clicked, this, [this] { b_empresaClick(ui_->b_empresa); });
  connectHandler(ui_->b_fornecedor, &QToolButton::clicked, this, [this] { b_fornecedorClick(ui_->b_fornecedor); });
  connectHandler(ui_->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(ui_->SpeedButton1); });
  connectHandler(ui_->SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(ui_->SpeedButton2); });
  connectHandler(ui_->ZirconRadioGroup2, &ui::RadioGroup::clicked, this,
                 [this] { ZirconRadioGroup2Click(ui_->ZirconRadioGroup2); });

  // One handler serves both commands; it tells them apart by the sender.
  EventoImprimeFilho = [this](QObject* s) { B_VisualizaClick(s); };

  // The request that prepares each report is built from the given layouts factory.
  request_ = std::make_unique<nota_entrada::NotaEntradaRequest>(layouts);
  setFixedSize(sizeHint());
}

TF_Relatorio_Nota_Entrada::~TF_Relatorio_Nota_Entrada() {
  // Cleared before the widgets go, so exit handlers fired by focus leaving during teardown do
  // nothing.
  alive_ = false;
  for (QWidget* w : {static_cast<QWidget*>(ui_->Edit4), static_cast<QWidget*>(ui_->Edit1),
                     static_cast<QWidget*>(ui_->Edit3), static_cast<QWidget*>(ui_->Edit5)})
    w->removeEventFilter(this);
  // The request is released before the widgets are deleted.
  request_.reset();
  delete ui_;
}

nota_entrada::Filtros TF_Relatorio_Nota_Entrada::filtros() const {
  nota_entrada::Filtros f;
  f.empresa = ui_->Edit4->value();
  f.fornecedor = ui_->Edit1->text().toStdString();
  f.nota = ui_->Edit2->value();
  f.inicial = toDbDate(ui_->DateEdit1->date());
  f.final_ = toDbDate(ui_->DateEdit2->date());
  f.categoria = ui_->Edit3->value();
  f.empenho = ui_->Edit5->value();
  // itemIndex gives -1 when no option is chosen; that value reaches the filter unchanged.
  f.tipo = ui_->ZirconRadioGroup2->itemIndex();
  f.agrupado = ui_->ZirconRadioGroup1->itemIndex();
  f.dadosPatrimonial = ui_->Chk_DadosPatrimonial->isChecked();
  f.vencimentoNota = ui_->Chk_VencimentoNota->isChecked();
  return f;
}

// ------------------------------------------------------------ the request

void TF_Relatorio_Nota_Entrada::B_VisualizaClick(QObject* sender) {
  // The base form's handling runs first; only then are the filters read and prepared.
  TF_Print_Form::B_VisualizaClick(sender);
  const nota_entrada::Prepared p = request_->prepare(filtros());
  switch (p.outcome) {
    case nota_entrada::Outcome::PeriodoInvalido:
    case nota_entrada::Outcome::PeriodoInvertido:
      // Both period errors show a message and send the focus to the initial date, with no report
      // shown.
      ui::showMessage(ui::MessageKind::Error,
                      p.outcome == nota_entrada::Outcome::PeriodoInvalido
                          ? QStringLiteral("Período inicial e/ou final inválido")
                          : QStringLiteral("Período inicial não pode ser maior que o final"),
                      this);
      ui_->DateEdit1->setFocus(Qt::OtherFocusReason);
      return;
    case nota_entrada::Outcome::SemRelatorio:
      // Nothing to show; this path gives no message.
      return;
    case nota_entrada::Outcome::Opened:
      break;
  }
  // Screen for the preview command, Printer for any other sender.
  if (sender == B_Visualiza()) {
    p.report->deviceType = QStringLiteral("Screen");
    preview(*p.report, *p.query);
  } else {
    // The query stays open after printing; the next request closes it.
    p.report->deviceType = QStringLiteral("Printer");
    report::print(*p.report);
  }
}

void TF_Relatorio_Nota_Entrada::preview(report::Report& report, db::Query& query) {
  // The window lives for this one request; whatever way it ends, the window
  // is released and the query closed before an error travels on.
  QPointer<TF_Preview> window;
  auto release = [&] {
    if (window) {
      window->hide();
      // Destruction is left to the event loop rather than done here.
      window->deleteLater();
    }
    query.close();
  };
  try {
    window = new TF_Preview(this);
    window->Execute(report);
  } catch (...) {
    release();
    throw;
  }
  release();
}

// ------------------------------------------------------------ company

void TF_Relatorio_Nota_Entrada::CurrencyEdit1Exit(QObject* sender) {
  // A value of 0 means every company.
  if (skipExit(sender)) return;
  if (ui_->Edit4->value() == 0) {
    ui_->Label11->setText(QStringLiteral("< Todas >"));
    return;
  }
  // Looked up by the text the field shows once left (whole number).
  const db::Value nome = buscaValor(st::BuscaEmpresa, db::Value(ui_->Edit4->formattedText().toStdString()));
  ui_->Label11->setText(labelText(nome));
}

void TF_Relatorio_Nota_Entrada::CurrencyEdit1KeyDown(QObject*, int key, Qt::KeyboardModifiers) {
  // Clicking the button runs b_empresaClick through its connection.
  if (key == Qt::Key_F3) ui_->b_empresa->click();
}

void TF_Relatorio_Nota_Entrada::b_empresaClick(QObject* sender) {
  const db::Value v = pesquisaGlobal2().Open(st::PesquisaEmpresa, 1, 2, 1, pgWordSearch);
  if (v.isNull()) return;
  // The handler is called directly, so the label updates without the focus moving.
  ui_->Edit4->setValue(v.toFloat());
  CurrencyEdit1Exit(sender);
}

// ------------------------------------------------------------ supplier

void TF_Relatorio_Nota_Entrada::Edit1Exit(QObject* sender) {
  if (skipExit(sender)) return;
  const QString text = ui_->Edit1->text();
  // An empty field means every supplier.
  if (text.isEmpty()) {
    ui_->Label3->setText(QStringLiteral("<Todos>"));
    return;
  }
  const db::Value nome = buscaValor(st::BuscaFornecedor, db::Value(text.toStdString()));
  if (!nome.isNull()) {
    ui_->Label3->setText(labelText(nome));
    return;
  }
  // The text the user typed stays in the field, so filtros() still sends it though the label shows
  // all.
  ui::showMessage(ui::MessageKind::Information, QStringLiteral("Fornecedor não encontrado no Sistema!"), this);
  ui_->Label3->setText(QStringLiteral("<Todos>"));
}

void TF_Relatorio_Nota_Entrada::Edit1KeyDown(QObject*, int key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_F3) ui_->b_fornecedor->click();
}

void TF_Relatorio_Nota_Entrada::b_fornecedorClick(QObject* sender) {
  // The focus goes to the field first, so the lookup returns to it.
  ui_->Edit1->setFocus(Qt::OtherFocusReason);
  const db::Value v = pesquisa(st::PesquisaFornecedor, 3);
  if (v.isNull()) return;
  ui_->Edit1->setText(fromStd(v.toText()));
  Edit1Exit(sender);
}

// ------------------------------------------------------------ invoice number and period

void TF_Relatorio_Nota_Entrada::Edit2Enter(QObject*) {
  // A specific invoice number replaces the period, so both dates are disabled while it is being
  // typed.
  ui_->DateEdit1->setEnabled(false);
  ui_->DateEdit2->setEnabled(false);
}

void TF_Relatorio_Nota_Entrada::Edit2Exit(QObject* sender) {
  if (skipExit(sender)) return;
  // A number keeps the dates disabled and blanks the label.
  if (ui_->Edit2->value() != 0) {
    ui_->Label8->clear();
    return;
  }
  ui_->Label8->setText(QStringLiteral("< Todas >"));
  ui_->DateEdit1->setEnabled(true);
  ui_->DateEdit2->setEnabled(true);
  // The focus is on its way to another control; taking it to the initial
  // date makes that control lose a focus it never got, and its exit check
  // must not run for that.
  passedThrough_ = QApplication::focusWidget();
  // Nothing is recorded when the focus never left this field.
  if (passedThrough_ == sender) passedThrough_ = nullptr;
  // Clears passedThrough_ on every way out, including an exception from setFocus.
  struct Reset {
    QObject*& p;
    ~Reset() { p = nullptr; }
  } reset{passedThrough_};
  ui_->DateEdit1->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ entry category

void TF_Relatorio_Nota_Entrada::Edit3Exit(QObject* sender) {
  if (skipExit(sender)) return;
  // The code is truncated toward zero: 12.7 gives 12, and 0.4 gives 0, which means all categories.
  const auto codigo = static_cast<std::int64_t>(std::trunc(ui_->Edit3->value()));
  if (codigo == 0) {
    ui_->Label7->setText(QStringLiteral("< todos >"));
    return;
  }
  ui_->Label7->setText(labelText(buscaValor(st::BuscaCategoria, db::Value(codigo))));
}

void TF_Relatorio_Nota_Entrada::Edit3KeyDown(QObject*, int key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_F3) ui_->SpeedButton1->click();
}

void TF_Relatorio_Nota_Entrada::SpeedButton1Click(QObject* sender) {
  ui_->Edit3->setFocus(Qt::OtherFocusReason);
  const db::Value v = pesquisa(st::PesquisaCategoria, 2);
  if (v.isNull()) return;
  ui_->Edit3->setValue(v.toFloat());
  // Runs the exit handler directly so the label follows the lookup.
  Edit3Exit(sender);
}

// ------------------------------------------------------------ commitment ("Conta Contábil")

void TF_Relatorio_Nota_Entrada::Edit5Exit(QObject* sender) {
  if (skipExit(sender)) return;
  // Truncated the same way as the category: 7.9 gives 7, anything below 1 gives all.
  const auto codigo = static_cast<std::int64_t>(std::trunc(ui_->Edit5->value()));
  if (codigo == 0) {
    ui_->Label13->setText(QStringLiteral("< todos >"));
    return;
  }
  ui_->Label13->setText(labelText(buscaValor(st::BuscaEmpenho, db::Value(codigo))));
}

void TF_Relatorio_Nota_Entrada::Edit5KeyDown(QObject*, int key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_F3) ui_->SpeedButton2->click();
}

void TF_Relatorio_Nota_Entrada::SpeedButton2Click(QObject* sender) {
  ui_->Edit5->setFocus(Qt::OtherFocusReason);
  const db::Value v = pesquisa(st::PesquisaEmpenho, 2);
  if (v.isNull()) return;
  ui_->Edit5->setValue(v.toFloat());
  // Runs the exit handler directly so the label follows the lookup.
  Edit5Exit(sender);
}

// ------------------------------------------------------------ report type

void TF_Relatorio_Nota_Entrada::ZirconRadioGroup2Click(QObject*) {
  // RadioGroup also emits for the option already chosen, so clicking it again still clears both
  // checkboxes.
  const bool itens = ui_->ZirconRadioGroup2->itemIndex() == 1;
  ui_->ZirconRadioGroup1->setEnabled(!itens);
  for (QCheckBox* c : {ui_->Chk_DadosPatrimonial, ui_->Chk_VencimentoNota}) {
    // The two checkboxes apply only to option 1 and grouping applies only to the others; every
    // click leaves both boxes unchecked.
    c->setEnabled(itens);
    c->setChecked(false);
  }
}

// ------------------------------------------------------------ keys

bool TF_Relatorio_Nota_Entrada::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    const int key = k->key();
    // Holds every modifier held down, not only Shift.
    const Qt::KeyboardModifiers shift = k->modifiers();
    // The key always goes on to the field.
    ui::runGuarded(watched, [&] {
      if (watched == ui_->Edit4) CurrencyEdit1KeyDown(watched, key, shift);
      else if (watched == ui_->Edit1) Edit1KeyDown(watched, key, shift);
      else if (watched == ui_->Edit3) Edit3KeyDown(watched, key, shift);
      else if (watched == ui_->Edit5) Edit5KeyDown(watched, key, shift);
    });
  }
  // The base form's filter still decides what happens to the event.
  return TF_Print_Form::eventFilter(watched, event);
}
