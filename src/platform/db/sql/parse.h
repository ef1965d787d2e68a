#pragma once
// Parser layer: tokens grouped into a tree. Parentheses become groups,
// dotted names become one name node, comments are dropped (their line
// breaks stay as blanks), and quoted identifiers that are plain upper-case
// names become ordinary words. No statement-level meaning is given here.
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer.h"

namespace trevo::db::sql {

struct Node {
  enum class Kind {
    Leaf,   // tok: space, string, number, parameter, punctuation
    Name,   // parts: one or more identifiers joined by '.' ("*" may end it)
    Group,  // kids: the contents of a parenthesis pair
    Scope,  // no output: the correlation names of the query block it starts
  };
  Kind kind = Kind::Leaf;
  Token tok;
  std::vector<Token> parts;
  std::vector<Node> kids;
  std::vector<std::string> names;  // Scope: upper-cased correlation names
  bool isTable = false;            // Name: a table or view reference

  bool isSpace() const { return kind == Kind::Leaf && tok.kind == Tok::Space; }
  bool isPunct(std::string_view p) const { return kind == Kind::Leaf && tok.isPunct(p); }
  // A one-part unquoted name equal to w, ignoring case.
  bool isKeyword(std::string_view w) const {
    return kind == Kind::Name && parts.size() == 1 && parts[0].isWord(w);
  }
  bool isGroup() const { return kind == Kind::Group; }
  // The Oracle outer-join marker "(+)".
  bool isOuterMarker() const;

  static Node leaf(Tok k, std::string text) { Node n; n.tok = {k, std::move(text)}; return n; }
  static Node space(std::string text = " ") { return leaf(Tok::Space, std::move(text)); }
  // Text written out as it stands (keywords the rewriting adds, with their
  // blanks); unlike a blank it is never skipped when looking for the next
  // token.
  static Node raw(std::string text) { return leaf(Tok::Punct, std::move(text)); }
  static Node word(std::string text) {
    Node n;
    n.kind = Kind::Name;
    n.parts.push_back({Tok::Word, std::move(text)});
    return n;
  }
};

using NodeList = std::vector<Node>;

// Throws DbError on unbalanced parentheses.
NodeList parseTree(const std::vector<Token>& tokens);

// Words that never start an operand or serve as an alias.
bool isReserved(std::string_view word);

// Index of the first non-blank node at or after i (list.size() if none).
std::size_t nextSig(const NodeList& list, std::size_t i);
// Index of the last non-blank node before i, or npos.
std::size_t prevSig(const NodeList& list, std::size_t i);

// Splits at top-level nodes for which sep() is true (separators dropped).
template <class F>
std::vector<NodeList> splitList(const NodeList& list, F sep) {
  std::vector<NodeList> out(1);
  for (const Node& n : list) {
    if (sep(n)) out.emplace_back();
    else out.back().push_back(n);
  }
  return out;
}

// Removes leading and trailing blanks.
NodeList trimmed(NodeList list);
bool allSpace(const NodeList& list);

}  // namespace trevo::db::sql
