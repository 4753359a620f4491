/*
 * Builds the text of one SELECT statement from a query description, writing back into the caller's
 * Requete as it goes (aliases, column names, expressions, nesting groups). construitSQL makes a
 * Construction for a single call of construit, which decides first whether the statement needs an
 * outer query, then completes, links and orders the aliases, and then writes the SELECT list,
 * FROM, WHERE, GROUP BY and ORDER BY parts. listeSelect has to run before listeOrderBy, because
 * the sort reads the expressions and column names that it stores. The helpers in namespace
 * requeteur keep the alias list and bracket names, and any RunError raised along the way ends in
 * errCourante with an empty result.
 */
#include "sel/requeteur.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "db/provider.h"
#include "db/ssql.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur_formule.h"
#include "sel/requeteur_interne.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen {

namespace requeteur {

// The loop stops at the first alias whose trimmed name equals the trimmed `nom`, ignoring case; -1
// when none does.
int indexAlias(const std::vector<AliasRequete>& alias, std::string_view nom) {
  const std::string cle = text::trim(nom);
  int trouve = -1;
  for (std::size_t i = 0; i < alias.size() && trouve < 0; ++i) {
    if (text::equalsNoCase(text::trim(alias[i].nomAlias), cle)) trouve = static_cast<int>(i);
  }
  return trouve;
}

// Gives -1 for an empty list; otherwise the first alias after index 0 that is marked -1, else 0.
// For marks {0, -1, -1} it answers 1.
int indexPrincipal(const std::vector<AliasRequete>& alias) {
  int principal = alias.empty() ? -1 : 0;
  for (std::size_t i = 0; i < alias.size(); ++i) {
    if (alias[i].principal == -1 && principal == 0) principal = static_cast<int>(i);
  }
  return principal;
}

// A present alias is kept as it is. A table alias must already name the same table (ignoring case
// and blanks) or the call raises; a sub-query alias accepts any table.
void ajouteAliasTable(std::vector<AliasRequete>& alias, std::string_view nom,
                      std::string_view table) {
  const int i = indexAlias(alias, nom);
  if (i < 0) {
    AliasRequete a;
    a.nomAlias = text::trim(nom);
    a.source = text::trim(table);
    alias.push_back(std::move(a));
  } else {
    const AliasRequete& a = alias[static_cast<std::size_t>(i)];
    if (!a.sousRequete && !text::equalsNoCase(text::trim(a.source), text::trim(table))) {
      raiseError(errnum::kMessage,
                 "L'alias " + a.nomAlias + " désigne la table " + a.source + " et non " +
                     std::string(table),
                 "Requeteur");
    }
  }
}

// Each "]" is doubled so the name stays inside one pair of brackets, e.g. "a]b" gives "[a]]b]".
std::string crochets(std::string_view nom) { return "[" + text::replaceAll(nom, "]", "]]") + "]"; }

// For example "[C].[Nom]"; a computed field gives an empty alias, so "[]" before the dot.
std::string champQualifie(int champ) {
  return crochets(aliasChamp(champ)) + "." + crochets(nomChamp(champ));
}

}  // namespace requeteur

namespace {

using requeteur::champQualifie;
using requeteur::crochets;

// Bits of SelCond::flags that ecritSonChamp reads: the row was modified, and the row is asked for
// when the selection runs.
constexpr std::int32_t kModifie = 1;
constexpr std::int32_t kDemandee = 0x400;

[[noreturn]] void echec(const std::string& message) {
  raiseError(errnum::kMessage, message, "Requeteur");
}

// Whether a condition row writes a comparison of its field (an asked
// condition left unanswered writes nothing).
bool ecritSonChamp(const SelCond& c) {
  // A row with a blank valeur1, flags 0x400 and no texteSQL writes nothing; the same row with
  // flags 0x401 writes its comparison.
  const bool sansReponse =
      text::trim(c.valeur1).empty() && (c.flags & kModifie) == 0 && (c.flags & kDemandee) != 0;
  return c.champ > 0 && (!sansReponse || !text::trim(c.texteSQL).empty());
}

// Strips the mark bits, e.g. 0x10000002 (kMesure with kSomme) gives 2.
std::int32_t role(const ColSelect& c) { return c.genre & genre::kMasque; }

// A column name as written after AS and in ORDER BY: bare when it is a plain
// identifier, bracketed otherwise.
std::string nomSql(std::string_view nom) {
  // "Total_1" stays bare; "1er", "Nom client" and an empty name are bracketed.
  bool simple = !nom.empty() && !(nom[0] >= '0' && nom[0] <= '9');
  for (const char c : nom) {
    simple = simple && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_');
  }
  return simple ? std::string(nom) : crochets(nom);
}

// Writes the parts of one statement of a query description.
class Construction {
 public:
  // Holds references to the dialect and to the caller's query, so it must not outlive them;
  // options_ is a copy that construit changes.
  Construction(const db::SsqlDialecte& base, Requete& requete, std::int32_t options)
      : base_(base), requete_(requete), options_(options) {}

