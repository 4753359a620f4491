#include "db/providers/sqlite/house_sql.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "db/basic.h"
#include "db/format_basic.h"
#include "db/jetons_sql.h"
#include "db/providers/sqlite/collation.h"
#include "db/valeur.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db::sqlite {

namespace {

// The decimals ROUND accepts: a double holds no more.
constexpr std::int64_t kChiffresRoundMax = 15;

// ---------------------------------------------------------------------------
// Rewriting of the statement's text.

enum class Sorte { kBlanc, kTexte, kNom, kMot, kNombre, kSymbole };

struct Jeton {
  Sorte sorte;
  std::string texte;
};

bool estBlanc(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string litteral(std::string_view contenu) {
  return "'" + text::replaceAll(contenu, "'", "''") + "'";
}

// The statement's tokens in the forms SQLite reads: a text in double quotes
// becomes a string, a #date# its stored text.
std::vector<Jeton> decoupe(std::string_view sql) {
  std::vector<Jeton> jetons;
  for (const JetonSql& j : jetonsSql(sql)) {
    Jeton jeton{Sorte::kSymbole, std::string(j.texte)};
    switch (j.sorte) {
      case SorteJeton::kBlanc:
      case SorteJeton::kCommentaire:
        jeton.sorte = Sorte::kBlanc;
        break;
      case SorteJeton::kTexte:
        jeton.sorte = Sorte::kTexte;
        break;
      case SorteJeton::kGuillemets:
        // A text between double quotes, as the Access engine reads it.
        jeton = Jeton{Sorte::kTexte, litteral(contenuCite(j))};
        break;
      case SorteJeton::kNom:
        // The generators double a "]" inside a bracketed name; SQLite has no
        // such escape, so that name is given to it between double quotes.
        jeton.sorte = Sorte::kNom;
        if (j.texte.front() == '[' && contenuCite(j).find(']') != std::string::npos) {
          jeton.texte = "\"" + text::replaceAll(contenuCite(j), "\"", "\"\"") + "\"";
        }
        break;
      case SorteJeton::kMot:
        jeton.sorte = Sorte::kMot;
        break;
      case SorteJeton::kNombre:
        jeton.sorte = Sorte::kNombre;
        break;
      case SorteJeton::kDate: {
        const auto date =
            basic::lisDate(j.texte.substr(1, j.texte.size() - 2), basic::OrdreDate::kMoisJourAn);
        jeton = Jeton{Sorte::kTexte, litteral(texteIso(*date))};
        break;
      }
      case SorteJeton::kSymbole:
        break;
    }
    jetons.push_back(std::move(jeton));
  }
  return jetons;
}

bool estMot(const Jeton& j, std::string_view mot) {
  return j.sorte == Sorte::kMot && text::upper(j.texte) == mot;
}

bool estSymbole(const Jeton& j, std::string_view symbole) {
  return j.sorte == Sorte::kSymbole && j.texte == symbole;
}

// Index of the next (previous) token that is not blank, or npos.
std::size_t suivant(const std::vector<Jeton>& t, std::size_t i) {
  std::size_t k = i + 1;
  while (k < t.size() && t[k].sorte == Sorte::kBlanc) ++k;
  return k < t.size() ? k : std::string::npos;
}

std::size_t precedent(const std::vector<Jeton>& t, std::size_t i) {
  std::size_t k = i;
  bool trouve = false;
  while (!trouve && k > 0) {
    --k;
    trouve = t[k].sorte != Sorte::kBlanc;
  }
  return trouve ? k : std::string::npos;
}

bool suiviDe(const std::vector<Jeton>& t, std::size_t i, std::string_view symbole) {
  const std::size_t k = suivant(t, i);
  return k != std::string::npos && estSymbole(t[k], symbole);
}

// An Access pattern ("*", "?") of a LIKE in SQLite's form ("%", "_"). A
// pattern that already holds "%" is taken as written in SQLite's form.
std::string motifLike(std::string_view litteralAccess) {
  std::string contenu = text::replaceAll(
      litteralAccess.substr(1, litteralAccess.size() >= 2 ? litteralAccess.size() - 2 : 0), "''",
      "'");
  std::string resultat(litteralAccess);
  const bool access =
      contenu.find_first_of("*?") != std::string::npos && contenu.find('%') == std::string::npos;
  if (access) {
    std::string motif;
    bool echappe = false;
    for (const char c : contenu) {
      if (c == '*') {
        motif += '%';
      } else if (c == '?') {
        motif += '_';
      } else if (c == '_' || c == '\\') {
        motif += '\\';
        motif += c;
        echappe = true;
      } else {
        motif += c;
      }
    }
    resultat = litteral(motif) + (echappe ? " ESCAPE '\\'" : "");
  }
  return resultat;
}

// Leaves a token out, with the blanks that follow it.
void retire(std::vector<Jeton>& t, std::size_t i) {
  t[i] = Jeton{Sorte::kBlanc, ""};
  if (i + 1 < t.size() && t[i + 1].sorte == Sorte::kBlanc) t[i + 1].texte.clear();
}

// Word by word substitutions: True/False, the functions whose names SQLite
// keeps for its own syntax, "= ANY (", Access LIKE patterns, "DELETE *".
void substitue(std::vector<Jeton>& t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].sorte != Sorte::kMot) continue;
    const std::string mot = text::upper(t[i].texte);
    const std::size_t avant = precedent(t, i);
    const bool qualifie = avant != std::string::npos && estSymbole(t[avant], ".");
    if ((mot == "TRUE" || mot == "FALSE") && !qualifie && !suiviDe(t, i, "(")) {
      t[i] = Jeton{Sorte::kNombre, mot == "TRUE" ? "-1" : "0"};
    } else if ((mot == "ISNULL" || mot == "LEFT" || mot == "RIGHT") && !qualifie &&
               suiviDe(t, i, "(")) {
      t[i].texte = "ACCESS_" + mot;
    } else if ((mot == "ANY" || mot == "SOME") && avant != std::string::npos &&
               estSymbole(t[avant], "=") && suiviDe(t, i, "(")) {
      t[avant] = Jeton{Sorte::kMot, "IN"};
      retire(t, i);
    } else if (mot == "LIKE") {
      const std::size_t motif = suivant(t, i);
      if (motif != std::string::npos && t[motif].sorte == Sorte::kTexte)
        t[motif].texte = motifLike(t[motif].texte);
    }
  }
  const std::size_t premier = suivant(t, std::string::npos);
  if (premier != std::string::npos && estMot(t[premier], "DELETE")) {
    std::size_t k = suivant(t, premier);
    std::size_t from = k;
    while (from != std::string::npos && !estMot(t[from], "FROM")) from = suivant(t, from);
    while (from != std::string::npos && k != from) {
      retire(t, k);
      k = suivant(t, k);
    }
  }
}

