// Dates shown to a person, written with a Windows date and time pattern such
// as the short date pattern of the settings ("dd/MM/yyyy"): the pattern form
// that the product's settings files and the "intl" values hold.
#pragma once

#include <string>
#include <string_view>

#include "support/date.h"

namespace regen {

// Pattern letters: d, dd (day), ddd, dddd (French day name, short and full),
// M, MM (month), MMM, MMMM (French month name), y, yy (year in the century),
// yyyy (year), H, HH (hour 0-23), h, hh (hour 1-12), m, mm, s, ss, t, tt
// (A/P, AM/PM). Text between single quotes and every other character is
// copied as it stands.
std::string formatDateWindows(Date d, std::string_view pattern);

}  // namespace regen