  std::string construit(std::string_view motCle) {
    // Bit 0 is set by the odd roles 1, 3 and 5, so any such column turns the query into a grouped
    // one.
    std::int32_t ouGenres = 0;
    for (const ColSelect& c : requete_.colonnes) ouGenres |= c.genre;
    if ((ouGenres & 1) != 0) options_ |= optreq::kRegroupe;
    const bool distinct = text::findNoCase(motCle, "DISTINCT") != std::string::npos;
    bool main = false;
    // The outer MAIN query is used only on SQL Server, for a DISTINCT statement that is not
    // grouped and has at least one long text column.
    if (base_.typ == db::dialecte::kSqlServer && (options_ & optreq::kRegroupe) == 0 && distinct) {
      for (std::size_t i = 0; i < requete_.colonnes.size(); ++i) main = main || estLong(i);
    }
    if (main) {
      // The long texts are read by an outer query over the distinct rows.
      options_ = (options_ & ~optreq::kConversion) | optreq::kConvNommee;
      imbrique_ = kAliasMain;
      for (std::size_t i = 0; i < requete_.colonnes.size(); ++i) {
        // A long column is left out of MAIN, so listeGroupBy skips it and the identifier lookup of
        // listeSelectMain never matches it.
        requete_.colonnes[i].groupe = estLong(i) ? "" : std::string(kAliasMain);
      }
    }
    // The order matters: lieAlias needs the complete alias list, and ordonneJointures needs the
    // joins that lieAlias adds.
    verifieAlias();
    completeAlias(requete_);
    lieAlias(requete_);
    ordonneJointures(requete_);

    std::string groupBy;
    bool mesure = false;
    for (const ColSelect& c : requete_.colonnes) mesure = mesure || (c.genre & genre::kMesure) != 0;
    // Even with kSansGroupBy, a column marked kMesure brings back GROUP BY.
    if ((options_ & optreq::kSansGroupBy) == 0 || mesure) groupBy = listeGroupBy();
    // A grouped query is sorted from outside: its columns are named for it.
    if (!main && !requete_.tris.empty() && !groupBy.empty()) {
      // Each column belongs to GROUPE and kImbrique names them all, so the outer ORDER BY can sort
      // by those names.
      imbrique_ = kAliasGroupe;
      for (ColSelect& c : requete_.colonnes) c.groupe = std::string(kAliasGroupe);
      options_ |= optreq::kImbrique;
    }
    // Also stores the expressions and the default names that listeOrderBy reads.
    const std::string select = listeSelect(main);
    std::string part1;
    const std::string from = clauseFrom(base_, requete_, options_, part1);
    const std::string part2 = clauseWhere(base_, lignesWhere(requete_.conditions), requete_);
    const std::string orderBy = listeOrderBy(main);

    std::string sql = std::string(motCle) + " " + select + " FROM " + from;
    // With part1 "a" and part2 "b" this gives "WHERE (a) AND (b)"; part2 alone is written without
    // parentheses.
    if (!part1.empty()) {
      sql += " WHERE (" + part1 + ")";
      if (!part2.empty()) sql += " AND (" + part2 + ")";
    } else if (!part2.empty()) {
      sql += " WHERE " + part2;
    }
    if (!text::trim(groupBy).empty()) sql += " GROUP BY " + groupBy;
    if (main) {
      // With MAIN, ORDER BY goes on the outer query because listeOrderBy(true) sorts by column
      // names.
      sql = "SELECT " + listeSelectMain() + " FROM (" + sql + ") AS " + std::string(kAliasMain);
      if (!orderBy.empty()) sql += " ORDER BY " + orderBy;
    } else if (!groupBy.empty() && !orderBy.empty()) {
      sql = "SELECT * FROM (" + sql + ") AS " + std::string(kAliasGroupe) + " ORDER BY " + orderBy;
    } else if (!orderBy.empty()) {
      sql += " ORDER BY " + orderBy;
    }
    return sql;
  }