bool horsAscii(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The name a token stands for, without its quotes; empty when the token is
// not a name (a function's name is not one).
std::string nomDe(const std::vector<Jeton>& t, std::size_t i) {
  const Jeton& j = t[i];
  std::string nom;
  if (j.sorte == Sorte::kMot && !suiviDe(t, i, "(")) {
    nom = j.texte;
  } else if (j.sorte == Sorte::kNom && !j.texte.empty()) {
    const char ouvre = j.texte.front();
    const char ferme = ouvre == '[' ? ']' : ouvre;
    const std::size_t fin = j.texte.size() >= 2 && j.texte.back() == ferme ? 1 : 0;
    nom = text::replaceAll(j.texte.substr(1, j.texte.size() - 1 - fin), std::string(2, ferme),
                           std::string(1, ferme));
  }
  return nom;
}

std::string nomCite(std::string_view nom) {
  return nom.find(']') == std::string_view::npos
             ? "[" + std::string(nom) + "]"
             : "\"" + text::replaceAll(nom, "\"", "\"\"") + "\"";
}

// Names holding a letter beyond ASCII take the base's spelling. When several
// tables spell a field differently, the table that qualifies the name, then
// the tables named in the statement, choose; a name still ambiguous is left
// as written, for SQLite to refuse rather than to guess.
void resoutNoms(std::vector<Jeton>& t, const CatalogueNoms& noms) {
  if (!noms) return;
  std::vector<std::string> nomsInstruction;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string nom = nomDe(t, i);
    if (!nom.empty()) nomsInstruction.push_back(text::upper(nom));
  }
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string nom = nomDe(t, i);
    if (nom.empty() || !horsAscii(nom)) continue;
    const std::vector<NomConnu> candidats = noms(text::upper(nom));
    const bool exact = std::any_of(candidats.begin(), candidats.end(),
                                   [&](const NomConnu& c) { return c.exact == nom; });
    if (candidats.empty() || exact) continue;
    std::string qualifiant;
    const std::size_t point = precedent(t, i);
    if (point != std::string::npos && estSymbole(t[point], ".")) {
      const std::size_t q = precedent(t, point);
      if (q != std::string::npos) qualifiant = text::upper(nomDe(t, q));
    }
    const auto retenus = [&](auto garde) {
      std::vector<std::string> orthographes;
      for (const NomConnu& c : candidats) {
        if (garde(c) &&
            std::find(orthographes.begin(), orthographes.end(), c.exact) == orthographes.end())
          orthographes.push_back(c.exact);
      }
      return orthographes;
    };
    std::vector<std::string> choix;
    if (!qualifiant.empty())
      choix = retenus([&](const NomConnu& c) { return c.table == qualifiant; });
    if (choix.empty()) {
      choix = retenus([&](const NomConnu& c) {
        return c.table.empty() || std::find(nomsInstruction.begin(), nomsInstruction.end(),
                                            c.table) != nomsInstruction.end();
      });
    }
    if (choix.empty()) choix = retenus([](const NomConnu&) { return true; });
    if (choix.size() == 1) t[i] = Jeton{Sorte::kNom, nomCite(choix.front())};
  }
}

