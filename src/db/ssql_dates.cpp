// Dates in SQL: literals, the current date, conversions to and from text.
#include "db/ssql.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/basic.h"
#include "db/ssql_outils.h"
#include "platform/texte.h"
#include "support/format_date.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen::db {

using namespace outils_ssql;

namespace {

// Names the settings section where cleDatabase reads the SQL Server CONVERT keys; the missing-key
// message quotes it too.
constexpr std::string_view kSection = "DATABASE";
// Line break used inside the message that asks for the missing CONVERT keys.
constexpr std::string_view kCrLf = "\r\n";

// The date a value stands for: a date, a number of days, or a text in ISO
// form or in the system's short date pattern.
Date dateDeValeur(const Valeur& v) {
  // A value that is not a date, a number or a text leaves d empty, and the range check below turns
  // that into an error.
  std::optional<Date> d;
  if (v.estDate()) {
    d = std::get<Date>(v.brut());
  } else if (v.estNombre()) {
    d = Date{v.enDouble()};
  } else if (v.estTexte()) {
    // The text is read with the day, month and year order taken from the system's short date
    // pattern.
    d = basic::lisDate(std::get<std::string>(v.brut()), basic::ordreDe(reglages().dateCourte));
  }
  // The dates of the product run from year 100 to year 9999.
  if (!d || !std::isfinite(d->jours) || d->jours < -657434 || d->jours >= 2958466) {
    // Only a text value is quoted in the message, so the user sees the text that failed to parse.
    const std::string montre = v.estTexte() ? " : " + std::get<std::string>(v.brut()) : "";
    raiseError(errnum::kTypeIncompatible, "Date non valide" + montre, "DataBase::SSQLDate");
  }
  return *d;
}

// House date-format tokens and their Oracle and MySQL forms, longest first.
struct JetonFormat {
  // One house token and what it becomes in an Oracle format mask and in a MySQL DATE_FORMAT
  // string.
  std::string_view maison, oracle, mysql;
};
// traduitFormat keeps the first entry that matches, so the order decides: if "d" came before "dd",
// "dd" would become "DDDD" on Oracle instead of "DD". Matching ignores case, so "MM" and "mm" both
// mean the month, and minutes are written "n" or "nn".
constexpr JetonFormat kJetons[] = {
    {"AM/PM", "AM", "%p"}, {"YYYY", "YYYY", "%Y"}, {"mmmm", "MONTH", "%M"}, {"dddd", "DY", "%W"},
    {"hh12", "HH", "%h"},  {"mmm", "MON", "%b"},   {"ddd", "DY", "%a"},     {"h12", "HH", "%l"},
    {"YY", "YY", "%y"},    {"mm", "MM", "%m"},     {"dd", "DD", "%d"},      {"hh", "HH24", "%H"},
    {"nn", "MI", "%i"},    {"ss", "SS", "%s"},     {"m", "MM", "%m"},       {"d", "DD", "%e"},
    {"h", "HH24", "%k"},   {"n", "MI", "%i"},      {"s", "SS", "%s"},
};

// Walks the format from left to right, replacing each house token with its Oracle or MySQL form
// and copying any other character unchanged. For example, "dd/mm/YYYY" becomes "DD/MM/YYYY" for
// Oracle and "%d/%m/%Y" for MySQL.
std::string traduitFormat(std::string_view format, bool oracle) {
  std::string out;
  std::size_t i = 0;
  while (i < format.size()) {
    // Stays null while no entry has matched; the test on it below stops later, shorter entries
    // from replacing the first match.
    const JetonFormat* trouve = nullptr;
    for (const JetonFormat& j : kJetons) {
      // The size check keeps the compared slice inside the format near its end.
      if (trouve == nullptr && i + j.maison.size() <= format.size() &&
          text::equalsNoCase(format.substr(i, j.maison.size()), j.maison)) {
        trouve = &j;
      }
    }
    if (trouve != nullptr) {
      out += oracle ? trouve->oracle : trouve->mysql;
      i += trouve->maison.size();
    } else {
      // A character that starts no token, such as "/" or a blank, is copied as it is.
      out += format[i];
      ++i;
    }
  }
  return out;
}

// Reads an integer key of the DATABASE section from the settings file. It gives 0 when no file is
// set, and SSQLFormateDate treats 0 as an unset key.
std::int32_t cleDatabase(std::string_view cle) {
  const std::string& fichier = reglages().fichierIni;
  return fichier.empty() ? 0 : getProfilEntier(kSection, cle, 0, fichier);
}

}  // namespace

