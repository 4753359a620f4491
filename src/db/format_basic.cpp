/*
 * Writes a value, read as text, number, date or boolean, through a named or user-written format.
 * formate chooses the kind of format, modeleNomme turns a named format into a pattern, and
 * formateTexte, formateDate or formateNombre then walk that pattern one character at a time. Every
 * walk goes through litteral, so quoted text and backslash escapes are copied as they are and
 * never read as placeholders. A number format is split at ";" into sections for positive, negative
 * and zero values, and each section goes to formateSection, which sends patterns with an exponent
 * to formateScientifique. The French month and day names and the ConventionsFormat decimal
 * separator, short date and currency shape the output.
 */
#include "db/format_basic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "platform/texte.h"

namespace regen::db {

namespace {

// Indexed by the month minus one, so p.mois must be 1 to 12.
constexpr std::array<std::string_view, 12> kMois{"janvier",   "février", "mars",     "avril",
                                                 "mai",       "juin",    "juillet",  "août",
                                                 "septembre", "octobre", "novembre", "décembre"};
constexpr std::array<std::string_view, 12> kMoisAbreges{"janv.", "févr.", "mars",  "avr.",
                                                        "mai",   "juin",  "juil.", "août",
                                                        "sept.", "oct.",  "nov.",  "déc."};
// Indexed by jourSemaine minus one, so jourSemaine 1 is Sunday, as in the "w" token.
constexpr std::array<std::string_view, 7> kJours{"dimanche", "lundi",    "mardi", "mercredi",
                                                 "jeudi",    "vendredi", "samedi"};
constexpr std::array<std::string_view, 7> kJoursAbreges{"dim.", "lun.", "mar.", "mer.",
                                                        "jeu.", "ven.", "sam."};

// At least two digits, zero-padded: 7 gives "07", while 123 stays "123".
std::string deux(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Whether the text at `i` starts with `jeton`, without regard to case.
bool commencePar(std::string_view f, std::size_t i, std::string_view jeton) {
  // Comparing the remaining length first makes a token that runs past the end fail instead of
  // matching a shorter piece; i must not exceed f.size().
  return f.size() - i >= jeton.size() && text::equalsNoCase(f.substr(i, jeton.size()), jeton);
}

// A literal of a format at `i` ("quoted" or \escaped); its length, 0 when none.
std::size_t litteral(std::string_view f, std::size_t i, std::string& sortie) {
  std::size_t n = 0;
  // A quoted literal is copied without its quotes, and an unclosed quote runs to the end: at the
  // start of "\"ab\"c" it copies ab and returns 4.
  if (f[i] == '"') {
    const std::size_t fin = f.find('"', i + 1);
    const std::size_t stop = fin == std::string_view::npos ? f.size() : fin;
    sortie += f.substr(i + 1, stop - i - 1);
    n = (fin == std::string_view::npos ? f.size() : fin + 1) - i;
  } else if (f[i] == '\\' && i + 1 < f.size()) {
    const std::size_t lg = text::left(f.substr(i + 1), 1).size();
    sortie += f.substr(i + 1, lg);
    n = 1 + lg;
  }
  return n;
}

// Week of the year counted from Sunday, week 1 holding 1 January.
int semaineDimanche(const PartiesDate& p) {
  // jourAn counts from 0 for 1 January. Adding the weekday of 1 January makes each Sunday start a
  // new week: with 1 January on a Tuesday (3), 5 January gives (4+2)/7+1 = 1 and Sunday 6 January
  // gives (5+2)/7+1 = 2.
  const PartiesDate premier = partiesDe(dateDe(p.annee, 1, 1));
  const int jourAn =
      static_cast<int>(dateDe(p.annee, p.mois, p.jour).jours - dateDe(p.annee, 1, 1).jours);
  return (jourAn + premier.jourSemaine - 1) / 7 + 1;
}

// The sections of a number format, split at ";" outside literals.
std::vector<std::string> sections(std::string_view f) {
  // Starts with one section, so an empty format yields one empty section. Literals are kept whole
  // with their quotes, so a ";" inside quotes does not split: "0;(0);\"zero\"" gives three
  // sections.
  std::vector<std::string> s(1);
  std::string ignore;
  for (std::size_t i = 0; i < f.size();) {
    const std::size_t lit = litteral(f, i, ignore);
    if (lit > 0) {
      s.back() += f.substr(i, lit);
      i += lit;
    } else if (f[i] == ';') {
      s.emplace_back();
      ++i;
    } else {
      s.back() += f[i];
      ++i;
    }
  }
  return s;
}

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> caracteres(std::string_view s) {
  std::vector<std::string> c;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue the previous character; one that comes first stands as
    // its own entry.
    const bool suite = (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
    if (suite && !c.empty()) {
      c.back() += s[i];
    } else {
      c.emplace_back(1, s[i]);
    }
  }
  return c;
}

// The exponent of a scientific number format: "E+" writes the sign always,
// "E-" only for a negative exponent; the "0" that follow give its least
// number of digits.
struct Exposant {
  std::size_t position = std::string_view::npos;  // of the "E"
  std::size_t fin = 0;                            // after its digits
  bool signeToujours = false;
  int chiffres = 0;
};

// Only the first "E" or "e" followed by a sign and outside literals counts. For "0.00E+00" this
// gives position 4, a sign always shown, fin 8 and 2 digits; a bare "E" stays an ordinary
// character.
Exposant chercheExposant(std::string_view f) {
  Exposant e;
  std::string ignore;
  for (std::size_t i = 0; i < f.size() && e.position == std::string_view::npos;) {
    const std::size_t lit = litteral(f, i, ignore);
    if (lit == 0 && (f[i] == 'E' || f[i] == 'e') && i + 1 < f.size() &&
        (f[i + 1] == '+' || f[i + 1] == '-')) {
      e.position = i;
      e.signeToujours = f[i + 1] == '+';
      e.fin = i + 2;
      while (e.fin < f.size() && (f[e.fin] == '0' || f[e.fin] == '#')) {
        e.chiffres += f[e.fin] == '0';
        ++e.fin;
      }
    }
    i += lit > 0 ? lit : 1;
  }
  return e;
}

std::string formateSection(double n, std::string_view f, const ConventionsFormat& conv);

// A non-negative number in scientific form: as many integer digits as the
// mantissa has integer placeholders.
std::string formateScientifique(double n, std::string_view f, const Exposant& e,
                                const ConventionsFormat& conv) {
  const std::string_view mantisse = f.substr(0, e.position);
  int entiers = 0, decimales = 0;
  bool point = false;
  std::string ignore;
  for (std::size_t i = 0; i < mantisse.size();) {
    const std::size_t lit = litteral(mantisse, i, ignore);
    const char c = lit > 0 ? '\0' : mantisse[i];
    if (c == '.') point = true;
    if (c == '0' || c == '#') ++(point ? decimales : entiers);
    i += lit > 0 ? lit : 1;
  }
  // The exponent is chosen so the mantissa has `entiers` integer digits: 12345 with "0.00E+00"
  // gives exponent 4 and mantissa 1.2345, while "00.0E+0" gives exponent 3 and mantissa 12.345.
  // Zero keeps exponent 0.
  entiers = std::max(entiers, 1);
  decimales = std::min(decimales, 20);
  int exposant = n > 0 ? static_cast<int>(std::floor(std::log10(n))) - (entiers - 1) : 0;
  double m = n > 0 ? n / std::pow(10.0, exposant) : 0;
  const double echelle = std::pow(10.0, decimales);
  // 9.996 written with two decimals is 10.00: one more to the exponent.
  if (std::round(m * echelle) / echelle >= std::pow(10.0, entiers)) {
    ++exposant;
    m = n / std::pow(10.0, exposant);
  }
  // The exponent digits are zero-padded to the count of "0" after the sign, and a negative
  // exponent always takes "-".
  std::string chiffres = std::to_string(std::abs(exposant));
  while (static_cast<int>(chiffres.size()) < e.chiffres) chiffres.insert(0, "0");
  // The mantissa pattern ends before the "E", so formateSection finds no exponent there and does
  // not come back here. The E keeps the case it has in the format.
  std::string sortie = formateSection(m, mantisse, conv) + f[e.position] +
                       (exposant < 0      ? "-"
                        : e.signeToujours ? "+"
                                          : "") +
                       chiffres;
  // Whatever follows the exponent digits is copied, with literals unquoted.
  for (std::size_t i = e.fin; i < f.size();) {
    const std::size_t lit = litteral(f, i, sortie);
    if (lit == 0) sortie += f[i];
    i += lit > 0 ? lit : 1;
  }
  return sortie;
}

// A non-negative number written with one section of a number format.
std::string formateSection(double n, std::string_view f, const ConventionsFormat& conv) {
  const Exposant exposant = chercheExposant(f);
  if (exposant.position != std::string_view::npos) {
    return formateScientifique(n, f, exposant, conv);
  }
  // placeEntiers counts the integer placeholders and entiers0 the "0" among them. decimales counts
  // the decimal placeholders, while decimales0 counts only the "0" that open the decimals: "0.0#"
  // gives 2 and 1, and "0.#0" gives 2 and 0.
  int entiers0 = 0, decimales0 = 0, decimales = 0, placeEntiers = 0;
  bool point = false, groupes = false, pourcent = false;
  std::string ignore;
  for (std::size_t i = 0; i < f.size();) {
    const std::size_t lit = litteral(f, i, ignore);
    const char c = lit > 0 ? '\0' : f[i];
    if (c == '0' || c == '#') {
      if (point) {
        ++decimales;
        decimales0 += c == '0' && decimales0 + 1 == decimales;
      } else {
        ++placeEntiers;
        entiers0 += c == '0';
      }
    } else if (c == '.') {
      point = true;
    } else if (c == ',' && !point && placeEntiers > 0) {
      groupes = true;
    } else if (c == '%') {
      pourcent = true;
    }
    i += lit > 0 ? lit : 1;
  }
  // A "%" anywhere outside literals scales the value by 100, and the sign itself is copied in the
  // second pass.
  const double valeur = pourcent ? n * 100 : n;
  decimales = std::min(decimales, 20);
  decimales0 = std::min(decimales0, decimales);
  // Half away from zero, as Format rounds; beyond 15 digits the value has no
  // more precision to round.
  const double echelle = std::pow(10.0, decimales);
  const double arrondi =
      std::fabs(valeur * echelle) < 1e15 ? std::round(valeur * echelle) / echelle : valeur;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimales, arrondi);
  const std::string ecrit = buf;
  const std::size_t virgule = ecrit.find('.');
  std::string entier = virgule == std::string::npos ? ecrit : ecrit.substr(0, virgule);
  std::string fraction = virgule == std::string::npos ? "" : ecrit.substr(virgule + 1);
  // With no "0" before the point, a zero integer part disappears: 0.5 with "#.00" gives ".50".
  // "000" pads 5 to "005".
  if (entier == "0" && entiers0 == 0) entier.clear();
  while (static_cast<int>(entier.size()) < entiers0) entier.insert(0, "0");
  // Trailing zeros are dropped down to the mandatory decimals: "0.0#" writes 1.5 as "1.5" and 1.25
  // as "1.25".
  while (static_cast<int>(fraction.size()) > decimales0 && !fraction.empty() &&
         fraction.back() == '0') {
    fraction.pop_back();
  }
  if (groupes) {
    std::string groupe;
    for (std::size_t k = 0; k < entier.size(); ++k) {
      // The group mark is a space when the decimal separator is ",", otherwise ",": 1234567
      // becomes "1,234,567".
      if (k > 0 && (entier.size() - k) % 3 == 0) groupe += conv.sepDecimal == "," ? " " : ",";
      groupe += entier[k];
    }
    entier = groupe;
  }
  // The digits fill the placeholders: the whole integer part at the first
  // one, the decimals one per placeholder after the point.
  std::string sortie;
  // For 1234.5 with "#,##0.00", the first "#" writes "1,234", the later integer placeholders and
  // the "," write nothing, and the point writes the separator and then "50". A decimal placeholder
  // past the trimmed fraction writes nothing.
  bool entierEcrit = false;
  bool apresPoint = false;
  std::size_t decimale = 0;
  for (std::size_t i = 0; i < f.size();) {
    const std::size_t lit = litteral(f, i, sortie);
    const char c = lit > 0 ? '\0' : f[i];
    if (c == '0' || c == '#') {
      if (apresPoint) {
        if (decimale < fraction.size()) sortie += fraction[decimale];
        ++decimale;
      } else if (!entierEcrit) {
        sortie += entier;
        entierEcrit = true;
      }
    } else if (c == '.') {
      // A pattern that opens with the point, such as ".00", still writes the integer part here.
      if (!entierEcrit) sortie += entier;
      entierEcrit = true;
      apresPoint = true;
      sortie += conv.sepDecimal.empty() ? "." : conv.sepDecimal;
    } else if (c != '\0' && !(c == ',' && !apresPoint)) {
      // A "," before the point is the grouping mark, applied above.
      sortie += c;
    }
    i += lit > 0 ? lit : 1;
  }
  return sortie;
}

}  // namespace

// Names are trimmed and compared in any case; an unknown name gives no value, so the caller uses
// the format itself as the pattern. Currency puts the ConventionsFormat currency after a space.
std::optional<std::string> modeleNomme(std::string_view nom, const ConventionsFormat& c) {
  const std::string n = text::lower(text::trim(nom));
  std::optional<std::string> modele;
  if (n == "long date") {
    modele = "dddd d mmmm yyyy";
  } else if (n == "medium date") {
    modele = "dd-mmm-yy";
  } else if (n == "short date") {
    modele = text::replaceAll(c.dateCourte, "M", "m");
  } else if (n == "long time") {
    modele = "hh:nn:ss";
  } else if (n == "medium time") {
    modele = "hh:nn AM/PM";
  } else if (n == "short time") {
    modele = "hh:nn";
  } else if (n == "fixed") {
    modele = "0.00";
  } else if (n == "standard") {
    modele = "#,##0.00";
  } else if (n == "percent") {
    modele = "0.00%";
  } else if (n == "currency") {
    modele = "#,##0.00 " + c.monnaie;
  } else if (n == "scientific") {
    modele = "0.00E+00";
  }
  return modele;
}

// A pattern is a date when it holds one of d m y h n s q w outside literals and no "0" or "#":
// "dd/mm/yyyy" and "hh:nn" are dates, "0.00 d" is not.
bool estFormatDate(std::string_view f) {
  bool date = false;
  bool nombre = false;
  std::string ignore;
  for (std::size_t i = 0; i < f.size();) {
    const std::size_t lit = litteral(f, i, ignore);
    if (lit > 0) {
      i += lit;
    } else {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
      date = date || std::string_view("dmyhnsqw").find(c) != std::string_view::npos;
      nombre = nombre || c == '0' || c == '#';
      ++i;
    }
  }
  return date && !nombre;
}

std::string formateDate(Date d, std::string_view f) {
  const PartiesDate p = partiesDe(d);
  // Either marker anywhere in the format switches every hour token to the 1 to 12 range.
  const bool douzeHeures = text::findNoCase(f, "AM/PM") != std::string::npos ||
                           text::findNoCase(f, "A/P") != std::string::npos;
  std::string sortie;
  bool apresHeure = false;  // "m" right after an hour is a minute
  for (std::size_t i = 0; i < f.size();) {
    const std::size_t lit = litteral(f, i, sortie);
    // Advances i only on a match, and never on a literal. The tests below put longer tokens first,
    // so "yyyy" is not read as four "y".
    auto jeton = [&](std::string_view j) {
      const bool ok = lit == 0 && commencePar(f, i, j);
      if (ok) i += j.size();
      return ok;
    };
    // Hour 0 gives 12 and hour 13 gives 1.
    const int heure12 = p.heure % 12 == 0 ? 12 : p.heure % 12;
    const int heure = douzeHeures ? heure12 : p.heure;
    if (lit > 0) {
      i += lit;
    } else if (commencePar(f, i, "AM/PM")) {
      // The marker is written in lower case only when the format has "a" lower case there.
      const bool minuscules = f[i] == 'a';
      sortie += p.heure < 12 ? (minuscules ? "am" : "AM") : (minuscules ? "pm" : "PM");
      i += 5;
    } else if (commencePar(f, i, "A/P")) {
      const bool minuscules = f[i] == 'a';
      sortie += p.heure < 12 ? (minuscules ? "a" : "A") : (minuscules ? "p" : "P");
      i += 3;
    } else if (jeton("yyyy")) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d", p.annee);
      sortie += buf;
    } else if (jeton("yy")) {
      sortie += deux(p.annee % 100);
    } else if (jeton("y")) {
      // Day of the year from 1: 1 February gives 32.
      sortie += std::to_string(
          static_cast<int>(dateDe(p.annee, p.mois, p.jour).jours - dateDe(p.annee, 1, 1).jours) +
          1);
    } else if (jeton("q")) {
      // Quarter: May (5) gives 2.
      sortie += std::to_string((p.mois - 1) / 3 + 1);
    } else if (jeton("mmmm")) {
      sortie += kMois[static_cast<std::size_t>(p.mois - 1)];
    } else if (jeton("mmm")) {
      sortie += kMoisAbreges[static_cast<std::size_t>(p.mois - 1)];
    } else if (jeton("mm")) {
      // After an "h" or "hh", the next "m" or "mm" writes minutes, so "hh:mm" shows the time. The
      // flag then resets, and other tokens in between do not reset it.
      sortie += apresHeure ? deux(p.minute) : deux(p.mois);
      apresHeure = false;
    } else if (jeton("m")) {
      sortie += std::to_string(apresHeure ? p.minute : p.mois);
      apresHeure = false;
    } else if (jeton("dddd")) {
      sortie += kJours[static_cast<std::size_t>(p.jourSemaine - 1)];
    } else if (jeton("ddd")) {
      sortie += kJoursAbreges[static_cast<std::size_t>(p.jourSemaine - 1)];
    } else if (jeton("dd")) {
      sortie += deux(p.jour);
    } else if (jeton("d")) {
      sortie += std::to_string(p.jour);
    } else if (jeton("ww")) {
      sortie += std::to_string(semaineDimanche(p));
    } else if (jeton("w")) {
      sortie += std::to_string(p.jourSemaine);
    } else if (jeton("hh")) {
      sortie += deux(heure);
      apresHeure = true;
    } else if (jeton("h")) {
      sortie += std::to_string(heure);
      apresHeure = true;
    } else if (jeton("nn")) {
      sortie += deux(p.minute);
    } else if (jeton("n")) {
      sortie += std::to_string(p.minute);
    } else if (jeton("ss")) {
      sortie += deux(p.seconde);
    } else if (jeton("s")) {
      sortie += std::to_string(p.seconde);
    } else {
      // Any other byte, letters included, is copied as it is.
      sortie += f[i];
      ++i;
    }
  }
  return sortie;
}