// A text literal: its comparison depends on the collation (case, trailing
// blanks, a date that may face a date stored alone), even one of digits
// facing "12 ".
bool litteralSensible(const Jeton& j) { return j.sorte == Sorte::kTexte; }

// A call of a function of the house SQL that answers a date.
bool appelDate(const std::vector<Jeton>& t, std::size_t i) {
  static constexpr std::array<std::string_view, 6> kFonctionsDate{
      "CVDATE", "CDATE", "NOW", "DATE", "DATESERIAL", "DATEADD"};
  return t[i].sorte == Sorte::kMot && suiviDe(t, i, "(") &&
         std::find(kFonctionsDate.begin(), kFonctionsDate.end(), text::upper(t[i].texte)) !=
             kFonctionsDate.end();
}

bool operandeDroitSensible(const std::vector<Jeton>& t, std::size_t operateur) {
  std::size_t k = suivant(t, operateur);
  while (k != std::string::npos && estSymbole(t[k], "(")) k = suivant(t, k);
  return k != std::string::npos && (litteralSensible(t[k]) || appelDate(t, k));
}

bool operandeGaucheSensible(const std::vector<Jeton>& t, std::size_t fin) {
  bool sensible = litteralSensible(t[fin]);
  if (estSymbole(t[fin], ")")) {
    std::size_t k = fin;
    int profondeur = 1;
    while (k > 0 && profondeur > 0) {
      --k;
      profondeur += estSymbole(t[k], ")") ? 1 : estSymbole(t[k], "(") ? -1 : 0;
    }
    const std::size_t appel = profondeur == 0 ? precedent(t, k) : std::string::npos;
    sensible = appel != std::string::npos && appelDate(t, appel);
  }
  return sensible;
}

// The comparisons (=, <>, <, >, <=, >=, IN, BETWEEN) of a text or a date take
// the collation, written after their left operand: SQLite gives the left
// operand's collation precedence, and IN knows no other. The assignments of
// SET and of PRAGMA are not comparisons.
std::vector<Jeton> marqueComparaisons(const std::vector<Jeton>& t) {
  const std::size_t premier = suivant(t, std::string::npos);
  if (premier == std::string::npos || estMot(t[premier], "CREATE") || estMot(t[premier], "ALTER") ||
      estMot(t[premier], "PRAGMA"))
    return t;
  static constexpr std::array<std::string_view, 8> kOperateurs{
      "=", "==", "<>", "!=", "<", ">", "<=", ">="};
  std::vector<bool> collationApres(t.size(), false);
  std::vector<bool> dansSet{false};
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (estSymbole(t[i], "(")) {
      dansSet.push_back(false);
    } else if (estSymbole(t[i], ")") && dansSet.size() > 1) {
      dansSet.pop_back();
    } else if (estMot(t[i], "SET")) {
      dansSet.back() = true;
    } else if (estMot(t[i], "WHERE") || estMot(t[i], "FROM")) {
      dansSet.back() = false;
    }
    const bool symbole =
        t[i].sorte == Sorte::kSymbole &&
        std::find(kOperateurs.begin(), kOperateurs.end(), t[i].texte) != kOperateurs.end();
    const bool mot = estMot(t[i], "IN") || estMot(t[i], "BETWEEN");
    if (!(symbole || mot) || (dansSet.back() && (estSymbole(t[i], "=") || estSymbole(t[i], "=="))))
      continue;
    std::size_t gauche = precedent(t, i);
    if (mot && gauche != std::string::npos && estMot(t[gauche], "NOT"))
      gauche = precedent(t, gauche);
    const bool operande = gauche != std::string::npos &&
                          (t[gauche].sorte != Sorte::kSymbole || estSymbole(t[gauche], ")"));
    if (operande && (operandeDroitSensible(t, i) || operandeGaucheSensible(t, gauche)))
      collationApres[gauche] = true;
  }
  std::vector<Jeton> resultat;
  resultat.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    resultat.push_back(t[i]);
    if (collationApres[i]) {
      resultat.push_back(Jeton{Sorte::kBlanc, " "});
      resultat.push_back(Jeton{Sorte::kMot, "COLLATE"});
      resultat.push_back(Jeton{Sorte::kBlanc, " "});
      resultat.push_back(Jeton{Sorte::kMot, std::string(kCollationTexte)});
    }
  }
  return resultat;
}

// An element of one level of parentheses: a token, or a group "(" ... ")".
struct Element {
  std::size_t debut, fin;  // tokens [debut, fin)
  bool groupe;
  bool omis = false;  // TOP n, moved to a LIMIT
};

