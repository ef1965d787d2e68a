/*
 * Translates Oracle statement text into PostgreSQL or SQLite text. translate tokenizes, records
 * parameter names in order of first appearance, builds the tree and passes it to
 * translateStatement, which routes PL/SQL blocks, SET ROLE and ordinary statements. Ordinary
 * statements take two passes: walk restructures every SELECT block in place (outer-join markers to
 * LEFT JOINs, ROWNUM to LIMIT, optional-filter rewrite, FROM aliases) and prefixes each block with
 * a Scope node; then Emitter writes the tree as text, rewriting Oracle functions, || chains,
 * parameters and dotted names. Both passes share one Ctx holding the target, the parameter list,
 * the stack of correlation-name scopes and the generated-alias counter.
 */
#include "translate.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "parse.h"
#include "platform/db/error.h"
#include "tokenizer.h"

namespace trevo::db::sql {

namespace {

constexpr std::size_t npos = std::string_view::npos;

struct Ctx {
  Dialect target;
  // A parameter's position here plus one is its placeholder number.
  std::vector<std::string> params;               // upper-cased names
  // Emitter pushes a level for each parenthesis or call; a Scope node overwrites the innermost
  // level.
  std::vector<std::vector<std::string>> scopes;  // correlation names per nesting level
  // Counts over the whole statement, so generated ora_viewN aliases never repeat.
  int views = 0;

  bool pg() const { return target == Dialect::Postgres; }
};

bool isKw(const Node& n, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return n.isKeyword(w); });
}

std::string partName(const Token& t) { return t.identName(); }

// ---------------------------------------------------------------------------
// Restructuring of query blocks
// ---------------------------------------------------------------------------

void walk(NodeList& list, Ctx& c);

// Only top-level nodes are checked; a marker nested inside a deeper group is not seen.
bool containsOuterMarker(const NodeList& list) {
  return std::any_of(list.begin(), list.end(), [](const Node& n) { return n.isOuterMarker(); });
}

// Top-level conjuncts of a condition. The AND of "BETWEEN x AND y" is no
// separator.
std::vector<NodeList> splitAnd(const NodeList& cond) {
  // Nested parentheses are single Group nodes, so only this level is split: "a BETWEEN 1 AND 2 AND
  // b = 3" gives the two parts "a BETWEEN 1 AND 2" and "b = 3".
  std::vector<NodeList> out(1);
  bool inBetween = false;
  for (const Node& n : cond) {
    if (n.isKeyword("BETWEEN")) inBetween = true;
    if (n.isKeyword("AND")) {
      if (inBetween) {
        inBetween = false;
      } else {
        out.emplace_back();
        continue;
      }
    }
    out.back().push_back(n);
  }
  return out;
}

bool sameName(const Node& a, const Node& b) {
  // Parts must agree in count, token kind and ASCII text ignoring case; isWord fails for any part
  // that is not a plain word, so names with quoted parts never match.
  if (a.kind != Node::Kind::Name || b.kind != Node::Kind::Name || a.parts.size() != b.parts.size()) return false;
  for (std::size_t i = 0; i < a.parts.size(); ++i)
    if (a.parts[i].kind != b.parts[i].kind || !a.parts[i].isWord(b.parts[i].text)) return false;
  return true;
}

bool sameParam(const Node& a, const Node& b) {
  // A temporary Word token reuses the case-insensitive compare, so :p and :P count as the same
  // parameter.
  return a.kind == Node::Kind::Leaf && b.kind == Node::Kind::Leaf && a.tok.kind == Tok::Param &&
         b.tok.kind == Tok::Param && Token{Tok::Word, a.tok.paramName()}.isWord(b.tok.paramName());
}

// The optional-filter idiom "COL = DECODE(:P, 0, COL, :P)". PostgreSQL folds
// it, with :P = 0, into "col = col::bigint", estimates that at half a percent
// and plans the whole report for a handful of rows. The same condition
// written as "(:P = 0 AND COL IS NOT NULL OR COL = :P)" selects the same rows
// (a null :P still selects none) and is estimated for what it is.
std::optional<NodeList> optionalFilter(const NodeList& cond) {
  // Blanks and comments are dropped so that the shape test counts only the four significant nodes:
  // name, "=", DECODE and its group.
  NodeList sig;
  for (const Node& n : cond)
    if (!n.isSpace() && !(n.kind == Node::Kind::Leaf && n.tok.isComment())) sig.push_back(n);
  if (sig.size() != 4 || sig[0].kind != Node::Kind::Name || !sig[1].isPunct("=") || !sig[2].isKeyword("DECODE") ||
      !sig[3].isGroup())
    return std::nullopt;
  std::vector<NodeList> a = splitList(sig[3].kids, [](const Node& n) { return n.isPunct(","); });
  if (a.size() != 4) return std::nullopt;
  // Each argument must be one node after trimming, so any expression argument leaves the condition
  // as written.
  for (auto& arg : a) {
    arg = trimmed(arg);
    if (arg.size() != 1) return std::nullopt;
  }
  const Node &p = a[0][0], &zero = a[1][0], &col = a[2][0], &p2 = a[3][0];
  if (!sameParam(p, p2) || !sameName(sig[0], col) || zero.kind != Node::Kind::Leaf || zero.tok.kind != Tok::Number ||
      zero.tok.text != "0")
    return std::nullopt;
  // With COL a.x and :P the result reads "((:P = 0 AND a.x IS NOT NULL) OR a.x = :P)"; the
  // parameter nodes become placeholders only when emitted.
  return NodeList{Node::raw("(("), p, Node::raw(" = 0 AND "), sig[0], Node::raw(" IS NOT NULL) OR "), sig[0],
                  Node::raw(" = "), p, Node::raw(")")};
}

bool hasTopLevelOr(const NodeList& list) {
  return std::any_of(list.begin(), list.end(), [](const Node& n) { return n.isKeyword("OR"); });
}

