/*
 * Cuts an SQL statement into tokens by scanning left to right. On each pass the current character
 * and the one after it choose a token kind, the end is pushed as far as that kind reaches, and the
 * slice is recorded, so the tokens joined give back the input. Quoted runs go through finCitation,
 * which reads a doubled closing character as a literal. contenuCite later strips the delimiters
 * and undoes those doublings. The tokens are string_views into the caller's text, which must
 * outlive them.
 */
#include "db/jetons_sql.h"

#include <algorithm>
#include <array>
#include <string>

#include "db/basic.h"
#include "platform/texte.h"

namespace regen::db {

namespace {

bool estChiffre(char c) { return c >= '0' && c <= '9'; }

bool estLettre(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool estBlanc(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Only '[' has a different closer; a quote, a double quote or a backquote closes with itself.
char fermetureDe(char ouverture) { return ouverture == '[' ? ']' : ouverture; }

// The end (one past the closing quote) of a quoted run starting at `debut`;
// a doubled quote stands for itself. Unclosed: the end of the text.
std::size_t finCitation(std::string_view sql, std::size_t debut, char quote, bool& ferme) {
  std::size_t i = debut + 1;
  ferme = false;
  while (!ferme && i < sql.size()) {
    // Example: in 'it''s' the pair at indexes 3 and 4 is skipped whole, so the run ends only after
    // the last quote.
    if (sql[i] == quote && i + 1 < sql.size() && sql[i + 1] == quote) {
      i += 2;
    } else {
      ferme = sql[i] == quote;
      ++i;
    }
  }
  return i;
}

}  // namespace

std::vector<JetonSql> jetonsSql(std::string_view sql) {
  static constexpr std::array<std::string_view, 8> kDoubles{
      "<=", ">=", "<>", "!=", "==", "||", "<<", ">>"};
  std::vector<JetonSql> jetons;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    // '\0' past the last character, so every two-character test fails there.
    const char d = i + 1 < sql.size() ? sql[i + 1] : '\0';
    std::size_t fin = i + 1;
    SorteJeton sorte = SorteJeton::kSymbole;
    bool ferme = true;
    if (estBlanc(c)) {
      while (fin < sql.size() && estBlanc(sql[fin])) ++fin;
      sorte = SorteJeton::kBlanc;
    } else if (c == '-' && d == '-') {
      // A line comment stops before the newline, which starts the next blank token; with no
      // newline, find gives npos and min clamps the end to the text size.
      fin = std::min(sql.find('\n', i), sql.size());
      sorte = SorteJeton::kCommentaire;
    } else if (c == '/' && d == '*') {
      const std::size_t etoile = sql.find("*/", i + 2);
      ferme = etoile != std::string_view::npos;
      fin = ferme ? etoile + 2 : sql.size();
      sorte = SorteJeton::kCommentaire;
    } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
      fin = finCitation(sql, i, fermetureDe(c), ferme);
      sorte = c == '\''  ? SorteJeton::kTexte
              : c == '"' ? SorteJeton::kGuillemets
                         : SorteJeton::kNom;
    } else if (estChiffre(c) || (c == '.' && estChiffre(d))) {
      // Letters are absorbed, so 1e5 or 12abc stays one token. A sign is taken only right after e
      // or E, so 1e-5 is one token while 1-5 is three.
      while (fin < sql.size() && (estChiffre(sql[fin]) || estLettre(sql[fin]) || sql[fin] == '.' ||
                                  ((sql[fin] == '+' || sql[fin] == '-') &&
                                   (sql[fin - 1] == 'e' || sql[fin - 1] == 'E')))) {
        ++fin;
      }
      sorte = SorteJeton::kNombre;
    } else if (estLettre(c)) {
      while (fin < sql.size() && (estLettre(sql[fin]) || estChiffre(sql[fin]) || sql[fin] == '$')) {
        ++fin;
      }
      sorte = SorteJeton::kMot;
    } else if (c == '#') {
      // The search stops at the first '#', quote or newline. Only a '#' that closes a text lisDate
      // accepts as month, day, year makes a date token. Otherwise fin stays i + 1 and the '#' is a
      // one-character symbol.
      const std::size_t diese = sql.find_first_of("#'\"\n", i + 1);
      if (diese != std::string_view::npos && sql[diese] == '#' &&
          basic::lisDate(sql.substr(i + 1, diese - i - 1), basic::OrdreDate::kMoisJourAn)) {
        fin = diese + 1;
        sorte = SorteJeton::kDate;
      }
    } else if (std::find(kDoubles.begin(), kDoubles.end(), sql.substr(i, 2)) != kDoubles.end()) {
      fin = i + 2;
    }
    jetons.push_back(JetonSql{sorte, sql.substr(i, fin - i), ferme});
    i = fin;
  }
  return jetons;
}

std::string contenuCite(const JetonSql& j) {
  std::string contenu;
  if (!j.texte.empty()) {
    const char fermeture = fermetureDe(j.texte.front());
    // Example: the closed 'ab' (size 4) gives n = 2 and content ab. The unclosed 'ab (size 3) also
    // gives n = 2, dropping only the opening quote.
    const std::size_t n = j.texte.size() - (j.ferme && j.texte.size() >= 2 ? 2 : 1);
    contenu = text::replaceAll(j.texte.substr(1, n), std::string(2, fermeture),
                               std::string(1, fermeture));
  }
  return contenu;
}

}  // namespace regen::db
