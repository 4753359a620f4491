/*
 * CalculeFnc evaluates one function call of a formula from its name and its already evaluated
 * parameters. The name is put in capitals. IF and IIF are settled by si. For any other name, the
 * first parameter that is an error becomes the result; otherwise the function is looked up in a
 * static table and run on an Appel that wraps the parameters and the current row. A text result is
 * held to kTexteMaxFml bytes. A RunError raised anywhere is recorded in errFml() and returned as
 * an error element instead of being thrown on.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "db/basic.h"
#include "db/database.h"
#include "db/session_utilisateur.h"
#include "db/session_volume.h"
#include "fml/conversions.h"
#include "fml/fml.h"
#include "fml/format_vb.h"
#include "fml/semaine.h"
#include "platform/texte.h"
#include "support/chaines.h"
#include "support/fic_seq.h"

namespace regen {

namespace {

using db::Valeur;
using fml::dateDe;
using fml::nombreDe;
using fml::texteDe;

// Bounds handed to fml::entierDe, so that an integer parameter is checked against the range of a
// 16-bit or 32-bit integer before it is used.
constexpr std::int64_t kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void texteTropLong() {
  raiseError(errnum::kEspaceChaine, "Espace de chaîne insuffisant");
}

// Called with the byte count a text would reach, before the text is built, so that an oversized
// text raises kEspaceChaine rather than being created.
void verifieLongueur(std::size_t octets) {
  if (octets > kTexteMaxFml) texteTropLong();
}

// One call: the function's name in capitals and its evaluated parameters.
struct Appel {
  // A reference to the caller's vector, so an Appel is only valid during the call that CalculeFnc
  // makes with it.
  const std::vector<cFmlElt>& prms;
  // May be null when there is no current row; champ and precedent test for this before reading it.
  const LigneFml* ligne;

  std::size_t nb() const { return prms.size(); }
  const Valeur& v(std::size_t i) const { return prms[i].vVal(); }
  bool null(std::size_t i) const { return prms[i].vVal().estNull(); }
  std::string t(std::size_t i) const { return texteDe(v(i)); }
  double n(std::size_t i) const { return prms[i].dVal(); }
  db::Date d(std::size_t i) const { return prms[i].dateVal(); }
  std::int64_t entier(std::size_t i, std::int64_t min, std::int64_t max) const {
    return fml::entierDe(v(i), min, max);
  }
};

cFmlElt val(Valeur v) { return cFmlElt::valeur(std::move(v)); }
cFmlElt nombre(double v) { return val(fml::nombreGeneral(v)); }
cFmlElt logique(bool v) { return val(fml::logique(v)); }
cFmlElt nul() { return val(Valeur()); }

// A number read from a parameter; raises 94 for null and 13 for a text that
// is not a number.
double nombreDeParam(const Appel& a, std::size_t i) {
  if (a.null(i)) fml::erreurNull();
  return a.n(i);
}

// INTRIM: tabs, CR and LF count as blanks, runs of blanks inside a text
// become one, the ends are trimmed; the texts are joined by one blank.
std::string intrim(const Appel& a) {
  // Each parameter is cleaned on its own, then joined. Example: "  a\t\tb " and "c" give "a b" and
  // "c", so the result is "a b c".
  std::string resultat;
  for (std::size_t i = 0; i < a.nb(); ++i) {
    std::string propre;
    for (const char c : a.t(i)) {
      const bool blanc = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      if (!blanc) {
        propre += c;
      } else if (!propre.empty() && propre.back() != ' ') {
        propre += ' ';
      }
    }
    if (!propre.empty() && propre.back() == ' ') propre.pop_back();
    // A text left empty is skipped, so no double separator appears between the other texts.
    if (!propre.empty()) {
      // The +1 counts the joining blank, even for the first text, which gets none.
      verifieLongueur(resultat.size() + propre.size() + 1);
      resultat += (resultat.empty() ? "" : " ") + propre;
    }
  }
  return resultat;
}

// The interval is checked before a null date lets the result through.
std::string intervalle(const Appel& a) {
  std::string iv = text::trim(a.t(0));
  if (iv.empty()) raiseError(errnum::kArgument, "1er paramètre à blanc");
  return iv;
}

cFmlElt dateAdd(const Appel& a) {
  const std::string iv = intervalle(a);
  // The date is tested for null before the number, so a null count together with a null date gives
  // Null rather than error 94.
  if (a.null(2)) return nul();
  return val(Valeur(db::basic::DateAdd(iv, nombreDeParam(a, 1), a.d(2))));
}

cFmlElt dateDiff(const Appel& a) {
  const std::string iv = intervalle(a);
  if (a.null(1) || a.null(2)) return nul();
  return nombre(static_cast<double>(db::basic::DateDiff(iv, a.d(1), a.d(2))));
}

cFmlElt mid(const Appel& a) {
  // MID takes 2 or 3 parameters; without a third, an empty optional length is passed to Mid.
  if (a.nb() != 2 && a.nb() != 3) raiseError(errnum::kNbArguments, "Nombre d'arguments incorrect");
  if (a.null(0)) return nul();
  const std::int64_t debut = a.entier(1, kInt32Min, kInt32Max);
  const std::optional<std::int64_t> lg =
      a.nb() == 3 ? std::optional(a.entier(2, kInt32Min, kInt32Max)) : std::nullopt;
  return val(Valeur(db::basic::Mid(a.t(0), debut, lg)));
}

cFmlElt instr(const Appel& a) {
  const std::int64_t debut = a.entier(0, kInt32Min, kInt32Max);
  // A start below 1 is an error even when one of the texts is null, because it is checked first.
  if (debut < 1) fml::erreurArgument();
  if (a.null(1) || a.null(2)) return nul();
  return nombre(static_cast<double>(db::basic::InStr(debut, a.t(1), a.t(2), false)));
}

cFmlElt chaine(const Appel& a) {
  if (a.null(0) || a.null(1)) return nul();
  const std::int64_t n = a.entier(0, kInt32Min, kInt32Max);
  if (n < 0) fml::erreurArgument();
  std::string c;
  if (a.v(1).estTexte()) {
    c = text::left(a.t(1), 1);
    // An empty text has no first character to repeat, so it is an argument error.
    if (c.empty()) fml::erreurArgument();
  } else {
    const std::int64_t code = a.entier(1, kInt32Min, kInt32Max);
    // A code is wrapped into 0..255 before it is converted from CP1252. Example: -1 gives ((-1 %
    // 256) + 256) % 256 = 255, and 300 gives 44.
    c = text::fromCp1252(std::string(1, static_cast<char>(((code % 256) + 256) % 256)));
  }
  // Bytes, not characters: after conversion from CP1252, c may take more than one byte.
  verifieLongueur(static_cast<std::size_t>(n) * c.size());
  return val(Valeur(text::repeat(c, static_cast<std::size_t>(n))));
}

cFmlElt csng(const Appel& a) {
  const double n = nombreDeParam(a, 0);
  if (std::fabs(n) > std::numeric_limits<float>::max()) fml::erreurDepassement();
  // A single holds about seven significant digits.
  char buf[64];
  // The value is rounded through float, printed with 7 significant digits, and read back. Example:
  // 0.1 becomes the float 0.100000001490116…, which prints as "0.1", so the result is exactly 0.1
  // as a double.
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(static_cast<float>(n)));
  return nombre(std::strtod(buf, nullptr));
}

cFmlElt ccur(const Appel& a) {
  const double n = nombreDeParam(a, 0);
  // Beyond this bound the value is an overflow; below it the value is kept to four decimals by
  // rounding n * 10000 with arrondiPair. Example: 1.23456 gives 12345.6, which is rounded and then
  // divided by 10000.
  if (std::fabs(n) > 922337203685477.5807) fml::erreurDepassement();
  return nombre(db::basic::arrondiPair(n * 10000) / 10000);
}

cFmlElt str(const Appel& a) {
  if (a.null(0)) return nul();
  const double n = a.n(0);
  // A non-negative number gets one leading blank before formatNumber's text, where a negative
  // number has its sign.
  return val(Valeur((n >= 0 ? " " : "") + text::formatNumber(n)));
}

cFmlElt heure(const Appel& a) {
  cFmlElt r;
  // With no parameter, the hour of now is returned. With one, the hour of the date. With two, the
  // date is formatted with the second parameter. A null first parameter gives Null in both of the
  // last two cases.
  if (a.nb() > 2) {
    raiseError(errnum::kNbArguments, "Nombre d'arguments incorrect");
  } else if (a.nb() == 0) {
    r = nombre(db::partiesDe(db::maintenant()).heure);
  } else if (a.null(0)) {
    r = nul();
  } else if (a.nb() == 1) {
    r = nombre(db::partiesDe(a.d(0)).heure);
  } else {
    r = val(Valeur(fml::formatVb(Valeur(a.d(0)), a.t(1))));
  }
  return r;
}

cFmlElt semaine(const Appel& a, bool annee) {
  if (a.null(0)) return nul();
  std::int16_t no = 0, an = 0;
  semaineDe(a.d(0), no, an);
  return nombre(annee ? an : no);
}

cFmlElt partie(const Appel& a, std::string_view intervalle) {
  return a.null(0) ? nul() : nombre(static_cast<double>(db::basic::DatePart(intervalle, a.d(0))));
}

cFmlElt dateSerial(const Appel& a) {
  return val(Valeur(db::basic::DateSerial(a.entier(0, kInt16Min, kInt16Max),
                                          a.entier(1, kInt16Min, kInt16Max),
                                          a.entier(2, kInt16Min, kInt16Max))));
}

// forme ' ' returns the field's value as it is, 'N' a number with Null read as 0, and 'T' its
// text. A missing row or an unknown field name raises kChampAbsent.
cFmlElt champ(const Appel& a, char forme) {
  const std::string nom = a.t(0);
  const auto v = a.ligne == nullptr ? std::nullopt : a.ligne->valeur(nom);
  if (!v) raiseError(errnum::kChampAbsent, "Champ " + nom + " inconnu");
  cFmlElt r = val(*v);
  if (forme == 'N') {
    r = v->estNull() ? nombre(0) : nombre(cFmlElt::valeur(*v).dVal());
  } else if (forme == 'T') {
    r = val(Valeur(texteDe(*v)));
  }
  return r;
}

cFmlElt precedent(const Appel& a) {
  // Unlike champ, a missing row, an unknown name or a null value all give 0, never an error.
  const auto v = a.ligne == nullptr ? std::nullopt : a.ligne->valeurPrecedente(a.t(0));
  return !v || v->estNull() ? nombre(0) : val(*v);
}

cFmlElt repertoireFichier(const Appel& a) {
  const std::string rep = a.t(0), fic = a.t(1);
  verifieLongueur(rep.size() + fic.size() + 1);
  // An empty directory gives the file name alone, and a directory already ending in '/' gets no
  // second one. Example: "a" and "b" give "a/b".
  return val(Valeur(rep.empty() ? fic : rep.ends_with('/') ? rep + fic : rep + "/" + fic));
}

// NOMBDD: the name of the opened volume's base in a slot, 0 the main base.
cFmlElt nomBase(const Appel& a) {
  const auto& bases = db::sessionVolume().bases;
  const std::int64_t i = a.entier(0, kInt32Min, kInt32Max);
  // A negative index, one past the end, or an empty slot raises kIndice.
  if (i < 0 || i >= static_cast<std::int64_t>(bases.size()) ||
      !bases[static_cast<std::size_t>(i)]) {
    raiseError(errnum::kIndice, "L'indice n'appartient pas à la sélection");
  }
  return val(Valeur(bases[static_cast<std::size_t>(i)]->nomSeul()));
}

cFmlElt concat(const Appel& a) {
  std::string s;
  for (std::size_t i = 0; i < a.nb(); ++i) {
    const std::string t = a.t(i);
    verifieLongueur(s.size() + t.size());
    s += t;
  }
  return val(Valeur(s));
}

cFmlElt pasImplemente(const Appel&) {
  raiseError(errnum::kFonctionNonDisponible, resTexte(chaine::kPasImplemente));
}

using Fonction = cFmlElt (*)(const Appel&);

// The table is built once, on first use. Its keys are in capitals because CalculeFnc looks up the
// name in capitals; IF and IIF are not in it.
const std::map<std::string, Fonction, std::less<>>& fonctions() {
  static const std::map<std::string, Fonction, std::less<>> table = {
      {"CONCAT", concat},
      {"TRIM",
       [](const Appel& a) { return a.null(0) ? nul() : val(Valeur(db::basic::Trim(a.t(0)))); }},
      {"RTRIM",
       [](const Appel& a) { return a.null(0) ? nul() : val(Valeur(db::basic::RTrim(a.t(0)))); }},
      {"LTRIM",
       [](const Appel& a) { return a.null(0) ? nul() : val(Valeur(db::basic::LTrim(a.t(0)))); }},
      {"INTRIM", [](const Appel& a) { return val(Valeur(intrim(a))); }},
      {"UCASE",
       [](const Appel& a) { return a.null(0) ? nul() : val(Valeur(db::basic::UCase(a.t(0)))); }},
      {"LCASE",
       [](const Appel& a) { return a.null(0) ? nul() : val(Valeur(db::basic::LCase(a.t(0)))); }},
      {"SPACE",
       [](const Appel& a) {
         const std::int64_t n = a.entier(0, kInt32Min, kInt32Max);
         // A negative count is an argument error; zero gives an empty text.
         if (n < 0) fml::erreurArgument();
         verifieLongueur(static_cast<std::size_t>(n));
         return val(Valeur(std::string(static_cast<std::size_t>(n), ' ')));
       }},
      {"STRING", chaine},
      {"LEN",
       [](const Appel& a) {
         return a.null(0) ? nul() : nombre(static_cast<double>(db::basic::Len(a.t(0))));
       }},
      {"MID", mid},
      {"INSTR", instr},
      {"FORMAT", [](const Appel& a) { return val(Valeur(fml::formatVb(a.v(0), a.t(1)))); }},
      {"VAL",
       [](const Appel& a) {
         if (a.null(0)) fml::erreurNull();
         // Null raises error 94. A number is kept as it is, and only a text goes through Val.
         return nombre(a.v(0).estNombre() ? a.n(0) : db::basic::Val(a.t(0)));
       }},
      {"CINT",
       [](const Appel& a) { return nombre(db::basic::CInt(a.v(0), fml::conventionsPoste())); }},
      {"CLNG",
       [](const Appel& a) { return nombre(db::basic::CLng(a.v(0), fml::conventionsPoste())); }},
      {"CSNG", csng},
      {"CDBL",
       [](const Appel& a) { return nombre(db::basic::CDbl(a.v(0), fml::conventionsPoste())); }},
      {"CCUR", ccur},
      {"CSTR",
       [](const Appel& a) {
         return val(Valeur(db::basic::CStr(a.v(0), fml::conventionsPoste())));
       }},
      {"STR", str},
      {"CDATE",
       [](const Appel& a) {
         return val(Valeur(db::basic::CDate(a.v(0), fml::conventionsPoste())));
       }},
      {"CVDATE",
       [](const Appel& a) { return val(db::basic::CVDate(a.v(0), fml::conventionsPoste())); }},
      {"CBOOL",
       [](const Appel& a) { return logique(db::basic::CBool(a.v(0), fml::conventionsPoste())); }},
      {"DATEADD", dateAdd},
      {"DATEDIFF", dateDiff},
      {"DAY", [](const Appel& a) { return partie(a, "d"); }},
      {"MONTH", [](const Appel& a) { return partie(a, "m"); }},
      {"YEAR", [](const Appel& a) { return partie(a, "yyyy"); }},
      {"WEEKDAY", [](const Appel& a) { return partie(a, "w"); }},
      {"NOSEMAINE", [](const Appel& a) { return semaine(a, false); }},
      {"ANSEMAINE", [](const Appel& a) { return semaine(a, true); }},
      {"NOW", [](const Appel&) { return val(Valeur(db::maintenant())); }},
      {"HOUR", heure},
      {"ISDATE",
       [](const Appel& a) {
         // True for a date, or for a text that fml::dateDeTexte can read; a number counts as
         // false.
         return logique(a.v(0).estDate() ||
                        (a.v(0).estTexte() && fml::dateDeTexte(a.t(0)).has_value()));
       }},
      {"ISNUMERIC",
       [](const Appel& a) { return logique(!a.v(0).estDate() && nombreDe(a.v(0)).has_value()); }},
      {"ISNULL", [](const Appel& a) { return logique(a.null(0)); }},
      // Empty is the value of a variable never assigned; no value of a formula
      // is one: neither "" nor Null is Empty.
      {"ISEMPTY", [](const Appel&) { return logique(false); }},
      {"BLANK", [](const Appel& a) { return logique(a.null(0) || text::trim(a.t(0)).empty()); }},
      {"FIX", [](const Appel& a) { return a.null(0) ? nul() : nombre(std::trunc(a.n(0))); }},
      {"INT", [](const Appel& a) { return a.null(0) ? nul() : nombre(std::floor(a.n(0))); }},
      {"ABS", [](const Appel& a) { return a.null(0) ? nul() : nombre(std::fabs(a.n(0))); }},
      {"UTL", [](const Appel&) { return val(Valeur(db::sessionUtilisateur().nom)); }},
      {"UTLID", [](const Appel&) { return nombre(db::sessionUtilisateur().id); }},
      {"UTLNIV", [](const Appel&) { return nombre(db::sessionUtilisateur().niveau); }},
      {"UTLPWD", [](const Appel&) { return val(Valeur(db::sessionUtilisateur().motDePasse)); }},
      {"VLM", [](const Appel&) { return val(Valeur(db::sessionVolume().nom)); }},
      {"IDVLM", [](const Appel&) { return nombre(db::sessionVolume().idVlm); }},
      {"RIB", [](const Appel& a) { return logique(!a.null(0) && fmlRib(a.t(0)) == 0); }},
      {"REPETFIC", repertoireFichier},
      {"NOMBDD", nomBase},
      {"DATESERIAL", dateSerial},
      {"JRNINDENT", [](const Appel&) { return nombre(journal ? journal->indent() : 0); }},
      {"FLD", [](const Appel& a) { return champ(a, ' '); }},
      {"FLDN", [](const Appel& a) { return champ(a, 'N'); }},
      {"FLDT", [](const Appel& a) { return champ(a, 'T'); }},
      {"SAFEVALOFPREV", precedent},
      {"CHR",
       [](const Appel& a) {
         const std::int64_t code = a.entier(0, kInt32Min, kInt32Max);
         // Only codes 0 to 255 are accepted; the byte is read as CP1252.
         if (code < 0 || code > 255) fml::erreurArgument();
         return val(Valeur(text::fromCp1252(std::string(1, static_cast<char>(code)))));
       }},
      {"STRGARDE", pasImplemente},
      {"PFL", pasImplemente},
      {"FRMETAT", pasImplemente},
      {"RUB", pasImplemente},
      {"RUBO", pasImplemente},
      {"RUBFORID", pasImplemente},
      {"RUBFORIDO", pasImplemente},
  };
  return table;
}

// IF and IIF: only the condition and the branch chosen count, so that the
// branch left aside may be an error.
cFmlElt si(const std::vector<cFmlElt>& prms) {
  // A condition that is an error is returned as the result. Null picks the third parameter. A
  // value with no truth raises a type error. The chosen branch is returned as it is, even when it
  // is an error element.
  if (prms.size() != 3) raiseError(errnum::kNbArguments, "Nombre d'arguments incorrect");
  cFmlElt r = prms[0];
  if (prms[0].type() != TypeElt::kErreur) {
    const auto b =
        prms[0].vVal().estNull() ? std::optional<bool>(false) : fml::booleenDe(prms[0].vVal());
    if (!b) fml::erreurType();
    r = *b ? prms[1] : prms[2];
  }
  return r;
}

}  // namespace

cFmlElt CalculeFnc(std::string_view nom, const std::vector<cFmlElt>& prms, const LigneFml* ligne) {
  const std::string cle = text::upper(nom);
  cFmlElt r;
  try {
    // Searched before the IF test, but used only for other functions, so an error in the untaken
    // branch of IF does not spoil the result.
    const auto erreur = std::find_if(prms.begin(), prms.end(),
                                     [](const cFmlElt& p) { return p.type() == TypeElt::kErreur; });
    if (cle == "IF" || cle == "IIF") {
      r = si(prms);
    } else if (erreur != prms.end()) {
      r = *erreur;
    } else {
      const auto f = fonctions().find(cle);
      if (f == fonctions().end()) {
        raiseError(errfml::kAnalyse, "Fonction " + std::string(nom) + " inexistante");
      }
      r = f->second(Appel{prms, ligne});
      // Checked again on the result, so that a function without its own length check still cannot
      // return a text over kTexteMaxFml.
      if (r.type() == TypeElt::kLitteral && r.vVal().estTexte()) verifieLongueur(r.SVal().size());
    }
  } catch (const RunError& e) {
    const std::string description =
        "Fml::CalculeFnc(" + std::string(nom) + ") : " + e.description();
    // The error is kept in errFml() with the function's name added, and the same text goes into
    // the returned error element.
    errFml() = ErrRec{e.numero(), e.source(), description, ""};
    r = cFmlElt::erreur(e.numero(), description);
  }
  return r;
}

}  // namespace regen
