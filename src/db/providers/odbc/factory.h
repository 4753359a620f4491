// The ODBC provider ("odbc"): server bases reached through unixODBC and a
// driver named by the description ("Driver=..." or "DSN=..."), for SQL
// Server and Oracle. Texts travel in UTF-8: a driver whose client character
// set is configurable (FreeTDS "ClientCharset", Oracle NLS_LANG) must be set
// to UTF-8.
#pragma once

#include <cstdint>

#include "db/provider.h"

namespace regen::db::odbc {

struct OptionsOdbc {
  // Statements that may be active at once on one connection; 0 takes the
  // driver's answer (SQL_MAX_CONCURRENT_ACTIVITIES, 0 meaning no limit).
  // Where the limit is reached, a statement runs on another connection of
  // the same base, so that a write commits while a cursor is being read.
  std::int32_t instructionsParConnexion = 0;
  // A base of an engine that has a provider of its own here (SQLite,
  // MariaDB) is typed as that provider types it; false types every base by
  // its SQL types alone, as a SQL Server or an Oracle base is.
  bool typesDuMoteur = true;
};

FabriqueConnexion fabrique(OptionsOdbc options = {});

}  // namespace regen::db::odbc
