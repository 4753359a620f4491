// Text comparison on the file bases as the Access engine makes it: without
// regard to case over the letters of Windows-1252 (é = É, œ = Œ, ÿ = Ÿ),
// trailing blanks left out as on the server bases, the punctuation between
// the cases ("[", "_") before the letters as in Access. The
// collation serves the comparisons that the house SQL rewriting marks with
// it (house_sql.h); LIKE is replaced on the handle by the same folding. A
// date stored as "YYYY-MM-DD" by another tool compares as that day at
// midnight, the form the provider writes. Owned by the SQLite provider.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace regen::db::sqlite {

// The name under which the collation is registered on every handle. It is
// never written into a base's schema: other programs must keep reading the
// files without it.
inline constexpr std::string_view kCollationTexte = "ACCESS_TEXTE";

// <0, 0, >0 as `a` sorts before, with or after `b` under the collation.
int compareTexte(std::string_view a, std::string_view b);

// A number as LIKE reads it on the file bases: at most 15 significant
// digits, no exponent, at most 20 decimals, the system's decimal separator.
std::string texteNombre(double x);

// LIKE: "%" any run of characters, "_" one character, `echappe` (one
// character, or empty for none) makes the next pattern character plain. The
// LIKE registered on a handle reads a number as texteNombre writes it, and a
// date stored alone with its midnight.
bool correspondMotif(std::string_view texte, std::string_view motif, std::string_view echappe);

// Registers the collation and LIKE on the handle; answers SQLite's result code.
int enregistreComparaisons(sqlite3* db);

}  // namespace regen::db::sqlite
