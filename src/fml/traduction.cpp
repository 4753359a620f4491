#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/provider.h"
#include "db/ssql.h"
#include "fml/fml.h"
#include "fml/interne.h"
#include "platform/texte.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

namespace {

constexpr std::string_view kSource = "Fml::fmlTraduitFnc";

[[noreturn]] void nonTraduisible(std::string_view nom) {
  raiseError(errfml::kAnalyse, "Fonction " + std::string(nom) + " non traduisible",
             std::string(kSource));
}

// The parameters of the call at `position`, each as the range of its
// elements (`fin` excluded).
std::vector<std::pair<int, int>> plagesParametres(const cFml& fml, int position) {
  const cFmlElt& f = fml.ListeElt(position);
  std::vector<std::pair<int, int>> plages;
  if (f.nbPrms > 0) {
    int debut = position + 2;
    int niveau = 0;
    for (int p = debut; p <= f.finAppel; ++p) {
      const cFmlElt& e = fml.ListeElt(p);
      if (niveau == 0 && (p == f.finAppel || estOperateur(e, ","))) {
        plages.emplace_back(debut, p);
        debut = p + 1;
      } else if (estOperateur(e, "(")) {
        ++niveau;
      } else if (estOperateur(e, ")")) {
        --niveau;
      }
    }
  }
  return plages;
}

// The parameter when it is a literal alone.
const cFmlElt* litteral(const cFml& fml, const std::pair<int, int>& plage) {
  const cFmlElt* e = plage.second == plage.first + 1 ? &fml.ListeElt(plage.first) : nullptr;
  return e != nullptr && e->type() == TypeElt::kLitteral && !e->vVal().estNull() ? e : nullptr;
}

std::string nomEntreCrochets(std::string_view nom) {
  return "[" + text::replaceAll(nom, "]", "]]") + "]";
}

std::string colonne(const cFml& fml, const std::pair<int, int>& plage, std::string_view nom,
                    const ColonnesFml* colonnes, std::int32_t& type) {
  const cFmlElt* ref = litteral(fml, plage);
  if (ref == nullptr) nonTraduisible(nom);
  const std::optional<ColonneFml> c =
      colonnes == nullptr ? std::nullopt : colonnes->colonne(ref->SVal());
  if (!c) {
    raiseError(errfml::kAnalyse,
               "Le champ doit etre dans les mesures pour etre utilisé dans les calculs",
               std::string(kSource));
  }
  type = c->type;
  return (c->alias.empty() ? "" : nomEntreCrochets(c->alias) + ".") + nomEntreCrochets(c->champ);
}

// What an SQL expression gives: a value, a truth (which most bases give as
// 1, where the formula language's true is -1) or a date.
enum class Sorte { kValeur, kLogique, kDate };

// Where an expression stands: a value is expected (a truth must then become
// -1 or 0), a condition is expected (IF's, AND's, OR's and NOT's operands),
// or it is the whole of a group or a parameter, left to its user.
enum class Contexte { kValeur, kCondition, kNaturel };

// The precedence with which SQL reads a binary operator of a formula, 0 for
// an element that is none.
int precedence(const cFmlElt& e) {
  static const std::map<std::string, int, std::less<>> kPrecedences = {
      {"|", 1},  {"&", 2},  {"=", 4}, {"<>", 4}, {"<", 4}, {">", 4},
      {"<=", 4}, {">=", 4}, {"+", 5}, {"-", 5},  {"*", 6}, {"/", 6}};
  const auto it =
      e.type() == TypeElt::kOperateur ? kPrecedences.find(e.texte()) : kPrecedences.end();
  return it == kPrecedences.end() ? 0 : it->second;
}
constexpr int kPrecedenceNon = 3;

// One level of a formula as SQL reads it, the elements being written in
// the order of the formula: "*" "/" bind tighter than "+" "-", then the
// comparisons, NOT (over everything up to the next AND or OR), AND, OR.
class Arbre {
 public:
  enum class Genre { kOperande, kBinaire, kNon };
  struct Noeud {
    Genre genre = Genre::kOperande;
    int debut = 0, fin = 0;  // kOperande: its elements; otherwise the operator's position
    int gauche = -1, droite = -1;
  };

  Arbre(const cFml& fml, int debut, int fin) : fml_(fml), p_(debut), fin_(fin) {
    racine = expression(1);
  }

