#include "sel/requeteur_formule.h"

#include "main/run_error.h"
#include "platform/texte.h"

namespace regen {

std::string sqlChampCalcule(const db::SsqlDialecte& /*base*/, const Requete& requete, int numero) {
  const std::string nom = "Champ calculé " + std::to_string(numero);
  if (numero < 1 || static_cast<std::size_t>(numero) > requete.colonnes.size()) {
    raiseError(errnum::kMessage, nom + " : la requête n'a pas de colonne " + std::to_string(numero),
               "Requeteur");
  }
  const std::string formule =
      text::trim(requete.colonnes[static_cast<std::size_t>(numero - 1)].formule);
  if (formule.empty()) {
    raiseError(errnum::kMessage,
               nom + " : la colonne " + std::to_string(numero) + " n'a pas de formule",
               "Requeteur");
  }
  raiseError(errnum::kMessage,
             nom + " : la traduction des formules en SQL n'est pas disponible (" + formule + ")",
             "Requeteur");
}

}  // namespace regen
