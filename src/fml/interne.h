// Pieces of the formula language shared between its own files.
#pragma once

#include <string>
#include <string_view>

#include "fml/cfml.h"
#include "fml/contexte_fml.h"

namespace regen::db {
class SsqlDialecte;
}

namespace regen::fml {

// The SQL text of the elements from `debut` to `fin` (1-based, `fin`
// excluded), an expression or a parameter of a call.
std::string traduitPlage(const cFml& fml, int debut, int fin, const db::SsqlDialecte& base,
                         const ColonnesFml* colonnes, int profondeur);

// Whether `fins` ("," and/or ")") holds the element, a separator.
bool estFin(const cFmlElt& e, std::string_view fins);

}  // namespace regen::fml
