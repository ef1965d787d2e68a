#pragma once
// Statement text work shared by the lookup dialogs. Plain functions over
// std::string (UTF-8); the letters the dialogs change are ASCII only, so
// byte positions and character positions agree where it matters.
#include <string>
#include <string_view>
#include <vector>

namespace trevo::lookup {

inline constexpr std::string_view kWhereMarker = "/* Clausula WHERE */";
inline constexpr std::string_view kOrderMarker = "/* Clausula ORDER BY */";

// Strips blanks and control characters (every byte up to the blank) at both ends.
std::string trimControl(std::string_view s);
// Only a to z (or A to Z) change; accented letters stay as typed, which is
// why the database's own UPPER/LOWER and the typed text may disagree.
std::string upperAZ(std::string s);
std::string lowerAZ(std::string s);
// "name" with inner double quotes doubled.
std::string quoteIdent(std::string_view name);
// 'text' with inner single quotes doubled: typed text can never end it.
std::string quoteLiteral(std::string_view text);

// The comparison that follows the column expression of a search condition.
std::string Predicado(std::string_view operador, std::string_view valor);

enum class LetterCase { Upper, Lower, Identical };  // "&Maiúsculas", "Mi&núsculas", "&Idêntico"

// Index of the last line holding the marker, -1 when none.
int markerLine(const std::vector<std::string>& lines, std::string_view marker);

// The statement with its condition region replaced by a search on the
// column titled `title`.
std::vector<std::string> withSearch(std::vector<std::string> lines, std::string_view title, LetterCase lc,
                                    std::string_view operador, std::string_view text);
// The statement with its order region replaced by an ascending sort on `field`.
std::vector<std::string> withOrder(std::vector<std::string> lines, std::string_view field);

// Word-search pattern of the basic dialog.
enum class SearchMode { Conteudo, IniciadoPor, FinalizadoPor };
std::string searchPattern(std::string_view typed, SearchMode mode);

// The basic dialog's re-sort by a title: `text` is the statement's whole
// text (each line followed by a line break); returns the new statement.
// Clicking the same title again flips ascending and descending.
std::string orderByTitle(const std::string& text, std::string_view field);

}  // namespace trevo::lookup
