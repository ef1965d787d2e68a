// The four listings over the fixture database, rendered to PDF and read back
// as text: what prints where, what is counted once, and what the band
// handlers switch on and off.
#include <gtest/gtest.h>

#include <QImage>

#include <map>
#include <regex>
#include <stdexcept>

#include "layouts.h"
#include "listing_support.h"
#include "platform/report/report.h"
#include "request.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

using nota_entrada::Filtros;
using nota_entrada::NotaEntradaReports;
using nota_entrada::NotaEntradaRequest;
using nota_entrada::Outcome;
using nota_entrada::Relatorio;

Filtros january(int tipo, int agrupado = 0) {
  Filtros f;
  f.inicial = ymd(2024, 1, 1);
  f.final_ = ymd(2024, 1, 31);
  f.tipo = tipo;
  f.agrupado = agrupado;
  return f;
}

class Listings : public ::testing::Test {
 protected:
  void SetUp() override {
    openDataBase();
    request = std::make_unique<NotaEntradaRequest>([this](NotaEntradaRequest& r) {
      auto l = std::make_unique<NotaEntradaReports>(r, [this]() -> std::optional<QImage> {
        ++logoCalls;
        if (logoFails) throw std::runtime_error("logo table unreachable");
        QImage img(8, 4, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        return img;
      });
      layouts = l.get();
      return l;
    });
  }

  // Runs the request and writes the listing as the printer would get it.
  PdfText print(const Filtros& f, const std::string& file) {
    const nota_entrada::Prepared p = request->prepare(f);
    EXPECT_EQ(p.outcome, Outcome::Opened);
    if (p.outcome != Outcome::Opened) return {};
    const std::string path = tempPath(file);
    EXPECT_TRUE(report::exportPdf(*p.report, QString::fromStdString(path)));
    return readPdf(path);
  }

  int logoCalls = 0;
  bool logoFails = false;
  NotaEntradaReports* layouts = nullptr;
  std::unique_ptr<NotaEntradaRequest> request;
};

std::vector<std::string> tail(const std::vector<std::string>& v, std::size_t n) {
  return v.size() < n ? v : std::vector<std::string>(v.end() - static_cast<long>(n), v.end());
}

// Lines whose first word is `word` (the sums' captions stand alone at the
// left of their line; "Valor Total" in the captions does not count).
std::vector<std::string> linesStarting(const PdfText& pdf, const std::string& word) {
  std::vector<std::string> out;
  const std::regex re("^\\s*" + word + "\\s");
  for (const std::string& l : pdf.lines())
    if (std::regex_search(l, re)) out.push_back(l);
  return out;
}

// ------------------------------------------------------------ invoice listings

TEST_F(Listings, DateListingCountsEachInvoiceOnceInSubtotalsAndTotal) {
  const PdfText pdf = print(january(0, 0), "data.pdf");
  EXPECT_EQ(pdf.pages, 1);
  EXPECT_EQ(pdf.title, "Relatório");
  EXPECT_EQ(pdf.count("Notas Entrada"), 1);
  EXPECT_EQ(pdf.count("BRAVANTE Software"), 1);
  EXPECT_EQ(pdf.count("Página 1 de 1"), 1);
  EXPECT_EQ(pdf.count("< Todas >"), 3);  // company, invoice, category
  EXPECT_EQ(pdf.count("< Todos >"), 2);  // supplier, commitment

  // Invoice 1001 has three tax groups (nature 1.101, its alone): its own
  // columns print on the first of its lines only.
  const auto rows1001 = pdf.linesWith("1.101");
  ASSERT_EQ(rows1001.size(), 3u);
  for (std::size_t i = 0; i < rows1001.size(); ++i) {
    SCOPED_TRACE(rows1001[i]);
    const bool first = i == 0;
    EXPECT_EQ(rows1001[i].find("1001") != std::string::npos, first);
    EXPECT_EQ(rows1001[i].find(num("1.020,00")) != std::string::npos, first);
    EXPECT_EQ(rows1001[i].find("COOPERATIVA") != std::string::npos, first);
  }
  EXPECT_EQ(pdf.linesWith(num("1.020,00")).size(), 1u);
  EXPECT_EQ(pdf.count("1003 A 2"), 1);
  EXPECT_EQ(pdf.count("7 - FAZENDA SANTA RITA"), 1);

  // Three entry dates; the footers carry the engine's sums of the invoice
  // values and the query's tax sums for the date.
  const auto sub = linesStarting(pdf, "Subtotal");
  ASSERT_EQ(sub.size(), 3u);
  const std::vector<std::vector<std::string>> subIcms = {
      {num("800,00"), num("144,00"), num("150,00"), num("0,00")},
      {num("0,00"), num("0,00"), num("0,00"), num("0,00")},
      {num("500,00"), num("60,00"), num("0,00"), num("0,00")}};
  const std::vector<std::string> subValor = {num("1.270,00"), num("300,00"), num("500,00")};
  for (std::size_t i = 0; i < sub.size(); ++i) {
    EXPECT_NE(sub[i].find("ICMS"), std::string::npos) << sub[i];
    EXPECT_EQ(numbersIn(sub[i]).at(0), subValor[i]) << sub[i];
    EXPECT_EQ(tail(numbersIn(sub[i]), 4), subIcms[i]) << sub[i];
  }
  const auto total = linesStarting(pdf, "Total");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_EQ(numbersIn(total[0]).at(0), num("2.070,00"));
  EXPECT_EQ(tail(numbersIn(total[0]), 4),
            (std::vector<std::string>{num("1.300,00"), num("204,00"), num("150,00"), num("0,00")}));
  const auto ipi = linesStarting(pdf, "IPI");
  ASSERT_EQ(ipi.size(), 4u);  // three groups and the summary
  EXPECT_EQ(numbersIn(ipi[0]), (std::vector<std::string>{num("125,00"), num("12,50"), num("0,00"), num("0,00")}));
  EXPECT_EQ(numbersIn(ipi[3]), (std::vector<std::string>{num("125,00"), num("12,50"), num("0,00"), num("500,00")}));
}

TEST_F(Listings, SupplierListingShowsThePropertyLineOnlyForASupplierWithOne) {
  // Where the handler left the supplier line each time the group header printed.
  struct Seen {
    double top;
    bool propertyShown;
  };
  std::map<std::string, Seen> seen;
  report::Band* header = layouts->ppRelNotasFornecedor().findBand("ppGroupHeaderBand2");
  ASSERT_NE(header, nullptr);
  header->afterPrint = [&](report::Report& r, report::Band*) {
    seen[request->Q_NotasFornecedor.field("CGC").asString()] = {r.object("ppCGC").top, r.object("ppLabel123").visible};
  };

  const PdfText pdf = print(january(0, 1), "fornecedor.pdf");
  EXPECT_EQ(pdf.pages, 1);
  EXPECT_EQ(linesStarting(pdf, "SubTotal").size(), 3u);
  EXPECT_EQ(numbersIn(linesStarting(pdf, "Total").at(0)).at(0), num("2.070,00"));
  EXPECT_EQ(pdf.count("Propriedade"), 1);
  EXPECT_EQ(pdf.linesWith("FAZENDA SANTA RITA").size(), 1u);

  const std::map<std::string, std::pair<double, bool>> expected = {
      {"12.345.678/0001-90", {2.698, false}},  // two invoices, no property
      {"98.765.432/0001-10", {2.698, false}},
      {"45.678.901/0001-23", {1.058, true}}};
  ASSERT_EQ(seen.size(), expected.size());
  for (const auto& [cgc, want] : expected) {
    EXPECT_DOUBLE_EQ(seen.at(cgc).top, want.first) << cgc;
    EXPECT_EQ(seen.at(cgc).propertyShown, want.second) << cgc;
  }
}

TEST_F(Listings, InvoiceNumberListingGroupsByNumber) {
  const PdfText pdf = print(january(0, 2), "nota.pdf");
  EXPECT_EQ(pdf.pages, 1);
  EXPECT_EQ(pdf.count("NÚMERO NOTA"), 4);
  EXPECT_EQ(pdf.count("SÉRIE"), 4);
  EXPECT_EQ(pdf.count("Propriedade"), 0);
  const auto sub = linesStarting(pdf, "Subtotal");
  ASSERT_EQ(sub.size(), 4u);
  EXPECT_EQ(numbersIn(sub[0]).at(0), num("1.020,00"));
  EXPECT_EQ(numbersIn(linesStarting(pdf, "Total").at(0)).at(0), num("2.070,00"));
}

// ------------------------------------------------------------ items listing

TEST_F(Listings, ItemsListingWithoutOptionsPrintsNoDueDatesAndNoAssets) {
  const PdfText pdf = print(january(1), "itens-plain.pdf");
  EXPECT_EQ(pdf.pages, 1);
  EXPECT_EQ(pdf.count("Entrada de Materiais"), 1);
  EXPECT_EQ(pdf.count("Vencimentos:"), 0);
  EXPECT_EQ(pdf.count("10/02/2024"), 0);
  EXPECT_EQ(pdf.count("Stihl"), 0);
  EXPECT_EQ(pdf.count("Descrição"), 0);
  EXPECT_EQ(linesStarting(pdf, "Subtotal").size(), 4u);  // also for the invoice without items
  const auto motosserra = pdf.linesWith("Motosserra");
  ASSERT_EQ(motosserra.size(), 2u);  // invoices 1001 and 1003
  EXPECT_EQ(tail(numbersIn(motosserra[0]), 3),
            (std::vector<std::string>{num("10,0000"), num("12,5000"), num("137,5000")}));
  // The supplier text breaks before the rural property and the memo grows.
  EXPECT_EQ(pdf.linesWith("FAZENDA SANTA RITA").size(), 1u);
  EXPECT_TRUE(pdf.linesWith("FAZENDA SANTA RITA")[0].find("FERRAGENS") == std::string::npos);
}

TEST_F(Listings, ItemsListingWithOptionsPrintsEachInvoicesDueDatesAndEachItemsAssets) {
  Filtros f = january(1);
  f.vencimentoNota = true;
  f.dadosPatrimonial = true;
  const PdfText pdf = print(f, "itens-full.pdf");
  EXPECT_EQ(pdf.count("Vencimentos:"), 4);
  // Invoices 1001 and 1002 both fall due on 10/02.
  const std::map<std::string, int> dueDates = {{"10/02/2024", 2}, {"10/03/2024", 1}, {"15/02/2024", 1},
                                               {"20/02/2024", 1}, {"20/03/2024", 1}, {"20/04/2024", 1}};
  for (const auto& [due, times] : dueDates) EXPECT_EQ(pdf.count(due), times) << due;
  // Assets of the current invoice's item only, under that item.
  EXPECT_EQ(pdf.count("Stihl"), 2);
  EXPECT_EQ(pdf.count("Descrição"), 2);
  const auto lines = pdf.lines();
  auto at = [&](const std::string& needle) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(needle) != std::string::npos) return i;
    return lines.size();
  };
  EXPECT_LT(at("1001"), at("4471"));
  EXPECT_LT(at("4471"), at("1002"));
  EXPECT_LT(at("1003"), at("5210"));
}