bool bornePourConcat(const Jeton& j) {
  static constexpr std::array<std::string_view, 10> kSymboles{",",  ";",  "=",  "<",  ">",
                                                              "<=", ">=", "<>", "!=", "=="};
  static constexpr std::array<std::string_view, 45> kMots{
      "SELECT",  "DISTINCT", "DISTINCTROW", "ALL",       "FROM",   "WHERE", "AND",   "OR",
      "XOR",     "EQV",      "IMP",         "NOT",       "AS",     "ON",    "BY",    "HAVING",
      "WHEN",    "THEN",     "ELSE",        "END",       "CASE",   "LIKE",  "IS",    "IN",
      "BETWEEN", "SET",      "VALUES",      "INTO",      "UNION",  "JOIN",  "INNER", "LEFT",
      "RIGHT",   "OUTER",    "ORDER",       "GROUP",     "ASC",    "DESC",  "LIMIT", "ESCAPE",
      "EXISTS",  "TOP",      "EXCEPT",      "INTERSECT", "COLLATE"};
  bool borne = false;
  if (j.sorte == Sorte::kSymbole) {
    borne = std::find(kSymboles.begin(), kSymboles.end(), j.texte) != kSymboles.end();
  } else if (j.sorte == Sorte::kMot) {
    borne = std::find(kMots.begin(), kMots.end(), text::upper(j.texte)) != kMots.end();
  }
  return borne;
}

class Emetteur {
 public:
  explicit Emetteur(const std::vector<Jeton>& t) : t_(t) {}

  std::string niveau(std::size_t debut, std::size_t fin) const {
    std::vector<Element> elements = decoupeNiveau(debut, fin);
    const std::string limite = retireTop(elements);
    std::string sortie;
    std::size_t i = 0;
    while (i < elements.size()) {
      // A run of elements between two bounds is one operand of the
      // comparisons and keywords around it: a concatenation when it holds "&".
      std::size_t suite = i;
      bool concat = false;
      while (suite < elements.size() && !estBorne(elements[suite])) {
        concat = concat || estEt(elements[suite]);
        ++suite;
      }
      if (suite == i) {
        sortie += element(elements[i]);
        ++suite;
      } else if (concat) {
        sortie += concatene(elements, i, suite);
      } else {
        for (std::size_t k = i; k < suite; ++k) sortie += element(elements[k]);
      }
      i = suite;
    }
    if (!limite.empty()) {
      // The LIMIT goes before the blanks and the ";" that end the level.
      std::size_t coupe = sortie.size();
      while (coupe > 0 && (estBlanc(sortie[coupe - 1]) || sortie[coupe - 1] == ';')) --coupe;
      sortie.insert(coupe, " LIMIT " + limite);
    }
    return sortie;
  }

 private:
  std::vector<Element> decoupeNiveau(std::size_t debut, std::size_t fin) const {
    std::vector<Element> elements;
    std::size_t i = debut;
    while (i < fin) {
      std::size_t j = i + 1;
      const bool groupe = estSymbole(t_[i], "(");
      if (groupe) {
        int profondeur = 1;
        while (j < fin && profondeur > 0) {
          profondeur += estSymbole(t_[j], "(") ? 1 : estSymbole(t_[j], ")") ? -1 : 0;
          ++j;
        }
      }
      elements.push_back(Element{i, j, groupe});
      i = j;
    }
    return elements;
  }

  // "SELECT [DISTINCT] TOP n" of this level: the TOP n is left out and n is
  // answered, to be written as the level's LIMIT.
  std::string retireTop(std::vector<Element>& elements) const {
    std::string limite;
    std::size_t select = 0;
    while (select < elements.size() && !estMot(t_[elements[select].debut], "SELECT")) ++select;
    std::size_t k = significatif(elements, select + 1);
    if (k < elements.size() &&
        (estMot(t_[elements[k].debut], "DISTINCT") || estMot(t_[elements[k].debut], "ALL")))
      k = significatif(elements, k + 1);
    const std::size_t n = significatif(elements, k + 1);
    if (n < elements.size() && estMot(t_[elements[k].debut], "TOP") &&
        t_[elements[n].debut].sorte == Sorte::kNombre) {
      limite = t_[elements[n].debut].texte;
      const std::size_t fin =
          n + 1 < elements.size() && estBlancElement(elements[n + 1]) ? n + 1 : n;
      for (std::size_t e = k; e <= fin; ++e) elements[e].omis = true;
    }
    return limite;
  }

  std::size_t significatif(const std::vector<Element>& elements, std::size_t depuis) const {
    std::size_t k = depuis;
    while (k < elements.size() && !elements[k].groupe &&
           t_[elements[k].debut].sorte == Sorte::kBlanc)
      ++k;
    return k;
  }

  bool estEt(const Element& e) const { return !e.groupe && estSymbole(t_[e.debut], "&"); }

  bool estBorne(const Element& e) const {
    return !e.groupe && (e.omis || bornePourConcat(t_[e.debut]));
  }

  bool estBlancElement(const Element& e) const {
    return !e.groupe && t_[e.debut].sorte == Sorte::kBlanc;
  }

