// The query builder's conditions (SSQLForComp) and joins (SSQLJoin).
#include "db/ssql.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/operateurs.h"
#include "db/ssql_outils.h"
#include "db/types_ado.h"
#include "platform/texte.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen::db {

using namespace outils_ssql;

namespace {

constexpr std::int32_t kMultiValeur = 0x4000000;  // the condition holds a list of values

// A LIKE pattern matching the texts that begin with `valeur`, or contain it,
// the value matched as typed: what the dialect reads as a pattern character
// is escaped.
std::string motifLike(std::int32_t typ, std::string_view valeur, bool contient) {
  std::string motif;
  bool echappe = false;
  if (typ == dialecte::kSqlServer) {
    // SQL Server's own form: the character alone between brackets.
    for (const char c : valeur) {
      motif += c == '%' || c == '_' || c == '[' ? std::string("[") + c + "]" : std::string(1, c);
    }
  } else {
    // Oracle and MySQL have no "[" class; MySQL's LIKE reads a backslash as
    // its escape whatever the session's sql_mode, so it is named and escaped
    // on every dialect alike.
    const bool crochet = typ == dialecte::kAccess || typ == dialecte::kMobile;
    for (const char c : valeur) {
      if (c == '%' || c == '_' || c == '\\' || (crochet && c == '[')) {
        motif += '\\';
        echappe = true;
      }
      motif += c;
    }
  }
  return litteral((contient ? "%" : "") + motif + "%") + (echappe ? " ESCAPE '\\'" : "");
}

}  // namespace

std::string SsqlDialecte::valeurComparee(const Comparaison& c, std::string_view valeur) const {
  std::string out;
  if (c.valeurExpression) {
    out = valeur;
  } else if (c.typeChamp < 0 || c.typeChamp == ado::adEmpty) {
    const std::string& sep = reglages().sepDecimal;
    const auto n = text::parseNumber(valeur, sep.empty() ? '.' : sep[0]);
    out = n && std::isfinite(*n) ? nombre(*n) : litteral(valeur);
  } else {
    out = SSQLVal(Valeur(std::string(valeur)), c.typeChamp);
  }
  return out;
}

std::string SsqlDialecte::SSQLForComp(const Comparaison& c) const {
  return SSQLForComp(c, nomSSQL(c.alias, c.champ));
}

std::string SsqlDialecte::SSQLForComp(const Comparaison& c, std::string_view expression) const {
  const Operateur& op = tblOperateurs(c.operateur);
  const bool liste = (c.flags & kMultiValeur) != 0;
  if (liste && !op.multiple) {
    raiseError(errnum::kMessage,
               "le paramêtre multi valeur n'est pas accepté par l'opérateur " + op.libelle,
               "DataBase::SSQLForComp");
  }
  const std::string champ(expression);
  // The operator's SQL column gives the symbols: one for a single value,
  // two (">= <=", "< >") for a range whose connector joins the comparisons.
  const std::string symboles = text::trim(liste ? op.sqlListe : op.sql);
  const std::size_t blanc = symboles.find(' ');
  const std::string connecteur = op.connecteur == "Et" ? " AND " : " OR ";
  std::string out;
  if (c.operateur == 0 || c.operateur == 1) {
    std::vector<std::string> valeurs;
    if (liste) {
      std::size_t debut = 0;
      while (debut <= c.valeur1.size()) {
        std::size_t fin = c.valeur1.find(kSepListe, debut);
        if (fin == std::string::npos) fin = c.valeur1.size();
        valeurs.push_back(text::trim(std::string_view(c.valeur1).substr(debut, fin - debut)));
        debut = fin + kSepListe.size();
      }
    } else {
      valeurs.push_back(c.valeur1);
    }
    // An empty value asks for the missing ones: null, or '' in a text field.
    std::int32_t flagsNull = c.flags & (optcond::kTexte | optcond::kNumerique);
    if (ado::estTexte(c.typeChamp)) flagsNull |= optcond::kTexte;
    if (c.operateur == 1) flagsNull |= optcond::kNegation;
    for (const std::string& v : valeurs) {
      std::string une;
      if (text::trim(v).empty() && !c.valeurExpression) {
        une = SSQLISNull(champ, flagsNull);
      } else if (c.typeChamp == ado::adBoolean && !c.valeurExpression) {
        // By truth, as the program reads a Boolean: a true stored as 1 (a
        // BIT, another tool) is as true as the dialect's own -1.
        une = champ;
        une += vraiDeValeur(Valeur(v)) == (c.operateur == 0) ? " <> 0" : " = 0";
      } else {
        une = champ;
        une.append(" ").append(symboles).append(" ").append(valeurComparee(c, v));
      }
      if (!out.empty()) out += connecteur;
      out += une;
    }
    if (valeurs.size() > 1) out = "(" + out + ")";
  } else if (c.operateur >= 2 && c.operateur <= 5) {
    out = champ + " " + symboles + " " + valeurComparee(c, c.valeur1);
  } else if (c.operateur == 6 || c.operateur == 7) {
    const std::string bas =
        champ + " " + symboles.substr(0, blanc) + " " + valeurComparee(c, c.valeur1);
    const std::string haut =
        champ + " " + text::trim(symboles.substr(blanc + 1)) + " " + valeurComparee(c, c.valeur2);
    out = op.connecteur == "Et" ? bas + " AND " + haut : "(" + bas + " OR " + haut + ")";
  } else {
    const std::string motif =
        c.valeurExpression ? c.valeur1 : motifLike(typ, c.valeur1, c.operateur >= 10);
    out = champ + " " + symboles + " " + motif;
  }
  return out;
}