// A NULL value gives the NULL literal. With kExpression, the value's text is an SQL expression
// that is wrapped for the dialect. Otherwise the value becomes a literal date. A dialect with no
// case here gives an empty string, which SSQLVal turns into an error.
std::string SsqlDialecte::SSQLDate(const Valeur& valeur, std::uint8_t flags) const {
  std::string out;
  if (valeur.estNull()) {
    out = "NULL";
  } else if ((flags & optdate::kExpression) != 0) {
    const std::string e = valeur.enTexte();
    switch (typ) {
      case dialecte::kAccess:
        out = "Cdate(" + e + ")";
        break;
      case dialecte::kSqlServer:
        // When both cast flags are set, the FLOAT cast wins.
        if ((flags & optdate::kCastFloat) != 0) {
          out = "CAST( " + e + " AS FLOAT)";
        } else if ((flags & optdate::kCastDateTime) != 0) {
          out = "CAST( " + e + " AS DATETIME)";
        } else {
          out = e;
        }
        break;
      case dialecte::kOracle:
        // Oracle reads the expression with the short date pattern followed by a time. Quotes in
        // the pattern are doubled so it stays inside the string literal.
        out = "TO_DATE(" + e + ",'" + text::replaceAll(reglages().dateCourte, "'", "''") +
              " HH24:MI:SS')";
        break;
      case dialecte::kMySql:
        out = e;
        break;
      default:
        break;
    }
  } else {
    const Date d = dateDeValeur(valeur);
    const PartiesDate p = partiesDe(d);
    // The time is written when a flag asks for it or when the date holds a time other than
    // midnight; a midnight date with no flag is written as a date only.
    const bool heure = (flags & (optdate::kHeure | optdate::kHeure2)) != 0 || aUneHeure(p);
    const std::string& motif = reglages().dateCourte;
    // This text, in the system's short date pattern, is used by the Access and Oracle literals.
    const std::string texte = formatDateWindows(d, motif) + (heure ? " " + heureTexte(p) : "");
    // kFonctionAccess writes Access's Date(year, month, day) call whatever the dialect, without
    // the time. Day 0 gives Date( 0,0,0).
    if ((flags & optdate::kFonctionAccess) != 0) {
      out = d.jours == 0 ? " Date( 0,0,0)"
                         : " Date( " + std::to_string(p.annee) + "," + std::to_string(p.mois) +
                               "," + std::to_string(p.jour) + ")";
    } else {
      switch (typ) {
        case dialecte::kAccess:
          // Cdate keeps the time part; CVDATE is used for a date alone.
          out = (heure ? "Cdate(" : "CVDATE(") + litteral(texte) + ")";
          break;
        case dialecte::kSqlServer:
          // SQL Server gets the unseparated YYYYMMDD form, optionally followed by hh:mm:ss.
          out = "'" + quatreChiffres(p.annee) + deuxChiffres(p.mois) + deuxChiffres(p.jour) +
                (heure ? " " + heureTexte(p) : "") + "'";
          break;
        case dialecte::kOracle:
          // With no time, the mask still gets " HH24:MI:SS" when the date text is 19 characters or
          // longer.
          out = "TO_DATE(" + litteral(texte) + ",'" + text::replaceAll(motif, "'", "''") +
                (!heure && text::length(texte) < 19 ? "" : " HH24:MI:SS") + "')";
          break;
        case dialecte::kMySql:
          out = "'" + jourIso(p) + (heure ? " " + heureTexte(p) : "") + "'";
          break;
        default:
          break;
      }
    }
  }
  return out;
}