TEST_F(Listings, ItemsSummaryIsTheSumOfInvoiceValuesOnPreviewAndOnPrint) {
  Filtros f = january(1);
  ASSERT_EQ(request->prepare(f).outcome, Outcome::Opened);
  report::Report& itens = layouts->ppRelNotasItens();
  // The preview's run, then printing from the preview: a second run.
  report::ReportRun preview(itens);
  preview.generate();
  EXPECT_EQ(itens.object("ppLabel88").text.toStdString(), num("2.070,00"));
  const std::string path = tempPath("itens-print.pdf");
  ASSERT_TRUE(report::exportPdf(itens, QString::fromStdString(path)));
  EXPECT_DOUBLE_EQ(request->total_produtos, 2070.0);
  const PdfText pdf = readPdf(path);
  const auto total = linesStarting(pdf, "Total Geral");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_NE(total[0].find(num("2.070,00")), std::string::npos) << total[0];
}

TEST_F(Listings, NegativeQuantityPrintsSixDecimalsAndAnInvoiceWithoutDueDatesNoCaption) {
  Filtros f;
  f.inicial = ymd(2024, 3, 1);
  f.final_ = ymd(2024, 3, 31);
  f.tipo = 1;
  f.vencimentoNota = true;
  const PdfText pdf = print(f, "itens-march.pdf");
  EXPECT_EQ(pdf.count("3001"), 1);
  EXPECT_EQ(pdf.count("Vencimentos:"), 0);
  const auto item = pdf.linesWith("Adubo");
  ASSERT_EQ(item.size(), 1u);
  // Quantity, unit value and item value; a positive amount keeps four decimals.
  EXPECT_EQ(tail(numbersIn(item[0]), 3),
            (std::vector<std::string>{"-2" + num(",500000"), num("12,5000"), "-31" + num(",250000")}))
      << item[0];
}

