#include "db/provider.h"

#include <map>

#include "db/providers/mariadb/factory.h"
#include "db/providers/odbc/factory.h"
#include "db/providers/sqlite/factory.h"
#include "main/progression.h"
#include "main/run_error.h"
#include "platform/texte.h"

namespace regen::db {

namespace {

struct NomSansCasse {
  bool operator()(const std::string& a, const std::string& b) const {
    return text::compareNoCase(a, b) < 0;
  }
};

using Registre = std::map<std::string, FabriqueConnexion, NomSansCasse>;

// The providers built into the program are registered on first use: a static
// initializer in a provider's own object file would be dropped by the linker,
// nothing else referencing that file.
Registre& registre() {
  static Registre providers = [] {
    Registre r;
    r.emplace("sqlite", sqlite::fabrique());
    r.emplace("mariadb", mariadb::fabrique());
    r.emplace("odbc", odbc::fabrique());
    return r;
  }();
  return providers;
}

}  // namespace

void enregistreProvider(std::string nom, FabriqueConnexion fabrique) {
  registre().insert_or_assign(std::move(nom), std::move(fabrique));
}

bool attenteInterrompue() { return interruptionRecue(); }

std::unique_ptr<Connexion> creeConnexion(std::string_view nom) {
  const Registre& r = registre();
  const auto trouve = r.find(std::string(nom));
  if (trouve == r.end() || !trouve->second)
    raiseError(3706, "Provider introuvable : " + std::string(nom));
  return trouve->second();
}

}  // namespace regen::db
