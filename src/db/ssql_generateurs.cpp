// The expression generators of each dialect, the statements on one row and the literals of values.
#include "db/ssql.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/ssql_outils.h"
#include "db/types_ado.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db {

using namespace outils_ssql;

namespace {

// An integer value is written with its exact int64 digits; any other value goes through
// nombreDeValeur, which raises an error on text that is not a number or on a non-finite result.
std::string entierOuNombre(const Valeur& v) {
  return v.estEntier() ? std::to_string(std::get<std::int64_t>(v.brut()))
                       : nombre(nombreDeValeur(v));
}

}  // namespace

// Wraps an expression so that NULL becomes '' for a text destination or 0 otherwise. A text
// destination from a text source needs no conversion; from any other source the value is first
// converted to text.
std::string SsqlDialecte::SSQLToPasNULL(std::string_view expression, std::int32_t typeDestination,
                                        std::int32_t typeSource) const {
  const std::string e(expression);
  enum class Cas { TexteDeTexte, TexteDAutre, Valeur };
  Cas cas = Cas::Valeur;
  if (ado::estTexte(typeDestination)) {
    // An empty, error or IUnknown source type is treated as text, so no conversion is added around
    // it.
    const bool sourceTexte = ado::estTexte(typeSource) || typeSource == ado::adEmpty ||
                             typeSource == ado::adError || typeSource == ado::adIUnknown;
    cas = sourceTexte ? Cas::TexteDeTexte : Cas::TexteDAutre;
  }
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
      out = cas == Cas::TexteDeTexte  ? "IIF(ISNULL(" + e + ") , '', " + e + ")"
            : cas == Cas::TexteDAutre ? "IIF(ISNULL(" + e + ") , '', CStr(" + e + "))"
                                      : "IIF(ISNULL(" + e + ") , 0, " + e + ")";
      break;
    case dialecte::kSqlServer:
      // NCHAR is fixed-length, so RTRIM strips the padding that CONVERT adds.
      out = cas == Cas::TexteDeTexte  ? "ISNULL(" + e + " , '')"
            : cas == Cas::TexteDAutre ? "RTRIM(ISNULL(CONVERT(NCHAR, " + e + ") , ''))"
                                      : "ISNULL(" + e + " , 0)";
      break;
    case dialecte::kOracle:
      out = cas == Cas::TexteDeTexte  ? "NVL(" + e + " , '')"
            : cas == Cas::TexteDAutre ? "NVL(TO_CHAR(" + e + ") , '')"
                                      : "NVL(" + e + " , 0)";
      break;
    case dialecte::kMySql:
      // MariaDB's CONVERT takes no MEDIUMTEXT; a CHAR without length holds any text.
      out = cas == Cas::TexteDeTexte  ? "IFNULL(" + e + " , '')"
            : cas == Cas::TexteDAutre ? "IFNULL(CONVERT(" + e + ", CHAR) , '')"
                                      : "IFNULL(" + e + " , 0)";
      break;
    default:
      break;
  }
  return out;
}

// Gives 1 where the expression is true and 0 where it is false or NULL, so that a SUM over it
// counts the true rows.
std::string SsqlDialecte::SSQLCOUNTTrue(std::string_view expression) const {
  const std::string e(expression);
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
      out = "IIF(" + e + " , 1, 0)";
      break;
    case dialecte::kSqlServer:
      out = "(CASE WHEN " + e + " IS NULL OR " + e + " = 0 THEN 0 ELSE 1 END)";
      break;
    case dialecte::kOracle:
      // DECODE matches NULL against NULL, so a null expression falls on the first branch and gives
      // 0.
      out = "DECODE(" + e + ", NULL, 0, 0 , 0, 1)";
      break;
    case dialecte::kMySql:
      out = "IF(" + e + ", 1 , 0)";
      break;
    default:
      break;
  }
  return out;
}

// Gives 0 for NULL and 1 for any other value, so that a SUM over it counts the non-null rows.
std::string SsqlDialecte::SSQLToCOUNT(std::string_view expression) const {
  const std::string e(expression);
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
      out = "IIF(ISNULL(" + e + ") , 0, 1)";
      break;
    case dialecte::kSqlServer:
      out = "(CASE WHEN " + e + " IS NULL THEN 0 ELSE 1 END)";
      break;
    case dialecte::kOracle:
      out = "DECODE(" + e + ", NULL, 0 , 1)";
      break;
    case dialecte::kMySql:
      out = "IF(" + e + " IS NULL, 0 , 1)";
      break;
    default:
      break;
  }
  return out;
}

std::string SsqlDialecte::SSQLToRound(std::string_view expression, std::int32_t chiffres) const {
  // Only dialect codes between kAccess and kMySql get ROUND; any other gives an empty string.
  const bool aUneForme = typ >= dialecte::kAccess && typ <= dialecte::kMySql;
  return aUneForme ? "ROUND(" + std::string(expression) + ", " + std::to_string(chiffres) + ")"
                   : std::string();
}

// A conditional expression per dialect. Oracle puts each part in parentheses so that an operator
// inside a part cannot bind across the CASE words.
std::string SsqlDialecte::SSQLToIIF(std::string_view condition, std::string_view siVrai,
                                    std::string_view siFaux) const {
  const std::string c(condition), a(siVrai), b(siFaux);
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
      out = "IIF(" + c + ", " + a + " , " + b + ")";
      break;
    case dialecte::kSqlServer:
      out = "(CASE when " + c + " then " + a + " else " + b + " end)";
      break;
    case dialecte::kOracle:
      out = "CASE when (" + c + ") then (" + a + ") else (" + b + ") end";
      break;
    case dialecte::kMySql:
      out = "IF(" + c + ", " + a + " , " + b + ")";
      break;
    default:
      break;
  }
  return out;
}

