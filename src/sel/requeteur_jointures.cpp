// Joins of the query builder: the tree of joins over the aliases, the links
// found in the dictionary (directly or through a chain of links), the order in
// which the joins are written, and the FROM text.
#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "db/ssql.h"
#include "db/valeur.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "sel/requeteur_interne.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

namespace {

using requeteur::indexAlias;

// Names are compared without regard to case, as everywhere in the builder.
bool contient(const std::vector<std::string>& noms, std::string_view nom) {
  return std::any_of(noms.begin(), noms.end(),
                     [&](const std::string& n) { return text::equalsNoCase(n, nom); });
}

bool dansJointures(const std::vector<Jointure>& jointures, std::string_view alias) {
  return std::any_of(jointures.begin(), jointures.end(), [&](const Jointure& j) {
    return text::equalsNoCase(j.alias1, alias) || text::equalsNoCase(j.alias2, alias);
  });
}

// Raises the builder's message error and never returns, which the callers rely on after a failed
// check.
[[noreturn]] void echec(const std::string& message) {
  raiseError(errnum::kMessage, message, "Requeteur");
}

// The longest chain of links that the long link search follows.
int profondeurMax() {
  // Without an ini file the default depth applies. Otherwise the setting of the builder's section
  // is read, with the same default.
  const std::string& fichier = reglages().fichierIni;
  return fichier.empty() ? kLiaisonLongueParDefaut
                         : getProfilEntier(kSectionRequeteur, kCleLiaisonLongue,
                                           kLiaisonLongueParDefaut, fichier);
}

// One step of a chain: a dictionary link and the alias it leads to.
struct Pas {
  // Points into the dictionary's link list, so a chain is only valid while that list is unchanged.
  const LienRequeteur* lien;
  std::string vers;
};

// The shortest chain of links from `depart` to one of the reached aliases, at
// most `limite` links long, trying links in dictionary order; empty when none.
class RechercheChaine {
 public:
  RechercheChaine(const std::vector<std::string>& atteints, std::string_view depart)
      : atteints_(atteints), depart_(depart) {}

  // Limits grow from 1, so the first chain found is a shortest one. For example, with limite 3 and
  // a target two links away, round 1 fails and round 2 returns two steps. Each round starts with a
  // fresh memo and path.
  std::vector<Pas> cherche(int limite) {
    bool trouve = false;
    for (int n = 1; n <= limite && !trouve; ++n) {
      profondeurVue_.clear();
      chemin_.clear();
      trouve = explore(depart_, n);
    }
    return trouve ? chemin_ : std::vector<Pas>{};
  }

 private:
  // Depth-first from `alias` with `reste` links left; an alias already
  // explored with as many links left is not explored again.
  bool explore(const std::string& alias, int reste) {
    // The memo key is upper-cased, so that aliases differing only in case share one entry.
    const std::string cle = text::upper(alias);
    const auto vu = profondeurVue_.find(cle);
    bool trouve = false;
    // An alias already explored with at least as many links left is skipped, because it cannot
    // reach anything more now.
    if (reste > 0 && (vu == profondeurVue_.end() || vu->second < reste)) {
      profondeurVue_[cle] = reste;
      for (const LienRequeteur& l : liensRequeteur()) {
        if (trouve) break;
        std::string autre;
        if (text::equalsNoCase(l.alias1(), alias)) autre = l.alias2();
        if (text::equalsNoCase(l.alias2(), alias)) autre = l.alias1();
        // The chain never returns to its start or to an alias already on the path, which keeps it
        // free of cycles.
        if (!autre.empty() && !text::equalsNoCase(autre, depart_) && !surLeChemin(autre)) {
          chemin_.push_back({&l, autre});
          // A step succeeds when it lands on a reached alias. Otherwise exploring goes on with one
          // link fewer, and with reste 1 only a direct link to a reached alias counts.
          trouve = contient(atteints_, autre) || explore(autre, reste - 1);
          // Backtracks, so that chemin_ holds only the steps of the chain being tried.
          if (!trouve) chemin_.pop_back();
        }
      }
    }
    return trouve;
  }

