// The SQLite provider ("sqlite"): file bases in SQLite format, serving the
// Access and Mobile dialects. The registry of providers (provider.cpp) takes
// its factory from here.
#pragma once

#include "db/provider.h"

namespace regen::db::sqlite {

FabriqueConnexion fabrique();

}  // namespace regen::db::sqlite
