// Week numbers of the formula functions NoSemaine and AnSemaine: weeks run
// from Monday to Sunday, and week 1 is the week that holds the first Thursday
// of January.
#pragma once

#include <cstdint>

#include "db/valeur.h"

namespace regen {

// The week number of the date (its time is ignored) and the year the week
// belongs to, which differs from the date's year around New Year.
void semaineDe(db::Date date, std::int16_t& semaine, std::int16_t& annee);

}  // namespace regen