// Selects at most nb rows. A negative count raises an error; a count of 0 is accepted.
std::string SsqlDialecte::SSQLSample(std::string_view champs, std::string_view from,
                                     std::string_view where, std::string_view orderBy,
                                     std::int16_t nb) const {
  if (nb < 0) {
    raiseError(errnum::kMessage, "Nombre de lignes incorrect : " + std::to_string(nb),
               "DataBase::SSQLSample");
  }
  const std::string f(champs), src(from), w = text::trim(where), o = text::trim(orderBy);
  const std::string n = std::to_string(nb);
  const std::string clauseWhere = w.empty() ? "" : " WHERE " + w;
  const std::string clauseOrder = o.empty() ? "" : " ORDER BY " + o;
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
    case dialecte::kSqlServer:
      out = "SELECT TOP " + n + " " + f + " FROM " + src + clauseWhere + clauseOrder;
      break;
    case dialecte::kOracle:
      // Oracle numbers rows with ROWNUM before ORDER BY sorts them. With an order, the sorted
      // query is therefore wrapped and ROWNUM is tested outside it; without one, the ROWNUM test
      // is simply added to the WHERE.
      out = o.empty() ? "SELECT " + f + " FROM " + src + " WHERE " +
                            (w.empty() ? "" : w + " AND ") + "ROWNUM <= " + n
                      : "SELECT * FROM (SELECT " + f + " FROM " + src + clauseWhere + clauseOrder +
                            ") WHERE ROWNUM <= " + n;
      break;
    case dialecte::kMySql:
      // LIMIT 0, n skips no rows and keeps n.
      out = "SELECT " + f + " FROM " + src + clauseWhere + clauseOrder + " LIMIT 0, " + n;
      break;
    default:
      break;
  }
  return out;
}

// The field is named without its table, and the value is quoted according to the field's type in
// that table.
std::string SsqlDialecte::egalite(std::string_view table, std::string_view champ,
                                  const Valeur& valeur) const {
  const std::string nom = nomSSQL("", champ);
  // "= NULL" is never true: a null value selects by the null test.
  return valeur.estNull() ? nom + " IS NULL"
                          : nom + " = " + SSQLVal(valeur, typeChampTable(table, champ));
}

std::string SsqlDialecte::FROMWHERE(std::string_view table, std::string_view champ,
                                    const Valeur& valeur) const {
  return " FROM " + nomSSQL(table) + " WHERE " + egalite(table, champ, valeur);
}

std::string SsqlDialecte::SSQLForModify(std::string_view table, std::string_view champ,
                                        const Valeur& valeur) const {
  return "SELECT *" + FROMWHERE(table, champ, valeur);
}

// The values are paired by position with the fields of the table's identifier. For example, fields
// (A, B) with values (1, null) give "A = 1 AND B IS NULL". A table with no identifier, or a count
// mismatch, raises an error.
std::string SsqlDialecte::SSQLForModifyWId(std::string_view table,
                                           const std::vector<Valeur>& valeurs) const {
  const std::vector<std::string> idt = identifiantTable(table);
  if (idt.empty()) {
    raiseError(errnum::kMessage, "Priere de Définir un index primaire sur " + std::string(table),
               "DataBase::SSQLForModifyWId");
  }
  if (idt.size() != valeurs.size()) {
    raiseError(errnum::kMessage,
               "L'identifiant de " + std::string(table) + " a " + std::to_string(idt.size()) +
                   " champ(s) et " + std::to_string(valeurs.size()) + " valeur(s) sont données",
               "DataBase::SSQLForModifyWId");
  }
  std::string where;
  for (std::size_t i = 0; i < idt.size(); ++i) {
    where += (i == 0 ? "" : " AND ") + egalite(table, idt[i], valeurs[i]);
  }
  return "SELECT * FROM " + nomSSQL(table) + " WHERE " + where;
}

std::string SsqlDialecte::SSQLForAllTbl(std::string_view table) const {
  return "SELECT * FROM " + nomSSQL(table);
}

// The tests run in this order: NULL, binary (an error), Boolean, number, date, then quoted text. A
// negative or empty type lets the value's own kind decide. For example, the text "12" with
// adInteger gives 12, but with type -1 it gives '12'.
std::string SsqlDialecte::SSQLVal(const Valeur& valeur, std::int32_t typeChamp) const {
  std::string out;
  const bool parLaValeur = typeChamp < 0 || typeChamp == ado::adEmpty;
  if (valeur.estNull()) {
    out = "NULL";
  } else if (ado::estBinaire(typeChamp) || valeur.estBinaire()) {
    raiseError(errnum::kTypeIncompatible, "Valeur binaire non représentable en SQL",
               "DataBase::SSQLVal");
  } else if (typeChamp == ado::adBoolean) {
    // A true value is written as the dialect's sVrai and a false one as 0.
    out = vraiDeValeur(valeur) ? sVrai : "0";
  } else if (estTypeNumerique(typeChamp) || (parLaValeur && valeur.estNombre())) {
    out = entierOuNombre(valeur);
  } else if (ado::estDate(typeChamp) || (parLaValeur && valeur.estDate())) {
    out = SSQLDate(valeur, 0);
    // SSQLDate returns an empty string for a dialect it has no case for; that is reported here as
    // not implemented.
    if (out.empty()) {
      raiseError(errnum::kNonImplemente, "Pas de date littérale pour ce type de base",
                 "DataBase::SSQLVal");
    }
  } else {
    out = litteral(valeur.enTexte());
  }
  return out;
}

}  // namespace regen::db
