/*
 * Gives the registry a factory that makes a new MariaDB connection object, held as a generic
 * Connexion, at each call.
 */
#include "db/providers/mariadb/factory.h"

#include "db/providers/mariadb/connexion.h"

namespace regen::db::mariadb {

FabriqueConnexion fabrique() {
  return [] { return std::unique_ptr<Connexion>(std::make_unique<ConnexionMariadb>()); };
}

}  // namespace regen::db::mariadb
