// The bytes of one movement-file record, built whole in memory from a row so
// that the writer appends it with a single write (format_mvt.h gives the
// layout). Owned by the movement module.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// The record of a row whose columns are given in order, column 0 being the
// identifier. Raises, before anything is written, on a row that the format
// cannot carry: no column or a null identifier (94), a value of the wrong
// kind (13), a number out of the range or the precision of its item (6), a
// text longer than 32,767 characters (61441). The description names the
// table, the column and the row's identifier.
std::string enregistrementMvt(std::string_view table, std::span<const ColonneMvt> colonnes);

}  // namespace regen
