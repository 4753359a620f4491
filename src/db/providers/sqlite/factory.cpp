/*
 * Answers a factory whose every call makes a new SQLite connection.
 */
#include "db/providers/sqlite/factory.h"

#include "db/providers/sqlite/connexion.h"

namespace regen::db::sqlite {

FabriqueConnexion fabrique() {
  return [] { return std::unique_ptr<Connexion>(std::make_unique<ConnexionSqlite>()); };
}

}  // namespace regen::db::sqlite
