/*
 * Keeps the process-wide registry of provider factories and creates connections from it by name.
 */
#include "db/provider.h"

#include <map>

#include "platform/texte.h"
#include "support/progression.h"
#include "support/run_error.h"

namespace regen::db {

namespace {

// Compares names without regard to case, so "SQLite" and "sqlite" are one registry key.
struct NomSansCasse {
  bool operator()(const std::string& a, const std::string& b) const {
    return text::compareNoCase(a, b) < 0;
  }
};

using Registre = std::map<std::string, FabriqueConnexion, NomSansCasse>;

// The providers register themselves here when the program starts.
Registre& registre() {
  static Registre providers;
  return providers;
}

}  // namespace

void enregistreProvider(std::string nom, FabriqueConnexion fabrique) {
  // A second registration under the same name, in any case, replaces the factory and keeps the key
  // as first written.
  registre().insert_or_assign(std::move(nom), std::move(fabrique));
}

bool attenteInterrompue() { return interruptionRecue(); }

std::vector<std::string> Connexion::cleLigne(std::string_view /*table*/) { return {}; }

std::unique_ptr<Connexion> creeConnexion(std::string_view nom) {
  const Registre& r = registre();
  const auto trouve = r.find(std::string(nom));
  // A name registered with an empty factory counts as missing, so the call below never invokes an
  // empty std::function.
  if (trouve == r.end() || !trouve->second)
    raiseError(errnum::kProviderIntrouvable, "Provider introuvable : " + std::string(nom));
  return trouve->second();
}

}  // namespace regen::db
