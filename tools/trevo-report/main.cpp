// trevo-report: the incoming-invoice listings without the screen, for
// scheduled and scripted use. It builds the screen's own request object (the
// same statements, layouts and band handlers) from command-line options that
// mirror the screen's filters, and sends the listing to a PDF file or to a
// printer. Usage: docs/trevo-report.md.
#include <QApplication>
#include <QDate>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/U_Datamodule_Library.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/report/report.h"
#include "reports/nota_entrada/request.h"

namespace {

using trevo::nota_entrada::Filtros;
using trevo::nota_entrada::NotaEntradaRequest;
using trevo::nota_entrada::Outcome;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // database, layout or output failure
constexpr int kExitUsage = 2;    // bad options, dates or period

const char* const kUsage =
    "usage: trevo-report --db URL [--user NAME] (--output FILE.pdf | --printer [NAME])\n"
    "                    [--type notas|itens] [--group-by data|fornecedor|nota]\n"
    "                    [--from dd/mm/yyyy --to dd/mm/yyyy] [--invoice N]\n"
    "                    [--company N] [--supplier N] [--category N] [--commitment N]\n"
    "                    [--assets] [--due-dates] [--quiet]\n"
    "The password and the role password come from TREVO_DB_PASSWORD and\n"
    "TREVO_ROLE_PASSWORD, never from the command line.\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string url, user, output;
  bool toPrinter = false;
  QString printerName;
  bool quiet = false;
  Filtros filtros;
};

double number(const std::string& option, const std::string& text, int decimals) {
  bool ok = false;
  const double v = QString::fromStdString(text).trimmed().toDouble(&ok);
  const double scale = std::pow(10.0, decimals);
  if (!ok || !std::isfinite(v) || std::fabs(v * scale - std::round(v * scale)) > 1e-6 * scale)
    throw UsageError(option + ": not a number" + (decimals == 0 ? std::string(" (a whole number)") : std::string()) +
                     ": " + text);
  return v;
}

trevo::db::Date date(const std::string& option, const std::string& text) {
  const QDate d = QDate::fromString(QString::fromStdString(text), QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) throw UsageError(option + ": not a date (dd/mm/yyyy): " + text);
  return trevo::db::Date::fromYmd(d.year(), d.month(), d.day());
}

Options parse(const std::vector<std::string>& args) {
  Options o;
  o.filtros.tipo = 0;
  o.filtros.agrupado = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--db") o.url = value();
    else if (a == "--user") o.user = value();
    else if (a == "--output") o.output = value();
    else if (a == "--printer") {
      o.toPrinter = true;
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.printerName = QString::fromStdString(args[++i]);
    } else if (a == "--type") {
      const std::string& v = value();
      if (v == "notas") o.filtros.tipo = 0;
      else if (v == "itens") o.filtros.tipo = 1;
      else throw UsageError("--type: notas or itens, not " + v);
    } else if (a == "--group-by") {
      const std::string& v = value();
      if (v == "data") o.filtros.agrupado = 0;
      else if (v == "fornecedor") o.filtros.agrupado = 1;
      else if (v == "nota") o.filtros.agrupado = 2;
      else throw UsageError("--group-by: data, fornecedor or nota, not " + v);
    } else if (a == "--from") o.filtros.inicial = date(a, value());
    else if (a == "--to") o.filtros.final_ = date(a, value());
    else if (a == "--invoice") {
      // On the screen a negative number reuses the period of the screen's
      // previous request; a single run has none, so it could only select
      // nothing.
      o.filtros.nota = number(a, value(), 0);
      if (o.filtros.nota < 0) throw UsageError("--invoice: must not be negative");
    }
    // The screen's company field takes two decimal places.
    else if (a == "--company") o.filtros.empresa = number(a, value(), 2);
    else if (a == "--supplier") {
      // The screen reads anything that is not a number as "every supplier";
      // a script that mistypes a code should hear about it instead.
      const std::string& v = value();
      number(a, v, 0);
      o.filtros.fornecedor = v;
    } else if (a == "--category") o.filtros.categoria = number(a, value(), 0);
    else if (a == "--commitment") o.filtros.empenho = number(a, value(), 0);
    else if (a == "--assets") o.filtros.dadosPatrimonial = true;
    else if (a == "--due-dates") o.filtros.vencimentoNota = true;
    else if (a == "--quiet") o.quiet = true;
    else if (a == "--help" || a == "-h") throw UsageError("");
    else throw UsageError("unknown option " + a);
  }
  if (o.url.empty()) throw UsageError("--db is required");
  if (o.output.empty() == !o.toPrinter) throw UsageError("give either --output FILE.pdf or --printer");
  return o;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

