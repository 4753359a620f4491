/*
 * Translates the formula held by one column of a query into SQL for the base's dialect, and
 * resolves the column references that such a formula makes. sqlChampCalcule checks the column
 * number and its formula, then builds a ColonnesRequete over the query so that the formula
 * language can look up referenced columns through colonne(). It then analyses and translates the
 * formula, refuses SAFEVALOFPREV, and brackets the result unless it is a single term. A RunError
 * raised inside that work is raised again with the computed field's name in front.
 */
#include "sel/requeteur_formule.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/ssql.h"
#include "fml/fml.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "support/run_error.h"

namespace regen {

namespace {

constexpr std::string_view kSource = "Requeteur";

// The column's name in the result, as the builder names it.
std::string nomResultat(const ColSelect& c, std::size_t i) {
  const std::string nom = text::trim(c.nomCol);
  // A blank name falls back on the position from 1: index 2 with a blank nomCol gives "fld3",
  // while a nomCol of " Total " gives "Total".
  return nom.empty() ? "fld" + std::to_string(i + 1) : nom;
}

// A formula evaluated over rows may read the row before; a statement cannot,
// and the marker that the translation leaves would only fail on the base.
void refuseLignePrecedente(const cFml& fml) {
  // Elements are numbered from 1; finAppel > p singles out an identifier whose call reaches past
  // it, so only a call of SAFEVALOFPREV is refused.
  for (int p = 1; p <= fml.NbElt(); ++p) {
    const cFmlElt& e = fml.ListeElt(p);
    if (e.type() == TypeElt::kIdentifiant && e.finAppel > p &&
        text::equalsNoCase(e.texte(), "SAFEVALOFPREV")) {
      raiseError(errfml::kAnalyse, "Fonction " + e.texte() + " non traduisible",
                 std::string(kSource));
    }
  }
}

// Whether the formula is one value or one call: anything else is bracketed,
// so that a comparison written around it cannot split it.
bool estUnSeulTerme(const cFml& fml) {
  const int n = fml.NbElt();
  // A lone call such as ABS(x), whose first element's call ends at the last element, stays bare;
  // ABS(x) + 1 goes on past the call and is bracketed.
  return n == 1 || (n > 1 && fml.ListeElt(1).type() == TypeElt::kIdentifiant &&
                    fml.ListeElt(1).finAppel == n);
}

}  // namespace

std::optional<ColonneFml> ColonnesRequete::colonne(std::string_view reference) const {
  const std::vector<ColSelect>& colonnes = requete_.colonnes;
  const std::string ref = text::trim(reference);
  // Set only when the whole trimmed reference reads as a number; only the first pass uses it.
  const std::optional<double> position = text::parseNumber(ref);
  const std::function<bool(std::size_t)> passes[] = {
      [&](std::size_t i) {
        // The number must be whole and equal to the position from 1: "2" answers index 1, while
        // "2.5" and "0" answer nothing.
        return position && *position == std::trunc(*position) &&
               *position == static_cast<double>(i + 1);
      },
      [&](std::size_t i) { return text::equalsNoCase(nomResultat(colonnes[i], i), ref); },
      [&](std::size_t i) {
        const int champ = colonnes[i].champ;
        return champ > 0 && text::equalsNoCase(aliasChamp(champ) + "." + nomChamp(champ), ref);
      },
      [&](std::size_t i) {
        const int champ = colonnes[i].champ;
        return champ > 0 && text::equalsNoCase(nomChamp(champ), ref);
      },
  };
  // colonnes.size() means "not found". Once a pass finds a column, the inner loop's condition
  // stops every later pass, so the earliest pass wins, and within it the lowest index.
  std::size_t trouvee = colonnes.size();
  for (const auto& repond : passes) {
    for (std::size_t i = 0; i < colonnes.size() && trouvee == colonnes.size(); ++i) {
      if (repond(i)) trouvee = i;
    }
  }
  std::optional<ColonneFml> resultat;
  // A column that answers but has no dictionary field gives no measure. The reference does not
  // fall through to a later pass.
  if (trouvee < colonnes.size() && colonnes[trouvee].champ > 0) {
    const int champ = colonnes[trouvee].champ;
    resultat = ColonneFml{aliasChamp(champ), nomChamp(champ),
                          base_.typeChampDecrit(tableChamp(champ), nomChamp(champ))};
  }
  return resultat;
}

std::string sqlChampCalcule(const db::SsqlDialecte& base, const Requete& requete, int numero) {
  const std::string nom = "Champ calculé " + std::to_string(numero);
  if (numero < 1 || static_cast<std::size_t>(numero) > requete.colonnes.size()) {
    raiseError(errnum::kMessage, nom + " : la requête n'a pas de colonne " + std::to_string(numero),
               std::string(kSource));
  }
  const std::string formule =
      text::trim(requete.colonnes[static_cast<std::size_t>(numero - 1)].formule);
  if (formule.empty()) {
    raiseError(errnum::kMessage,
               nom + " : la colonne " + std::to_string(numero) + " n'a pas de formule",
               std::string(kSource));
  }
  const ColonnesRequete colonnes(base, requete);
  std::string sql;
  try {
    const std::optional<cFml> fml =
        fmlAnalyse(fmlTableSQL(base, &colonnes), formule, optfml::kLeve);
    // An analysis that yields nothing without raising is turned into an error carrying the formula
    // language's last description.
    if (!fml) raiseError(errnum::kMessage, errFml().description, std::string(kSource));
    refuseLignePrecedente(*fml);
    sql = fmlPourSQL(*fml, base, &colonnes);
    if (!estUnSeulTerme(*fml)) sql = "(" + sql + ")";
  } catch (const RunError& e) {
    raiseError(e.numero(), nom + " : " + e.description(), std::string(kSource));
  }
  return sql;
}

}  // namespace regen
