// How the formula language reads values: the Basic runtime's readings
// (db/basic.h) by the workstation's decimal separator and short date pattern.
// Shared by the evaluator and its functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/basic.h"
#include "db/format_basic.h"
#include "db/valeur.h"
#include "support/run_error.h"

namespace regen::fml {

using db::basic::erreurArgument;
using db::basic::erreurDepassement;
using db::basic::erreurNull;
using db::basic::erreurType;

// The workstation's decimal separator and short date pattern.
db::ConventionsFormat conventionsPoste();

// db::basic's readings by the workstation's conventions.
std::optional<double> nombreDe(const db::Valeur& v);
std::optional<bool> booleenDe(const db::Valeur& v);
std::optional<db::Date> dateDe(const db::Valeur& v);
std::optional<db::Date> dateDeTexte(std::string_view texte);
std::string texteDe(const db::Valeur& v);
std::int64_t entierDe(const db::Valeur& v, std::int64_t min, std::int64_t max);

// A numeric result as the evaluator holds it: the number its general
// numeric text reads back to. Raises 6 for a result that is not finite.
db::Valeur nombreGeneral(double v);
// The logical values -1 and 0.
db::Valeur logique(bool v);

}  // namespace regen::fml
