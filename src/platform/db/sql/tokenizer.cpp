/*
 * Cuts SQL text into tokens in one left-to-right scan. The first one or two characters at each
 * position choose the token kind, and the token then extends as far as that kind allows; each
 * token's text is the exact slice it covers. The ASCII-only case helpers here back the keyword
 * tests used by the later layers. tokenize throws DbError when a block comment, string literal or
 * quoted identifier is never closed.
 */
#include "tokenizer.h"

#include "platform/db/error.h"

namespace trevo::db::sql {

namespace {

// Bytes from 0x80 up count as letters, so the bytes of a multi-byte UTF-8 character stay inside
// one word.
bool identStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
// '$' and '#' may continue an identifier but never start one.
bool identPart(unsigned char c) { return identStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Only ASCII letters change; bytes of multi-byte characters pass through as they are.
std::string upperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string lowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Differing lengths are unequal before any folding; otherwise each byte pair is folded to upper
// case and compared.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool Token::isWord(std::string_view w) const { return kind == Tok::Word && equalsIgnoreCase(text, w); }

// Non-quoted tokens return their text unchanged. For "A""B" the loop copies A, copies the first
// inner quote and steps over its twin, then copies B, giving A"B; the closing quote is never
// reached because the bound stops one short.
std::string Token::identName() const {
  if (kind != Tok::QuotedIdent) return text;
  std::string r;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    r += text[i];
    if (text[i] == '"') ++i;  // "" stands for one quote
  }
  return r;
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  const std::size_t n = s.size();
  std::size_t i = 0;
  auto push = [&](Tok k, std::size_t from, std::size_t to) { out.push_back({k, std::string(s.substr(from, to - from))}); };

  while (i < n) {
    const std::size_t start = i;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // '\0' means "no next character", so the two-character tests below need no bounds check of
    // their own.
    const char next = i + 1 < n ? s[i + 1] : '\0';

    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == '\f' || s[i] == '\v')) ++i;
      push(Tok::Space, start, i);
    } else if (c == '-' && next == '-') {
      while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
      push(Tok::LineComment, start, i);
    } else if (c == '/' && next == '*') {
      const std::size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) throw DbError("Unterminated comment in SQL statement");
      i = end + 2;
      push(Tok::BlockComment, start, i);
    } else if (c == '\'' || c == '"') {
      ++i;
      for (;;) {
        if (i >= n)
          throw DbError(c == '\'' ? "Unterminated string literal in SQL statement"
                                  : "Unterminated quoted identifier in SQL statement");
        if (static_cast<unsigned char>(s[i]) == c) {
          // A doubled quote character continues the literal ('it''s'); a single one ends it. The
          // same loop serves strings and quoted identifiers.
          if (i + 1 < n && static_cast<unsigned char>(s[i + 1]) == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      push(c == '\'' ? Tok::String : Tok::QuotedIdent, start, i);
    } else if (c == ':' && i + 1 < n && identPart(static_cast<unsigned char>(next))) {
      ++i;
      while (i < n && identPart(static_cast<unsigned char>(s[i]))) ++i;
      push(Tok::Param, start, i);
    } else if (identStart(c)) {
      while (i < n && identPart(static_cast<unsigned char>(s[i]))) ++i;
      push(Tok::Word, start, i);
    } else if (digit(c) || (c == '.' && digit(static_cast<unsigned char>(next)))) {
      while (i < n && digit(static_cast<unsigned char>(s[i]))) ++i;
      // A dot followed by another dot is not a decimal point: "1..2" gives Number "1", then
      // punctuation.
      if (i < n && s[i] == '.' && !(i + 1 < n && s[i + 1] == '.')) {
        ++i;
        while (i < n && digit(static_cast<unsigned char>(s[i]))) ++i;
      }
      // The exponent is taken only when digits follow the optional sign; in "1e" the "e" is left
      // to start a Word.
      if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && digit(static_cast<unsigned char>(s[j]))) {
          i = j;
          while (i < n && digit(static_cast<unsigned char>(s[i]))) ++i;
        }
      }
      push(Tok::Number, start, i);
    } else {
      // A listed two-character operator wins over its one-character prefix; anything else,
      // including a stray byte, becomes a one-byte Punct token.
      static constexpr std::string_view two[] = {"||", "<=", ">=", "<>", "!=", ":=", "=>", "::", "^="};
      std::size_t len = 1;
      for (std::string_view t : two)
        if (s.substr(i, 2) == t) len = 2;
      i += len;
      push(Tok::Punct, start, i);
    }
  }
  return out;
}

}  // namespace trevo::db::sql
