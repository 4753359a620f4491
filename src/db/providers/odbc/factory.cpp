/*
 * Builds the ODBC provider's connection factory; each call makes a new ConnexionOdbc from the
 * captured options.
 */
#include "db/providers/odbc/factory.h"

#include "db/providers/odbc/connexion.h"

namespace regen::db::odbc {

FabriqueConnexion fabrique(OptionsOdbc options) {
  return [options] { return std::unique_ptr<Connexion>(std::make_unique<ConnexionOdbc>(options)); };
}

}  // namespace regen::db::odbc
