// The MariaDB provider ("mariadb"): bases of the MySQL dialect on a MariaDB or
// MySQL server, through MariaDB Connector/C. The registry of providers takes
// its factory from here.
#pragma once

#include "db/provider.h"

namespace regen::db::mariadb {

FabriqueConnexion fabrique();

}  // namespace regen::db::mariadb
