// The WHERE clause of the query builder: the condition rows read as one
// bracketed expression, each row's `liaison` text consumed from left to right.
#include <cstddef>
#include <string>

#include "db/ssql.h"
#include "main/run_error.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "sel/requeteur_formule.h"

namespace regen {

namespace {

constexpr std::int32_t kModifie = 1;       // the value was given by the user
constexpr std::int32_t kDemandee = 0x400;  // the row is asked to the user

class LecteurWhere {
 public:
  LecteurWhere(const db::SsqlDialecte& base, const std::vector<SelCond>& lignes,
               const Requete& requete)
      : base_(base), requete_(requete), lignes_(lignes) {}

  std::string lis() {
    std::string resultat;
    if (!lignes_.empty()) {
      reste_ = lignes_[0].liaison;
      resultat = groupe(false);
    }
    // The outer level ends only with the rows: a ")" there closes nothing.
    if (i_ < lignes_.size()) {
      raiseError(errnum::kMessage,
                 "Parenthèse fermante sans parenthèse ouvrante ligne " + std::to_string(i_ + 1),
                 "Requeteur");
    }
    return resultat;
  }

 private:
  // One level of brackets, read from the current row. `finSurConnecteurVide`:
  // a group opened by a "(" that a connector in `liaison` brought ends before
  // the first following row whose `connecteur` is blank.
  std::string groupe(bool finSurConnecteurVide) {
    std::string resultat;
    const std::size_t premiere = i_;
    std::string connecteur;
    bool reporte = false;  // the previous row added nothing: its connector carries over
    bool precedentAjoute = false;
    bool fini = false;
    while (!fini && i_ < lignes_.size()) {
      const SelCond& ligne = lignes_[i_];
      const std::size_t ici = i_;
      const bool premiereLigne = ici == premiere;
      bool ajoute = false;
      if (!reporte) connecteur.clear();
      if (finSurConnecteurVide && !premiereLigne && entree_ &&
          text::trim(ligne.connecteur).empty()) {
        fini = true;
      } else if (const std::size_t ferme = reste_.find(')'); ferme != std::string::npos) {
        reste_.erase(0, ferme + 1);
        entree_ = false;
        fini = true;
      } else {
        bool autoOuvert = false;
        if (!premiereLigne && !reporte) connecteur = litConnecteur(ligne, autoOuvert);
        const std::size_t ouvre = reste_.find('(');
        if (ouvre == std::string::npos) {
          if (ligne.champ != 0 || !text::trim(ligne.texteSQL).empty()) {
            verifieLiaison(connecteur, premiereLigne, precedentAjoute, ici);
            const std::string texte = texteCondition(ligne, ici);
            ajoute = !texte.empty();
            if (ajoute) resultat += (resultat.empty() ? "" : connecteur) + texte;
          }
          ligneSuivante();
        } else {
          reste_.erase(0, ouvre + 1);
          const bool parConnecteur = autoOuvert && reste_.empty();
          entree_ = false;
          const std::string sous = groupe(parConnecteur || (finSurConnecteurVide && premiereLigne));
          ajoute = !sous.empty();
          if (ajoute) {
            verifieLiaison(connecteur, premiereLigne, precedentAjoute, ici);
            resultat += (resultat.empty() ? "" : connecteur) + " (" + sous + ")";
          }
        }
      }
      if (!fini) {
        precedentAjoute = ajoute;
        reporte = !ajoute;
      }
    }
    return resultat;
  }

  // The connector of a row: its `connecteur`, or else "Et"/"Ou" written in
  // its remaining `liaison` text (which then opens a group over the following
  // rows when they carry their own connectors).
  std::string litConnecteur(const SelCond& ligne, bool& autoOuvert) {
    const std::string c = text::trim(ligne.connecteur);
    std::string connecteur;
    if (!c.empty()) {
      if (text::equalsNoCase(c, "Et")) {
        connecteur = " AND ";
      } else if (text::equalsNoCase(c, "Ou")) {
        connecteur = " OR ";
      } else {
        raiseError(errnum::kMessage,
                   "Paramêtre non compris " + c + " ligne " + std::to_string(i_ + 1), "Requeteur");
      }
    } else {
      std::size_t p = text::findNoCase(reste_, "Et");
      connecteur = " AND ";
      if (p == std::string::npos) {
        p = text::findNoCase(reste_, "Ou");
        connecteur = " OR ";
      }
      if (p == std::string::npos) {
        connecteur.clear();
      } else {
        reste_.erase(0, p + 2);
        if (i_ + 1 < lignes_.size() && !text::trim(lignes_[i_ + 1].connecteur).empty()) {
          reste_ += "(";
          autoOuvert = true;
        }
      }
    }
    return connecteur;
  }

  void verifieLiaison(const std::string& connecteur, bool premiereLigne, bool precedentAjoute,
                      std::size_t ici) const {
    if (connecteur.empty() && !premiereLigne && precedentAjoute) {
      raiseError(errnum::kMessage,
                 "Pas de liaison entre les lignes " + std::to_string(ici) + " et " +
                     std::to_string(ici + 1),
                 "Requeteur");
    }
  }

  void ligneSuivante() {
    ++i_;
    reste_ = i_ < lignes_.size() ? lignes_[i_].liaison : std::string();
    entree_ = true;
  }

  // The condition of a row: its prepared text, nothing for an asked
  // condition left unanswered, or the comparison of its field.
  std::string texteCondition(const SelCond& ligne, std::size_t ici) const {
    std::string texte;
    const bool sansReponse = text::trim(ligne.valeur1).empty() && (ligne.flags & kModifie) == 0 &&
                             (ligne.flags & kDemandee) != 0;
    if (!text::trim(ligne.texteSQL).empty()) {
      texte = ligne.texteSQL;
    } else if (!sansReponse) {
      try {
        db::Comparaison c{ligne.operateur, "",          "",   -1, ligne.valeur1,
                          ligne.valeur2,   ligne.flags, false};
        if (ligne.champ > 0) {
          c.alias = aliasChamp(ligne.champ);
          c.champ = nomChamp(ligne.champ);
          c.typeChamp = base_.typeChampDecrit(tableChamp(ligne.champ), c.champ);
          texte = base_.SSQLForComp(c);
        } else {
          texte = base_.SSQLForComp(c, sqlChampCalcule(base_, requete_, -ligne.champ));
        }
      } catch (const RunError& e) {
        const std::string nom = text::trim(requete_.nomSelection);
        raiseError(errnum::kMessage,
                   (nom.empty() ? std::string("Condition") : "Sélection " + nom) + " ligne " +
                       std::to_string(ici + 1) + ", champ " + libelle(ligne.champ) + " : " +
                       e.description(),
                   "Requeteur");
      }
    }
    return texte;
  }

  // The field's label, or its number when the dictionary has no such entry.
  static std::string libelle(int champ) {
    return champ > nbChampsRequeteur() ? std::to_string(champ) : libelleChamp(champ);
  }

  const db::SsqlDialecte& base_;
  const Requete& requete_;
  const std::vector<SelCond>& lignes_;
  std::size_t i_ = 0;
  std::string reste_;   // what remains of the current row's liaison
  bool entree_ = true;  // the current row is met for the first time
};

}  // namespace

std::string clauseWhere(const db::SsqlDialecte& base, const std::vector<SelCond>& lignes,
                        const Requete& requete) {
  LecteurWhere lecteur(base, lignes, requete);
  return lecteur.lis();
}

}  // namespace regen
