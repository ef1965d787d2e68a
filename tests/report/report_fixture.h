#pragma once
// A small invoice listing of the tests' own: three invoices (one of a single
// item, one with a negative quantity, one long enough for several pages), due
// dates for the first invoice only and assets for its single item.
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "platform/report/report.h"

namespace trevo::test {

struct InvoiceFixture {
  InvoiceFixture();

  report::TablePipeline items;
  report::TablePipeline dues;
  report::TablePipeline assets;
  std::unique_ptr<report::Report> layout;
  std::vector<std::string> events;  // handler calls, in order
  int runs = 0;                     // report before-print calls
  double invoiceTotals = 0;
  std::function<void(const std::string& band)> onEvent;  // extra behaviour per event

  // Loads the layout and binds it to the pipelines and recording handlers.
  void load();
};

// Text of a PDF as laid out by poppler, and its page count.
QString pdfText(const QString& path);
int pdfPages(const QString& path);
int pdfImages(const QString& path);

}  // namespace trevo::test
