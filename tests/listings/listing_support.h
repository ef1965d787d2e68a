#pragma once
// Shared by the listing tests: the fixture database with one more invoice
// (March 2024, a negative item quantity, no due dates), "Data_Base" opened
// on it, and PDF files read back as text.
#include <string>
#include <vector>

#include "platform/db/value.h"

namespace trevo::test {

// Builds the database once per process; returns its URL.
const std::string& listingsDatabaseUrl();

// Opens "Data_Base" of the default session on the listings database, with
// the session's current company set to 1.
void openDataBase();

struct PdfText {
  std::string text;  // pdftotext -layout
  int pages = 0;
  std::string title;
  int images = 0;
  std::vector<std::string> lines() const;
  // Lines holding `needle`.
  std::vector<std::string> linesWith(const std::string& needle) const;
  int count(const std::string& needle) const;
};

PdfText readPdf(const std::string& path);

// An amount written the Brazilian way ("1.020,00") in the separators of the
// default locale (the system's number settings unless set), which the listings follow.
std::string num(const std::string& ptBr);

// The numbers of a line, in order, as printed.
std::vector<std::string> numbersIn(const std::string& line);

db::Date ymd(int y, int m, int d);

}  // namespace trevo::test