  bool surLeChemin(std::string_view alias) const {
    return std::any_of(chemin_.begin(), chemin_.end(),
                       [&](const Pas& p) { return text::equalsNoCase(p.vers, alias); });
  }

  const std::vector<std::string>& atteints_;
  std::string depart_;
  std::vector<Pas> chemin_;
  std::map<std::string, int> profondeurVue_;
};

// The table of an alias met on a chain: its dictionary table, or the link's.
std::string tableDeLAlias(std::string_view alias, const LienRequeteur& lien) {
  // Uses the alias's first dictionary field to find its table. When there is none, it takes the
  // link's table for that side: colonnes[4] for alias1, colonnes[5] for alias2.
  const int champ = premierChampTable(alias, 0);
  std::string table = champ != 0 ? tableChamp(champ) : std::string();
  if (table.empty()) {
    table = text::equalsNoCase(lien.alias1(), alias) ? lien.colonnes[4] : lien.colonnes[5];
  }
  return table;
}

// Whether a condition row of the query compares the given field of the alias.
bool champTeste(const Requete& requete, std::string_view alias, std::string_view champ) {
  // Only condition rows on a dictionary field within the dictionary's range are considered.
  return std::any_of(requete.conditions.begin(), requete.conditions.end(), [&](const SelCond& c) {
    return c.champ > 0 && c.champ <= nbChampsRequeteur() &&
           text::equalsNoCase(aliasChamp(c.champ), alias) &&
           text::equalsNoCase(nomChamp(c.champ), champ);
  });
}

// Writes the FROM text of the ordered joins, in either form.
class EcritureFrom {
 public:
  // Oracle, or the kSansJoin option, writes the tables as a list with the join conditions added to
  // the WHERE groups instead of JOIN ... ON.
  EcritureFrom(const db::SsqlDialecte& base, const Requete& requete, std::int32_t options)
      : base_(base),
        requete_(requete),
        sansJoin_(base.typ == db::dialecte::kOracle || (options & optreq::kSansJoin) != 0) {}

  // The joins must already be in the order of ordonneJointures; orientee raises "Mauvais tri"
  // otherwise. The groups are joined by ") AND (" without outer brackets: "a = 1" and "b = 2" give
  // "a = 1) AND (b = 2".
  std::string ecrit(std::string& wherePart1) {
    const std::vector<AliasRequete>& alias = requete_.alias;
    if (alias.empty()) echec("Aucune table dans la requête");
    if (requete_.jointures.empty()) {
      // Several tables without a single join cannot be written.
      if (alias.size() > 1) echec("Pas de jointures");
      const AliasRequete& principal =
          alias[static_cast<std::size_t>(requeteur::indexPrincipal(alias))];
      from_ = refTable(principal);
      restreint(principal.nomAlias, false);
    }
    for (const Jointure& donnee : requete_.jointures) joint(orientee(donnee));
    std::string part1;
    for (const std::string& g : groupes_) part1 += (part1.empty() ? "" : ") AND (") + g;
    wherePart1 = part1;
    return from_;
  }

 private:
  // The join as it must be written: from its written alias to the new one.
  Jointure orientee(const Jointure& j) const {
    Jointure o = j;
    const bool ecrit1 = contient(ecrits_, j.alias1);
    const bool ecrit2 = contient(ecrits_, j.alias2);
    const bool externe = (j.flags & flagsjoint::kExterne) != 0;
    // A join whose two aliases are both written would put one of them on the right a second time.
    if (ecrit1 && ecrit2) echec("Alias " + j.alias2 + " déjà à droite");
    if (!ecrits_.empty() && !ecrit1) {
      // An outer join cannot be swapped, since that would change which side may be missing.
      if (!ecrit2 || externe) echec("Mauvais tri");
      // The flag is toggled with XOR, so swapping twice restores the original flags.
      o = {j.alias2, j.champ2, j.alias1, j.champ1, j.flags ^ flagsjoint::kInversee};
    }
    return o;
  }

