// The house SQL on SQLite. The program writes its statements in an Access-like
// style (names in "[" "]", "DELETE *", " & " concatenation, #dates#, True and
// False, IIF, IsNull, CVDATE, FORMAT, TOP...). On an SQLite base they run
// through user functions registered on each connection and the least
// rewriting of the statement's text. Dates travel as ISO texts
// "YYYY-MM-DD HH:MM:SS" (local time). Owned by the SQLite provider.
#pragma once

#include <string>
#include <string_view>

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

// The statement with the house forms that SQLite does not know rewritten, in
// one pass that leaves string literals, bracketed names and comments alone.
std::string reecrit(std::string_view sql);

}  // namespace regen::db::sqlite
