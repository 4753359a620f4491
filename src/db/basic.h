// The Basic runtime of the product's programs: how the Basic family reads a
// text as a date or a number, its conversions (CDbl, CLng, CInt, CBool, CStr,
// CDate, CVDate), its date functions (DateAdd, DateDiff, DatePart) and its
// string functions. The house SQL of the file bases, the formula language and
// the SQL date literals all answer through it, so that a value reads the same
// in a query, in memory and in a statement.
//
// Errors are the language's run-time errors: 5 a bad argument, 6 an
// overflow, 13 a value of the wrong kind, 94 a null where a value is needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/format_basic.h"
#include "db/valeur.h"

namespace regen::db::basic {

[[noreturn]] void erreurArgument(std::string_view detail = "");
[[noreturn]] void erreurType(std::string_view detail = "");
[[noreturn]] void erreurNull();
[[noreturn]] void erreurDepassement();

// Which part comes first in a date text whose first part is not a year of
// three or four digits.
enum class OrdreDate { kJourMoisAn, kMoisJourAn, kAnMoisJour };

// The order of a short date pattern in Windows form ("dd/MM/yyyy": day
// first, "M/d/yyyy": month first, "yy/MM/dd": year first).
OrdreDate ordreDe(std::string_view dateCourte);

// A date text as CDate reads it, or nothing:
// - a day of three numbers separated by "/", "-" or "."; a first number of
//   three or four digits is the year (then month, day), otherwise `ordre`
//   decides; a year of one or two digits is 1930 to 2029, one of three or
//   four digits is the year as written;
// - optionally followed, after blanks, by a time "h:m" or "h:m:s" of one or
//   two digits each, and "AM" or "PM" (hours 0 to 12) with or without a
//   blank before it;
// - or a time alone, on the zero day (1899-12-30).
// Only the years 100 to 9999 are dates.
std::optional<Date> lisDate(std::string_view texte, OrdreDate ordre);

// Val: the number at the start of a text; blanks, tabs and line feeds are
// skipped anywhere, "." is the decimal point, "e" or "d" the exponent, and the
// reading stops at the first character that cannot continue the number. 0
// when there is none; raises 6 for a number beyond a double.
double Val(std::string_view texte);

// Rounded half to even at `chiffres` decimals, as the integer conversions and
// Round round.
double arrondiPair(double v, int chiffres = 0);

// How a value reads, by the workstation's conventions (decimal separator and
// short date pattern). Nothing when it does not read as that kind.
// A number: a number, a date (its days) or a numeric text.
std::optional<double> nombreDe(const Valeur& v, const ConventionsFormat& c);
// A truth: a number or numeric text (not 0 is true), or True, False, Vrai,
// Faux in any case.
std::optional<bool> booleenDe(const Valeur& v, const ConventionsFormat& c);
// A date: a date, a number of days within the dates' range, or a date text.
std::optional<Date> dateDe(const Valeur& v, const ConventionsFormat& c);
// The text of a value as CStr and "&" write it: a number in the general
// numeric form, a date as its short date and its time when not midnight;
// empty for null.
std::string texteDe(const Valeur& v, const ConventionsFormat& c);

// The conversions raise 94 for null, 13 for a value that does not read as
// their kind, 6 outside their range.
double CDbl(const Valeur& v, const ConventionsFormat& c);
std::int16_t CInt(const Valeur& v, const ConventionsFormat& c);
std::int32_t CLng(const Valeur& v, const ConventionsFormat& c);
bool CBool(const Valeur& v, const ConventionsFormat& c);
std::string CStr(const Valeur& v, const ConventionsFormat& c);
Date CDate(const Valeur& v, const ConventionsFormat& c);
// CDate that lets null through.
Valeur CVDate(const Valeur& v, const ConventionsFormat& c);
// A whole number rounded half to even, within [min, max].
std::int64_t entierDe(const Valeur& v, const ConventionsFormat& c, std::int64_t min,
                      std::int64_t max);

// DateSerial: months and days beyond their range carry over into the year and
// the month; a year 0 to 99 is 1930 to 2029.
Date DateSerial(std::int64_t annee, std::int64_t mois, std::int64_t jour);

// The intervals are "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s" in
// any case; another raises 5 ("1er paramètre à blanc" when empty).
// `nombre` is rounded half to even; a result outside the dates' range raises 5.
Date DateAdd(std::string_view intervalle, double nombre, Date d);
// The boundaries of the interval crossed from d1 to d2 (years from 31/12 to
// 1/1 count one; "ww" counts Sundays, "w" whole weeks).
std::int64_t DateDiff(std::string_view intervalle, Date d1, Date d2);
// The part of a date: year, quarter, month, day of year ("y"), day, weekday
// ("w", 1 Sunday), hour, minute, second.
std::int64_t DatePart(std::string_view intervalle, Date d);

// String functions, counting characters (UTF-8 texts). A negative length or a
// start below 1 raises 5.
std::int64_t Len(std::string_view texte);
std::string Left(std::string_view texte, std::int64_t n);
std::string Right(std::string_view texte, std::int64_t n);
// Mid from the character `debut` (from 1), `n` characters or to the end.
std::string Mid(std::string_view texte, std::int64_t debut, std::optional<std::int64_t> n = {});
// Position (from 1) of `cherche` in `texte` from the character `debut`, 0 when
// absent or when `debut` lies beyond the text; `debut` for an empty
// `cherche`. `sansCasse` compares without regard to case (Access queries'
// default), otherwise exactly (the language's default).
std::int64_t InStr(std::int64_t debut, std::string_view texte, std::string_view cherche,
                   bool sansCasse);
std::string UCase(std::string_view texte);
std::string LCase(std::string_view texte);
std::string Trim(std::string_view texte);
std::string LTrim(std::string_view texte);
std::string RTrim(std::string_view texte);

}  // namespace regen::db::basic
