#include "db/format_basic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/texte.h"

namespace regen::db {

namespace {

constexpr std::array<std::string_view, 12> kMois{"janvier",   "février", "mars",     "avril",
                                                 "mai",       "juin",    "juillet",  "août",
                                                 "septembre", "octobre", "novembre", "décembre"};
constexpr std::array<std::string_view, 12> kMoisAbreges{"janv.", "févr.", "mars",  "avr.",
                                                        "mai",   "juin",  "juil.", "août",
                                                        "sept.", "oct.",  "nov.",  "déc."};
constexpr std::array<std::string_view, 7> kJours{"dimanche", "lundi",    "mardi", "mercredi",
                                                 "jeudi",    "vendredi", "samedi"};
constexpr std::array<std::string_view, 7> kJoursAbreges{"dim.", "lun.", "mar.", "mer.",
                                                        "jeu.", "ven.", "sam."};

std::string deux(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Whether the text at `i` starts with `jeton`, without regard to case.
bool commencePar(std::string_view f, std::size_t i, std::string_view jeton) {
  return f.size() - i >= jeton.size() && text::equalsNoCase(f.substr(i, jeton.size()), jeton);
}

// A literal of a format at `i` ("quoted" or \escaped); its length, 0 when none.
std::size_t litteral(std::string_view f, std::size_t i, std::string& sortie) {
  std::size_t n = 0;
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
  const PartiesDate premier = partiesDe(dateDe(p.annee, 1, 1));
  const int jourAn =
      static_cast<int>(dateDe(p.annee, p.mois, p.jour).jours - dateDe(p.annee, 1, 1).jours);
  return (jourAn + premier.jourSemaine - 1) / 7 + 1;
}

// The sections of a number format, split at ";" outside literals.
std::vector<std::string> sections(std::string_view f) {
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

// A non-negative number written with one section of a number format.
std::string formateSection(double n, std::string_view f, const ConventionsFormat& conv) {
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
  if (entier == "0" && entiers0 == 0) entier.clear();
  while (static_cast<int>(entier.size()) < entiers0) entier.insert(0, "0");
  while (static_cast<int>(fraction.size()) > decimales0 && !fraction.empty() &&
         fraction.back() == '0') {
    fraction.pop_back();
  }
  if (groupes) {
    std::string groupe;
    for (std::size_t k = 0; k < entier.size(); ++k) {
      if (k > 0 && (entier.size() - k) % 3 == 0) groupe += conv.sepDecimal == "," ? " " : ",";
      groupe += entier[k];
    }
    entier = groupe;
  }
  // The digits fill the placeholders: the whole integer part at the first
  // one, the decimals one per placeholder after the point.
  std::string sortie;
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
  }
  return modele;
}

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
  const bool douzeHeures = text::findNoCase(f, "AM/PM") != std::string::npos ||
                           text::findNoCase(f, "A/P") != std::string::npos;
  std::string sortie;
  bool apresHeure = false;  // "m" right after an hour is a minute
  for (std::size_t i = 0; i < f.size();) {
    const std::size_t lit = litteral(f, i, sortie);
    auto jeton = [&](std::string_view j) {
      const bool ok = lit == 0 && commencePar(f, i, j);
      if (ok) i += j.size();
      return ok;
    };
    const int heure12 = p.heure % 12 == 0 ? 12 : p.heure % 12;
    const int heure = douzeHeures ? heure12 : p.heure;
    if (lit > 0) {
      i += lit;
    } else if (commencePar(f, i, "AM/PM")) {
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
      sortie += std::to_string(
          static_cast<int>(dateDe(p.annee, p.mois, p.jour).jours - dateDe(p.annee, 1, 1).jours) +
          1);
    } else if (jeton("q")) {
      sortie += std::to_string((p.mois - 1) / 3 + 1);
    } else if (jeton("mmmm")) {
      sortie += kMois[static_cast<std::size_t>(p.mois - 1)];
    } else if (jeton("mmm")) {
      sortie += kMoisAbreges[static_cast<std::size_t>(p.mois - 1)];
    } else if (jeton("mm")) {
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
      sortie += f[i];
      ++i;
    }
  }
  return sortie;
}

std::string formateNombre(double n, std::string_view f, const ConventionsFormat& c) {
  const std::vector<std::string> s = sections(f);
  std::string sortie;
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

}  // namespace regen::db
