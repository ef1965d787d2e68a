/*
 * Turns a token stream into a tree of nodes. Comments are dropped or blanked, and quoted
 * identifiers that are plain upper case and not reserved become bare words. Parenthesised runs
 * become Group nodes, dotted identifier chains become Name nodes, and every other token becomes a
 * single-token node. Helpers find the neighbouring significant node by skipping blanks and Scope
 * nodes, trim blanks, and recognise the (+) group.
 */
#include "parse.h"

#include <algorithm>
#include <array>

#include "platform/db/error.h"

namespace trevo::db::sql {

namespace {

// Must start with A–Z or underscore, then only A–Z, digits, _, $ or #: "EMP_ID" passes, while
// "emp" and "1X" fail.
bool plainUpperIdent(std::string_view s) {
  if (s.empty()) return false;
  if (!((s[0] >= 'A' && s[0] <= 'Z') || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
  });
}

bool isIdent(const Token& t) { return t.kind == Tok::Word || t.kind == Tok::QuotedIdent; }

}  // namespace

bool isReserved(std::string_view w) {
  static constexpr std::array<std::string_view, 62> kWords = {
      "SELECT", "FROM",   "WHERE",     "AND",    "OR",     "NOT",      "IS",       "IN",
      "LIKE",   "BETWEEN", "THEN",     "ELSE",   "WHEN",   "END",      "AS",       "ON",
      "BY",     "GROUP",  "ORDER",     "HAVING", "UNION",  "ALL",      "DISTINCT", "EXISTS",
      "ASC",    "DESC",   "JOIN",      "LEFT",   "RIGHT",  "INNER",    "OUTER",    "FULL",
      "CROSS",  "INTO",   "VALUES",    "SET",    "UPDATE", "DELETE",   "INSERT",   "ESCAPE",
      "PARTITION", "OVER", "INTERSECT", "MINUS", "EXCEPT", "NULLS",    "WITH",     "LIMIT",
      "CONNECT", "START", "PRIOR",     "FOR",    "USING",  "NATURAL",  "BEGIN",    "DECLARE",
      "CASE",   "ANY",    "SOME",      "ROWS",   "RANGE",  "UNBOUNDED"};
  // Matches case-insensitively against the listed keywords.
  return std::any_of(kWords.begin(), kWords.end(), [&](std::string_view k) { return equalsIgnoreCase(k, w); });
}

// True for a group whose only non-blank child is "+", as in "( + )"; an empty group is false.
bool Node::isOuterMarker() const {
  if (kind != Kind::Group) return false;
  const Node* only = nullptr;
  for (const Node& k : kids) {
    if (k.isSpace()) continue;
    if (only) return false;
    only = &k;
  }
  return only && only->isPunct("+");
}

std::size_t nextSig(const NodeList& list, std::size_t i) {
  while (i < list.size() && (list[i].isSpace() || list[i].kind == Node::Kind::Scope)) ++i;
  return i;
}

std::size_t prevSig(const NodeList& list, std::size_t i) {
  while (i > 0) {
    --i;
    if (!list[i].isSpace() && list[i].kind != Node::Kind::Scope) return i;
  }
  // Returns npos when nothing significant precedes.
  return std::string_view::npos;
}

// Removes blanks only at the outer level, not inside groups.
NodeList trimmed(NodeList list) {
  while (!list.empty() && list.back().isSpace()) list.pop_back();
  std::size_t b = 0;
  while (b < list.size() && list[b].isSpace()) ++b;
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(b));
  return list;
}

bool allSpace(const NodeList& list) {
  // True for an empty list.
  return std::all_of(list.begin(), list.end(), [](const Node& n) { return n.isSpace(); });
}

NodeList parseTree(const std::vector<Token>& input) {
  // Comments go first: a block comment becomes a blank, a line comment
  // disappears and the line break after it stays, so text never runs into
  // the next line.
  std::vector<Token> toks;
  for (const Token& t : input) {
    if (t.kind == Tok::LineComment) continue;
    if (t.kind == Tok::BlockComment) {
      toks.push_back({Tok::Space, " "});
      continue;
    }
    if (t.kind == Tok::QuotedIdent) {
      std::string name = t.identName();
      // "EMP" quoted means the same as bare EMP, so the quotes go. Mixed-case names or reserved
      // words such as "SELECT" keep them, since unquoting would change their meaning.
      if (plainUpperIdent(name) && !isReserved(name)) {
        toks.push_back({Tok::Word, name});
        continue;
      }
    }
    toks.push_back(t);
  }

  // Each open "(" pushes a list; the bottom list is the top level.
  std::vector<NodeList> stack(1);
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (t.isPunct("(")) {
      stack.emplace_back();
    } else if (t.isPunct(")")) {
      // A ")" with no open "(" before it.
      if (stack.size() < 2) throw DbError("Unbalanced parenthesis in SQL statement");
      Node g;
      g.kind = Node::Kind::Group;
      g.kids = std::move(stack.back());
      stack.pop_back();
      stack.back().push_back(std::move(g));
    } else if (isIdent(t)) {
      Node n;
      n.kind = Node::Kind::Name;
      n.parts.push_back(t);
      // a.b.c, a.*: dots glued to identifiers, no blanks in between
      while (i + 2 < toks.size() && toks[i + 1].isPunct(".") &&
             (isIdent(toks[i + 2]) || toks[i + 2].isPunct("*"))) {
        n.parts.push_back(toks[i + 2]);
        i += 2;
        // A "*" ends the chain, and a dot not followed by a name stays a separate token.
        if (n.parts.back().isPunct("*")) break;
      }
      stack.back().push_back(std::move(n));
    } else {
      Node n;
      // Blanks and punctuation are kept as nodes holding just their token.
      n.tok = t;
      stack.back().push_back(std::move(n));
    }
  }
  // Some "(" was never closed.
  if (stack.size() != 1) throw DbError("Unbalanced parenthesis in SQL statement");
  return std::move(stack.front());
}

}  // namespace trevo::db::sql