  const AliasRequete& alias(std::string_view nom) const {
    const int i = indexAlias(requete_.alias, nom);
    if (i < 0) echec("Alias " + std::string(nom) + " introuvable !!!");
    return requete_.alias[static_cast<std::size_t>(i)];
  }

  // The table as SSQLJoin names it: a sub-query between parentheses.
  static std::string source(const AliasRequete& a) {
    return a.sousRequete ? "(" + a.source + ")" : a.source;
  }

  void joint(const Jointure& j) {
    const AliasRequete& a1 = alias(j.alias1);
    const AliasRequete& a2 = alias(j.alias2);
    const bool externe = (j.flags & flagsjoint::kExterne) != 0;
    std::int32_t opt = externe ? db::optjoin::kExterne : 0;
    if ((j.flags & flagsjoint::kNulsEgaux) != 0) opt |= db::optjoin::kNulsEgaux;
    // An alias on the optional side of an earlier outer join is marked on either side. a2 is
    // recorded before its own test, so an outer join marks its own right alias too.
    if (contient(externes_, a1.nomAlias)) opt |= db::optjoin::kAlias1Externe;
    if (externe) externes_.push_back(a2.nomAlias);
    if (contient(externes_, a2.nomAlias)) opt |= db::optjoin::kAlias2Externe;
    db::LienJointure lien{source(a1),  a1.nomAlias, j.champ1, source(a2),
                          a2.nomAlias, j.champ2,    opt};
    if (sansJoin_) {
      lien.options |= db::optjoin::kSansJoin;
      const bool premier = ecrits_.empty();
      // The returned condition, when not empty, becomes a WHERE group. The first join also
      // restricts its left alias, because that alias is written here for the first time.
      const std::string condition = base_.SSQLJoin(lien, from_, presents_);
      if (!condition.empty()) groupes_.push_back(condition);
      if (premier) restreint(a1.nomAlias, false);
      restreint(a2.nomAlias, externe);
    } else {
      lien.options |= db::optjoin::kConditionSeule;
      // The first join starts FROM with its left table. Each later join brackets what is written
      // so far, giving " (A INNER JOIN B ON ...) LEFT JOIN C ON ...".
      if (text::trim(from_).empty()) {
        from_ = refTable(a1);
        restreint(a1.nomAlias, false);
      } else {
        from_ = " (" + from_ + ") ";
      }
      from_ += externe ? " LEFT JOIN " : " INNER JOIN ";
      const RestrictionAlias* r = restrictionAlias(a2.nomAlias);
      // An outer-joined alias whose restriction field no condition tests is joined as a filtered
      // sub-select. The restriction then applies before the join and cannot drop the rows that the
      // outer join keeps.
      if (r != nullptr && externe && !champTeste(requete_, a2.nomAlias, r->nom)) {
        from_ += "( SELECT * FROM " + base_.nomSSQL(r->table) + " WHERE " +
                 base_.nomSSQL("", r->nom) + " = " + valeurRestriction(*r) + ") AS " + a2.nomAlias;
      } else {
        from_ += refTable(a2);
        restreint(a2.nomAlias, externe);
      }
      // With kConditionSeule, SSQLJoin only returns the condition; the text and list that it is
      // handed here are thrown away.
      std::string sansEffet;
      std::string listeSansEffet;
      from_ += " ON " + base_.SSQLJoin(lien, sansEffet, listeSansEffet);
    }
    if (!contient(ecrits_, a1.nomAlias)) ecrits_.push_back(a1.nomAlias);
    ecrits_.push_back(a2.nomAlias);
  }

