// The Format rules of the Basic family, as the product's programs apply them:
// date formats (d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy, y, q, w, ww, h,
// hh, n, nn, s, ss, AM/PM, A/P) with French day and month names, number
// formats (0, #, ".", ",", "%", E+ E-, up to three ";" sections), text
// formats (@, &, <, >, !, two sections), "quoted" and "\"-escaped literals,
// and the named formats. Shared by the house SQL's FORMAT function and the
// formula language's Format, so that a value formats the same in a query and
// in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/valeur.h"

namespace regen::db {

// What the text is written for: the workstation's decimal separator (the
// thousands separator follows from it) and its short date pattern (Windows
// form, "M" for months).
struct ConventionsFormat {
  std::string sepDecimal = ",";
  std::string dateCourte = "dd/MM/yyyy";
  // The currency symbol, written after the amount as on the product's home
  // installations.
  std::string monnaie = "€";
};

// A value as Format reads it. Each caller knows how its own values read as a
// number, a date or a truth value, and how they are written as a text.
struct LecturesFormat {
  std::optional<double> nombre;
  std::optional<Date> date;
  std::optional<bool> booleen;
  std::string texte;
};

// Format(value, format) of a value that is not null: a named format, a date,
// number or text pattern, or the value's text when it does not read as the
// format's kind.
std::string formate(const LecturesFormat& v, std::string_view format, const ConventionsFormat& c);

// A date written without a format: the short date, followed by the time when
// it is not midnight; the time alone on the zero day.
std::string texteDateGenerale(Date d, const ConventionsFormat& c);

// The pattern of a named format ("Long Date", "Fixed", "Currency"...),
// whatever the case; nothing when the name is none of them. "General Date",
// "General Number" and the yes/no formats depend on the value.
std::optional<std::string> modeleNomme(std::string_view nom, const ConventionsFormat& c);

// Whether the pattern writes a date: date letters outside literals and no
// digit placeholder.
bool estFormatDate(std::string_view modele);

std::string formateDate(Date d, std::string_view modele);
std::string formateNombre(double n, std::string_view modele, const ConventionsFormat& c);
// Whether the pattern writes a text: "@", "&", "<" or ">" outside literals
// and no digit placeholder.
bool estFormatTexte(std::string_view modele);
std::string formateTexte(std::string_view texte, std::string_view modele);

}  // namespace regen::db