  const Noeud& noeud(int i) const { return noeuds_[static_cast<std::size_t>(i)]; }
  int racine = -1;

 private:
  int ajoute(Noeud n) {
    noeuds_.push_back(n);
    return static_cast<int>(noeuds_.size()) - 1;
  }

  int expression(int minimum) {
    int gauche = unaire();
    while (p_ < fin_ && precedence(fml_.ListeElt(p_)) >= minimum) {
      const int op = p_++;
      const int droite = expression(precedence(fml_.ListeElt(op)) + 1);
      gauche = ajoute(Noeud{Genre::kBinaire, op, op + 1, gauche, droite});
    }
    return gauche;
  }

  int unaire() {
    int n = -1;
    if (p_ >= fin_) raiseError(errfml::kAnalyse, "Formule mal structurée", "Fml::fmlPourSQL");
    const cFmlElt& e = fml_.ListeElt(p_);
    if (estOperateur(e, "NOT")) {
      // A run of NOT is read without a call for each.
      std::vector<int> nons;
      while (p_ < fin_ && estOperateur(fml_.ListeElt(p_), "NOT")) nons.push_back(p_++);
      n = expression(kPrecedenceNon + 1);
      for (auto op = nons.rbegin(); op != nons.rend(); ++op) {
        n = ajoute(Noeud{Genre::kNon, *op, *op + 1, -1, n});
      }
    } else {
      const int debut = p_;
      if (estOperateur(e, "(")) {
        int niveau = 0;
        do {
          niveau += estOperateur(fml_.ListeElt(p_), "(") ? 1 : 0;
          niveau -= estOperateur(fml_.ListeElt(p_), ")") ? 1 : 0;
          ++p_;
        } while (niveau > 0 && p_ < fin_);
      } else if (e.type() == TypeElt::kIdentifiant && e.finAppel > p_) {
        p_ = e.finAppel + 1;
      } else {
        ++p_;
      }
      n = ajoute(Noeud{Genre::kOperande, debut, p_, -1, -1});
    }
    return n;
  }