 private:
  // Only aliases with options bit 0 set are checked; any field of the alias satisfies the check.
  void verifieAlias() const {
    for (const AliasRequete& a : requete_.alias) {
      if ((a.options & 1) != 0 && premierChampTable(a.nomAlias, 0) == 0) {
        raiseError(errnum::kParametrage,
                   "l'alias " + a.nomAlias + " n'existe pas dans le requéteur", "Requeteur");
      }
    }
  }

  // 0 for a computed field or no field, since only dictionary fields have a described type.
  std::int32_t typeDe(int champ) const {
    return champ > 0 ? base_.typeChampDecrit(tableChamp(champ), nomChamp(champ)) : 0;
  }

  bool estLong(std::size_t i) const {
    return typeDe(requete_.colonnes[i].champ) == db::ado::adLongVarWChar;
  }

  // The column's name in the result, "fld" + position when none is given.
  std::string nom(std::size_t i) {
    ColSelect& c = requete_.colonnes[i];
    // The default name is stored in the caller's column, e.g. an unnamed third column becomes
    // "fld3" for good.
    if (text::trim(c.nomCol).empty()) c.nomCol = "fld" + std::to_string(i + 1);
    return text::trim(c.nomCol);
  }

  // The SQL text of a field or computed field; "" for none.
  std::string texteChamp(int champ) const {
    // Negative numbers go to the formula of the matching select column.
    return champ > 0   ? champQualifie(champ)
           : champ < 0 ? sqlChampCalcule(base_, requete_, -champ)
                       : std::string();
  }

  // The expression of column i with its aggregate (stored back, except for a
  // column without field whose text is the caller's).
  std::string expression(std::size_t i) {
    // Examples: kSomme on [T].[Montant] gives "SUM([T].[Montant])"; kCompte with no field and no
    // text gives "COUNT(*)".
    ColSelect& c = requete_.colonnes[i];
    std::string e = c.champ != 0 ? texteChamp(c.champ) : text::trim(c.expression);
    const std::string aucune = "La colonne " + std::to_string(i + 1) + " n'a pas d'expression";
    switch (role(c)) {
      case genre::kSomme:
      case genre::kMin:
      case genre::kMax:
        if (e.empty()) echec(aucune);
        e = (role(c) == genre::kSomme ? "SUM("
             : role(c) == genre::kMin ? "MIN("
                                      : "MAX(") +
            e + ")";
        break;
      case genre::kCompte:
        if (e.empty()) {
          e = "COUNT(*)";
        } else if (typeDe(c.champ) == db::ado::adBoolean) {
          e = "SUM(" + base_.SSQLCOUNTTrue(e) + ")";
          // The column becomes kSomme and keeps its marks, so later passes treat it as a sum.
          c.genre = (c.genre & ~genre::kMasque) | genre::kSomme;
        } else {
          e = "COUNT(" + e + ")";
        }
        break;
      default:
        break;
    }
    // In a nested query, an empty column is written as the constant 1 instead of failing.
    if (e.empty() && (options_ & optreq::kImbrique) != 0) e = "1";
    if (e.empty()) echec(aucune);
    // Only a column with a field gets its text stored; a caller-written expression stays
    // untouched.
    if (c.champ != 0) c.expression = e;
    return e;
  }

  std::int32_t typeSource(const ColSelect& c) const {
    const std::int32_t r = role(c);
    // Sums and counts are converted as doubles; other columns use their field's type, which is 0
    // when there is none.
    return r == genre::kSomme || r == genre::kCompte ? db::ado::adDouble : typeDe(c.champ);
  }

  bool colonnesNommees() const {
    return (options_ & (optreq::kConversion | optreq::kImbrique)) != 0;
  }

