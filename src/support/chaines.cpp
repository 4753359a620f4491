/*
 * Maps the chaine ids to fixed French message texts and fills their "%1", "%2"... placeholders.
 * Lookup is a linear scan of one 29-entry table, and substitution is a single left-to-right pass
 * over the template that copies parameter text straight to the output.
 */
#include "support/chaines.h"

#include <algorithm>
#include <array>
#include <utility>

namespace regen {

namespace {

// Every id in the table is distinct. The declared size must match the entries: more entries fail
// to build, and fewer would leave zeroed slots with id 0 and an empty text.
constexpr std::array<std::pair<int, std::string_view>, 29> kTable{{
    {chaine::kErreur, "erreur"},
    {chaine::kErreurCritique, "erreur critique"},
    {chaine::kSaisieIncorrecte, "saisie incorrect"},
    {chaine::kLocalisation, "\n Localisation : "},
    {chaine::kSaisieInterdite, "saisie interdite"},
    {chaine::kSaisieIncomplete, "saisie incomplète"},
    {chaine::kZoneObligatoire, "Vous devez obligatoirement renseigner la zone <%1>"},
    {chaine::kCodeInconnu, "<code %1 inconnu>"},
    {chaine::kDroitsInsuffisants, "Droits insuffisants"},
    {chaine::kPasImplemente, "pas implémenté"},
    {chaine::kArgumentInvalide, "argument invalide"},
    {chaine::kAnnule, "annulé"},
    {chaine::kEchoue, "échoue"},
    {chaine::kReessayer, "Réessayer ?"},
    {chaine::kImpressionImpossible, "impression impossible"},
    {chaine::kPbVersion, "Pb de version"},
    {chaine::kProgrammeInterrompu, "Programme interrompu"},
    {chaine::kProgrammeIncomplet, "Programme incomplet"},
    {chaine::kReferenceErreur, "Veuillez noter la référence de l'erreur : %1/%2"},
    {chaine::kAccesBloque, "Accès bloqué pour le fichier %1."},
    {chaine::kFichierIntrouvable, "Le fichier %1 est introuvable."},
    {chaine::kFichierInexistant, "Le fichier %1 n'existe pas."},
    {chaine::kRepertoireInexistant, "Le répertoire %1 n'existe pas."},
    {chaine::kFichierTropVolumineux,
     "Le fichier %1 est trop volumineux\n  (taille limitée à %2 ko)."},
    {chaine::kVersionFichier,
     "La version %2 du fichier %1\n  ne correspond pas à la version supportée (%3)."},
    {chaine::kFichierExiste, "Le fichier %1 existe déjà. Voulez-vous l'écraser ?"},
    {chaine::kDictChampsAbsent, "Le dictionnaier des champs (%1) n'existe pas !"},
    {chaine::kDictTablesAbsent, "Le dictionnaier des tables (%1) n'existe pas !"},
    {chaine::kSelectionPour, "Sélection pour %1"},
}};

}  // namespace

std::optional<std::string_view> chaineProgramme(int id) {
  const auto it = std::find_if(kTable.begin(), kTable.end(),
                               [id](const auto& entry) { return entry.first == id; });
  // The view points into string literals, so it stays valid for the whole run.
  return it == kTable.end() ? std::nullopt : std::optional<std::string_view>(it->second);
}

std::string remplaceParametres(std::string_view modele, std::span<const std::string_view> params) {
  std::string result;
  std::size_t pos = 0;
  while (pos < modele.size()) {
    bool replaced = false;
    if (modele[pos] == '%') {
      // The highest number first, so that "%12" is not read as "%1" then "2".
      for (std::size_t i = params.size(); i >= 1 && !replaced; --i) {
        const std::string marker = "%" + std::to_string(i);
        if (modele.substr(pos, marker.size()) == marker) {
          // Example: "Le fichier %1 n'existe pas." with the single parameter "a.txt" gives "Le
          // fichier a.txt n'existe pas.".
          result += params[i - 1];
          pos += marker.size();
          replaced = true;
        }
      }
    }
    if (!replaced) {
      result += modele[pos];
      ++pos;
    }
  }
  return result;
}

std::string remplaceParametres(std::string_view modele,
                               std::initializer_list<std::string_view> params) {
  // The array behind the initializer list lives until the end of the full call, so the span stays
  // valid throughout the pass.
  return remplaceParametres(modele,
                            std::span<const std::string_view>(params.begin(), params.size()));
}

}  // namespace regen