  std::string element(const Element& e) const {
    std::string sortie;
    if (e.omis) {
      sortie = "";
    } else if (e.groupe) {
      const bool ferme = e.fin - e.debut >= 2 && estSymbole(t_[e.fin - 1], ")");
      sortie = "(" + niveau(e.debut + 1, ferme ? e.fin - 1 : e.fin) + (ferme ? ")" : "");
    } else {
      sortie = t_[e.debut].texte;
    }
    return sortie;
  }

  // The Access concatenation "a & b & c" becomes ACCESS_CONCAT(a, b, c): the
  // operator binds less tightly than arithmetic, and a null operand counts
  // as an empty text, neither of which holds for SQLite's "||". The blanks
  // around the run stay outside the call.
  std::string concatene(const std::vector<Element>& elements, std::size_t debut,
                        std::size_t fin) const {
    std::string avant, apres;
    while (debut < fin && estBlancElement(elements[debut])) avant += element(elements[debut++]);
    while (fin > debut && estBlancElement(elements[fin - 1]))
      apres.insert(0, element(elements[--fin]));
    std::string appel = "ACCESS_CONCAT(";
    std::string operande;
    for (std::size_t k = debut; k < fin; ++k) {
      if (estEt(elements[k])) {
        appel += text::trim(operande) + ", ";
        operande.clear();
      } else {
        operande += element(elements[k]);
      }
    }
    return avant + appel + text::trim(operande) + ")" + apres;
  }

  const std::vector<Jeton>& t_;
};

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The user functions.

[[noreturn]] void incompatible(std::string_view quoi) { basic::erreurType(quoi); }

[[noreturn]] void argumentIncorrect(std::string_view quoi) { basic::erreurArgument(quoi); }

// A text in the form the base stores its dates in ("YYYY-MM-DD HH:MM:SS").
std::optional<Date> dateStockee(std::string_view t) {
  std::optional<Date> d;
  if (t.size() == 19) d = dateIso(t);
  if (d && texteIso(*d) != t) d.reset();
  return d;
}

class Appel {
 public:
  Appel(sqlite3_context* ctx, int n, sqlite3_value** v)
      : ctx_(ctx), n_(n), v_(v), style_(*static_cast<const StyleMaison*>(sqlite3_user_data(ctx))) {}

  int nombre() const { return n_; }
  bool estNull(int i) const { return sqlite3_value_type(v_[i]) == SQLITE_NULL; }
  bool unNull() const {
    bool null = false;
    for (int i = 0; i < n_; ++i) null = null || estNull(i);
    return null;
  }
  int stockage(int i) const { return sqlite3_value_type(v_[i]); }
  sqlite3_value* brut(int i) const { return v_[i]; }

  std::string texte(int i) const {
    std::string t;
    switch (stockage(i)) {
      case SQLITE_INTEGER:
        t = std::to_string(sqlite3_value_int64(v_[i]));
        break;
      case SQLITE_FLOAT:
        t = text::formatNumber(sqlite3_value_double(v_[i]));
        break;
      case SQLITE_NULL:
        break;
      default: {
        const auto* octets = static_cast<const char*>(sqlite3_value_blob(v_[i]));
        t.assign(octets != nullptr ? octets : "",
                 static_cast<std::size_t>(sqlite3_value_bytes(v_[i])));
      }
    }
    return t;
  }

  // The value as the Basic runtime reads it: a text in the form the base
  // stores its dates in is a date.
  Valeur valeur(int i) const {
    Valeur v;
    switch (stockage(i)) {
      case SQLITE_INTEGER:
        v = Valeur(static_cast<std::int64_t>(sqlite3_value_int64(v_[i])));
        break;
      case SQLITE_FLOAT:
        v = Valeur(sqlite3_value_double(v_[i]));
        break;
      case SQLITE_NULL:
        break;
      default: {
        const std::string t = texte(i);
        const auto d = dateStockee(t);
        v = d ? Valeur(*d) : Valeur(t);
      }
    }
    return v;
  }

  ConventionsFormat conventions() const {
    ConventionsFormat c;
    c.sepDecimal = style_.sepDecimal;
    c.dateCourte = style_.dateCourte;
    return c;
  }

  std::optional<double> nombreSiPossible(int i) const {
    return basic::nombreDe(valeur(i), conventions());
  }

  double nombre(int i) const {
    const auto n = nombreSiPossible(i);
    if (!n) incompatible("nombre attendu");
    return *n;
  }

  std::int64_t entier(int i) const {
    const double n = nombre(i);
    if (!(std::fabs(n) < 9.2e18)) argumentIncorrect("nombre hors limites");
    return stockage(i) == SQLITE_INTEGER ? sqlite3_value_int64(v_[i])
                                         : static_cast<std::int64_t>(std::nearbyint(n));
  }