std::string formateNombre(double n, std::string_view f, const ConventionsFormat& c) {
  const std::vector<std::string> s = sections(f);
  std::string sortie;
  // A negative number goes to a non-empty second section as a positive value, so the section's own
  // literals carry the sign: "0;(0)" writes -5 as "(5)". Zero uses a non-empty third section.
  if (n < 0 && s.size() >= 2 && !s[1].empty()) {
    sortie = formateSection(-n, s[1], c);
  } else if (n == 0 && s.size() >= 3 && !s[2].empty()) {
    sortie = formateSection(0, s[2], c);
  } else {
    sortie = formateSection(std::fabs(n), s[0], c);
    // A negative number rounded to zero shows no sign.
    const bool chiffreNonNul = sortie.find_first_of("123456789") != std::string::npos;
    if (n < 0 && chiffreNonNul) sortie.insert(0, "-");
  }
  return sortie;
}

// "@" or "&" makes a text pattern; "<" or ">" alone does so only without date letters. Any "0" or
// "#" makes it a number pattern, so ">" is text but "dd>" is not.
bool estFormatTexte(std::string_view f) {
  bool place = false, casse = false, date = false, nombre = false;
  std::string ignore;
  for (std::size_t i = 0; i < f.size();) {
    const std::size_t lit = litteral(f, i, ignore);
    if (lit > 0) {
      i += lit;
    } else {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
      place = place || c == '@' || c == '&';
      casse = casse || c == '<' || c == '>';
      date = date || std::string_view("dmyhnsqw").find(c) != std::string_view::npos;
      nombre = nombre || c == '0' || c == '#';
      ++i;
    }
  }
  return !nombre && (place || (casse && !date));
}