  std::string valeurRestriction(const RestrictionAlias& r) const {
    // The stored value is written as a literal of the field's described type.
    return base_.SSQLVal(db::Valeur(r.valeur), base_.typeChampDecrit(r.table, r.nom));
  }

  // The restriction of an alias as a condition. An optional alias keeps its
  // missing rows: Oracle marks the field "(+)", the JOIN form also accepts
  // the field null.
  void restreint(std::string_view nomAlias, bool externe) {
    const RestrictionAlias* r = restrictionAlias(nomAlias);
    if (r != nullptr) {
      const std::string champ = base_.nomSSQL(nomAlias, r->nom);
      const std::string valeur = valeurRestriction(*r);
      if (!externe) {
        groupes_.push_back(champ + " = " + valeur);
      } else if (base_.typ == db::dialecte::kOracle) {
        groupes_.push_back(champ + "(+) = " + valeur);
      } else {
        // An optional alias with a restriction on field TYPE to 'X' gives, outside Oracle, "(TYPE
        // = 'X' OR TYPE IS NULL)" with the field named by nomSSQL.
        groupes_.push_back("(" + champ + " = " + valeur + " OR " + champ + " IS NULL)");
      }
    }
  }

  const db::SsqlDialecte& base_;
  const Requete& requete_;
  const bool sansJoin_;
  std::string from_;
  std::string presents_ = ";";
  std::vector<std::string> ecrits_;
  std::vector<std::string> externes_;  // aliases on the optional side of an outer join
  std::vector<std::string> groupes_;
};

}  // namespace

bool ajouteJointure(std::string_view alias1, std::string_view champ1, std::string_view alias2,
                    std::string_view champ2, std::vector<Jointure>& jointures, bool& dejaLie,
                    std::int32_t flags) {
  const std::string a1 = text::trim(alias1);
  const std::string a2 = text::trim(alias2);
  const bool present1 = dansJointures(jointures, a1);
  dejaLie = dansJointures(jointures, a2);
  // A join is refused when an alias is empty, when both aliases are the same, or when both already
  // appear in the joins, since the join would close a loop.
  const bool ajout =
      !a1.empty() && !a2.empty() && !text::equalsNoCase(a1, a2) && !(present1 && dejaLie);
  // When only alias2 is already joined, the join is stored reversed so that its known alias comes
  // first. For example, with A–B held, adding (C, B) stores B→C with kInversee toggled.
  if (ajout && dejaLie) {
    jointures.push_back(
        {a2, std::string(champ2), a1, std::string(champ1), flags ^ flagsjoint::kInversee});
  } else if (ajout) {
    jointures.push_back({a1, std::string(champ1), a2, std::string(champ2), flags});
  }
  return ajout;
}

void lieAlias(Requete& requete) {
  const int principal = requeteur::indexPrincipal(requete.alias);
  if (principal >= 0) {
    // Reached aliases are the main alias plus every alias named by an existing join; whether those
    // joins connect is checked later by ordonneJointures.
    std::vector<std::string> atteints{requete.alias[static_cast<std::size_t>(principal)].nomAlias};
    for (const Jointure& j : requete.jointures) {
      if (!contient(atteints, j.alias1)) atteints.push_back(j.alias1);
      if (!contient(atteints, j.alias2)) atteints.push_back(j.alias2);
    }
    const int limite = profondeurMax();
    // The list grows with the aliases met on the chains.
    for (std::size_t i = 0; i < requete.alias.size(); ++i) {
      // A copy, because ajouteAliasTable may grow requete.alias and invalidate references. The
      // aliases it adds are already reached when the loop meets them.
      const AliasRequete a = requete.alias[i];
      if (!contient(atteints, a.nomAlias)) {
        const std::vector<Pas> chaine = RechercheChaine(atteints, a.nomAlias).cherche(limite);
        if (chaine.empty()) echec("Impossible de lier la table " + a.source);
        // Written from the reached end, so that each join starts at a reached alias.
        for (std::size_t k = chaine.size(); k-- > 0;) {
          const LienRequeteur& l = *chaine[k].lien;
          const std::string& nouveau = k == 0 ? a.nomAlias : chaine[k - 1].vers;
          // Only the outer and nulls-equal flags pass from the link to the join.
          const std::int32_t flags = l.flags & (flagsjoint::kExterne | flagsjoint::kNulsEgaux);
          // Each join is oriented from the alias already reached. colonnes[2] is the field of the
          // link's alias1 and colonnes[3] the field of its alias2.
          const bool depuis1 = text::equalsNoCase(l.alias1(), chaine[k].vers);
          Jointure j = depuis1
                           ? Jointure{l.alias1(), l.colonnes[2], l.alias2(), l.colonnes[3], flags}
                           : Jointure{l.alias2(), l.colonnes[3], l.alias1(), l.colonnes[2],
                                      flags | flagsjoint::kInversee};
          requete.jointures.push_back(std::move(j));
          if (k != 0)
            requeteur::ajouteAliasTable(requete.alias, nouveau, tableDeLAlias(nouveau, l));
          atteints.push_back(nouveau);
        }
      }
    }
  }
}