// The expression each dialect uses for the current date and time; another dialect gets an empty
// string.
std::string SsqlDialecte::SSQLCouranteDate() const {
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
    case dialecte::kMySql:
      out = "NOW()";
      break;
    case dialecte::kSqlServer:
      out = "GETDATE()";
      break;
    case dialecte::kOracle:
      out = "SYSDATE";
      break;
    default:
      break;
  }
  return out;
}

// VersTexte formats a date expression into text; the other direction reads a text expression as a
// date. A blank format falls back on the dialect's default conversion.
std::string SsqlDialecte::SSQLFormateDate(std::string_view expression, std::string_view format,
                                          SensDate sens) const {
  const std::string e(expression);
  const std::string fmt = text::trim(format);
  const bool versTexte = sens == SensDate::VersTexte;
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
      if (versTexte) {
        out = fmt.empty() ? "FORMAT(" + e + ")" : "FORMAT(" + e + ", " + litteral(fmt) + ")";
      } else if (fmt.empty()) {
        out = "CDATE(" + e + ")";
      } else {
        // Access has no case here for reading a text with a given format, so this combination
        // raises an error.
        raiseError(errnum::kNonImplemente, "DataBase::SSQLFormateDate DAS JET et PRM",
                   "DataBase::SSQLFormateDate");
      }
      break;
    case dialecte::kSqlServer:
      if (fmt.empty()) {
        out = versTexte ? "CONVERT(VARCHAR, " + e + ")" : "CAST(" + e + " AS DATETIME)";
      } else {
        // Both keys are built from the upper-cased format, so the lookup does not depend on how
        // the format is cased.
        const std::string cleStyle = "SQL Serveur CONVERT : ID pour le format " + text::upper(fmt);
        const std::string cleLg =
            "SQL Serveur CONVERT : longeur de chaine destinataire " + text::upper(fmt);
        const std::int32_t style = cleDatabase(cleStyle);
        const std::int32_t lg = versTexte ? cleDatabase(cleLg) : 0;
        // A zero style, or a zero length when formatting to text, means the key is missing. The
        // message names each key to fill in, the settings file and the section.
        if (style == 0 || (versTexte && lg == 0)) {
          std::string msg = "Merci de renseigner : " + cleStyle;
          if (versTexte) msg += std::string(kCrLf) + "     et " + cleLg;
          msg += std::string(kCrLf) + "  dans le fichier " + reglages().fichierIni +
                 "  à la section [" + std::string(kSection) + "]";
          raiseError(errnum::kMessage, msg, "DataBase::SSQLFormateDate");
        }
        // For example, a style key of 5 and a length key of 12 give "CONVERT(VARCHAR(12), e, 5)".
        out = versTexte ? "CONVERT(VARCHAR(" + std::to_string(lg) + "), " + e + ", " +
                              std::to_string(style) + ")"
                        : "CONVERT(DATETIME, " + e + ", " + std::to_string(style) + ")";
      }
      break;
    case dialecte::kOracle: {
      const std::string fonction = versTexte ? "TO_CHAR(" : "TO_DATE(";
      // The house format is translated into an Oracle mask; a blank format leaves out the second
      // argument.
      out = fonction + e + (fmt.empty() ? "" : ", " + litteral(traduitFormat(fmt, true))) + ")";
      break;
    }
    case dialecte::kMySql:
      if (fmt.empty()) {
        out = versTexte ? "CAST(" + e + " AS CHAR)" : "CAST(" + e + " AS DATETIME)";
      } else {
        // The house format is translated into MySQL's % specifiers, the same set for DATE_FORMAT
        // and STR_TO_DATE.
        out = (versTexte ? "DATE_FORMAT(" : "STR_TO_DATE(") + e + ", " +
              litteral(traduitFormat(fmt, false)) + ")";
      }
      break;
    default:
      break;
  }
  return out;
}

}  // namespace regen::db
