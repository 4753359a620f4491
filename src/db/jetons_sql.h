// The tokens of an SQL statement written in the house style, for the code
// that rewrites statements (FormateSSQL, the house SQL of the file bases):
// whatever rewrites a statement must never reach inside a string, a quoted
// name or a comment, and must see a name or a date whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace regen::db {

enum class SorteJeton {
  kBlanc,        // blanks, tabs, line ends
  kCommentaire,  // "-- ..." to the end of the line, or "/* ... */"
  kTexte,        // '...', a doubled quote standing for itself
  kGuillemets,   // "...": a name for most engines, a text for Access
  kNom,          // [...] (a doubled "]" inside) or `...`
  kMot,          // a name or a keyword: letters, digits, "_", "$"
  kNombre,       // digits, ".", an exponent
  kDate,         // #...# holding a date, month first as Access reads it
  kSymbole,      // an operator or a punctuation sign, one or two characters
};

struct JetonSql {
  SorteJeton sorte;
  std::string_view texte;  // as written, quotes and delimiters included
  bool ferme = true;       // a quoted run or a comment that the text closes
};

// The statement cut into tokens that, joined, give back the statement. An
// unclosed string, name or comment runs to the end of the text.
std::vector<JetonSql> jetonsSql(std::string_view sql);

// The content of a quoted token (kTexte, kGuillemets, kNom) without its
// quotes, the doubled closing quotes undone.
std::string contenuCite(const JetonSql& j);

}  // namespace regen::db
