// The Format function of formulas: the rules of db/format_basic.h with the
// workstation's decimal separator and short date pattern, over the values
// as the formula language reads them. Null gives an empty text.
#pragma once

#include <string>
#include <string_view>

#include "db/valeur.h"

namespace regen::fml {

std::string formatVb(const db::Valeur& valeur, std::string_view format);

}  // namespace regen::fml