std::string formateTexte(std::string_view texte, std::string_view modele) {
  // The second section is for an empty text.
  const std::vector<std::string> s = sections(modele);
  // An empty text uses the second section when there is one.
  const std::string& f = texte.empty() && s.size() >= 2 ? s[1] : s[0];
  bool majuscules = false, minuscules = false, gauche = false;
  std::size_t places = 0;
  std::string ignore;
  for (std::size_t i = 0; i < f.size();) {
    const std::size_t lit = litteral(f, i, ignore);
    const char c = lit > 0 ? '\0' : f[i];
    places += c == '@' || c == '&';
    majuscules = majuscules || c == '>';
    minuscules = minuscules || c == '<';
    gauche = gauche || c == '!';
    i += lit > 0 ? lit : 1;
  }
  // When both ">" and "<" appear, upper case wins.
  const std::vector<std::string> car = caracteres(majuscules   ? text::upper(texte)
                                                  : minuscules ? text::lower(texte)
                                                               : std::string(texte));
  // The placeholders take the characters from the right, or from the left
  // with "!"; characters beyond the placeholders go with the first (last) one.
  const std::ptrdiff_t decalage =
      gauche ? 0 : static_cast<std::ptrdiff_t>(places) - static_cast<std::ptrdiff_t>(car.size());
  auto caractere = [&](std::ptrdiff_t k) {
    return k >= 0 && k < static_cast<std::ptrdiff_t>(car.size()) ? car[static_cast<std::size_t>(k)]
                                                                 : std::string();
  };
  std::string sortie;
  std::ptrdiff_t place = 0;
  for (std::size_t i = 0; i < f.size();) {
    const std::size_t lit = litteral(f, i, sortie);
    const char c = lit > 0 ? '\0' : f[i];
    if (c == '@' || c == '&') {
      const std::ptrdiff_t k = place - decalage;
      std::string ici = caractere(k);
      // When there are more characters than places, the first place also takes the surplus on the
      // left: "@@" with "abcd" writes "abc" and then "d".
      if (place == 0 && decalage < 0) {
        for (std::ptrdiff_t j = 0; j < -decalage; ++j) ici.insert(0, caractere(k - 1 - j));
      }
      // With "!", the last place takes the surplus instead: "!@@" with "abcd" gives "a" and then
      // "bcd".
      if (gauche && place + 1 == static_cast<std::ptrdiff_t>(places)) {
        for (std::size_t j = places; j < car.size(); ++j) ici += car[j];
      }
      sortie += ici.empty() && c == '@' ? " " : ici;
      ++place;
    } else if (c != '\0' && c != '<' && c != '>' && c != '!') {
      sortie += c;
    }
    i += lit > 0 ? lit : 1;
  }
  // A pattern with no placeholder, such as ">", writes its literal characters and then the whole
  // text: "abc" becomes "ABC".
  if (places == 0) {
    for (const std::string& x : car) sortie += x;
  }
  return sortie;
}