void ordonneJointures(Requete& requete) {
  if (!requete.jointures.empty()) {
    for (const Jointure& j : requete.jointures) {
      for (const std::string* nom : {&j.alias1, &j.alias2}) {
        if (indexAlias(requete.alias, *nom) < 0) echec("Alias " + *nom + " introuvable !!!");
      }
    }
    // Ordering starts from the main alias. The alias list is not empty here, since every join's
    // aliases were found in it.
    std::vector<std::string> atteints{
        requete.alias[static_cast<std::size_t>(requeteur::indexPrincipal(requete.alias))].nomAlias};
    std::vector<Jointure> restantes = requete.jointures;
    std::vector<Jointure> ordonnees;
    bool avance = true;
    // Each round takes the first remaining join that touches a reached alias and puts its new
    // alias on the right. The loop stops when no join touches the reached set.
    while (!restantes.empty() && avance) {
      for (const Jointure& j : restantes) {
        // Checked every round, so a join whose two ends are already reached, which would close a
        // loop, fails before any join is taken.
        if (contient(atteints, j.alias1) && contient(atteints, j.alias2)) {
          echec("Alias " + j.alias2 + " déjà à droite");
        }
      }
      const auto suivante =
          std::find_if(restantes.begin(), restantes.end(), [&](const Jointure& j) {
            return contient(atteints, j.alias1) || contient(atteints, j.alias2);
          });
      avance = suivante != restantes.end();
      if (avance) {
        Jointure j = *suivante;
        restantes.erase(suivante);
        // A join reached only through its alias2 is swapped, and an outer one cannot be swapped.
        if (!contient(atteints, j.alias1)) {
          if ((j.flags & flagsjoint::kExterne) != 0) {
            echec("Impossible d'interchanger une jointure externe");
          }
          j = {j.alias2, j.champ2, j.alias1, j.champ1, j.flags ^ flagsjoint::kInversee};
        }
        atteints.push_back(j.alias2);
        ordonnees.push_back(std::move(j));
      }
    }
    std::string sansJointure;
    for (const AliasRequete& a : requete.alias) {
      if (!contient(atteints, a.nomAlias)) {
        sansJointure += (sansJointure.empty() ? "" : ", ") + a.nomAlias;
      }
    }
    // Joins left unconnected also end here, because their aliases were never reached.
    if (!sansJointure.empty()) echec("Les alias " + sansJointure + " sont sans jointures !");
    requete.jointures = std::move(ordonnees);
  }
}

std::string clauseFrom(const db::SsqlDialecte& base, Requete& requete, std::int32_t options,
                       std::string& wherePart1) {
  // The writer holds all the FROM state for one clause, so each call starts afresh.
  EcritureFrom ecriture(base, requete, options);
  return ecriture.ecrit(wherePart1);
}

}  // namespace regen
