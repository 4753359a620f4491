// The ADO type code that a value carries by its own kind: what a column
// without a declared type (or a code that carries no value) is taken as.
// Shared by the SQLite provider and the movement record writer.
#pragma once

#include <cstdint>
#include <limits>

#include "db/types_ado.h"
#include "db/valeur.h"

namespace regen::db {

// `sinon` for a null value.
inline std::int32_t typeDeValeur(const Valeur& v, std::int32_t sinon) {
  std::int32_t type = sinon;
  if (v.estEntier()) {
    const std::int64_t n = v.enEntier();
    const bool court = n >= std::numeric_limits<std::int32_t>::min() &&
                       n <= std::numeric_limits<std::int32_t>::max();
    type = court ? ado::adInteger : ado::adDouble;
  } else if (v.estReel()) {
    type = ado::adDouble;
  } else if (v.estMonnaie()) {
    type = ado::adCurrency;
  } else if (v.estDate()) {
    type = ado::adDate;
  } else if (v.estTexte()) {
    type = ado::adVarWChar;
  } else if (v.estBinaire()) {
    type = ado::adLongVarBinary;
  }
  return type;
}

}  // namespace regen::db