// A parenthesised AND group holding outer-join conditions is opened up, so
// that its conditions can move into the join clauses.
std::vector<NodeList> conjuncts(const NodeList& cond) {
  std::vector<NodeList> out;
  for (NodeList& part : splitAnd(cond)) {
    NodeList t = trimmed(part);
    if (t.size() == 1 && t[0].isGroup() && !hasTopLevelOr(t[0].kids)) {
      bool marker = containsOuterMarker(t[0].kids);
      if (!marker)
        for (const NodeList& inner : splitAnd(t[0].kids))
          if (containsOuterMarker(trimmed(inner)) ||
              (trimmed(inner).size() == 1 && trimmed(inner)[0].isGroup() && containsOuterMarker(trimmed(inner)[0].kids)))
            marker = true;
      if (marker) {
        for (NodeList& inner : conjuncts(t[0].kids)) out.push_back(std::move(inner));
        continue;
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

// "ROWNUM <= n" / "ROWNUM < n" / "ROWNUM = 1": the row limit it states.
std::optional<long long> rownumLimit(const NodeList& conj) {
  // Exactly three significant nodes with ROWNUM first and a number last: "ROWNUM < 10" gives 9,
  // "ROWNUM = 1" gives 1. "ROWNUM = 2", "ROWNUM > n" or "10 >= ROWNUM" give nothing, the condition
  // stays, and emitting ROWNUM later throws.
  std::vector<const Node*> sig;
  for (const Node& n : conj)
    if (!n.isSpace()) sig.push_back(&n);
  if (sig.size() != 3 || !sig[0]->isKeyword("ROWNUM") || sig[2]->kind != Node::Kind::Leaf ||
      sig[2]->tok.kind != Tok::Number)
    return std::nullopt;
  long long n = std::stoll(sig[2]->tok.text);
  if (sig[1]->isPunct("<=")) return n;
  if (sig[1]->isPunct("<")) return n - 1;
  if (sig[1]->isPunct("=") && n == 1) return 1;
  return std::nullopt;
}

struct FromItem {
  NodeList nodes;
  // Filled from correlationOf after markFrom has run, so generated aliases are already present.
  std::string corr;  // upper-cased correlation name
};

// Marks the table references of a FROM clause, names the ones the target
// needs named, and collects the correlation names.
void markFrom(NodeList& range, Ctx& c, std::vector<std::string>& corr) {
  // expect is true at the start and after each comma or JOIN; only there is a non-reserved name
  // taken as a table reference and a group as a subquery. A following alias, with or without AS,
  // is recorded and skipped; ON conditions are passed over until the next JOIN or comma.
  bool expect = true;
  for (std::size_t i = 0; i < range.size(); ++i) {
    Node& n = range[i];
    if (n.isSpace()) continue;
    if (!expect) {
      if (n.isPunct(",") || n.isKeyword("JOIN")) expect = true;
      continue;
    }
    expect = false;
    const bool table = n.kind == Node::Kind::Name && !isReserved(partName(n.parts[0]));
    // A reserved word at an expected position is neither table nor subquery and is left alone.
    if (!table && !n.isGroup()) continue;
    if (table) n.isTable = true;
    std::size_t j = nextSig(range, i + 1);
    if (j < range.size() && range[j].isKeyword("AS")) j = nextSig(range, j + 1);
    if (j < range.size() && range[j].kind == Node::Kind::Name && range[j].parts.size() == 1 &&
        !isReserved(partName(range[j].parts[0]))) {
      corr.push_back(upperAscii(partName(range[j].parts[0])));
      i = j;
      continue;
    }
    // Without an alias a subquery gets a generated one, a table contributes its last name part,
    // and under SQLite a schema-qualified table also gets that last part inserted as its alias.
    std::string alias;
    if (n.isGroup()) {
      alias = "ora_view" + std::to_string(++c.views);  // PostgreSQL insists on a name
    } else {
      corr.push_back(upperAscii(partName(n.parts.back())));
      // SQLite folds the schema into the table name; the bare name keeps
      // working as qualifier (empresa.codigo_empresa).
      if (c.target == Dialect::SQLite && n.parts.size() >= 2) alias = partName(n.parts.back());
    }
    if (!alias.empty()) {
      if (n.isGroup()) corr.push_back(upperAscii(alias));
      // A blank and the alias word go in right after the item; i skips both so the inserted word
      // is not read as a new item.
      range.insert(range.begin() + static_cast<std::ptrdiff_t>(i) + 1, {Node::space(), Node::word(alias)});
      i += 2;
    }
  }
}

std::string correlationOf(const NodeList& item) {
  // The last name wins: a table reference gives its last part, and a later one-part name (the
  // alias) replaces it, so "hr.emp e" yields E and "hr.emp" yields EMP.
  std::string last;
  for (const Node& n : item) {
    if (n.kind != Node::Kind::Name) continue;
    if (n.isTable) last = upperAscii(partName(n.parts.back()));
    else if (n.parts.size() == 1 && !n.isKeyword("AS")) last = upperAscii(partName(n.parts[0]));
  }
  return last;
}

// Collects the first part of every dotted name, descending into groups; duplicates are kept.
void collectQualifiers(const NodeList& list, std::vector<std::string>& out) {
  for (const Node& n : list) {
    if (n.kind == Node::Kind::Name && n.parts.size() >= 2) out.push_back(upperAscii(partName(n.parts[0])));
    if (n.isGroup()) collectQualifiers(n.kids, out);
  }
}

NodeList withoutMarkers(const NodeList& conj) {
  NodeList out;
  for (const Node& n : conj) {
    // The blanks before the marker go with it, so "b.x (+)" becomes "b.x".
    if (n.isOuterMarker()) {
      while (!out.empty() && out.back().isSpace()) out.pop_back();
      continue;
    }
    out.push_back(n);
  }
  return trimmed(out);
}

void append(NodeList& to, const NodeList& from) { to.insert(to.end(), from.begin(), from.end()); }

// Splits one query block into head (select list), FROM range, WHERE range and tail, rewrites them,
// and returns them behind a Scope node carrying the block's correlation names. A block without
// FROM comes back unchanged and without a Scope node, so the innermost scope level keeps what it
// had.
NodeList processBlock(NodeList blk, Ctx& c) {
  // Clause boundaries at this level.
  auto isClause = [](const NodeList& l, std::size_t i) {
    // Subqueries are Group nodes, so keywords found at this level belong to this block alone.
    return isKw(l[i], {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "CONNECT", "START", "WINDOW", "LIMIT", "FOR"});
  };
  std::size_t fromPos = npos, wherePos = npos;
  for (std::size_t i = 0; i < blk.size(); ++i) {
    if (fromPos == npos && blk[i].isKeyword("FROM")) fromPos = i;
    else if (wherePos == npos && blk[i].isKeyword("WHERE")) wherePos = i;
  }
  auto clauseEnd = [&](std::size_t start) {
    std::size_t i = start + 1;
    while (i < blk.size() && !isClause(blk, i)) ++i;
    return i;
  };

  std::vector<std::string> corr;
  NodeList head, fromRange, whereRange, tail;
  std::size_t fromEnd = fromPos == npos ? npos : clauseEnd(fromPos);
  std::size_t whereEnd = wherePos == npos ? npos : clauseEnd(wherePos);
  if (fromPos == npos) return blk;

  head.assign(blk.begin(), blk.begin() + static_cast<std::ptrdiff_t>(fromPos));
  fromRange.assign(blk.begin() + static_cast<std::ptrdiff_t>(fromPos) + 1, blk.begin() + static_cast<std::ptrdiff_t>(fromEnd));
  std::size_t tailStart = fromEnd;
  // WHERE is handled only when the FROM clause ends right at it; otherwise it stays in the tail as
  // written and is not rewritten.
  if (wherePos != npos && wherePos == fromEnd) {
    whereRange.assign(blk.begin() + static_cast<std::ptrdiff_t>(wherePos) + 1, blk.begin() + static_cast<std::ptrdiff_t>(whereEnd));
    tailStart = whereEnd;
  } else {
    wherePos = npos;
  }
  tail.assign(blk.begin() + static_cast<std::ptrdiff_t>(tailStart), blk.end());

  // FROM DUAL: the targets select without a table.
  NodeList fromSig;
  for (const Node& n : fromRange)
    if (!n.isSpace()) fromSig.push_back(n);
  // DUAL alone or with one alias: at most two significant nodes.
  const bool dual = !fromSig.empty() && fromSig.size() <= 2 && fromSig[0].isKeyword("DUAL");

  // A FROM already written with JOIN is not reshaped for (+) markers.
  const bool ansiJoins = std::any_of(fromRange.begin(), fromRange.end(), [](const Node& n) { return n.isKeyword("JOIN"); });
  if (!dual) markFrom(fromRange, c, corr);

  std::optional<long long> limit;
  std::vector<NodeList> conds;
  bool whereChanged = false;
  if (wherePos != npos) {
    conds = conjuncts(whereRange);
    // The optional-filter rewrite applies to PostgreSQL only.
    if (c.pg())
      for (NodeList& cond : conds)
        if (auto rewritten = optionalFilter(cond)) {
          cond = std::move(*rewritten);
          whereChanged = true;
        }
    // Every ROWNUM limit is removed and the smallest kept: "ROWNUM <= 10 AND ROWNUM < 5" gives
    // LIMIT 4.
    for (auto it = conds.begin(); it != conds.end();) {
      if (auto l = rownumLimit(*it)) {
        limit = limit ? std::min(*limit, *l) : *l;
        it = conds.erase(it);
        whereChanged = true;
      } else {
        ++it;
      }
    }
  }

  const bool outer = std::any_of(conds.begin(), conds.end(), containsOuterMarker);
  // A comma-joined FROM with markers is rebuilt: items named by a marker become optional and are
  // LEFT JOINed; the rest stay required.
  if (outer && !ansiJoins && !dual) {
    whereChanged = true;
    std::vector<FromItem> items;
    for (NodeList& part : splitList(fromRange, [](const Node& n) { return n.isPunct(","); })) {
      NodeList t = trimmed(part);
      items.push_back({t, correlationOf(t)});
    }
    struct Optional {
      std::vector<NodeList> on;
      std::vector<std::string> deps;
    };
    std::vector<Optional> opt(items.size());
    std::vector<bool> isOpt(items.size(), false);
    auto itemOf = [&](const std::string& name) -> std::size_t {
      for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k].corr == name) return k;
      return npos;
    };
    std::vector<NodeList> rest;
    for (NodeList& cnd : conds) {
      if (!containsOuterMarker(cnd)) {
        rest.push_back(std::move(cnd));
        continue;
      }
      // The first marker names the optional item through the qualifier just before it: "a.id =
      // b.a_id(+)" makes the item correlated as B optional, depending on A. All conditions marked
      // for one item become its ON clause.
      std::size_t m = 0;
      while (!cnd[m].isOuterMarker()) ++m;
      std::size_t q = prevSig(cnd, m);
      if (q == npos || cnd[q].kind != Node::Kind::Name || cnd[q].parts.size() < 2)
        throw DbError("Outer join marker (+) must follow a qualified column");
      std::size_t k = itemOf(upperAscii(partName(cnd[q].parts[0])));
      if (k == npos) throw DbError("Outer join marker (+) on a table that is not in the FROM list");
      isOpt[k] = true;
      std::vector<std::string> quals;
      collectQualifiers(cnd, quals);
      for (const std::string& qn : quals)
        if (std::size_t d = itemOf(qn); d != npos && d != k) opt[k].deps.push_back(qn);
      opt[k].on.push_back(withoutMarkers(cnd));
    }

    // Required items are joined first, as CROSS JOIN under PostgreSQL and as INNER JOIN ... ON 1=1
    // under SQLite, both the plain product a comma join gives.
    NodeList nf{Node::space()};
    std::vector<std::string> placed;
    bool first = true;
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (isOpt[k]) continue;
      if (!first) {
        nf.push_back(Node::raw(c.pg() ? " CROSS JOIN " : " INNER JOIN "));
      }
      append(nf, items[k].nodes);
      if (!first && !c.pg()) nf.push_back(Node::raw(" ON 1=1"));
      first = false;
      placed.push_back(items[k].corr);
    }
    // When every item carries a marker there is nothing to anchor the LEFT JOINs.
    if (first) throw DbError("Outer join without a required table");
    std::vector<bool> done(items.size(), false);
    // Each round places one optional item whose dependencies are all placed: with c(+) depending
    // on b and b(+) on a, the order is LEFT JOIN b, then LEFT JOIN c. At most one round per item,
    // so the loop ends.
    for (std::size_t round = 0; round < items.size(); ++round) {
      std::size_t pick = npos;
      for (std::size_t k = 0; k < items.size() && pick == npos; ++k) {
        if (!isOpt[k] || done[k]) continue;
        bool ready = std::all_of(opt[k].deps.begin(), opt[k].deps.end(), [&](const std::string& d) {
          return std::find(placed.begin(), placed.end(), d) != placed.end();
        });
        if (ready) pick = k;
      }
      if (pick == npos)  // a cycle: let the server report what it makes of it
        for (std::size_t k = 0; k < items.size() && pick == npos; ++k)
          if (isOpt[k] && !done[k]) pick = k;
      if (pick == npos) break;
      done[pick] = true;
      placed.push_back(items[pick].corr);
      nf.push_back(Node::raw("\nLEFT JOIN "));
      append(nf, items[pick].nodes);
      nf.push_back(Node::raw(" ON "));
      for (std::size_t j = 0; j < opt[pick].on.size(); ++j) {
        if (j) nf.push_back(Node::raw(" AND "));
        append(nf, opt[pick].on[j]);
      }
    }
    nf.push_back(Node::space("\n"));
    fromRange = std::move(nf);
    // Only unmarked conditions remain for WHERE.
    conds = std::move(rest);
  }

  NodeList out;
  Node scope;
  scope.kind = Node::Kind::Scope;
  scope.names = corr;
  // The Scope node leads the block so its names are in force while the select list is emitted too.
  out.push_back(std::move(scope));
  append(out, head);
  if (!dual) {
    out.push_back(blk[fromPos]);
    append(out, fromRange);
  } else {
    // For DUAL the FROM keyword and range are dropped, leaving one blank.
    out.push_back(Node::space());
  }
  if (wherePos != npos) {
    // An unchanged WHERE is copied as written, keeping its layout; a changed one is rebuilt from
    // the conditions joined by "\nAND", and dropped when none remain.
    if (!whereChanged) {
      out.push_back(blk[wherePos]);
      append(out, whereRange);
    } else if (!conds.empty()) {
      out.push_back(Node::word("WHERE"));
      out.push_back(Node::space());
      for (std::size_t j = 0; j < conds.size(); ++j) {
        if (j) out.push_back(Node::raw("\nAND "));
        append(out, trimmed(conds[j]));
      }
      out.push_back(Node::space("\n"));
    }
  }
  append(out, tail);
  // LIMIT goes at the very end of the block, after any ORDER BY in the tail; "ROWNUM < 0" gives
  // -1, which is clamped to 0.
  if (limit) {
    out = trimmed(out);
    out.push_back(Node::raw(" LIMIT " + std::to_string(std::max(0LL, *limit))));
  }
  return out;
}

bool isSetOperator(const Node& n) { return isKw(n, {"UNION", "INTERSECT", "MINUS", "EXCEPT"}); }

// Every top-level SELECT of the list starts a block; set operators end one.
void restructureQuery(NodeList& list, Ctx& c) {
  NodeList out;
  std::size_t i = 0;
  while (i < list.size() && !list[i].isKeyword("SELECT")) out.push_back(list[i++]);
  while (i < list.size()) {
    std::size_t j = i + 1;
    while (j < list.size() && !isSetOperator(list[j])) ++j;
    NodeList blk(list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(j));
    append(out, processBlock(std::move(blk), c));
    i = j;
    while (i < list.size() && !list[i].isKeyword("SELECT")) out.push_back(list[i++]);
  }
  list = std::move(out);
}

// This level is restructured before its groups, so outer blocks take ora_view numbers before inner
// ones, and groups added by processBlock are visited too.
void walk(NodeList& list, Ctx& c) {
  if (std::any_of(list.begin(), list.end(), [](const Node& n) { return n.isKeyword("SELECT"); }))
    restructureQuery(list, c);
  for (Node& n : list)
    if (n.isGroup()) walk(n.kids, c);
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

struct Emitter {
  // Emitting mutates the shared scope stack and reads the parameter list and target.
  Ctx& c;

  // All levels are searched, so a correlation name of an enclosing block still qualifies columns
  // inside nested subqueries.
  bool inScope(const std::string& upperName) const {
    for (const auto& level : c.scopes)
      if (std::find(level.begin(), level.end(), upperName) != level.end()) return true;
    return false;
  }

  // Numbers follow first appearance in the whole text, so ":A, :B, :a" gives $1, $2, $1 under
  // PostgreSQL and ?1, ?2, ?1 under SQLite.
  std::string placeholder(const Token& t) const {
    std::string name = upperAscii(t.paramName());
    auto it = std::find(c.params.begin(), c.params.end(), name);
    const std::size_t idx = static_cast<std::size_t>(it - c.params.begin()) + 1;
    return (c.pg() ? "$" : "?") + std::to_string(idx);
  }

  // With lower set, parts lose their quotes and are lower-cased; otherwise the original text is
  // kept.
  static std::string joinParts(const std::vector<Token>& parts, std::size_t from, std::string_view sep, bool lower) {
    std::string r;
    for (std::size_t i = from; i < parts.size(); ++i) {
      if (i > from) r += sep;
      r += lower ? lowerAscii(partName(parts[i])) : parts[i].text;
    }
    return r;
  }

  // A schema object (table, function, package member) in the target's terms.
  std::string objectName(const std::vector<Token>& parts, bool table) const {
    if (parts.size() == 1) return parts[0].text;
    if (!c.pg()) return joinParts(parts, 0, "__", true);
    if (table || parts.size() == 2) return joinParts(parts, 0, ".", false);
    return lowerAscii(partName(parts[0])) + "." + joinParts(parts, 1, "__", true);
  }

  // call is true when an argument group follows. A dotted name ending in "*" or led by a visible
  // correlation name is a column and kept; any other dotted name is a schema object and, without
  // arguments, gets "()" so it is called, e.g. pkg.c becomes pkg.c().
  std::string nameRef(const Node& n, bool call) const {
    const auto& p = n.parts;
    if (p.size() == 1) {
      const Token& t = p[0];
      if (t.kind == Tok::Word && !call) {
        if (t.isWord("USER")) return c.pg() ? "upper(session_user)" : "ora_user()";
        if (t.isWord("SYSDATE")) return c.pg() ? "localtimestamp(0)" : "datetime('now','localtime')";
        if (t.isWord("MINUS")) return "EXCEPT";
        // A ROWNUM reaching this point was not a limit condition that processBlock could remove.
        if (t.isWord("ROWNUM")) throw DbError("ROWNUM is supported only as \"ROWNUM <= n\" in a WHERE clause");
      }
      return t.text;
    }
    if (p.back().isPunct("*") || inScope(upperAscii(partName(p[0])))) return joinParts(p, 0, ".", false);
    return objectName(p, false) + (call ? "" : "()");
  }

  // --- operands and || chains ---

  static bool operandStart(const Node& n) {
    // CASE starts an operand although it is a reserved word.
    switch (n.kind) {
      case Node::Kind::Group: return true;
      case Node::Kind::Name: return n.parts.size() > 1 || n.isKeyword("CASE") || !isReserved(partName(n.parts[0]));
      case Node::Kind::Leaf:
        return n.tok.kind == Tok::String || n.tok.kind == Tok::Number || n.tok.kind == Tok::Param;
      default: return false;
    }
  }

  // CASE runs to its matching END by depth counting, or to b when unmatched. A name followed by a
  // group is a call and takes the group, plus "OVER (...)" when present; a trailing (+) marker is
  // included.
  static std::size_t operandEnd(const NodeList& l, std::size_t i, std::size_t b) {
    const Node& n = l[i];
    std::size_t end = i + 1;
    if (n.isKeyword("CASE")) {
      int depth = 0;
      for (std::size_t j = i; j < b; ++j) {
        if (l[j].isKeyword("CASE")) ++depth;
        if (l[j].isKeyword("END") && --depth == 0) return j + 1;
      }
      return b;
    }
    if (n.kind == Node::Kind::Name) {
      std::size_t j = nextSig(l, end);
      if (j < b && l[j].isGroup()) {
        end = j + 1;
        std::size_t k = nextSig(l, end);
        if (k < b && l[k].isKeyword("OVER")) {
          std::size_t m = nextSig(l, k + 1);
          if (m < b && l[m].isGroup()) end = m + 1;
        }
      }
    }
    std::size_t k = nextSig(l, end);
    if (k < b && l[k].isOuterMarker()) end = k + 1;
    return end;
  }

  static std::size_t termEnd(const NodeList& l, std::size_t i, std::size_t b) {
    // An optional sign, one operand, then any "*" or "/" operands folded in recursively; npos when
    // no operand starts at i.
    std::size_t j = i;
    if (j < b && (l[j].isPunct("-") || l[j].isPunct("+"))) j = nextSig(l, j + 1);
    if (j >= b || !operandStart(l[j])) return npos;
    std::size_t e = operandEnd(l, j, b);
    for (;;) {
      std::size_t k = nextSig(l, e);
      if (k >= b || !(l[k].isPunct("*") || l[k].isPunct("/"))) break;
      std::size_t te = termEnd(l, nextSig(l, k + 1), b);
      if (te == npos) break;
      e = te;
    }
    return e;
  }

  struct Chain {
    std::vector<std::pair<std::size_t, std::size_t>> terms;
    std::vector<std::string> ops;
    std::size_t end = 0;
    // Only chains holding at least one || are rewritten; plain arithmetic is emitted node by node.
    bool concat() const { return std::find(ops.begin(), ops.end(), "||") != ops.end(); }
  };

  // "+" and "-" sit in the same left-to-right chain as ||: "'x' || n + 1" gives terms 'x', n, 1
  // with operators ||, +.
  static Chain parseChain(const NodeList& l, std::size_t i, std::size_t b) {
    Chain ch;
    std::size_t e = termEnd(l, i, b);
    if (e == npos) return ch;
    ch.terms.push_back({i, e});
    for (;;) {
      std::size_t k = nextSig(l, e);
      if (k >= b || !(l[k].isPunct("||") || l[k].isPunct("+") || l[k].isPunct("-"))) break;
      std::size_t m = nextSig(l, k + 1);
      std::size_t te = m < b ? termEnd(l, m, b) : npos;
      if (te == npos) break;
      ch.ops.push_back(l[k].tok.text);
      ch.terms.push_back({m, te});
      e = te;
    }
    ch.end = e;
    return ch;
  }

  // Oracle's || : nulls count as empty text, numbers and dates print in
  // Oracle's default form. Kept left-associative, so that "a || b" inside
  // "a || b || c" stays the same expression (GROUP BY matches on it).
  std::string emitChain(const NodeList& l, const Chain& ch) {
    auto term = [&](std::size_t k, bool& literal) {
      auto [a, b] = ch.terms[k];
      NodeList t = trimmed(NodeList(l.begin() + static_cast<std::ptrdiff_t>(a), l.begin() + static_cast<std::ptrdiff_t>(b)));
      literal = t.size() == 1 && t[0].kind == Node::Kind::Leaf && t[0].tok.kind == Tok::String;
      return emitList(t, 0, t.size());
    };
    auto asText = [&](const std::string& s, bool literal) {
      return c.pg() && !literal ? "ora_text(" + s + ")" : s;
    };
    bool literal = false;
    std::string acc = term(0, literal);
    bool accLiteral = literal, accIsConcat = false;
    for (std::size_t k = 0; k < ch.ops.size(); ++k) {
      std::string rhs = term(k + 1, literal);
      if (ch.ops[k] == "||") {
        std::string left = accIsConcat ? acc : asText(acc, accLiteral);
        acc = "ora_concat(" + left + ", " + asText(rhs, literal) + ")";
        accIsConcat = true;
      } else {
        acc += " " + ch.ops[k] + " " + rhs;
        accIsConcat = false;
      }
      // After the first operator the accumulated text is no longer a lone literal.
      accLiteral = false;
    }
    return acc;
  }

  // --- function calls ---

  std::vector<std::string> args(const NodeList& kids) {
    std::vector<std::string> out;
    for (const NodeList& a : splitList(kids, [](const Node& n) { return n.isPunct(","); })) {
      NodeList t = trimmed(a);
      out.push_back(emitList(t, 0, t.size()));
    }
    return out;
  }

  static bool isStringLiteral(const NodeList& kids) {
    NodeList t = trimmed(kids);
    return t.size() == 1 && t[0].kind == Node::Kind::Leaf && t[0].tok.kind == Tok::String;
  }
  static bool isNullLiteral(const NodeList& kids) {
    NodeList t = trimmed(kids);
    return t.size() == 1 && t[0].isKeyword("NULL");
  }

  // Arguments get their own scope level, so a subquery's Scope node inside them cannot overwrite
  // the current block's names; inScope still sees the outer levels.
  std::string emitCall(const Node& name, const Node& group) {
    c.scopes.emplace_back();
    std::string r = emitCallInner(name, group);
    c.scopes.pop_back();
    return r;
  }

  std::string emitCallInner(const Node& name, const Node& group) {
    // Only an unqualified, unquoted name is a candidate for the rewrites below.
    const bool builtin = name.parts.size() == 1 && name.parts[0].kind == Tok::Word;
    auto is = [&](std::string_view w) { return builtin && name.parts[0].isWord(w); };
    if (is("DECODE")) {
      auto raw = splitList(group.kids, [](const Node& n) { return n.isPunct(","); });
      if (raw.size() < 3) throw DbError("DECODE needs at least three arguments");
      auto a = args(group.kids);
      // Oracle gives DECODE the type of its first result: text there makes
      // every result text.
      const bool textResult = isStringLiteral(raw[2]);
      auto result = [&](std::size_t k) {
        // Literals and NULL results keep their own form.
        if (!textResult || isStringLiteral(raw[k]) || isNullLiteral(raw[k])) return a[k];
        return "ora_text(" + a[k] + ")";
      };
      std::string r = "CASE";
      std::size_t k = 1;
      // Argument 0 is the expression, then search/result pairs, then an optional default:
      // DECODE(x, 1, 'a', 2, 'b', 'c') becomes CASE WHEN (x) IS NOT DISTINCT FROM (1) THEN 'a'
      // WHEN (x) IS NOT DISTINCT FROM (2) THEN 'b' ELSE 'c' END. The null-safe comparison keeps
      // Oracle's DECODE rule that NULL matches NULL.
      for (; k + 1 < a.size(); k += 2) {
        std::string cmp;
        if (isNullLiteral(raw[k])) cmp = "(" + a[0] + ") IS NULL";
        else cmp = "(" + a[0] + (c.pg() ? ") IS NOT DISTINCT FROM (" : ") IS (") + a[k] + ")";
        r += " WHEN " + cmp + " THEN " + result(k + 1);
      }
      if (k < a.size()) r += " ELSE " + result(k);
      return r + " END";
    }
    if (is("NVL")) {
      auto a = args(group.kids);
      if (a.size() != 2) throw DbError("NVL needs two arguments");
      return "COALESCE(" + a[0] + ", " + a[1] + ")";
    }
    if (is("ROUND")) {
      auto a = args(group.kids);
      if (a.empty() || a.size() > 2) throw DbError("ROUND needs one or two arguments");
      // PostgreSQL's two-argument round takes numeric and int, hence the casts.
      if (c.pg()) return "round((" + a[0] + ")::numeric" + (a.size() == 2 ? ", (" + a[1] + ")::int" : "") + ")";
      return "ora_round(" + a[0] + (a.size() == 2 ? ", " + a[1] : "") + ")";
    }
    if (is("TO_CHAR")) {
      auto a = args(group.kids);
      if (a.size() == 1) return "ora_text(" + a[0] + ")";
      if (a.size() != 2) throw DbError("TO_CHAR needs one or two arguments");
      return (c.pg() ? "to_char(" : "ora_to_char(") + a[0] + ", " + a[1] + ")";
    }
    if (is("CHR")) {
      auto a = args(group.kids);
      if (a.size() != 1) throw DbError("CHR needs one argument");
      return c.pg() ? "chr((" + a[0] + ")::int)" : "char(" + a[0] + ")";
    }
    // Only PostgreSQL rewrites SUBSTR; under SQLite it goes through the generic call below.
    if (is("SUBSTR") && c.pg()) {
      auto a = args(group.kids);
      if (a.size() < 2 || a.size() > 3) throw DbError("SUBSTR needs two or three arguments");
      std::string r = "substr(ora_text(" + a[0] + "), (" + a[1] + ")::int";
      if (a.size() == 3) r += ", (" + a[2] + ")::int";
      return r + ")";
    }
    // Any other call keeps its argument list as emitted text, with the name mapped as a call.
    return nameRef(name, true) + "(" + emitList(group.kids, 0, group.kids.size()) + ")";
  }

  // --- nodes and lists ---

  std::size_t emitNode(const NodeList& l, std::size_t i, std::size_t b, std::string& out) {
    const Node& n = l[i];
    switch (n.kind) {
      case Node::Kind::Scope:
        c.scopes.back() = n.names;
        return i + 1;
      case Node::Kind::Leaf:
        out += n.tok.kind == Tok::Param ? placeholder(n.tok) : n.tok.text;
        return i + 1;
      case Node::Kind::Group:
        c.scopes.emplace_back();
        out += "(" + emitList(n.kids, 0, n.kids.size()) + ")";
        c.scopes.pop_back();
        return i + 1;
      case Node::Kind::Name: {
        if (n.isTable) {
          out += objectName(n.parts, true);
          return i + 1;
        }
        std::size_t j = nextSig(l, i + 1);
        // A reserved word before a group is not a call; the word and the group are emitted
        // separately.
        if (j < b && l[j].isGroup() && (n.parts.size() > 1 || !isReserved(partName(n.parts[0])))) {
          out += emitCall(n, l[j]);
          return j + 1;
        }
        out += nameRef(n, false);
        return i + 1;
      }
    }
    return i + 1;
  }

  // A sign that starts an operand ("-x || y" is "(-x) || y" in Oracle).
  static bool unarySign(const NodeList& l, std::size_t a, std::size_t i) {
    // A sign is unary at the start of the range, after punctuation, or after a reserved word other
    // than END, so in "CASE ... END - 1" the minus stays binary.
    if (!l[i].isPunct("-") && !l[i].isPunct("+")) return false;
    std::size_t p = prevSig(l, i);
    if (p == npos || p < a) return true;
    const Node& n = l[p];
    if (n.kind == Node::Kind::Leaf) return n.tok.kind == Tok::Punct;
    return n.kind == Node::Kind::Name && n.parts.size() == 1 && isReserved(partName(n.parts[0])) &&
           !n.isKeyword("END");
  }

  // Each operand position first tries a chain; when it holds no ||, just one node is emitted and
  // the next position tried, so arithmetic passes through unchanged.
  std::string emitList(const NodeList& l, std::size_t a, std::size_t b) {
    std::string out;
    std::size_t i = a;
    while (i < b) {
      if (operandStart(l[i]) || unarySign(l, a, i)) {
        Chain ch = parseChain(l, i, b);
        if (!ch.terms.empty() && ch.concat()) {
          out += emitChain(l, ch);
          i = ch.end;
          continue;
        }
      }
      i = emitNode(l, i, b, out);
    }
    return out;
  }
};

// ---------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------

std::string emitStatement(NodeList stmt, Ctx& c) {
  // Restructuring must come first: it adds the Scope nodes that fill the single empty level set up
  // next.
  walk(stmt, c);
  stmt = trimmed(stmt);
  c.scopes.assign(1, {});
  Emitter e{c};
  return e.emitList(stmt, 0, stmt.size());
}

// DELETE without FROM, UPDATE and INSERT: the target table is a table
// reference and its name qualifies columns.
void markDmlTarget(NodeList& stmt) {
  // A DELETE without FROM gets one inserted. A Scope node at the front names the target by its
  // last part and by a following alias, so "UPDATE hr.emp e SET ..." gives EMP and E.
  std::size_t i = nextSig(stmt, 0);
  if (i >= stmt.size()) return;
  std::size_t t = npos;
  if (stmt[i].isKeyword("DELETE")) {
    std::size_t j = nextSig(stmt, i + 1);
    if (j < stmt.size() && !stmt[j].isKeyword("FROM")) {
      stmt.insert(stmt.begin() + static_cast<std::ptrdiff_t>(i) + 1, {Node::space(), Node::word("FROM")});
      // j is looked up again so it points at the inserted FROM.
      j = nextSig(stmt, i + 1);
    }
    t = nextSig(stmt, j + 1);
  } else if (stmt[i].isKeyword("UPDATE")) {
    t = nextSig(stmt, i + 1);
  } else if (stmt[i].isKeyword("INSERT")) {
    std::size_t j = nextSig(stmt, i + 1);
    if (j < stmt.size() && stmt[j].isKeyword("INTO")) t = nextSig(stmt, j + 1);
  }
  if (t >= stmt.size() || stmt[t].kind != Node::Kind::Name) return;
  stmt[t].isTable = true;
  Node scope;
  scope.kind = Node::Kind::Scope;
  scope.names.push_back(upperAscii(partName(stmt[t].parts.back())));
  std::size_t a = nextSig(stmt, t + 1);
  if (a < stmt.size() && stmt[a].kind == Node::Kind::Name && stmt[a].parts.size() == 1 &&
      !isReserved(partName(stmt[a].parts[0])))
    scope.names.push_back(upperAscii(partName(stmt[a].parts[0])));
  stmt.insert(stmt.begin(), std::move(scope));
}

std::vector<std::string> translateStatement(NodeList stmt, Ctx& c);

// BEGIN call; call(args); DELETE t WHERE ...; END;
std::vector<std::string> translateBlock(const NodeList& stmt, Ctx& c) {
  // The body runs from BEGIN to the last END. Parts between semicolons become separate statements:
  // DML and SELECT are translated in full, bare NULL is skipped, and a procedure call becomes
  // "SELECT name(args)".
  std::size_t begin = nextSig(stmt, 0);
  std::size_t end = npos;
  for (std::size_t i = stmt.size(); i-- > begin + 1;)
    if (stmt[i].isKeyword("END")) {
      end = i;
      break;
    }
  if (end == npos) throw DbError("PL/SQL block without END");
  NodeList body(stmt.begin() + static_cast<std::ptrdiff_t>(begin) + 1, stmt.begin() + static_cast<std::ptrdiff_t>(end));
  std::vector<std::string> out;
  for (NodeList& part : splitList(body, [](const Node& n) { return n.isPunct(";"); })) {
    NodeList t = trimmed(part);
    if (t.empty() || (t.size() == 1 && t[0].isKeyword("NULL"))) continue;
    if (isKw(t[0], {"DELETE", "UPDATE", "INSERT", "SELECT"})) {
      for (std::string& s : translateStatement(t, c)) out.push_back(std::move(s));
      continue;
    }
    // Accepted call shapes: name, name(args) and name (args).
    const bool call = t[0].kind == Node::Kind::Name && !isReserved(partName(t[0].parts[0])) &&
                      (t.size() == 1 || (t.size() == 2 && t[1].isGroup()) ||
                       (t.size() == 3 && t[1].isSpace() && t[2].isGroup()));
    if (!call) throw DbError("Unsupported statement in PL/SQL block");
    // A fresh empty scope means dotted names are object names: "pkg.proc(:a)" becomes "SELECT
    // pkg.proc($1)" under PostgreSQL and "SELECT pkg__proc(?1)" under SQLite.
    c.scopes.assign(1, {});
    Emitter e{c};
    std::string name = e.objectName(t[0].parts, false);
    std::string argText = t.back().isGroup() ? e.emitList(t.back().kids, 0, t.back().kids.size()) : "";
    out.push_back("SELECT " + name + "(" + argText + ")");
  }
  return out;
}

// SET ROLE r IDENTIFIED BY :password
std::vector<std::string> translateSetRole(const NodeList& stmt, Ctx& c) {
  // SET, ROLE and the role name are the first three significant nodes; a password is accepted only
  // as a bound parameter, and without one NULL is passed. PostgreSQL gets a second statement
  // switching to the role.
  std::vector<const Node*> sig;
  for (const Node& n : stmt)
    if (!n.isSpace() && !n.isPunct(";")) sig.push_back(&n);
  if (sig.size() < 3 || sig[2]->kind != Node::Kind::Name || sig[2]->parts.size() != 1)
    throw DbError("SET ROLE needs a role name");
  const std::string role = upperAscii(partName(sig[2]->parts[0]));
  std::string pwd = "NULL";
  if (sig.size() > 3) {
    if (sig.size() != 6 || !sig[3]->isKeyword("IDENTIFIED") || !sig[4]->isKeyword("BY") ||
        sig[5]->kind != Node::Kind::Leaf || sig[5]->tok.kind != Tok::Param)
      throw DbError("SET ROLE ... IDENTIFIED BY takes the password as a bound parameter");
    c.scopes.assign(1, {});
    Emitter e{c};
    pwd = e.placeholder(sig[5]->tok);
  }
  if (c.pg()) return {"SELECT trevo.enable_role('" + role + "', " + pwd + ")", "SET ROLE " + lowerAscii(role)};
  return {"SELECT trevo__enable_role('" + role + "', " + pwd + ")"};
}

std::vector<std::string> translateStatement(NodeList stmt, Ctx& c) {
  // A trailing ";" is Oracle tool syntax, not part of the statement.
  stmt = trimmed(stmt);
  // BEGIN is checked before trailing semicolons are removed, since a block's last part can be
  // "END;".
  std::size_t first = nextSig(stmt, 0);
  if (first >= stmt.size()) return {};
  if (stmt[first].isKeyword("BEGIN")) return translateBlock(stmt, c);
  if (stmt[first].isKeyword("DECLARE")) throw DbError("PL/SQL blocks with declarations are not supported");
  while (!stmt.empty() && stmt.back().isPunct(";")) stmt = trimmed(NodeList(stmt.begin(), stmt.end() - 1));
  std::size_t second = nextSig(stmt, first + 1);
  if (stmt[first].isKeyword("SET") && second < stmt.size() && stmt[second].isKeyword("ROLE"))
    return translateSetRole(stmt, c);
  markDmlTarget(stmt);
  return {emitStatement(std::move(stmt), c)};
}

// Leading parentheses are looked into, so "(SELECT ...) UNION ..." counts as a query.
bool startsQuery(const NodeList& list) {
  std::size_t i = nextSig(list, 0);
  if (i >= list.size()) return false;
  if (list[i].isKeyword("SELECT") || list[i].isKeyword("WITH")) return true;
  return list[i].isGroup() && startsQuery(list[i].kids);
}

}  // namespace

Translation translate(Dialect target, std::string_view sql) {
  const std::vector<Token> tokens = tokenize(sql);
  Ctx c{target, {}, {}, 0};
  // Only Param tokens count, so ":x" inside a string literal or a comment is never a parameter.
  for (const Token& t : tokens) {
    if (t.kind != Tok::Param) continue;
    std::string name = upperAscii(t.paramName());
    if (std::find(c.params.begin(), c.params.end(), name) == c.params.end()) c.params.push_back(name);
  }
  NodeList tree = parseTree(tokens);
  Translation out;
  out.returnsRows = startsQuery(tree);
  out.statements = translateStatement(std::move(tree), c);
  // Upper-cased names in placeholder order: the name at index k is placeholder k + 1.
  out.paramNames = c.params;
  return out;
}

}  // namespace trevo::db::sql