std::string texteDateGenerale(Date d, const ConventionsFormat& c) {
  // The integer part of jours is the day and any fraction is the time of day. A whole day writes
  // only the short date, and day 0 with a time writes only the time.
  const double jour = std::trunc(d.jours);
  const bool avecHeure = d.jours != jour;
  std::string t;
  if (jour == 0 && avecHeure) {
    t = formateDate(d, "hh:nn:ss");
  } else {
    t = formateDate(d, text::replaceAll(c.dateCourte, "M", "m"));
    if (avecHeure) t += " " + formateDate(d, "hh:nn:ss");
  }
  return t;
}

std::string formate(const LecturesFormat& v, std::string_view format, const ConventionsFormat& c) {
  const std::string nom = text::lower(text::trim(format));
  // The text reading is the default, kept whenever the format does not apply or the reading it
  // needs is empty. An empty format therefore returns the text.
  std::string sortie = v.texte;
  if (nom == "yes/no" || nom == "true/false" || nom == "on/off") {
    if (v.booleen) {
      sortie = nom == "yes/no"       ? (*v.booleen ? "Oui" : "Non")
               : nom == "true/false" ? (*v.booleen ? "Vrai" : "Faux")
                                     : (*v.booleen ? "Actif" : "Inactif");
    }
  } else if (nom == "general number") {
    if (v.nombre) sortie = text::replaceAll(text::formatNumber(*v.nombre), ".", c.sepDecimal);
  } else if (nom == "general date") {
    if (v.date) sortie = texteDateGenerale(*v.date, c);
  } else if (!nom.empty()) {
    // The pattern is the original format, untrimmed and with its case kept, unless it names a
    // known format. It is tested as text first, then as a date, and otherwise as a number.
    const std::string modele = modeleNomme(nom, c).value_or(std::string(format));
    if (estFormatTexte(modele)) {
      sortie = formateTexte(v.texte, modele);
    } else if (estFormatDate(modele)) {
      if (v.date) sortie = formateDate(*v.date, modele);
    } else if (v.nombre) {
      sortie = formateNombre(*v.nombre, modele, c);
    }
  }
  return sortie;
}

}  // namespace regen::db
