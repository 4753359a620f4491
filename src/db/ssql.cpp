// The dialect's literals and names: quoting, aliases, null tests, concatenation.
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

// The top-level operands of a house-style "&" concatenation.
std::vector<std::string> operandesConcat(std::string_view e) {
  std::vector<std::string> parts;
  std::string courant;
  int profondeur = 0;
  char fermeture = 0;
  // Scans once, keeping in `fermeture` the character that closes an open quoted or bracketed
  // stretch and in `profondeur` the parenthesis depth; an "&" splits only when outside both, so
  // "[a] & 'x&y' & f(b&c)" gives "[a]", "'x&y'" and "f(b&c)".
  for (const char c : e) {
    if (fermeture != 0) {
      // The closing character ends the stretch and is kept in the operand; a doubled quote such as
      // 'it''s' closes and reopens at once, so its text stays whole.
      if (c == fermeture) fermeture = 0;
      courant += c;
    } else if (c == '&' && profondeur == 0) {
      parts.push_back(text::trim(courant));
      courant.clear();
    } else {
      if (c == '\'') fermeture = '\'';
      if (c == '[') fermeture = ']';
      if (c == '"') fermeture = '"';
      if (c == '(') ++profondeur;
      if (c == ')') --profondeur;
      courant += c;
    }
  }
  // The last operand is always pushed, so an expression without "&" yields one operand and an
  // empty expression yields a single empty one.
  parts.push_back(text::trim(courant));
  return parts;
}

}  // namespace

// Every literal is first reset to the common value and each case then overrides only what differs,
// so calling this again after `typ` changes leaves nothing of the previous dialect; `fmtDate` and
// `antislashEchappe` are not touched.
void SsqlDialecte::appliqueDialecte() {
  sepNom = ".";
  sAs = " AS ";
  sVrai = "-1";
  sDelete = "DELETE";
  opConcat = " + ";
  opAny = "= ANY";
  tblBidon.clear();
  carDebNom = "[";
  carFinNom = "]";
  switch (typ) {
    case dialecte::kAccess:
      sDelete = "DELETE *";
      opConcat = " & ";
      modeDesc = 3;
      optionsDialecte = 2;
      break;
    case dialecte::kSqlServer:
      sVrai = "1";
      opAny = "IN";
      modeDesc = 4;
      optionsDialecte = 44;
      break;
    case dialecte::kOracle:
      carDebNom = "\"";
      carFinNom = "\"";
      sAs = " ";
      tblBidon = "DUAL";
      modeDesc = 4;
      optionsDialecte = 120;
      break;
    case dialecte::kMySql:
      carDebNom = "`";
      carFinNom = "`";
      modeDesc = 6;
      optionsDialecte = 0;
      break;
    case dialecte::kMobile:
      modeDesc = 3;
      optionsDialecte = 0;
      break;
    default:
      // The common values above are already written when an unknown code raises.
      raiseError(errnum::kNonImplemente, "Provider inconnu pour ce typDb " + std::to_string(typ),
                 "DataBase");
  }
}

std::string SsqlDialecte::quoteNom(std::string_view nom) const {
  std::string out;
  switch (typ) {
    case dialecte::kOracle:
      out = "\"" + text::replaceAll(nom, "\"", "\"\"") + "\"";
      break;
    case dialecte::kMySql:
      out = "`" + text::replaceAll(nom, "`", "``") + "`";
      break;
    // Mobile brackets a name only when `estIdentifiantSimple` rejects it or it is a reserved word,
    // so "client" may stay bare while "Date" becomes "[Date]".
    case dialecte::kMobile: {
      // The upper-cased name is wrapped in ";" so that only a whole entry of the ";"-delimited
      // list matches: "DATE" matches, "DAT" does not.
      const bool reserve = reservedWord().find(";" + text::upper(nom) + ";") != std::string::npos;
      out = estIdentifiantSimple(nom) && !reserve ? std::string(nom)
                                                  : "[" + text::replaceAll(nom, "]", "]]") + "]";
      break;
    }
    default:
      out = "[" + text::replaceAll(nom, "]", "]]") + "]";
  }
  return out;
}

