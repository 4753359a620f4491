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

// One column of the row: its ADO type code and its value.
struct ColonneMvt {
  std::int32_t type = 0;
  const db::Valeur* valeur = nullptr;
};

// The 8-character table name of movements: upper-cased, cut to 8 characters
// or padded with blanks on the right.
std::string nomMvt(std::string_view table);

// The record of a row whose columns are given in order, column 0 being the
// identifier. Raises, before anything is written, on a row that the format
// cannot carry: no column or a null identifier (94), a number out of the
// range of its type (6), a text longer than 32,767 characters (61441).
std::string enregistrementMvt(std::string_view table, std::span<const ColonneMvt> colonnes);

}  // namespace regen