std::string SsqlDialecte::conditionJointure(const LienJointure& lien) const {
  auto champs = [](std::string_view liste) {
    std::vector<std::string> noms;
    std::size_t debut = 0;
    while (debut <= liste.size()) {
      std::size_t fin = liste.find(',', debut);
      if (fin == std::string_view::npos) fin = liste.size();
      noms.push_back(text::trim(liste.substr(debut, fin - debut)));
      debut = fin + 1;
    }
    return noms;
  };
  const std::vector<std::string> champs1 = champs(lien.champs1);
  const std::vector<std::string> champs2 = champs(lien.champs2);
  const std::string nom1 = text::trim(lien.alias1).empty() ? lien.table1 : lien.alias1;
  const std::string nom2 = text::trim(lien.alias2).empty() ? lien.table2 : lien.alias2;
  if (champs1.size() != champs2.size()) {
    raiseError(errnum::kMessage,
               "SSQLJoin : les champs " + lien.champs1 + " de " + nom1 + " et " + lien.champs2 +
                   " de " + nom2 + " ne vont pas par paires",
               "DataBase::SSQLJoin");
  }
  const bool optionnel2 = typ == dialecte::kOracle &&
                          (lien.options & (optjoin::kExterne | optjoin::kAlias2Externe)) != 0;
  auto flagsVide = [&](std::string_view table, std::string_view champ) {
    const std::int32_t t = typeChampTable(table, champ);
    return ado::estTexte(t) ? optcond::kTexte : (estTypeNumerique(t) ? optcond::kNumerique : 0);
  };
  std::string out;
  for (std::size_t i = 0; i < champs1.size(); ++i) {
    const std::string e1 = nomSSQL(nom1, champs1[i]);
    const std::string e2 = nomSSQL(nom2, champs2[i]);
    std::string egal = e1;
    egal.append(" = ").append(e2).append(optionnel2 ? "(+)" : "");
    if ((lien.options & optjoin::kNulsEgaux) != 0) {
      egal.insert(0, "(");
      egal.append(" OR (  ")
          .append(SSQLISNull(e1, flagsVide(lien.table1, champs1[i])))
          .append(" AND ")
          .append(SSQLISNull(e2, flagsVide(lien.table2, champs2[i])))
          .append(" ))");
    }
    if (i > 0) out += " AND ";
    out += egal;
  }
  return out;
}

std::string SsqlDialecte::SSQLJoin(const LienJointure& lien, std::string& from,
                                   std::string& aliasPresents) const {
  const std::string nom1 =
      text::trim(lien.alias1).empty() ? text::trim(lien.table1) : text::trim(lien.alias1);
  const std::string nom2 =
      text::trim(lien.alias2).empty() ? text::trim(lien.table2) : text::trim(lien.alias2);
  if (aliasPresents.empty()) aliasPresents = ";";
  auto present = [&](const std::string& nom) {
    return text::findNoCase(aliasPresents, ";" + nom + ";") != std::string::npos;
  };
  const bool nouveau1 = !present(nom1);
  const bool nouveau2 = !present(nom2) && !text::equalsNoCase(nom1, nom2);
  const bool externe = (lien.options & optjoin::kExterne) != 0;
  const bool sansJoin = typ == dialecte::kOracle || (lien.options & optjoin::kSansJoin) != 0;
  if (sansJoin && externe && typ != dialecte::kOracle) {
    raiseError(errnum::kMessage,
               "SSQLJoin : la jointure externe de " + nom1 + " vers " + nom2 +
                   " ne peut pas s'écrire sans JOIN",
               "DataBase::SSQLJoin");
  }
  const std::string condition = conditionJointure(lien);
  const std::string table1 = SSQLAlias(lien.table1, lien.alias1);
  const std::string table2 = SSQLAlias(lien.table2, lien.alias2);
  std::string reste = condition;
  if (sansJoin) {
    if (nouveau1) from += (text::trim(from).empty() ? "" : ", ") + table1;
    if (nouveau2) from += (text::trim(from).empty() ? "" : ", ") + table2;
  } else if ((lien.options & optjoin::kConditionSeule) == 0 && (nouveau1 || nouveau2)) {
    const std::string mot = externe ? "LEFT JOIN " : "INNER JOIN ";
    const bool fromVide = text::trim(from).empty();
    if (nouveau1 && nouveau2) {
      from += (fromVide ? "" : ", ") + table1 + " " + mot + table2 + " ON " + condition;
    } else {
      const int cas = nouveau2 ? 2 : 3;
      if (fromVide) {
        raiseError(errnum::kGeneral, "SSQLJoin::sFrom est vide cas " + std::to_string(cas),
                   "DataBase::SSQLJoin");
      }
      // The new first alias keeps all its rows of an outer link from the right.
      const std::string motCas = cas == 2 ? mot : (externe ? "RIGHT JOIN " : mot);
      from = "( " + from + " ) " + motCas + (cas == 2 ? table2 : table1) + " ON " + condition;
    }
    reste.clear();
  }
  if (nouveau1) aliasPresents += nom1 + ";";
  if (nouveau2) aliasPresents += nom2 + ";";
  return reste;
}

}  // namespace regen::db
