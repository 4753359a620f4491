// The Format function of formulas, as users of the Basic family know it:
// named formats ("Short Date", "Fixed", "Yes/No"...), date formats (d, dd,
// ddd, dddd, m, mm, mmm, mmmm, yy, yyyy, y, q, w, ww, h, hh, n, nn, s, ss,
// AM/PM, A/P) with French day and month names, and number formats (0, #,
// ".", ",", "%", up to three ";" sections), with quoted and "\"-escaped
// literals. Numbers are shown with the workstation's decimal separator.
#pragma once

#include <string>
#include <string_view>

#include "db/valeur.h"

namespace regen::fml {

std::string formatVb(const db::Valeur& valeur, std::string_view format);

}  // namespace regen::fml
