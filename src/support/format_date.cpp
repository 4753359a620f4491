/*
 * Renders a Date through a Windows date and time pattern. formatDateWindows splits the date once
 * with partiesDe, then walks the pattern: it copies quoted text and other characters as they
 * stand, and passes each run of one repeated pattern letter to champ. champ picks a number, a
 * French name or the AM/PM mark from the letter and the length of the run.
 */
#include "support/format_date.h"

#include <array>
#include <cstdio>

namespace regen {

namespace {

// Indexed by jourSemaine - 1, so a jourSemaine of 1 gives dimanche and 7 gives samedi.
constexpr std::array<const char*, 7> kJours = {"dimanche", "lundi",    "mardi", "mercredi",
                                               "jeudi",    "vendredi", "samedi"};
constexpr std::array<const char*, 7> kJoursCourts = {"dim.", "lun.", "mar.", "mer.",
                                                     "jeu.", "ven.", "sam."};
// Indexed by mois - 1: mois 1 gives janvier and 12 gives décembre.
constexpr std::array<const char*, 12> kMois = {"janvier",   "février", "mars",     "avril",
                                               "mai",       "juin",    "juillet",  "août",
                                               "septembre", "octobre", "novembre", "décembre"};
constexpr std::array<const char*, 12> kMoisCourts = {"janv.", "févr.", "mars",  "avr.",
                                                     "mai",   "juin",  "juil.", "août",
                                                     "sept.", "oct.",  "nov.",  "déc."};

// The number with at least `chiffres` digits.
std::string nombre(int valeur, int chiffres) {
  char buf[16];
  // The asterisk takes the width from chiffres and the 0 flag pads with zeros: 5 with 2 digits
  // gives "05", while 123 with 2 stays "123", never cut.
  std::snprintf(buf, sizeof buf, "%0*d", chiffres, valeur);
  return buf;
}

bool estLettreDeMotif(char c) {
  return c == 'd' || c == 'M' || c == 'y' || c == 'H' || c == 'h' || c == 'm' || c == 's' ||
         c == 't';
}

std::string champ(const PartiesDate& p, char lettre, std::size_t n) {
  // A single letter gives a numeric width of 1 and any longer run a width of 2, so "HHH" still
  // gives two digits.
  const int largeur = n >= 2 ? 2 : 1;
  // Hours 0 and 12 both show as 12: heure 0 gives 12 with A, and 13 gives 1 with P.
  const int heure12 = p.heure % 12 == 0 ? 12 : p.heure % 12;
  const bool matin = p.heure < 12;
  std::string texte;
  switch (lettre) {
    case 'd':
      texte = n <= 2   ? nombre(p.jour, largeur)
              : n == 3 ? kJoursCourts[static_cast<std::size_t>(p.jourSemaine - 1)]
                       : kJours[static_cast<std::size_t>(p.jourSemaine - 1)];
      break;
    case 'M':
      texte = n <= 2   ? nombre(p.mois, largeur)
              : n == 3 ? kMoisCourts[static_cast<std::size_t>(p.mois - 1)]
                       : kMois[static_cast<std::size_t>(p.mois - 1)];
      break;
    case 'y':
      // Up to two letters keep the year in the century, three or more give at least four digits:
      // annee 1234 gives "34" for yy and "1234" for yyy or yyyy.
      texte = n <= 2 ? nombre(p.annee % 100, largeur) : nombre(p.annee, 4);
      break;
    case 'H':
      texte = nombre(p.heure, largeur);
      break;
    case 'h':
      texte = nombre(heure12, largeur);
      break;
    case 'm':
      texte = nombre(p.minute, largeur);
      break;
    case 's':
      texte = nombre(p.seconde, largeur);
      break;
    // Only 't' reaches here, since estLettreDeMotif lets no other letter in.
    default:
      texte = n == 1 ? (matin ? "A" : "P") : (matin ? "AM" : "PM");
      break;
  }
  return texte;
}

}  // namespace

std::string formatDateWindows(Date d, std::string_view pattern) {
  const PartiesDate p = partiesDe(d);
  std::string resultat;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // A quote with no closing one takes the rest of the pattern as text, and two quotes side by
    // side add nothing.
    if (c == '\'') {
      const std::size_t fin = pattern.find('\'', i + 1);
      const std::size_t stop = fin == std::string_view::npos ? pattern.size() : fin;
      resultat.append(pattern.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else if (estLettreDeMotif(c)) {
      std::size_t n = 1;
      while (i + n < pattern.size() && pattern[i + n] == c) ++n;
      resultat += champ(p, c, n);
      i += n;
    } else {
      resultat += c;
      ++i;
    }
  }
  return resultat;
}

}  // namespace regen
