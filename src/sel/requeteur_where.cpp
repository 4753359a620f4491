// The WHERE clause of the query builder: the condition rows read as one
// bracketed expression, each row's `liaison` text consumed from left to right.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "db/ssql.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "sel/requeteur_formule.h"
#include "support/run_error.h"

namespace regen {

namespace {

constexpr std::int32_t kModifie = 1;       // the value was given by the user
constexpr std::int32_t kDemandee = 0x400;  // the row is asked to the user
// What a condition stands for when only the shape of the rows is read.
constexpr std::string_view kMarque = "?";

class LecteurWhere {
 public:
  // Without a base the rows' shape alone is read: each condition that writes
  // a text stands as a mark. More than `profondeurMax` levels of brackets
  // are refused.
  LecteurWhere(const db::SsqlDialecte* base, const std::vector<SelCond>& lignes,
               const Requete& requete, std::size_t profondeurMax)
      : base_(base), requete_(requete), lignes_(lignes), profondeurMax_(profondeurMax) {}

  std::string lis() {
    std::string resultat;
    if (!lignes_.empty()) {
      reste_ = lignes_[0].liaison;
      resultat = groupe(false);
    }
    // The outer level ends only with the rows: a ")" there closes nothing.
    if (i_ < lignes_.size()) {
      echec("Parenthèse fermante sans parenthèse ouvrante ligne " + std::to_string(i_ + 1));
    }
    return resultat;
  }

  // Whether row `sonde` (from 0), once its ")" are read, is joined by its own
  // connector to a group that holds one item and nothing else: all the rows
  // above it, whatever their brackets.
  bool lieTout(std::size_t sonde) {
    sonde_ = sonde;
    lis();
    return sondeLiee_;
  }

 private:
  // One level of brackets, read from the current row. `finSurConnecteurVide`:
  // a group opened by a "(" that a connector in `liaison` brought ends before
  // the first following row whose `connecteur` is blank.
  std::string groupe(bool finSurConnecteurVide) {
    // The outer level is not a bracket.
    if (elements_.size() > profondeurMax_) {
      echec("Plus de " + std::to_string(kProfondeurParenthesesMax) +
            " niveaux de parenthèses ligne " + std::to_string(i_ + 1));
    }
    elements_.push_back(0);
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
        if (ici == sonde_ && !sondee_) sonde(reporte && !connecteur.empty());
        bool autoOuvert = false;
        // A row that added nothing without reading a connector (a row of
        // parentheses) leaves the next row its own.
        if (!premiereLigne && (!reporte || connecteur.empty())) {
          connecteur = litConnecteur(ligne, autoOuvert);
        }
        const std::size_t ouvre = reste_.find('(');
        if (ouvre == std::string::npos) {
          if (ligne.champ != 0 || !text::trim(ligne.texteSQL).empty()) {
            verifieLiaison(connecteur, premiereLigne, precedentAjoute, ici);
            const std::string texte = texteCondition(ligne, ici);
            ajoute = !texte.empty();
            if (ajoute) verifieLiaison(connecteur, !resultat.empty(), ici);
            if (ajoute) ajouteElement(resultat, connecteur, texte);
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
            verifieLiaison(connecteur, !resultat.empty(), ici);
            ajouteElement(resultat, connecteur, " (" + sous + ")");
          } else {
            // A group that adds nothing passes nothing on: the next row
            // reads its own connector.
            connecteur.clear();
          }
        }
      }
      if (!fini) {
        precedentAjoute = ajoute;
        reporte = !ajoute;
      }
    }
    elements_.pop_back();
    return resultat;
  }

  void ajouteElement(std::string& resultat, const std::string& connecteur,
                     const std::string& texte) {
    resultat += (resultat.empty() ? "" : connecteur) + texte;
    ++elements_.back();
  }

  // The probed row is about to be read in the current group: it binds all
  // the rows above when it reads its own connector and this group holds at
  // most one item while every enclosing group holds only this one.
  void sonde(bool connecteurReporte) {
    sondee_ = true;
    sondeLiee_ = !connecteurReporte && elements_.back() <= 1 &&
                 std::all_of(elements_.begin(), elements_.end() - 1, [](int n) { return n == 0; });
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
        echec("Paramêtre non compris " + c + " ligne " + std::to_string(i_ + 1));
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
    verifieLiaison(connecteur, !premiereLigne && precedentAjoute, ici);
  }

  // `aLier`: something stands before the row in its group, even beyond a
  // group closed empty, which joins nothing.
  void verifieLiaison(const std::string& connecteur, bool aLier, std::size_t ici) const {
    if (connecteur.empty() && aLier) {
      echec("Pas de liaison entre les lignes " + std::to_string(ici) + " et " +
            std::to_string(ici + 1));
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
    } else if (!sansReponse && base_ == nullptr) {
      texte = kMarque;
    } else if (!sansReponse) {
      try {
        db::Comparaison c{ligne.operateur, "",          "",   -1, ligne.valeur1,
                          ligne.valeur2,   ligne.flags, false};
        if (ligne.champ > 0) {
          c.alias = aliasChamp(ligne.champ);
          c.champ = nomChamp(ligne.champ);
          c.typeChamp = base_->typeChampDecrit(tableChamp(ligne.champ), c.champ);
          texte = base_->SSQLForComp(c);
        } else {
          texte = base_->SSQLForComp(c, sqlChampCalcule(*base_, requete_, -ligne.champ));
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

  // A fault of the rows' shape, naming the selection when it has a name.
  [[noreturn]] void echec(const std::string& message) const {
    const std::string nom = text::trim(requete_.nomSelection);
    raiseError(errnum::kMessage, nom.empty() ? message : "Sélection " + nom + " : " + message,
               "Requeteur");
  }

  const db::SsqlDialecte* base_;
  const Requete& requete_;
  const std::vector<SelCond>& lignes_;
  const std::size_t profondeurMax_;
  std::size_t i_ = 0;
  std::string reste_;   // what remains of the current row's liaison
  bool entree_ = true;  // the current row is met for the first time
  // Items added so far to each open group, the outer level first.
  std::vector<int> elements_;
  std::size_t sonde_ = static_cast<std::size_t>(-1);
  bool sondee_ = false;
  bool sondeLiee_ = false;
};

}  // namespace

std::vector<SelCond> lignesWhere(const std::vector<SelCond>& conditions) {
  std::vector<SelCond> lignes = conditions;
  if (lignes.size() >= 2 && !text::trim(lignes[1].connecteur).empty()) lignes[0].liaison += "(";
  return lignes;
}

std::string clauseWhere(const db::SsqlDialecte& base, const std::vector<SelCond>& lignes,
                        const Requete& requete) {
  LecteurWhere lecteur(&base, lignes, requete, kProfondeurParenthesesMax + kNiveauxAjoutesMax);
  return lecteur.lis();
}

void verifieLiaisons(const std::vector<SelCond>& lignes) {
  const Requete sansNom;
  LecteurWhere(nullptr, lignes, sansNom, kProfondeurParenthesesMax).lis();
}

bool lieToutCeQuiPrecede(const std::vector<SelCond>& conditions, std::size_t ligne) {
  const Requete sansNom;
  const std::vector<SelCond> lignes = lignesWhere(conditions);
  return LecteurWhere(nullptr, lignes, sansNom, kProfondeurParenthesesMax + kNiveauxAjoutesMax)
      .lieTout(ligne);
}

}  // namespace regen
