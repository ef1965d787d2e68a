// One listing over a demo database, the way trevo-report runs it, with its
// floor: the query alone (the same statement opened and read, no layout).
//   bench_listings --db URL [--user NAME] --listing data|fornecedor|nota|itens
//                  [--from dd/mm/yyyy --to dd/mm/yyyy] [--due-dates] [--assets]
// Prints one line: rows, pages, query-alone ms, total ms, database ms (query
// plus the sub-list queries the band handlers re-run), its share, peak RSS.
// Run each configuration in a process of its own (run.sh does) so that the
// peak memory is that configuration's.
#include <QApplication>
#include <QDate>
#include <QFile>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/report/report.h"
#include "reports/nota_entrada/request.h"

namespace {

using Clock = std::chrono::steady_clock;
using trevo::nota_entrada::Filtros;
using trevo::nota_entrada::NotaEntradaRequest;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

trevo::db::Date parseDate(const char* s) {
  const QDate d = QDate::fromString(QString::fromLatin1(s), QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) {
    std::cerr << "bad date " << s << "\n";
    std::exit(2);
  }
  return trevo::db::Date::fromYmd(d.year(), d.month(), d.day());
}

// Time spent inside a query's open (and, for the sub-lists, how often).
struct OpenTimer {
  double ms = 0;
  long opens = 0;
  Clock::time_point start;
  void attach(trevo::db::Query& q) {
    auto before = q.beforeOpen;
    auto after = q.afterOpen;
    q.beforeOpen = [this, before](trevo::db::Query& s) {
      start = Clock::now();
      if (before) before(s);
    };
    q.afterOpen = [this, after](trevo::db::Query& s) {
      ms += msSince(start);
      ++opens;
      if (after) after(s);
    };
  }
};

long peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string url, user = "TREVO", listing = "data";  // the demo data's user
  Filtros f;
  f.inicial = trevo::db::Date::fromYmd(1990, 1, 1);
  f.final_ = trevo::db::Date::fromYmd(2099, 12, 31);
  bool floorOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) std::exit(2);
      return argv[++i];
    };
    if (a == "--db") url = next();
    else if (a == "--user") user = next();
    else if (a == "--listing") listing = next();
    else if (a == "--from") f.inicial = parseDate(next());
    else if (a == "--to") f.final_ = parseDate(next());
    else if (a == "--due-dates") f.vencimentoNota = true;
    else if (a == "--assets") f.dadosPatrimonial = true;
    else if (a == "--floor") floorOnly = true;
    else {
      std::cerr << "unknown option " << a << "\n";
      return 2;
    }
  }
  if (url.empty()) {
    std::cerr << "usage: bench_listings --db URL --listing data|fornecedor|nota|itens [--due-dates] [--assets] [--floor]\n";
    return 2;
  }
  if (listing == "data") f.tipo = 0, f.agrupado = 0;
  else if (listing == "fornecedor") f.tipo = 0, f.agrupado = 1;
  else if (listing == "nota") f.tipo = 0, f.agrupado = 2;
  else if (listing == "itens") f.tipo = 1;
  else return 2;

  trevo::db::Database base("Data_Base");
  base.setParams({"SERVER NAME=" + url, "USER NAME=" + user});
  base.open();

  NotaEntradaRequest request;
  OpenTimer mainTimer, subTimer;
  for (trevo::db::Query* q : {&request.Q_NotasData, &request.Q_NotasFornecedor, &request.Q_NotasNota,
                              &request.Q_NotasItens})
    mainTimer.attach(*q);
  subTimer.attach(request.Q_DadosPatrimonial);
  subTimer.attach(request.Q_Vencimentos);

  const auto t0 = Clock::now();
  const trevo::nota_entrada::Prepared p = request.prepare(f);
  if (!p.query) return 1;
  const double queryMs = msSince(t0);
  const std::size_t rows = p.query->recordCount();
  if (floorOnly) {
    std::printf("%-10s rows=%zu query=%.0fms peak=%ldMB\n", listing.c_str(), rows, queryMs, peakRssMb());
    return 0;
  }
  // The opening query's sub-list opens belong to the request, not the layout.
  subTimer.ms = 0;
  subTimer.opens = 0;

  const QString out = QStringLiteral("/tmp/bench_listings_%1.pdf").arg(QString::fromStdString(listing));
  int pages = 0;
  const auto t1 = Clock::now();
  trevo::report::exportPdf(*p.report, out, [&](int n) {
    pages = n;
    return true;
  });
  const double reportMs = msSince(t1);
  QFile::remove(out);

  const double total = queryMs + reportMs;
  const double dbMs = queryMs + subTimer.ms;
  std::printf(
      "%-10s %-9s %-6s rows=%zu pages=%d query=%.0fms total=%.0fms (%.2fx query) db=%.0fms (%.0f%%, %ld sub-list "
      "opens) peak=%ldMB\n",
      listing.c_str(), f.vencimentoNota ? "due-dates" : "-", f.dadosPatrimonial ? "assets" : "-", rows, pages, queryMs,
      total, total / std::max(1.0, queryMs), dbMs, 100.0 * dbMs / std::max(1.0, total), subTimer.opens, peakRssMb());
  return 0;
}
