// The provider interface (db::Connexion) on the base of a conformance
// target, for the cases that check a provider below DataBase.
#pragma once

#include <memory>
#include <string>

#include "db/provider.h"
#include "support/conformance.h"

namespace regen::testing {

// The provider's name and the parameters that open the target's base.
struct AccesProvider {
  std::string provider;
  db::ParamsConnexion params;
};

const AccesProvider& accesProvider(const BaseConformance& base);

}  // namespace regen::testing
