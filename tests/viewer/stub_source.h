#pragma once
// A page source of the tests' own: numbered pages that are generated one per
// step, each painted with a black box at a known place (in millimetres), and
// optionally failing when a given page is generated.
#include <QPainter>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/ui/viewer/page_source.h"

namespace trevo::test {

struct StubSource : ui::PageSource {
  explicit StubSource(int pages, QSizeF sizeMm = {210, 297}) : total(pages), size(sizeMm), paints(pages, 0) {}

  void start() override {
    ++starts;
    generated = 0;
  }
  bool step(int pages) override {
    for (int i = 0; i < pages && generated < total; ++i) {
      if (failAtPage == generated + 1) throw std::runtime_error("falha na página");
      ++generated;
    }
    return generated < total;
  }
  void ensurePage(int index) override {
    while (generated <= index && step(1)) {
    }
  }
  void generateAll() override {
    while (step(1)) {
    }
  }
  bool complete() const override { return generated == total; }
  int pageCount() const override { return generated; }
  QSizeF pageSizeMm() const override { return size; }
  void paintPage(int index, QPainter& p) const override {
    ++paints.at(static_cast<std::size_t>(index));
    p.fillRect(QRectF(10, 10, 50, 20), Qt::black);
  }
  bool print(QWidget*) override {
    printedComplete = complete();
    ++prints;
    return true;
  }

  int total;
  QSizeF size;
  int generated = 0;
  int starts = 0;
  int failAtPage = -1;
  int prints = 0;
  bool printedComplete = false;
  mutable std::vector<int> paints;
};

}  // namespace trevo::test
