// The bytes of one movement-file record, built whole in memory from a row so
// that the writer appends it with a single write (format_mvt.h gives the
// layout). Owned by the movement module.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/valeur.h"

namespace regen {

// One column of the row: its ADO type code, its value and its name (for the
// error that names a value the record cannot carry).
struct ColonneMvt {
  std::int32_t type = 0;
  const db::Valeur* valeur = nullptr;
  std::string_view nom = {};
};

// The 8-character table name of movements: upper-cased, cut to 8 characters
// or padded with blanks on the right.
std::string nomMvt(std::string_view table);

// The type code of the item that carries a column of type `type` holding
// `valeur`: the column's own code when the record has a value form for it,
// otherwise (a variant, a big integer, a variable binary...) the code of the
// value's kind. The replication identifier (GUID) keeps its code and goes
// without a value.
std::int32_t typeItemMvt(std::int32_t type, const db::Valeur& valeur);

// A value that the record carries, but not as it was read: a character that
// Windows-1252 lacks written "?", a zero date written as no value, an amount
// or a number rounded to what its item holds. Texts as a journal shows them.
struct ValeurChangee {
  std::string colonne;
  std::string lu;
  std::string ecrit;
};

// The record of a row whose columns are given in order, column 0 being the
// identifier. Raises, before anything is written, on a row that the format
// cannot carry: no column or a null identifier (94), a value of the wrong
// kind or a date that is none (13), a number out of the range or the
// precision of its item, a date out of 0100-01-01 to 9999-12-31 (6), a text
// longer than 32,767 characters (61441). The description names the table,
// the column and the row's identifier. The values it carries changed are
// appended to `changees`.
std::string enregistrementMvt(std::string_view table, std::span<const ColonneMvt> colonnes,
                              std::vector<ValeurChangee>& changees);

// The identifier of a row as both movements carry it: the double that
// stands for the value of column `colonne` exactly. Raises 94 for a null, 13
// for a value that is no number, 6 for one that a double would change, naming
// the table, the column and the value.
double identifiantMvt(std::string_view table, std::string_view colonne, const db::Valeur& valeur);

// The value as the journal tells it: a text with the characters Windows-1252
// lacks made visible, a number in its shortest exact form.
std::string valeurLisible(const db::Valeur& valeur);

}  // namespace regen