  const cFml& fml_;
  int p_;
  const int fin_;
  std::vector<Noeud> noeuds_;
};

// Whether a parameter may be null: neither a literal other than Null nor
// what FLDN, FLDT and CONCAT give can be.
bool peutEtreNul(const cFml& fml, const std::pair<int, int>& plage) {
  const cFmlElt& e = fml.ListeElt(plage.first);
  const std::string cle = text::upper(e.texte());
  const bool appelSur = e.type() == TypeElt::kIdentifiant && e.finAppel + 1 == plage.second &&
                        (cle == "FLDN" || cle == "FLDT" || cle == "CONCAT");
  return litteral(fml, plage) == nullptr && !appelSur;
}

bool estGroupe(const cFml& fml, int debut, int fin) {
  return fin - debut >= 2 && estOperateur(fml.ListeElt(debut), "(");
}

bool estAppel(const cFml& fml, int debut) {
  const cFmlElt& e = fml.ListeElt(debut);
  return e.type() == TypeElt::kIdentifiant && e.finAppel > debut;
}

Sorte sortePlage(const cFml& fml, int debut, int fin, const ColonnesFml* colonnes);

Sorte sorteAppel(const cFml& fml, int position, const ColonnesFml* colonnes) {
  const std::string cle = text::upper(fml.ListeElt(position).texte());
  const std::vector<std::pair<int, int>> plages = plagesParametres(fml, position);
  Sorte s = Sorte::kValeur;
  if (cle == "CDATE" || cle == "NOW" ||
      (cle == "IF" && plages.size() == 3 &&
       sortePlage(fml, plages[1].first, plages[1].second, colonnes) == Sorte::kDate &&
       sortePlage(fml, plages[2].first, plages[2].second, colonnes) == Sorte::kDate)) {
    s = Sorte::kDate;
  } else if (cle == "ISNULL") {
    s = Sorte::kLogique;
  } else if (cle == "FLD" && plages.size() == 1 && colonnes != nullptr) {
    const cFmlElt* ref = litteral(fml, plages[0]);
    const std::optional<ColonneFml> c =
        ref == nullptr ? std::nullopt : colonnes->colonne(ref->SVal());
    if (c && db::ado::estDate(c->type)) s = Sorte::kDate;
  }
  return s;
}

Sorte sorteNoeud(const cFml& fml, const Arbre& a, int i, const ColonnesFml* colonnes) {
  const Arbre::Noeud& n = a.noeud(i);
  Sorte s = Sorte::kValeur;
  if (n.genre == Arbre::Genre::kNon) {
    s = Sorte::kLogique;
  } else if (n.genre == Arbre::Genre::kBinaire) {
    s = precedence(fml.ListeElt(n.debut)) <= 4 ? Sorte::kLogique : Sorte::kValeur;
  } else if (estGroupe(fml, n.debut, n.fin)) {
    s = sortePlage(fml, n.debut + 1, n.fin - 1, colonnes);
  } else if (estAppel(fml, n.debut)) {
    s = sorteAppel(fml, n.debut, colonnes);
  }
  return s;
}

Sorte sortePlage(const cFml& fml, int debut, int fin, const ColonnesFml* colonnes) {
  const Arbre a(fml, debut, fin);
  return sorteNoeud(fml, a, a.racine, colonnes);
}

// A truth as the formula language holds it: -1 or 0, and still NULL for an
// unknown truth, which the conditions of a selection rely on. Access's and
// MySQL's truths are numbers (-1 or 1); the other bases' only conditions.
std::string valeurDeVerite(const std::string& condition, const db::SsqlDialecte& base) {
  return base.typ == db::dialecte::kAccess || base.typ == db::dialecte::kMySql
             ? "-ABS(" + condition + ")"
             : "(CASE WHEN " + condition + " THEN -1 WHEN NOT (" + condition + ") THEN 0 END)";
}

// A date written as the formula language writes it: the short date, and the
// time when it is not midnight. On MySQL, whose conversion to text writes the
// ISO form; the other dialects' own conversions write it so.
std::string texteDeDate(const std::string& e, const db::SsqlDialecte& base) {
  std::string sql = e;
  if (base.typ == db::dialecte::kMySql) {
    const std::string& court = reglages().dateCourte;
    sql = base.SSQLToIIF("TIME(" + e + ") = 0",
                         base.SSQLFormateDate(e, court, db::SensDate::VersTexte),
                         base.SSQLFormateDate(e, court + " hh:nn:ss", db::SensDate::VersTexte));
  }
  return sql;
}

// A text read as a date as the formula language reads it: in the order of
// the workstation's short date, with or without its time, or in ISO form.
// MySQL's CAST reads the ISO form only.
std::string dateDeTexte(const std::string& e, const db::SsqlDialecte& base) {
  std::string sql = base.SSQLFormateDate(e, "", db::SensDate::VersDate);
  if (base.typ == db::dialecte::kMySql) {
    sql = "COALESCE(" +
          base.SSQLFormateDate(e, reglages().dateCourte + " hh:nn:ss", db::SensDate::VersDate) +
          ", " + sql + ")";
  }
  return sql;
}

std::string partieDate(const db::SsqlDialecte& base, std::string_view partie,
                       const std::string& e) {
  std::string sql;
  switch (base.typ) {
    case db::dialecte::kAccess:
    case db::dialecte::kSqlServer:
    case db::dialecte::kMySql:
    // Mobile bases are SQLite files here, which run the house SQL's YEAR and
    // DAY; SQLite has no DATEPART.
    case db::dialecte::kMobile:
      sql = std::string(partie) + "(" + e + ")";
      break;
    case db::dialecte::kOracle:
      sql = "EXTRACT(" + std::string(partie) + " FROM " + e + ")";
      break;
    default:
      break;
  }
  return sql;
}

Contexte contexteOperandes(const cFml& fml, const Arbre::Noeud& n) {
  return precedence(fml.ListeElt(n.debut)) <= 2 ? Contexte::kCondition : Contexte::kValeur;
}

std::string enContexte(std::string texte, Sorte sorte, Contexte contexte,
                       const db::SsqlDialecte& base) {
  return contexte == Contexte::kValeur && sorte == Sorte::kLogique ? valeurDeVerite(texte, base)
                                                                   : std::move(texte);
}

// A run of NOT and a chain of operators of the same level are walked rather
// than recursed into, so that a long formula needs no deep stack.
std::string traduitNoeud(const cFml& fml, const Arbre& a, int i, Contexte contexte,
                         const db::SsqlDialecte& base, const ColonnesFml* colonnes,
                         int profondeur) {
  const Arbre::Noeud& n = a.noeud(i);
  std::string texte;
  if (n.genre == Arbre::Genre::kNon) {
    int k = i;
    while (a.noeud(k).genre == Arbre::Genre::kNon) {
      texte += fml.ListeElt(a.noeud(k).debut).pourSQL();
      k = a.noeud(k).droite;
    }
    texte += traduitNoeud(fml, a, k, Contexte::kCondition, base, colonnes, profondeur);
  } else if (n.genre == Arbre::Genre::kBinaire) {
    std::vector<int> branche;
    int k = i;
    while (a.noeud(k).genre == Arbre::Genre::kBinaire) {
      branche.push_back(k);
      k = a.noeud(k).gauche;
    }
    texte = traduitNoeud(fml, a, k, contexteOperandes(fml, a.noeud(branche.back())), base, colonnes,
                         profondeur);
    for (std::size_t b = branche.size(); b-- > 0;) {
      const Arbre::Noeud& op = a.noeud(branche[b]);
      const Contexte operandes = contexteOperandes(fml, op);
      texte += fml.ListeElt(op.debut).pourSQL() +
               traduitNoeud(fml, a, op.droite, operandes, base, colonnes, profondeur);
      if (b > 0) {
        texte = enContexte(std::move(texte), sorteNoeud(fml, a, branche[b], colonnes),
                           contexteOperandes(fml, a.noeud(branche[b - 1])), base);
      }
    }
  } else if (estGroupe(fml, n.debut, n.fin)) {
    texte =
        "(" + fml::traduitPlage(fml, n.debut + 1, n.fin - 1, base, colonnes, profondeur + 1) + ")";
  } else if (estAppel(fml, n.debut)) {
    std::vector<std::string> prms;
    for (const auto& [d, f] : plagesParametres(fml, n.debut)) {
      prms.push_back(fml::traduitPlage(fml, d, f, base, colonnes, profondeur + 1));
    }
    texte = fmlTraduitFnc(fml, n.debut, prms, base, colonnes);
  } else {
    const cFmlElt& e = fml.ListeElt(n.debut);
    if (e.type() != TypeElt::kLitteral) {
      raiseError(errfml::kAnalyse, "Valeur inconnue : " + e.texte(), "Fml::fmlPourSQL");
    }
    texte = e.pourSQL();
  }
  return enContexte(std::move(texte), sorteNoeud(fml, a, i, colonnes), contexte, base);
}

}  // namespace

