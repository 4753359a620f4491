// Query descriptions shared by the query builder's tests: small builders of
// columns, conditions and sort entries, and the selections whose rows the runs
// on SQLite and on MariaDB check against the same sample data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/recordset.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "sel/selection.h"
#include "support/erreurs.h"

namespace regen::cas_requeteur {

using Lignes = std::vector<std::string>;

inline std::int16_t f(std::string_view alias, std::string_view nom) {
  return static_cast<std::int16_t>(trouveChampRequeteur(alias, nom, 0));
}
inline ColSelect col(std::int16_t champ, std::int32_t genre = 0, std::string nomCol = "") {
  return ColSelect{champ, genre, "", std::move(nomCol), "", ""};
}
inline SelCond cond(std::string liaison, std::string connecteur, std::int16_t champ,
                    std::int32_t op, std::string v1, std::string v2 = "", std::int32_t flags = 0) {
  return SelCond{std::move(liaison), std::move(connecteur), champ, "", op, flags,
                 std::move(v1),      std::move(v2)};
}
// A row that carries only parentheses.
inline SelCond parenthese(std::string liaison) {
  return SelCond{std::move(liaison), "", 0, "", -1, 0, "", ""};
}
inline TriSelect tri(std::int16_t champ, std::string sens = "") {
  return TriSelect{champ, std::move(sens)};
}

// The rows of the statement the builder makes of `q` on `base`, `principal`
// being its main alias, each as its values joined by "|" ("NULL" for a null);
// a statement that cannot be built gives the one row "#" + the error's text.
inline Lignes lignesRequete(db::DataBase& base, std::string_view principal, Requete q,
                            std::string_view motCle = "SELECT", std::int32_t options = 0) {
  ajouteAlias(q.alias, principal);
  const std::string texte = construitSQL(base, motCle, q, options);
  Lignes out;
  if (texte.empty()) {
    out.push_back("#" + errCourante.description);
  } else {
    std::int32_t opt = 15;
    auto rs = base.OpenRecordSet(texte, db::modeouv::kStatique, opt);
    while (rs && !rs->Eof()) {
      std::string ligne;
      for (int i = 0; i < rs->nbChamps(); ++i) {
        const db::Valeur& v = rs->valeur(i);
        ligne += (i == 0 ? "" : "|") + (v.estNull() ? std::string("NULL") : v.enTexte());
      }
      out.push_back(ligne);
      rs->MoveNext();
    }
  }
  return out;
}

struct CasSelection {
  std::string quoi;
  std::string principal;  // main alias
  std::vector<ColSelect> colonnes;
  std::vector<SelCond> conditions;
  std::vector<TriSelect> tris;
  Lignes attendu;  // rows, columns joined by "|"

  Requete requete() const {
    Requete q;
    q.colonnes = colonnes;
    q.conditions = conditions;
    q.tris = tris;
    return q;
  }
};

// Selections over the sample: contacts (CTC) in companies (SOC) of an
// optional group (GRP), actions (ACT) and the restricted alias PRS. Needs
// the sample's dictionary loaded.
inline std::vector<CasSelection> casSelections() {
  const std::int16_t id = f("CTC", "ID"), nom = f("CTC", "NOM"), n = f("CTC", "N"),
                     ville = f("CTC", "VILLE"), soc = f("SOC", "LIB"), grp = f("GRP", "LIB"),
                     act = f("ACT", "LIB"), prs = f("PRS", "NOM"), actif = f("CTC", "ACTIF");
  return {
      {"a selection in brackets",
       "CTC",
       {col(id)},
       {cond("", "", nom, 0, "Dupont"), cond("(", "Ou", ville, 0, "Lyon"),
        cond(")", "Et", n, 2, "6")},
       {tri(id)},
       {"1", "1500"}},
      {"nulls and empty values", "CTC", {col(id)}, {cond("", "", nom, 0, "")}, {tri(id)}, {"4"}},
      {"a value that tries to change the statement",
       "CTC",
       {col(id)},
       {cond("", "", nom, 0, "x' OR '1'='1")},
       {},
       {}},
      {"inner and outer joins",
       "CTC",
       {col(id), col(soc), col(grp)},
       {},
       {tri(id)},
       {"1|Alpha|G1", "2|Beta|NULL", "4|Alpha|G1", "1500|Beta|NULL"}},
      {"a condition through a chain of links",
       "CTC",
       {col(nom)},
       {cond("", "", grp, 0, "G1")},
       {tri(nom, "DESC")},
       {"Dupont", "NULL"}},
      {"an optional restricted alias",
       "ACT",
       {col(act), col(prs)},
       {},
       {tri(act)},
       {"Appel|Dupont", "Courrier|Martin", "Perdu|NULL", "Visite|NULL"}},
      {"grouped and sorted",
       "CTC",
       {col(ville, genre::kGroupe), col(0, genre::kCompte), col(actif, genre::kCompte)},
       {},
       {tri(-2, "DESC"), tri(ville)},
       {"Lyon|2|0", "Paris|2|2", "Nice|1|0"}},
      {"the identifier ranges added to a selection",
       "CTC",
       {col(id)},
       {cond("(", "", ville, 0, "Paris"), cond("", "Ou", ville, 0, "Lyon"),
        cond(") Et (", "", id, 2, "2"), cond("Ou (", "", id, 6, "1000", "9999999999"),
        parenthese(")"), parenthese(")")},
       {tri(id)},
       {"1", "1500"}},
  };
}

}  // namespace regen::cas_requeteur