  std::string listeSelect(bool main) {
    std::string liste;
    expressions_.assign(requete_.colonnes.size(), std::string());
    for (std::size_t i = 0; i < requete_.colonnes.size(); ++i) {
      // In MAIN mode the long columns are not written here, and their entry in expressions_ stays
      // empty.
      if (!(main && estLong(i))) {
        const std::string e = expression(i);
        expressions_[i] = e;
        const std::int32_t source = typeSource(requete_.colonnes[i]);
        std::string item = e;
        // Text conversion wins over value conversion, and value conversion wins over plain naming.
        if ((options_ & optreq::kConvTexte) != 0) {
          item = base_.SSQLToPasNULL(e, db::ado::adVarWChar, source) + " AS " + nomSql(nom(i));
        } else if ((options_ & optreq::kConvValeur) != 0) {
          item = base_.SSQLToPasNULL(e, source, source) + " AS " + nomSql(nom(i));
        } else if (colonnesNommees()) {
          item = e + " AS " + nomSql(nom(i));
        }
        liste += (liste.empty() ? "" : ", ") + item;
      }
    }
    return liste;
  }

  // The outer list of a distinct query read again for its long texts: each
  // long text is read from its row, found by its table's identifier among
  // the distinct columns.
  std::string listeSelectMain() {
    const std::string principal = crochets(kAliasMain) + ".";
    std::string liste;
    for (std::size_t i = 0; i < requete_.colonnes.size(); ++i) {
      const ColSelect& c = requete_.colonnes[i];
      std::string item;
      if (estLong(i)) {
        const std::string alias = aliasChamp(c.champ);
        const std::vector<std::string> idt = base_.identifiantDecrit(tableChamp(c.champ));
        std::string lien;
        bool lie = !idt.empty();
        for (const std::string& champIdt : idt) {
          const auto j = std::find_if(
              requete_.colonnes.begin(), requete_.colonnes.end(), [&](const ColSelect& autre) {
                return autre.champ > 0 && text::equalsNoCase(autre.groupe, kAliasMain) &&
                       text::equalsNoCase(aliasChamp(autre.champ), alias) &&
                       text::equalsNoCase(nomChamp(autre.champ), champIdt);
              });
          // Every identifier field must be among the MAIN columns; a table with no identifier
          // fails too.
          lie = lie && j != requete_.colonnes.end();
          if (lie) {
            lien += (lien.empty() ? "" : " AND ") + crochets(alias) + "." + crochets(champIdt) +
                    " = " + principal +
                    crochets(nom(static_cast<std::size_t>(j - requete_.colonnes.begin())));
          }
        }
        if (!lie) {
          echec("on ne peux pas lier le champ " + libelleChamp(c.champ) +
                " pour un SELECT DISTINCT");
        }
        // The alias is present because completeAlias added the alias of every column with a field,
        // and a long column always has one.
        const AliasRequete& a =
            requete_.alias[static_cast<std::size_t>(requeteur::indexAlias(requete_.alias, alias))];
        item =
            "(SELECT " + champQualifie(c.champ) + " FROM " + refTable(a) + " WHERE " + lien + ")";
      } else {
        item = principal + crochets(nom(i));
      }
      liste += (liste.empty() ? "" : ", ") + item + " AS " + nomSql(nom(i));
    }
    return liste;
  }

  std::string listeGroupBy() const {
    std::string liste;
    const bool sansGroupBy = (options_ & optreq::kSansGroupBy) != 0;
    for (const ColSelect& c : requete_.colonnes) {
      // Under kSansGroupBy, every column without kMesure is grouped; inside a nested query only
      // that query's columns count.
      const bool groupee =
          role(c) == genre::kGroupe || (sansGroupBy && (c.genre & genre::kMesure) == 0);
      const bool duGroupe = imbrique_.empty() || text::equalsNoCase(c.groupe, imbrique_);
      if (c.champ != 0 && groupee && duGroupe) {
        liste += (liste.empty() ? "" : ",") + texteChamp(c.champ);
      }
    }
    return liste;
  }

