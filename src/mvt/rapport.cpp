/*
 * Builds the report of a run as a JSON document and writes it out. `texteRapport` puts the run's
 * members in a fixed order, with one object per table built by `table`, which lists that table's
 * changed values through `changees`. `ecritRapport` sends that text either to standard output or
 * to a file. Ordered JSON keeps every member in the order it is inserted, so the document always
 * has the same layout.
 */
#include "mvt/rapport.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "mvt/fichier_atomique.h"
#include "support/run_error.h"

namespace regen {

namespace {

using json = nlohmann::ordered_json;

// An absent identifier becomes JSON null, so both identifier members are present in every table
// object.
json identifiant(const std::optional<double>& id) { return id ? json(*id) : json(nullptr); }

json changees(const ResultatTable& t) {
  json liste = json::array();
  for (const ChangeeMvt& c : t.changees) {
    liste.push_back({{"colonne", c.valeur.colonne},
                     {"identifiant", c.identifiant},
                     {"lu", c.valeur.lu},
                     {"ecrit", c.valeur.ecrit}});
  }
  return liste;
}

json table(const ResultatTable& t) {
  // Rows per second: for example, 500 rows in 2 seconds gives 250. A table that took zero or fewer
  // seconds gets 0 instead of a division by zero.
  const double debit = t.secondes > 0 ? static_cast<double>(t.nbLignes) / t.secondes : 0;
  return {{"nom", t.table},
          {"mouvementable", t.mouvementable},
          {"deja_faite", t.faiteAvant},
          {"lignes_choisies", t.lignesChoisies},
          {"lignes_traitees", t.nbLignes},
          {"lignes_traitees_avant", t.lignesAvant},
          {"enregistrements_fichier", t.enregistrements},
          {"mvts_ovan_inseres", t.inseres},
          {"doublons_ignores", t.doublons},
          {"lignes_sans_mouvement", t.sansMouvement},
          {"echecs_mise_a_jour", t.echecsMiseAJour},
          {"valeurs_changees", t.valeursChangees},
          {"valeurs_changees_detail", changees(t)},
          {"premier_identifiant", identifiant(t.premierId)},
          {"dernier_identifiant", identifiant(t.dernierId)},
          {"secondes", t.secondes},
          {"lignes_par_seconde", debit},
          {"sql", t.sql}};
}

}  // namespace

std::string texteRapport(const RapportRun& r) {
  json parametres = json::object();
  // A parameter name given twice keeps its first place in the object but takes the later value.
  for (const auto& [nom, valeur] : r.parametres) parametres[nom] = valeur;
  // Stays null when the run has no error, so the "erreur" member is always present.
  json erreur = nullptr;
  if (r.erreur) {
    erreur = {{"numero", r.erreur->numero},
              {"source", r.erreur->source},
              {"description", r.erreur->description}};
  }
  json tables = json::array();
  for (const ResultatTable& t : r.tables) tables.push_back(table(t));
  const json j = {{"format", "Regenerator.rapport"},
                  {"version_format", kVersionRapport},
                  {"version", r.version},
                  {"debut", r.debut},
                  {"fin", r.fin},
                  {"secondes", r.secondes},
                  {"volume", r.volume},
                  {"utilisateur", r.utilisateur},
                  {"parametres", parametres},
                  {"statut", r.statut},
                  {"sortie", r.sortie},
                  {"erreur", erreur},
                  {"avertissements", r.avertissements},
                  {"tables", tables}};
  // A name that is not UTF-8 still gives a valid document.
  return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

void ecritRapport(const std::string& destination, const RapportRun& rapport) {
  const std::string texte = texteRapport(rapport);
  // After the flush, the stream's state tells whether the whole text reached standard output.
  if (destination == "-") {
    std::cout << texte << std::flush;
    if (!std::cout) raiseError(errnum::kMessage, "Rapport : sortie standard inutilisable");
  } else {
    ecritFichierAtomique(destination, texte, "Rapport");
  }
}

}  // namespace regen