trevo::data::ConnectionSettings settingsOf(const Options& o) {
  trevo::data::ConnectionSettings s;
  s.serverName = o.url;
  s.userName = o.user.empty() ? env("TREVO_DB_USER") : o.user;
  s.password = env("TREVO_DB_PASSWORD");
  s.rolePassword = env("TREVO_ROLE_PASSWORD");
  return s;
}

// The database's wording of a failure, asked on a plain connection of its
// own (the module's login may be what failed). When the database cannot be
// reached the server's text is all there is.
std::string worded(const trevo::data::ConnectionSettings& s, const std::string& message) {
  try {
    trevo::db::Session session("trevo-report-erro");
    trevo::db::Database database("ERRO", session);
    database.setParams({"SERVER NAME=" + s.serverName, "USER NAME=" + s.userName, "PASSWORD=" + s.password});
    trevo::db::Query q("ERRO", session);
    q.setSql({"select trevo.pkg_erro.mensagem_erro(:1) mensagem from dual"});
    q.param("1").setText(message);
    q.open();
    const std::string text = q.isEmpty() ? std::string() : q.field("mensagem").asString();
    return text.empty() ? message : text;
  } catch (...) {
    return message;
  }
}

// Secrets never reach the terminal or a log, whatever a driver puts in its text.
std::string redacted(std::string text, const trevo::data::ConnectionSettings& s) {
  for (const std::string* secret : {&s.password, &s.rolePassword}) {
    if (secret->empty()) continue;
    for (std::size_t p; (p = text.find(*secret)) != std::string::npos;) text.replace(p, secret->size(), "***");
  }
  return text;
}

int run(const Options& o, const trevo::data::ConnectionSettings& settings) {
  auto progress = [&](const std::string& line) {
    if (!o.quiet) std::cerr << "trevo-report: " << line << "\n";
  };

  trevo::data::TDataModule_Library dataModule(settings, QCoreApplication::applicationDirPath());
  // The logo in the page header is the current company's: with a company
  // chosen, the session works in that company.
  if (o.filtros.empresa > 0 && std::trunc(o.filtros.empresa) == o.filtros.empresa) {
    std::vector<std::string> params = trevo::data::TDataModule_Library::designTimeParams(settings);
    for (std::string& p : params)
      if (p.rfind("DEFAULT COMPANY=", 0) == 0) p = "DEFAULT COMPANY=" + std::to_string(static_cast<long long>(o.filtros.empresa));
    dataModule.Database1().setParams(params);
  }

  progress("connecting");
  NotaEntradaRequest request;
  progress("running the query");
  const trevo::nota_entrada::Prepared p = request.prepare(o.filtros);
  switch (p.outcome) {
    case Outcome::PeriodoInvalido:
      std::cerr << "trevo-report: Período inicial e/ou final inválido\n";
      return kExitUsage;
    case Outcome::PeriodoInvertido:
      std::cerr << "trevo-report: Período inicial não pode ser maior que o final\n";
      return kExitUsage;
    case Outcome::SemRelatorio:
      std::cerr << "trevo-report: no listing for these options\n";
      return kExitUsage;
    case Outcome::Opened:
      break;
  }
  trevo::report::Report& report = *p.report;
  progress(report.name + ": " + std::to_string(p.query->recordCount()) + " rows");

  if (o.toPrinter) {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
      std::cerr << "trevo-report: no printer is installed\n";
      return kExitFailure;
    }
    if (!o.printerName.isEmpty() && !QPrinterInfo::availablePrinterNames().contains(o.printerName)) {
      std::cerr << "trevo-report: no printer named " << o.printerName.toStdString() << "\n";
      return kExitFailure;
    }
    // Unattended: the chosen (or default) printer, every page, no dialog.
    const QString name = o.printerName;
    trevo::report::setPrintDialog([name](QPrinter& printer, int) {
      if (!name.isEmpty()) printer.setPrinterName(name);
      return true;
    });
    report.deviceType = QStringLiteral("Printer");
    trevo::report::print(report);
    progress("sent to the printer");
    return kExitOk;
  }

  int last = 0;
  trevo::report::exportPdf(report, QString::fromStdString(o.output), [&](int pages) {
    if (pages >= last + 100) {
      last = pages;
      progress(std::to_string(pages) + " pages");
    }
    return true;
  });
  progress("written " + o.output);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Scheduled runs have no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  Options options;
  try {
    options = parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    if (*e.what()) std::cerr << "trevo-report: " << e.what() << "\n";
    std::cerr << kUsage;
    return kExitUsage;
  }
  const trevo::data::ConnectionSettings settings = settingsOf(options);
  try {
    return run(options, settings);
  } catch (const trevo::db::DbError& e) {
    std::cerr << "trevo-report: " << redacted(worded(settings, e.what()), settings) << "\n";
    return kExitFailure;
  } catch (const std::exception& e) {
    std::cerr << "trevo-report: " << redacted(e.what(), settings) << "\n";
    return kExitFailure;
  }
}