  std::optional<Date> dateSiPossible(int i) const {
    std::optional<Date> d = basic::dateDe(valeur(i), conventions());
    // A number of days written as a text by another tool.
    if (!d && stockage(i) == SQLITE_TEXT) {
      const auto n = text::parseNumber(texte(i));
      if (n) d = Date{*n};
    }
    return d;
  }

  Date date(int i) const {
    const auto d = dateSiPossible(i);
    if (!d) incompatible("date attendue");
    return *d;
  }

  const StyleMaison& style() const { return style_; }

  void resultat(std::string_view t) const {
    sqlite3_result_text(ctx_, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  void resultat(Date d) const { resultat(texteIso(d)); }
  void resultatEntier(std::int64_t n) const { sqlite3_result_int64(ctx_, n); }
  void resultatReel(double n) const { sqlite3_result_double(ctx_, n); }
  void resultatNull() const { sqlite3_result_null(ctx_); }
  void resultatValeur(int i) const { sqlite3_result_value(ctx_, v_[i]); }

 private:
  sqlite3_context* ctx_;
  int n_;
  sqlite3_value** v_;
  const StyleMaison& style_;
};

using Corps = void (*)(const Appel&);

// Errors must not cross SQLite's C frames: a raised error becomes the
// function's error, with SQLITE_MISMATCH as its code.
template <Corps F>
void rappel(sqlite3_context* ctx, int n, sqlite3_value** v) {
  try {
    F(Appel(ctx, n, v));
  } catch (const RunError& e) {
    sqlite3_result_error(ctx, e.description().c_str(), -1);
    sqlite3_result_error_code(ctx, SQLITE_MISMATCH);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// NOW runs once per row of a multi-row INSERT, and its text changes once a
// second.
void fnNow(const Appel& a) {
  thread_local std::time_t seconde = -1;
  thread_local std::string texte;
  const std::time_t t = std::time(nullptr);
  if (t != seconde) {
    texte = texteIso(dateLocale(t));
    seconde = t;
  }
  a.resultat(texte);
}

void fnDateDuJour(const Appel& a) { a.resultat(Date{std::floor(maintenant().jours)}); }

// DATE(year, month, day) as DateSerial; (0, 0, 0) is the zero date.
void fnDateSerie(const Appel& a) {
  if (a.unNull()) {
    a.resultatNull();
  } else {
    const std::int64_t an = a.entier(0), mois = a.entier(1), jour = a.entier(2);
    a.resultat(an == 0 && mois == 0 && jour == 0 ? Date{0} : basic::DateSerial(an, mois, jour));
  }
}

void fnEstNull(const Appel& a) { a.resultatEntier(a.estNull(0) ? -1 : 0); }

void fnCvdate(const Appel& a) {
  if (a.estNull(0)) {
    a.resultatNull();
  } else {
    a.resultat(a.date(0));
  }
}

// A value as CStr and "&" write it: a date of the base as its short date and
// time, not in its stored form.
std::string texteBasic(const Appel& a, int i) {
  return basic::texteDe(a.valeur(i), a.conventions());
}

// The conversions let null through, as Access queries do.
template <auto Conversion>
void fnConversion(const Appel& a) {
  if (a.estNull(0)) {
    a.resultatNull();
  } else {
    const auto r = Conversion(a.valeur(0), a.conventions());
    if constexpr (std::is_same_v<decltype(r), const std::string>) {
      a.resultat(r);
    } else if constexpr (std::is_same_v<decltype(r), const double>) {
      a.resultatReel(r);
    } else {
      a.resultatEntier(r);
    }
  }
}

void fnRound(const Appel& a) {
  if (a.unNull()) {
    a.resultatNull();
  } else {
    const std::int64_t chiffres = a.nombre() > 1 ? a.entier(1) : 0;
    if (chiffres < 0 || chiffres > kChiffresRoundMax) argumentIncorrect("ROUND");
    if (a.stockage(0) == SQLITE_INTEGER) {
      a.resultatValeur(0);
    } else {
      a.resultatReel(basic::arrondiPair(a.nombre(0), static_cast<int>(chiffres)));
    }
  }
}

// The string functions let null through, as Access queries do.
// A truth of the house SQL is -1 or 0.
std::int64_t cbool(const Valeur& v, const ConventionsFormat& c) {
  return basic::CBool(v, c) ? -1 : 0;
}

template <std::string (*Fonction)(std::string_view)>
void fnTexte(const Appel& a) {
  if (a.estNull(0)) {
    a.resultatNull();
  } else {
    a.resultat(Fonction(a.texte(0)));
  }
}

void fnLen(const Appel& a) {
  if (a.estNull(0)) {
    a.resultatNull();
  } else {
    a.resultatEntier(basic::Len(a.texte(0)));
  }
}

void fnLeft(const Appel& a) {
  if (a.unNull()) {
    a.resultatNull();
  } else {
    a.resultat(basic::Left(a.texte(0), a.entier(1)));
  }
}

void fnRight(const Appel& a) {
  if (a.unNull()) {
    a.resultatNull();
  } else {
    a.resultat(basic::Right(a.texte(0), a.entier(1)));
  }
}

void fnMid(const Appel& a) {
  if (a.unNull()) {
    a.resultatNull();
  } else {
    const auto n = a.nombre() > 2 ? std::optional(a.entier(2)) : std::nullopt;
    a.resultat(basic::Mid(a.texte(0), a.entier(1), n));
  }
}

void fnVal(const Appel& a) {
  if (a.estNull(0)) {
    a.resultatNull();
  } else if (a.stockage(0) == SQLITE_INTEGER || a.stockage(0) == SQLITE_FLOAT) {
    a.resultatReel(a.nombre(0));
  } else {
    a.resultatReel(basic::Val(a.texte(0)));
  }
}

// INSTR([start,] text, searched [, compare]): compare 0 is exact, otherwise
// (the default of Access queries) without regard to case.
void fnInstr(const Appel& a) {
  const int premier = a.nombre() >= 3 ? 1 : 0;
  if (a.estNull(premier) || a.estNull(premier + 1) || (premier == 1 && a.estNull(0))) {
    a.resultatNull();
  } else {
    const std::int64_t debut = premier == 1 ? a.entier(0) : 1;
    const bool exact = a.nombre() == 4 && !a.estNull(3) && a.entier(3) == 0;
    a.resultatEntier(basic::InStr(debut, a.texte(premier), a.texte(premier + 1), !exact));
  }
}

template <int PartiesDate::*Partie>
void fnPartieDate(const Appel& a) {
  if (a.estNull(0)) {
    a.resultatNull();
  } else {
    a.resultatEntier(partiesDe(a.date(0)).*Partie);
  }
}

void fnDateAdd(const Appel& a) {
  if (a.unNull()) {
    a.resultatNull();
  } else {
    a.resultat(basic::DateAdd(a.texte(0), a.nombre(1), a.date(2)));
  }
}

void fnDateDiff(const Appel& a) {
  if (a.unNull()) {
    a.resultatNull();
  } else {
    a.resultatEntier(basic::DateDiff(a.texte(0), a.date(1), a.date(2)));
  }
}

// ABS, INT and FIX keep an integer as it is.
void arrondiVers(const Appel& a, double (*operation)(double)) {
  if (a.estNull(0)) {
    a.resultatNull();
  } else if (a.stockage(0) == SQLITE_INTEGER) {
    a.resultatValeur(0);
  } else {
    a.resultatReel(operation(a.nombre(0)));
  }
}

void fnInt(const Appel& a) {
  arrondiVers(a, [](double v) { return std::floor(v); });
}

void fnFix(const Appel& a) {
  arrondiVers(a, [](double v) { return std::trunc(v); });
}

void fnAbs(const Appel& a) {
  const bool entierNegatif = a.stockage(0) == SQLITE_INTEGER && sqlite3_value_int64(a.brut(0)) < 0;
  const bool depasse =
      entierNegatif && sqlite3_value_int64(a.brut(0)) == std::numeric_limits<std::int64_t>::min();
  if (entierNegatif && !depasse) {
    a.resultatEntier(-sqlite3_value_int64(a.brut(0)));
  } else if (depasse) {
    a.resultatReel(-static_cast<double>(sqlite3_value_int64(a.brut(0))));
  } else {
    arrondiVers(a, [](double v) { return std::fabs(v); });
  }
}

// " & " of the house SQL: texts joined, a null counting as an empty text; the
// result is null only when every operand is.
void fnConcat(const Appel& a) {
  std::string resultat;
  bool toutNull = true;
  for (int i = 0; i < a.nombre(); ++i) {
    toutNull = toutNull && a.estNull(i);
    resultat += texteBasic(a, i);
  }
  if (toutNull) {
    a.resultatNull();
  } else {
    a.resultat(resultat);
  }
}

// FORMAT(value, format): the Format rules of db/format_basic.h, written for
// the workstation of the connection.
void fnFormat(const Appel& a) {
  if (a.estNull(0)) {
    a.resultatNull();
  } else {
    LecturesFormat v;
    // A date counts its days, as in Basic.
    v.nombre = a.nombreSiPossible(0);
    v.date = a.dateSiPossible(0);
    v.texte = texteBasic(a, 0);
    if (v.nombre) {
      v.booleen = *v.nombre != 0;
    } else if (text::equalsNoCase(text::trim(v.texte), "True") ||
               text::equalsNoCase(text::trim(v.texte), "Vrai")) {
      v.booleen = true;
    } else if (text::equalsNoCase(text::trim(v.texte), "False") ||
               text::equalsNoCase(text::trim(v.texte), "Faux")) {
      v.booleen = false;
    }
    a.resultat(formate(v, a.nombre() < 2 || a.estNull(1) ? "" : a.texte(1), a.conventions()));
  }
}

struct Fonction {
  const char* nom;
  int arguments;
  void (*rappel)(sqlite3_context*, int, sqlite3_value**);
  bool deterministe;
};

// IIF is SQLite's own (it evaluates only the chosen branch). ISNULL, LEFT and
// RIGHT are words of SQLite's syntax: the rewriting calls them ACCESS_*.
const std::array kFonctions{
    Fonction{"NOW", 0, rappel<fnNow>, false},
    Fonction{"DATE", 0, rappel<fnDateDuJour>, false},
    Fonction{"DATE", 3, rappel<fnDateSerie>, true},
    Fonction{"DATESERIAL", 3, rappel<fnDateSerie>, true},
    Fonction{"ACCESS_ISNULL", 1, rappel<fnEstNull>, true},
    Fonction{"CVDATE", 1, rappel<fnCvdate>, true},
    Fonction{"CDATE", 1, rappel<fnCvdate>, true},
    Fonction{"CSTR", 1, rappel<fnConversion<basic::CStr>>, true},
    Fonction{"CLNG", 1, rappel<fnConversion<basic::CLng>>, true},
    Fonction{"CINT", 1, rappel<fnConversion<basic::CInt>>, true},
    Fonction{"CDBL", 1, rappel<fnConversion<basic::CDbl>>, true},
    Fonction{"CBOOL", 1, rappel<fnConversion<cbool>>, true},
    Fonction{"FORMAT", 1, rappel<fnFormat>, true},
    Fonction{"FORMAT", 2, rappel<fnFormat>, true},
    Fonction{"ROUND", 1, rappel<fnRound>, true},
    Fonction{"ROUND", 2, rappel<fnRound>, true},
    Fonction{"LEN", 1, rappel<fnLen>, true},
    Fonction{"ACCESS_LEFT", 2, rappel<fnLeft>, true},
    Fonction{"ACCESS_RIGHT", 2, rappel<fnRight>, true},
    Fonction{"MID", 2, rappel<fnMid>, true},
    Fonction{"MID", 3, rappel<fnMid>, true},
    Fonction{"UCASE", 1, rappel<fnTexte<basic::UCase>>, true},
    Fonction{"LCASE", 1, rappel<fnTexte<basic::LCase>>, true},
    Fonction{"TRIM", 1, rappel<fnTexte<basic::Trim>>, true},
    Fonction{"LTRIM", 1, rappel<fnTexte<basic::LTrim>>, true},
    Fonction{"RTRIM", 1, rappel<fnTexte<basic::RTrim>>, true},
    Fonction{"VAL", 1, rappel<fnVal>, true},
    Fonction{"INSTR", 2, rappel<fnInstr>, true},
    Fonction{"INSTR", 3, rappel<fnInstr>, true},
    Fonction{"INSTR", 4, rappel<fnInstr>, true},
    Fonction{"YEAR", 1, rappel<fnPartieDate<&PartiesDate::annee>>, true},
    Fonction{"MONTH", 1, rappel<fnPartieDate<&PartiesDate::mois>>, true},
    Fonction{"DAY", 1, rappel<fnPartieDate<&PartiesDate::jour>>, true},
    Fonction{"HOUR", 1, rappel<fnPartieDate<&PartiesDate::heure>>, true},
    Fonction{"MINUTE", 1, rappel<fnPartieDate<&PartiesDate::minute>>, true},
    Fonction{"SECOND", 1, rappel<fnPartieDate<&PartiesDate::seconde>>, true},
    Fonction{"WEEKDAY", 1, rappel<fnPartieDate<&PartiesDate::jourSemaine>>, true},
    Fonction{"DATEADD", 3, rappel<fnDateAdd>, true},
    Fonction{"DATEDIFF", 3, rappel<fnDateDiff>, true},
    Fonction{"ABS", 1, rappel<fnAbs>, true},
    Fonction{"INT", 1, rappel<fnInt>, true},
    Fonction{"FIX", 1, rappel<fnFix>, true},
    Fonction{"ACCESS_CONCAT", -1, rappel<fnConcat>, true},
};

}  // namespace

int enregistreFonctions(sqlite3* db, const StyleMaison& style) {
  int rc = SQLITE_OK;
  for (const Fonction& f : kFonctions) {
    if (rc == SQLITE_OK) {
      const int drapeaux = SQLITE_UTF8 | (f.deterministe ? SQLITE_DETERMINISTIC : 0);
      rc = sqlite3_create_function_v2(db, f.nom, f.arguments, drapeaux,
                                      const_cast<StyleMaison*>(&style), f.rappel, nullptr, nullptr,
                                      nullptr);
    }
  }
  return rc;
}

std::string reecrit(std::string_view sql, const CatalogueNoms& noms) {
  std::vector<Jeton> jetons = decoupe(sql);
  resoutNoms(jetons, noms);
  substitue(jetons);
  jetons = marqueComparaisons(jetons);
  return Emetteur(jetons).niveau(0, jetons.size());
}

}  // namespace regen::db::sqlite
