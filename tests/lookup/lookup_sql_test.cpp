// Statement text work of the lookup dialogs: the comparison built from typed
// text, the basic dialog's search pattern, its title-click surgery, and the
// condition and order regions of the word-search dialogs.
#include <gtest/gtest.h>

#include "lookup/lookup_sql.h"

using namespace trevo::lookup;

// Each case pairs an operator word and typed text with the expected comparison. The typed text is
// trimmed, so "  abc\t" gives '%abc%'. Every single quote is doubled, so 'D''Ávila' stays one
// literal and "' OR 1=1 --" stays inside the quotes. Typed % and _ pass through unescaped, so
// "50%_" under Iniciado becomes '50%_%'.
TEST(Predicado, BuildsTheComparisonAndNeverLetsTypedTextEndTheLiteral) {
  struct Case {
    const char* op;
    const char* value;
    const char* expected;
  } cases[] = {
      {"Contendo", "  abc\t", "LIKE '%abc%' "},
      {"Iniciado", "abc", "LIKE 'abc%' "},
      {"Finalizado", "abc", "LIKE '%abc' "},
      {"=", "12", "= '12' "},
      {"<>", "x", "<> 'x' "},
      {"Contendo", "D'Ávila", "LIKE '%D''Ávila%' "},
      {"=", "' OR 1=1 --", "= ''' OR 1=1 --' "},
      {"Iniciado", "50%_", "LIKE '50%_%' "},  // typed wildcards keep their meaning
      {"Contendo", "", "LIKE '%%' "},
  };
  // The streamed operator and value name the failing case in the gtest output.
  for (const auto& c : cases) EXPECT_EQ(Predicado(c.op, c.value), c.expected) << c.op << " " << c.value;
}

// Only ASCII letters are upper-cased: in "ótica" the ó stays while "tica" becomes "TICA".
// Surrounding whitespace, including the newline, is removed before the mode adds its wildcards.
// Empty text gives "%%" for a contains search and a single "%" for a starts-with search.
TEST(SearchPattern, UpperCasesOnlyAtoZTrimsAndAppliesTheMode) {
  EXPECT_EQ(searchPattern("  silva \n", SearchMode::IniciadoPor), "SILVA%");
  EXPECT_EQ(searchPattern("ótica", SearchMode::Conteudo), "%óTICA%");  // the accented letter stays
  EXPECT_EQ(searchPattern("sul", SearchMode::FinalizadoPor), "%SUL");
  EXPECT_EQ(searchPattern("", SearchMode::Conteudo), "%%");
  EXPECT_EQ(searchPattern("", SearchMode::IniciadoPor), "%");
}

// The line break after the condition is consumed and the order clause is appended on that line,
// with WHERE rewritten in lower case. Each later call gets a "\n" appended because the statement
// is expected to end in a line break. Clicking the same title goes ASC, DESC, ASC, and the
// trailing comment marker records the current direction. Clicking another title while one is DESC
// starts the new title at ASC and drops the old order.
TEST(OrderByTitle, AlternatesDirectionOnOneTitleAndKeepsTheCondition) {
  std::string text =
      "SELECT razao_social \"Razão Social\", CODIGO_FORNECEDOR \"Código\"\n  FROM TREVO_MAT.Fornecedor\n"
      " WHERE razao_social like :wordsearch \n";
  const std::string first = orderByTitle(text, "Razão Social");
  EXPECT_EQ(first,
            "SELECT razao_social \"Razão Social\", CODIGO_FORNECEDOR \"Código\"\n  FROM TREVO_MAT.Fornecedor\n "
            " where razao_social like :wordsearch order by \"Razão Social\" ASC /* ORDER ASC */");
  const std::string second = orderByTitle(first + "\n", "Razão Social");
  EXPECT_NE(second.find("where razao_social like :wordsearch order by \"Razão Social\" DESC /* ORDER DESC */"),
            std::string::npos);
  const std::string third = orderByTitle(second + "\n", "Razão Social");
  EXPECT_NE(third.find("like :wordsearch order by \"Razão Social\" ASC /* ORDER ASC */"), std::string::npos);
  const std::string other = orderByTitle(second + "\n", "Código");
  EXPECT_NE(other.find("like :wordsearch order by \"Código\" ASC /* ORDER ASC */"), std::string::npos);
  EXPECT_EQ(other.find("Razão Social\" DESC"), std::string::npos);
}

// With no WHERE and no existing order, the clause follows the last line break after one space.
// Double quotes inside a title are doubled when it is quoted again, so Say "hi" becomes "Say
// ""hi""".
TEST(OrderByTitle, WithoutWhereOrOrderAppendsAfterTheFinalLineBreak) {
  EXPECT_EQ(orderByTitle("SELECT a \"A\"\n  FROM t\n", "A"),
            "SELECT a \"A\"\n  FROM t\n order by \"A\" ASC /* ORDER ASC */");
  EXPECT_EQ(orderByTitle("SELECT a \"Say \"\"hi\"\"\" FROM t\n", "Say \"hi\""),
            "SELECT a \"Say \"\"hi\"\"\" FROM t\n order by \"Say \"\"hi\"\"\" ASC /* ORDER ASC */");
}

// The condition line goes right after the WHERE marker (index 4), and the order line goes after
// the ORDER BY marker. Upper wraps the column in UPPER() and upper-cases the value, so x'y becomes
// 'X''Y'. Lower uses LOWER() but changes only ASCII letters, so "ÁB" becomes 'Áb'. Identical
// leaves both the column and the value as typed.
TEST(Regions, SearchAndOrderRewriteOnlyTheirOwnRegion) {
  const std::vector<std::string> base{"SELECT * FROM (", "select 1 \"A\" from dual", ")",
                                      "/* Clausula WHERE */", "/* Clausula ORDER BY */"};
  auto searched = withSearch(base, "A", LetterCase::Upper, "Contendo", "x'y");
  EXPECT_EQ(searched, (std::vector<std::string>{"SELECT * FROM (", "select 1 \"A\" from dual", ")",
                                                "/* Clausula WHERE */", "WHERE UPPER(\"A\") LIKE '%X''Y%' ",
                                                "/* Clausula ORDER BY */"}));
  // The order is appended as the last line, and the search line at index 4 must survive unchanged.
  auto ordered = withOrder(searched, "A");
  EXPECT_EQ(ordered.back(), "ORDER BY \"A\"");
  EXPECT_EQ(ordered[4], searched[4]) << "a title click keeps the filter";
  auto again = withSearch(ordered, "A", LetterCase::Lower, "=", "ÁB");
  EXPECT_EQ(again[4], "WHERE LOWER(\"A\") = 'Áb' ");
  EXPECT_EQ(again.size(), ordered.size()) << "the old condition is replaced, not added to";
  EXPECT_EQ(again.back(), "ORDER BY \"A\"") << "a search keeps the order";
  EXPECT_EQ(withSearch(base, "A", LetterCase::Identical, "=", "Ab")[4], "WHERE \"A\" = 'Ab' ");
}
