// How the formula language reads values: as numbers, Booleans, dates and
// texts, the way users of the Basic family expect (numeric texts with "."
// or the workstation's separator, True/False and Vrai/Faux, dates in the
// workstation's short date pattern or ISO form). Shared by the evaluator
// and its functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/format_basic.h"
#include "db/valeur.h"

namespace regen::fml {

// Run-time error numbers the functions raise.
namespace errvb {
inline constexpr std::int32_t kArgument = 5;     // "Argument ou appel de procédure incorrect"
inline constexpr std::int32_t kDepassement = 6;  // overflow
inline constexpr std::int32_t kIndice = 9;       // index outside the list
inline constexpr std::int32_t kDivision = 11;    // division by zero
inline constexpr std::int32_t kType = 13;        // "Type incompatible"
inline constexpr std::int32_t kNull = 94;        // "Utilisation incorrecte de Null"
inline constexpr std::int32_t kNonImplemente = 110;
inline constexpr std::int32_t kNbArguments = 450;  // wrong number of arguments
}  // namespace errvb

[[noreturn]] void erreurArgument();
[[noreturn]] void erreurType();
[[noreturn]] void erreurNull();
[[noreturn]] void erreurDepassement();

// A number from a number, a date (its days) or a numeric text; nothing for
// null, an empty text or any other text.
std::optional<double> nombreDe(const db::Valeur& v);
// A Boolean from a number or numeric text (not 0 is true) or a text True,
// False, Vrai, Faux in any case; nothing otherwise.
std::optional<bool> booleenDe(const db::Valeur& v);
// A date from a date, a number of days or a date text; nothing otherwise.
std::optional<db::Date> dateDe(const db::Valeur& v);
// A date text: ISO "yyyy-mm-dd", or day, month and year in the order of the
// workstation's short date pattern separated by "/", "-" or ".", each
// optionally followed by a time "hh:mm" or "hh:mm:ss"; or a time alone.
std::optional<db::Date> dateDeTexte(std::string_view texte);
// The text form of a value (see cFmlElt::SVal): numbers in the general
// numeric form, dates as Format's "General Date" writes them.
std::string texteDe(const db::Valeur& v);

// The workstation's decimal separator and short date pattern, for Format.
db::ConventionsFormat conventionsPoste();

// A numeric result as the evaluator holds it: the number its general
// numeric text reads back to. Raises 6 for a result that is not finite.
db::Valeur nombreGeneral(double v);
// The logical values -1 and 0.
db::Valeur logique(bool v);

// Rounded half to even, as the Basic family's integer conversions round.
double arrondiPair(double v);
// A whole number from a value, rounded half to even: raises 94 for null,
// 13 for a value that is not a number, 6 outside the range.
std::int64_t entierDe(const db::Valeur& v, std::int64_t min, std::int64_t max);

}  // namespace regen::fml
