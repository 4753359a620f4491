// The house SQL on SQLite. The program writes its statements in an Access-like
// style (names in "[" "]", "DELETE *", " & " concatenation, #dates#, True and
// False, IIF, IsNull, CVDATE, FORMAT, TOP...). On an SQLite base they run
// through user functions registered on each connection and the least
// rewriting of the statement's text. Dates travel as ISO texts
// "YYYY-MM-DD HH:MM:SS" (local time). Owned by the SQLite provider.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace regen::db::sqlite {

struct StyleMaison {
  // The short date pattern (Windows form) of the date texts given to CVDATE,
  // Cdate and the other date functions.
  std::string dateCourte = "dd/MM/yyyy";
  // The decimal separator that FORMAT writes.
  std::string sepDecimal = ",";
};

// Registers the functions of the house SQL on the handle; `style` must live as
// long as the handle. Answers SQLite's result code.
int enregistreFonctions(sqlite3* db, const StyleMaison& style);

// A name of the base: a table (or view, or index) when `table` is empty,
// otherwise a field of the table `table` (upper-cased).
struct NomConnu {
  std::string exact;
  std::string table;
};

// The names of the base that equal `nom` without regard to case
// (text::upper gives the key). The statement's names reach SQLite's
// comparison of names, which folds ASCII only, through it.
using CatalogueNoms = std::function<std::vector<NomConnu>(std::string_view cle)>;

// The statement with the house forms that SQLite does not know rewritten, in
// one pass that leaves string literals, bracketed names and comments alone.
// A name holding a letter beyond ASCII takes the spelling the base gives it
// (`noms`), so that [SOCIÉTÉ] reaches a table "Société". A comparison with a
// text or a date (a literal, CVDATE, NOW...) takes the collation of
// collation.h, except in a statement that stores its text in the schema
// (CREATE, ALTER), which other programs must still read, and in a PRAGMA.
std::string reecrit(std::string_view sql, const CatalogueNoms& noms = {});

}  // namespace regen::db::sqlite
