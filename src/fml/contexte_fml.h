// What formulas read outside themselves and their callers give them: the
// row that FLD, FLDN, FLDT and SAFEVALOFPREV read when a formula is
// evaluated, and the query columns they name when it is translated to SQL,
// each for one evaluation or translation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/valeur.h"

namespace regen {

class LigneFml {
 public:
  virtual ~LigneFml() = default;
  // The field's value in the current row; nothing for an unknown field.
  virtual std::optional<db::Valeur> valeur(std::string_view champ) const = 0;
  // The field's value in the row before; nothing on the first row.
  virtual std::optional<db::Valeur> valeurPrecedente(std::string_view /*champ*/) const {
    return std::nullopt;
  }
};

// A column of the query: table alias, field and ADO type (-1 unknown).
struct ColonneFml {
  std::string alias;
  std::string champ;
  std::int32_t type = -1;
};

class ColonnesFml {
 public:
  virtual ~ColonnesFml() = default;
  // The column that a formula names by `reference`; nothing when the field
  // is not among the query's measures.
  virtual std::optional<ColonneFml> colonne(std::string_view reference) const = 0;
};

}  // namespace regen
