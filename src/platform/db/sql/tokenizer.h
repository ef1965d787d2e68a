#pragma once
// Lexical layer of the statement adapter: Oracle text cut into tokens. Every
// byte of the input belongs to exactly one token, so joining the texts gives
// the input back.
#include <string>
#include <string_view>
#include <vector>

namespace trevo::db::sql {

enum class Tok {
  Space,         // blanks and line breaks
  LineComment,   // "--" up to, not including, the line break
  BlockComment,  // "/* ... */"
  Word,          // identifier or keyword
  QuotedIdent,   // "..." ("" inside stands for one quote)
  String,        // '...' ('' inside stands for one quote)
  Number,
  Param,         // ":name"; text holds the colon, name() the rest
  Punct,         // operators and punctuation, "||", "<=", ":=" as one token
};

struct Token {
  Tok kind = Tok::Space;
  std::string text;

  bool isComment() const { return kind == Tok::LineComment || kind == Tok::BlockComment; }
  bool isTrivia() const { return kind == Tok::Space || isComment(); }
  bool isPunct(std::string_view p) const { return kind == Tok::Punct && text == p; }
  // Case-insensitive keyword test (ASCII).
  bool isWord(std::string_view w) const;
  std::string paramName() const { return text.substr(1); }
  // Identifier with quotes removed ("A""B" -> A"B).
  std::string identName() const;
};

// Throws DbError on an unterminated string, quoted identifier or comment.
std::vector<Token> tokenize(std::string_view sql);

std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace trevo::db::sql