std::string SsqlDialecte::nomSSQL(std::string_view table, std::string_view champs, bool brut,
                                  std::string_view proprietaire) const {
  const std::string tbl = text::trim(table);
  const std::string lesChamps = text::trim(champs);
  std::string owner(proprietaire);
  // On Oracle an owner not given by the caller is looked up from the table descriptions; an
  // unknown owner leaves the name unqualified.
  if (typ == dialecte::kOracle && owner.empty() && !tbl.empty()) owner = proprietaireTable(tbl);
  std::string out;
  // For a table-direct open, SQL Server quotes only a name holding "$", Oracle quotes and prefixes
  // the owner only when no field list is given, and the other dialects keep the bare name.
  if (brut) {
    if (typ == dialecte::kSqlServer && tbl.find('$') != std::string::npos) {
      out = quoteNom(tbl);
    } else if (typ == dialecte::kOracle) {
      out =
          (!owner.empty() && lesChamps.empty() ? nomProprietaire(owner) + "." : "") + quoteNom(tbl);
    } else {
      out = tbl;
    }
  } else if (lesChamps.empty() && !tbl.empty() && tbl[0] == '(' &&
             text::findNoCase(tbl, "SELECT") != std::string::npos) {
    out = tbl;
  } else {
    std::string qualifie;
    if (!tbl.empty()) {
      qualifie = (typ == dialecte::kOracle && !owner.empty() ? nomProprietaire(owner) + "." : "") +
                 quoteNom(tbl);
    }
    if (lesChamps.empty()) {
      out = qualifie;
    } else {
      std::size_t debut = 0;
      // Using "<=" lets the piece after the last comma be read; blank pieces are skipped, and "*"
      // is not quoted, so Access gives "[T].[a], [T].*" for table "T" and fields "a, *".
      while (debut <= lesChamps.size()) {
        std::size_t fin = lesChamps.find(',', debut);
        if (fin == std::string::npos) fin = lesChamps.size();
        const std::string champ = text::trim(lesChamps.substr(debut, fin - debut));
        if (!champ.empty()) {
          const std::string nomChamp = champ == "*" ? champ : quoteNom(champ);
          if (!out.empty()) out += ", ";
          if (!qualifie.empty()) out.append(qualifie).append(sepNom);
          out += nomChamp;
        }
        debut = fin + 1;
      }
    }
  }
  return out;
}

std::string SsqlDialecte::SSQLAlias(std::string_view source, std::string_view alias) const {
  const std::string nom = nomSSQL(source);
  const std::string a = text::trim(alias);
  // No alias is written when it is blank or equals the source without regard to case, so "T"
  // aliased "t" stays "[T]".
  return a.empty() || text::equalsNoCase(a, text::trim(source)) ? nom : nom + sAs + quoteNom(a);
}

std::string SsqlDialecte::aliasFld(std::string_view expression, std::string_view alias) const {
  const std::string a = text::trim(alias);
  return a.empty() ? std::string(expression) : std::string(expression) + sAs + quoteNom(a);
}

std::string SsqlDialecte::SSQLISNull(std::string_view expression, std::int32_t flags) const {
  const std::string e(expression);
  const bool non = (flags & optcond::kNegation) != 0;
  std::string test;
  if ((flags & optcond::kFormeAccess) != 0) {
    test = (non ? "NOT IsNull(" : "IsNull(") + e + ")";
  } else {
    test = e + (non ? " IS NOT NULL" : " IS NULL");
  }
  // The empty value of the type counts as null; the negated test excludes it.
  std::string vide;
  // When both type bits are set the text form wins; e.g. "[x]" with kTexte and kNegation gives
  // "([x] IS NOT NULL AND [x] <> '')".
  if ((flags & optcond::kTexte) != 0) {
    vide = "''";
  } else if ((flags & optcond::kNumerique) != 0) {
    vide = "0";
  }
  if (!vide.empty()) {
    test = "(" + test + (non ? " AND " + e + " <> " : " OR " + e + " = ") + vide + ")";
  }
  return test;
}

std::string SsqlDialecte::SSQLIsEmptyForFld(std::string_view table, std::string_view champ,
                                            std::int32_t flags) const {
  const std::int32_t type = typeChampTable(table, champ);
  // The caller's type bits are cleared and set again from the described field type, so the empty
  // value follows the description rather than the caller.
  std::int32_t f = flags & ~(optcond::kTexte | optcond::kNumerique);
  if (ado::estTexte(type)) f |= optcond::kTexte;
  if (estTypeNumerique(type)) f |= optcond::kNumerique;
  return SSQLISNull(nomSSQL(table, champ), f);
}

std::string SsqlDialecte::SSQLTradConcat_(const std::vector<std::string>& expressions) const {
  std::string sep;
  switch (typ) {
    case dialecte::kAccess:
      sep = " & ";
      break;
    case dialecte::kSqlServer:
      sep = " + ";
      break;
    case dialecte::kOracle:
      sep = " || ";
      break;
    case dialecte::kMySql:
      sep = ",";
      break;
    // Mobile and unknown codes leave `sep` empty, so the result is an empty string.
    default:
      break;
  }
  std::string out;
  if (!sep.empty()) {
    for (const std::string& e : expressions) {
      out += (out.empty() ? "" : sep) + e;
    }
    // MySQL joins with commas inside CONCAT, so {"a", "'x'"} gives "CONCAT(a,'x')" where Oracle
    // gives "a || 'x'".
    if (typ == dialecte::kMySql && !expressions.empty()) out = "CONCAT(" + out + ")";
  }
  return out;
}

std::string SsqlDialecte::SSQLTradConcat(std::string_view expression) const {
  return SSQLTradConcat_(operandesConcat(expression));
}

// The list is ";"-delimited at both ends so that quoteNom's search matches whole words only.
std::string SsqlDialecte::reservedWord() const { return ";DATE;"; }

}  // namespace regen::db