// ------------------------------------------------------------ logo

TEST_F(Listings, EachLayoutAsksForTheLogoOnceForTheLifeOfTheScreen) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "logo fails" : "logo found");
    SetUp();  // a new screen
    logoFails = fails;
    for (int run = 0; run < 2; ++run) {
      ASSERT_EQ(request->prepare(january(0, 0)).outcome, Outcome::Opened);
      report::ReportRun(layouts->ppRelNotasData()).generate();
    }
    EXPECT_EQ(logoCalls, 1);
    EXPECT_EQ(layouts->ppRelNotasData().object("ppImage2").tag, 1);
    EXPECT_EQ(layouts->ppRelNotasData().object("ppImage2").picture.isNull(), fails);
    // Another layout has an image of its own.
    ASSERT_EQ(request->prepare(january(1)).outcome, Outcome::Opened);
    report::ReportRun(layouts->ppRelNotasItens()).generate();
    EXPECT_EQ(logoCalls, 2);
    logoCalls = 0;
  }
}

TEST(ListingsLogo, TheCurrentCompanysLogoPrintsInThePageHeader) {
  openDataBase();
  NotaEntradaRequest request;  // the database's logo
  const nota_entrada::Prepared p = request.prepare(january(0, 2));
  ASSERT_EQ(p.outcome, Outcome::Opened);
  const std::string path = tempPath("logo.pdf");
  ASSERT_TRUE(report::exportPdf(*p.report, QString::fromStdString(path)));
  EXPECT_EQ(readPdf(path).images, 1);
}

}  // namespace
}  // namespace trevo::test
