/*
 * Rewrites lookup statements as plain text. Small helpers trim, change ASCII case and quote.
 * Predicado builds the comparison. withSearch and withOrder replace marker-delimited regions in a
 * statement held as a list of lines, relying on the two markers the word-search dialog puts after
 * the caller's statement. orderByTitle instead works on the whole text, finding the lowercased
 * keywords where and order by. No function keeps state.
 */
#include "lookup_sql.h"

#include <algorithm>

namespace trevo::lookup {

std::string trimControl(std::string_view s) {
  // Bytes 0 to 0x20 count as blank, so tabs and line breaks go too; bytes of UTF-8 multi-byte
  // characters are above 0x7F and stay.
  auto isCtl = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  std::size_t b = 0, e = s.size();
  while (b < e && isCtl(s[b])) ++b;
  while (e > b && isCtl(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string upperAZ(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string lowerAZ(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

namespace {
// Wraps s in q and doubles each q inside, so a'b with the single quote becomes 'a''b'.
std::string quoted(std::string_view s, char q) {
  std::string out(1, q);
  for (char c : s) {
    out += c;
    if (c == q) out += q;
  }
  out += q;
  return out;
}
}  // namespace

std::string quoteIdent(std::string_view name) { return quoted(name, '"'); }
std::string quoteLiteral(std::string_view text) { return quoted(text, '\''); }

std::string Predicado(std::string_view operador, std::string_view valor) {
  const std::string v = trimControl(valor);
  // Wildcards the user types keep their LIKE meaning; only the quote is
  // neutralised.
  if (operador == "Contendo") return "LIKE " + quoteLiteral("%" + v + "%") + " ";
  if (operador == "Iniciado") return "LIKE " + quoteLiteral(v + "%") + " ";
  if (operador == "Finalizado") return "LIKE " + quoteLiteral("%" + v) + " ";
  // Any other caption is used as the operator itself, followed by the trimmed value quoted; the
  // trailing blank separates it from whatever follows.
  return std::string(operador) + " " + quoteLiteral(v) + " ";
}

int markerLine(const std::vector<std::string>& lines, std::string_view marker) {
  // Searching from the end makes the last marker win, so the same marker text inside the caller's
  // statement, which comes earlier, is not taken.
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
    if (lines[i].find(marker) != std::string::npos) return i;
  return -1;
}

std::vector<std::string> withSearch(std::vector<std::string> lines, std::string_view title, LetterCase lc,
                                    std::string_view operador, std::string_view text) {
  int w = markerLine(lines, kWhereMarker);
  const int o = markerLine(lines, kOrderMarker);
  // Without a WHERE marker the condition goes just before the ORDER BY marker, or at the end when
  // neither exists.
  if (w < 0) w = o >= 0 ? o : static_cast<int>(lines.size());
  // The WHERE marker and any old condition go; the ORDER BY marker and the
  // order line stay.
  if (o > w) lines.erase(lines.begin() + w, lines.begin() + o);
  std::string expr, value;
  // Each case folds the column through the database function and the typed text through the
  // ASCII-only helper, so both sides compare in the same case.
  switch (lc) {
    case LetterCase::Upper:
      expr = "UPPER(" + quoteIdent(title) + ")";
      value = upperAZ(std::string(text));
      break;
    case LetterCase::Lower:
      expr = "LOWER(" + quoteIdent(title) + ")";
      value = lowerAZ(std::string(text));
      break;
    case LetterCase::Identical:
      expr = quoteIdent(title);
      value = std::string(text);
      break;
  }
  lines.insert(lines.begin() + w, std::string(kWhereMarker));
  lines.insert(lines.begin() + w + 1, "WHERE " + expr + " " + Predicado(operador, value));
  return lines;
}

std::vector<std::string> withOrder(std::vector<std::string> lines, std::string_view field) {
  const int o = markerLine(lines, kOrderMarker);
  // Everything from the order marker to the end goes, so an earlier ORDER BY line is replaced;
  // without a marker the pair is appended.
  if (o >= 0) lines.erase(lines.begin() + o, lines.end());
  lines.emplace_back(kOrderMarker);
  lines.push_back("ORDER BY " + quoteIdent(field));
  return lines;
}

std::string searchPattern(std::string_view typed, SearchMode mode) {
  // Upper-cases before trimming; typed ' abc' with IniciadoPor gives ABC%.
  const std::string t = trimControl(upperAZ(std::string(typed)));
  switch (mode) {
    case SearchMode::Conteudo: return "%" + t + "%";
    case SearchMode::IniciadoPor: return t + "%";
    case SearchMode::FinalizadoPor: return "%" + t;
  }
  return t;
}

std::string orderByTitle(const std::string& text, std::string_view field) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  const std::size_t w = lower.find("where");
  const std::size_t o = lower.find("order by");
  const std::size_t npos = std::string::npos;
  // The text ends with one line break, which the split leaves out.
  const std::size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
  auto slice = [&](std::size_t from, std::size_t to) {
    return from < to && from <= text.size() ? text.substr(from, to - from) : std::string();
  };
  std::string head = text, condition, order;
  if (w != npos && o == npos) {
    // w + 6 skips where plus one character and o + 9 skips order by plus one; slice gives an empty
    // text for an empty range.
    condition = slice(w + 6, end);
    head = text.substr(0, w);
  } else if (w == npos && o != npos) {
    order = slice(o + 9, end);
    head = text.substr(0, o);
  } else if (w != npos && o != npos) {
    condition = slice(w + 6, o);
    order = slice(o + 9, end);
    head = text.substr(0, w);
  }
  std::string out = head;
  const std::string cond = trimControl(condition);
  if (!cond.empty()) out += " where " + cond;
  const std::string name = quoteIdent(field);
  // The comment is the marker that tells an ascending sort on this column
  // from any other; it travels to the server with the statement.
  const bool wasAsc = text.find(" order by " + name + " ASC /* ORDER ASC */") != npos;
  const std::string direction = wasAsc ? " DESC /* ORDER DESC */" : " ASC /* ORDER ASC */";
  if (order != name) out += " order by " + name + direction;
  return out;
}

}  // namespace trevo::lookup