namespace fml {

std::string traduitPlage(const cFml& fml, int debut, int fin, const db::SsqlDialecte& base,
                         const ColonnesFml* colonnes, int profondeur) {
  if (profondeur > 2 * kProfondeurMaxFml + 2) {
    raiseError(errfml::kAnalyse, "Formule trop imbriquée", "Fml::fmlPourSQL");
  }
  const Arbre a(fml, debut, fin);
  return traduitNoeud(fml, a, a.racine, Contexte::kNaturel, base, colonnes, profondeur);
}

}  // namespace fml

std::string fmlPourSQL(const cFml& fml, const db::SsqlDialecte& base, const ColonnesFml* colonnes) {
  const Arbre a(fml, 1, fml.NbElt() + 1);
  return traduitNoeud(fml, a, a.racine, Contexte::kValeur, base, colonnes, 0);
}

std::string fmlTraduitFnc(const cFml& fml, int position, const std::vector<std::string>& prmsSQL,
                          const db::SsqlDialecte& base, const ColonnesFml* colonnes) {
  const std::string nom = fml.ListeElt(position).texte();
  const std::string cle = text::upper(nom);
  const std::vector<std::pair<int, int>> plages = plagesParametres(fml, position);
  const std::size_t n = prmsSQL.size();
  if (plages.size() != n) nonTraduisible(nom);
  auto exige = [&](std::size_t nb) {
    if (n != nb) nonTraduisible(nom);
  };
  auto sorte = [&](std::size_t i) {
    return sortePlage(fml, plages[i].first, plages[i].second, colonnes);
  };
  // A parameter where a value is expected.
  auto valeur = [&](std::size_t i) {
    return sorte(i) == Sorte::kLogique ? valeurDeVerite(prmsSQL[i], base) : prmsSQL[i];
  };
  std::string sql;
  if (cle == "FLD" || cle == "FLDN" || cle == "FLDT") {
    exige(1);
    std::int32_t type = -1;
    const std::string c = colonne(fml, plages[0], nom, colonnes, type);
    if (cle == "FLD") {
      sql = c;
    } else if (cle == "FLDN") {
      sql = base.SSQLToPasNULL(c, db::ado::adDouble, type);
    } else if (db::ado::estDate(type) && base.typ == db::dialecte::kMySql) {
      sql = base.SSQLToPasNULL(texteDeDate(c, base), db::ado::adVarWChar, db::ado::adVarWChar);
    } else {
      sql = base.SSQLToPasNULL(c, db::ado::adVarWChar, type);
    }
  } else if (cle == "SAFEVALOFPREV") {
    exige(1);
    sql = "SAFEVALOFPREV!(" + prmsSQL[0] + ")";
  } else if (cle == "CONCAT") {
    // A null joins as an empty text, as in the evaluator. Access's "&" and
    // Oracle's "||" already take it so, but for a result that would be null
    // with every operand.
    bool texteSur = false;
    for (const auto& p : plages) texteSur = texteSur || !peutEtreNul(fml, p);
    const bool nullVide =
        texteSur && (base.typ == db::dialecte::kAccess || base.typ == db::dialecte::kOracle);
    std::vector<std::string> textes;
    for (std::size_t i = 0; i < n; ++i) {
      std::string e = valeur(i);
      if (peutEtreNul(fml, plages[i])) {
        std::int32_t type = 0;
        if (sorte(i) == Sorte::kDate && base.typ == db::dialecte::kMySql) {
          e = texteDeDate(e, base);
        } else if (sorte(i) == Sorte::kDate) {
          type = db::ado::adDate;
        }
        const std::string pasNull = base.SSQLToPasNULL(e, db::ado::adVarWChar, type);
        if (!nullVide && !pasNull.empty()) e = pasNull;
      }
      textes.push_back(e);
    }
    sql = n == 0 ? std::string("''") : n == 1 ? textes[0] : base.SSQLTradConcat_(textes);
    if (n > 1 && !sql.empty()) sql = "(" + sql + ")";
  } else if (cle == "IF") {
    exige(3);
    sql = base.SSQLToIIF(prmsSQL[0], valeur(1), valeur(2));
  } else if (cle == "ABS") {
    exige(1);
    sql = "ABS(" + valeur(0) + ")";
  } else if (cle == "ROUND") {
    exige(2);
    const cFmlElt* chiffres = litteral(fml, plages[1]);
    const bool entier = chiffres != nullptr && chiffres->vVal().estNombre() &&
                        std::fabs(chiffres->vVal().enDouble()) <= 15 &&
                        chiffres->vVal().enDouble() == std::trunc(chiffres->vVal().enDouble());
    if (!entier) nonTraduisible(nom);
    sql = base.SSQLToRound(valeur(0), static_cast<std::int32_t>(chiffres->vVal().enDouble()));
  } else if (cle == "YEAR" || cle == "DAY") {
    exige(1);
    sql = partieDate(base, cle, valeur(0));
  } else if (cle == "NOW") {
    exige(0);
    sql = base.SSQLCouranteDate();
  } else if (cle == "CDATE" || cle == "FORMATDATE") {
    const bool versTexte = cle == "FORMATDATE";
    if (n < 1 || n > 2 || (versTexte && n != 2)) nonTraduisible(nom);
    const cFmlElt* format = n == 2 ? litteral(fml, plages[1]) : nullptr;
    if (n == 2 && (format == nullptr || !format->bAvecGuillemet())) nonTraduisible(nom);
    if (!versTexte && n == 1 && sorte(0) != Sorte::kDate) {
      sql = dateDeTexte(valeur(0), base);
    } else {
      sql = base.SSQLFormateDate(valeur(0), format == nullptr ? "" : format->SVal(),
                                 versTexte ? db::SensDate::VersTexte : db::SensDate::VersDate);
    }
  } else if (cle == "ISNULL") {
    exige(1);
    sql = base.typ == db::dialecte::kAccess ? base.SSQLISNull(valeur(0), db::optcond::kFormeAccess)
                                            : "(" + base.SSQLISNull(valeur(0), 0) + ")";
  }
  if (sql.empty()) nonTraduisible(nom);
  return sql;
}

}  // namespace regen
