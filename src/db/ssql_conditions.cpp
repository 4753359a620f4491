// The query builder's conditions (SSQLForComp) and joins (SSQLJoin).
#include "db/ssql.h"

#include <array>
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

// The truths (false, true) that a Boolean compared by `operateur` with the
// truths of the values selects: a truth is 0 or 1, so Faux < Vrai.
std::array<bool, 2> veritesRetenues(int operateur, bool v1, bool v2) {
  std::array<bool, 2> retenues{};
  const int a = v1 ? 1 : 0;
  const int b = v2 ? 1 : 0;
  for (int t = 0; t <= 1; ++t) {
    const bool dedans = t >= a && t <= b;
    switch (operateur) {
      case 0:
        retenues[t] = t == a;
        break;
      case 1:
        retenues[t] = t != a;
        break;
      case 2:
        retenues[t] = t < a;
        break;
      case 3:
        retenues[t] = t <= a;
        break;
      case 4:
        retenues[t] = t > a;
        break;
      case 5:
        retenues[t] = t >= a;
        break;
      case 6:
        retenues[t] = dedans;
        break;
      default:
        retenues[t] = !dedans;
        break;
    }
  }
  return retenues;
}

// The test of a Boolean by truth, whatever number stands for true (-1 on
// Access, 1 in a BIT): the truths kept, and NULL never.
std::string testVerite(const std::string& champ, const std::array<bool, 2>& retenues) {
  std::string out;
  if (retenues[0] && retenues[1]) {
    out = champ + " IS NOT NULL";
  } else if (retenues[1]) {
    out = champ + " <> 0";
  } else if (retenues[0]) {
    out = champ + " = 0";
  } else {
    out = "(" + champ + " = 0 AND " + champ + " <> 0)";
  }
  return out;
}

// MySQL's text of a number (a DOUBLE's shortest form, "1e20") is not the
// program's: this one has at most 15 significant digits, no exponent, at
// most 20 decimals and the system's decimal separator, as the file bases'
// LIKE writes a number.
std::string texteNombreMySql(const std::string& e) {
  const std::string fixe =
      "CAST(CAST(ROUND(" + e + ", 14 - FLOOR(LOG10(ABS(" + e + ")))) AS DECIMAL(65,20)) AS CHAR)";
  std::string t = "REGEXP_REPLACE(" + fixe + ", '[.]?0+$', '')";
  const std::string& sep = reglages().sepDecimal;
  if (sep != ".") t = "REPLACE(" + t + ", '.', " + litteral(sep) + ")";
  return "(CASE WHEN " + e + " = 0 THEN '0' ELSE " + t + " END)";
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
  const bool booleen = c.typeChamp == ado::adBoolean && !c.valeurExpression;
  if (booleen && c.operateur >= 8) {
    raiseError(errnum::kMessage,
               "l'opérateur " + op.libelle + " ne s'applique pas à un champ Oui/Non",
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
      } else if (booleen) {
        une = testVerite(champ, veritesRetenues(c.operateur, vraiDeValeur(Valeur(v)), false));
      } else {
        une = champ;
        une.append(" ").append(symboles).append(" ").append(valeurComparee(c, v));
      }
      if (!out.empty()) out += connecteur;
      out += une;
    }
    if (valeurs.size() > 1) out = "(" + out + ")";
  } else if (booleen) {
    // By truth for every operator: a true stored as -1 is not "less" than Faux.
    const bool deux = c.operateur == 6 || c.operateur == 7;
    out = testVerite(champ, veritesRetenues(c.operateur, vraiDeValeur(Valeur(c.valeur1)),
                                            deux && vraiDeValeur(Valeur(c.valeur2))));
  } else if (c.operateur >= 2 && c.operateur <= 7) {
    // MySQL orders texts by its collation, upper-cased: "[", "_" would come
    // after the letters. Lower-cased and compared by code, as the file bases
    // do, they come before them as in Access; trailing blanks still do not
    // count (the collation pads).
    const bool ordreCode = typ == dialecte::kMySql && ado::estTexte(c.typeChamp);
    const std::string gauche =
        ordreCode ? "CONVERT(LOWER(" + champ + ") USING utf8mb4) COLLATE utf8mb4_bin" : champ;
    const auto valeur = [&](const std::string& v) {
      const std::string texte = valeurComparee(c, v);
      return ordreCode ? "LOWER(" + texte + ")" : texte;
    };
    if (c.operateur <= 5) {
      out = gauche + " " + symboles + " " + valeur(c.valeur1);
    } else {
      const std::string bas = gauche + " " + symboles.substr(0, blanc) + " " + valeur(c.valeur1);
      const std::string haut =
          gauche + " " + text::trim(symboles.substr(blanc + 1)) + " " + valeur(c.valeur2);
      out = op.connecteur == "Et" ? bas + " AND " + haut : "(" + bas + " OR " + haut + ")";
    }
  } else {
    const std::string motif =
        c.valeurExpression ? c.valeur1 : motifLike(typ, c.valeur1, c.operateur >= 10);
    const bool nombre = typ == dialecte::kMySql && estTypeNumerique(c.typeChamp);
    out = (nombre ? texteNombreMySql(champ) : champ) + " " + symboles + " " + motif;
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