  std::string listeOrderBy(bool main) {
    // Sorts by result names when an outer query does the sorting, and by field or expression text
    // otherwise.
    const bool parNom = main || (options_ & optreq::kImbrique) != 0;
    const std::size_t nbColonnes = requete_.colonnes.size();
    std::string liste;
    for (const TriSelect& t : requete_.tris) {
      std::string item;
      if (t.champ > 0) {
        std::size_t j = 0;
        while (j < nbColonnes && !(requete_.colonnes[j].champ == t.champ && duGroupe(j))) ++j;
        if (parNom && j < nbColonnes) {
          item = nomSql(nom(j));
        } else if (!parNom && (j < nbColonnes || (options_ & optreq::kTriSelectionne) == 0)) {
          item = champQualifie(t.champ);
        }
      } else if (t.champ < 0 && static_cast<std::size_t>(-t.champ) <= nbColonnes) {
        const std::size_t j = static_cast<std::size_t>(-t.champ) - 1;
        if (parNom && duGroupe(j)) {
          item = nomSql(nom(j));
        } else if (!parNom) {
          // Named columns are sorted by name, except on Access which sorts by
          // the expression itself.
          const bool parExpression = base_.typ == db::dialecte::kAccess || !colonnesNommees();
          item = parExpression ? expressions_[j] : nomSql(nom(j));
        }
      }
      if (!item.empty()) {
        // Only "DESC" (trimmed, any case) makes the key descending; any other text sorts
        // ascending.
        if (text::equalsNoCase(text::trim(t.sens), "DESC")) item += " DESC";
        liste += (liste.empty() ? "" : ", ") + item;
      }
    }
    return liste;
  }

  bool duGroupe(std::size_t j) const {
    return imbrique_.empty() || text::equalsNoCase(requete_.colonnes[j].groupe, imbrique_);
  }

  const db::SsqlDialecte& base_;
  Requete& requete_;
  std::int32_t options_;
  std::string imbrique_;  // alias of the nested query, "" when not nested
  // One entry per column, filled by listeSelect and read by listeOrderBy.
  std::vector<std::string> expressions_;
};

}  // namespace

// Each alias's principal mark is reset, so only the returned alias is main afterwards.
int ajouteAlias(std::vector<AliasRequete>& alias, std::string_view nom) {
  int i = requeteur::indexAlias(alias, nom);
  if (i < 0) {
    const int champ = premierChampTable(nom, 0);
    if (champ == 0) {
      raiseError(errnum::kParametrage,
                 "l'alias " + std::string(nom) + " n'existe pas dans le requéteur", "Requeteur");
    }
    requeteur::ajouteAliasTable(alias, nom, tableChamp(champ));
    // A new alias is appended, so its index is the last one.
    i = static_cast<int>(alias.size()) - 1;
  }
  for (AliasRequete& a : alias) a.principal = 0;
  alias[static_cast<std::size_t>(i)].principal = -1;
  alias[static_cast<std::size_t>(i)].ordre = 100;
  return i;
}

int nbAlias(const std::vector<AliasRequete>& alias) { return static_cast<int>(alias.size()); }

// Forms: "(text) AS [S]" for a sub-query, "[T]" when the alias equals the table, and "[Clients] AS
// [C]" otherwise.
std::string refTable(const AliasRequete& alias) {
  const std::string nom = text::trim(alias.nomAlias);
  std::string ref;
  if (alias.sousRequete) {
    ref = "(" + alias.source + ") AS " + crochets(nom);
  } else if (text::equalsNoCase(nom, text::trim(alias.source))) {
    ref = crochets(text::trim(alias.source));
  } else {
    ref = crochets(text::trim(alias.source)) + " AS " + crochets(nom);
  }
  return ref;
}

void completeAlias(Requete& requete) {
  std::vector<int> champs;
  // Columns, then writing condition rows, then sort entries; a name clash in ajouteAliasTable
  // raises.
  for (const ColSelect& c : requete.colonnes) champs.push_back(c.champ);
  for (const SelCond& c : requete.conditions) {
    if (ecritSonChamp(c)) champs.push_back(c.champ);
  }
  for (const TriSelect& t : requete.tris) champs.push_back(t.champ);
  for (const int champ : champs) {
    if (champ > 0) requeteur::ajouteAliasTable(requete.alias, aliasChamp(champ), tableChamp(champ));
  }
}

std::string construitSQL(const db::SsqlDialecte& base, std::string_view motCle, Requete& requete,
                         std::int32_t options) {
  std::string sql;
  try {
    Construction construction(base, requete, options);
    // On a failure, whatever was written back into `requete` before the error stays there.
    sql = construction.construit(text::trim(motCle));
  } catch (const RunError& e) {
    errCapteLoc(errCourante, e, "construitSQL");
    sql.clear();
  }
  return sql;
}

}  // namespace regen
