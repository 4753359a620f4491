/*
 * Splits a list-input text into its values in one pass: each round skips leading blanks, reads one
 * quoted or unquoted value up to a comma or a line end, then consumes that separator.
 */
#include "mvt/lecture_liste.h"

namespace regen {

namespace {

bool estBlanc(char c) { return c == ' ' || c == '\t'; }

bool finDeLigne(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::vector<std::string> readListInput(std::string_view texte) {
  std::vector<std::string> valeurs;
  std::size_t i = 0;
  const std::size_t n = texte.size();
  while (i < n) {
    while (i < n && estBlanc(texte[i])) ++i;
    std::string valeur;
    if (i < n && texte[i] == '"') {
      // An unclosed quote ends with its line.
      std::size_t fin = i + 1;
      while (fin < n && texte[fin] != '"' && !finDeLigne(texte[fin])) ++fin;
      valeur = texte.substr(i + 1, fin - i - 1);
      // Scanning resumes past the closing quote, or at the line end when there is none, so `a,
      // "b,c" x,` gives "a", then "b,c" with the x dropped, then an empty last value.
      i = fin < n && texte[fin] == '"' ? fin + 1 : fin;
      while (i < n && texte[i] != ',' && !finDeLigne(texte[i])) ++i;
    } else {
      const std::size_t debut = i;
      while (i < n && texte[i] != ',' && !finDeLigne(texte[i])) ++i;
      std::size_t fin = i;
      while (fin > debut && estBlanc(texte[fin - 1])) --fin;
      valeur = texte.substr(debut, fin - debut);
    }
    valeurs.push_back(std::move(valeur));
    if (i < n && texte[i] == ',') {
      ++i;
      // A comma closing a line still separates an empty value from the line end.
      if (i == n || finDeLigne(texte[i])) valeurs.emplace_back();
    }
    // A line end may be \r\n, \r or \n; each counts as one.
    if (i < n && texte[i] == '\r') ++i;
    if (i < n && texte[i] == '\n') ++i;
  }
  return valeurs;
}

}  // namespace regen
