// The Format rules of the Basic family, as the product's programs apply them:
// date formats (d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy, y, q, w, ww, h,
// hh, n, nn, s, ss, AM/PM, A/P) with French day and month names, number
// formats (0, #, ".", ",", "%", up to three ";" sections), "quoted" and
// "\"-escaped literals, and the named formats. Shared by the house SQL's
// FORMAT function and the formula language's Format, so that a value formats
// the same in a query and in memory.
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
};

// The pattern of a named format ("Long Date", "Fixed"...), whatever the case;
// nothing when the name is none of them. "General Date", "General Number" and
// the yes/no formats depend on the value and are left to the caller.
std::optional<std::string> modeleNomme(std::string_view nom, const ConventionsFormat& c);

// Whether the pattern writes a date: date letters outside literals and no
// digit placeholder.
bool estFormatDate(std::string_view modele);

std::string formateDate(Date d, std::string_view modele);
std::string formateNombre(double n, std::string_view modele, const ConventionsFormat& c);

}  // namespace regen::db
