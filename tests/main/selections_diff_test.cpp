// Selections run through the whole program on every kind of base: each case
// writes a selection file, runs the program on table DIF with its range
// parameters and reads back what was journaled (the MVTS_OVAN rows and the
// movement file's records). The rows expected are computed here from the
// rows themselves, without SQL: text compares without regard to case over the
// Windows-1252 letters, as Access does, trailing blanks left out, lower-cased
// code points in order (so "[" and "_" come before the letters, as in
// Access); Booleans by truth for every operator; dates by value; a number
// matches a pattern by its text of 15 significant digits; a comparison with
// a null value selects nothing. The same case runs on a
// volume whose base is an SQLite file, a MariaDB database, and either of them
// reached through ODBC; a failure names the case, the base and the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mvt/decodeur_mvt.h"
#include "platform/texte.h"
#include "support/installation.h"
#include "support/pilotes_odbc.h"
#include "support/selection_ecriture.h"
#include "support/serveur_mariadb.h"

namespace regen {
namespace {

using testing::FichierSel;
using testing::Installation;
using testing::LigneConditionSel;
using testing::OptionsInstallation;
using testing::TableInstallation;

// ---------------------------------------------------------------- the rows

struct Ligne {
  int rang;  // written in column Rang: tells the records apart when identifiers repeat
  std::optional<double> id;
  std::optional<std::string> nom, code;
  std::optional<int> actif;          // as stored on the file bases: -1, 1 or 0
  std::optional<std::string> quand;  // as another tool stores it: "YYYY-MM-DD[ HH:MM:SS]"
  std::optional<double> solde;
  std::optional<std::string> societe;
};

const std::nullopt_t N = std::nullopt;

// Own range 1000..1999 ("Idt.Prm"): the range conditions take 999 to 1999.
constexpr double kIdtMin = 1000;
constexpr double kIdtMax = 1999;

const std::vector<Ligne>& lignes() {
  static const std::vector<Ligne> l = {
      {1, 5, "Martin", "Aé", -1, "2024-03-15 00:00:00", 12.5, "Dupont & Fils"},
      {2, 5, "martin", "aé", 1, "2024-03-15", -3, "société générale"},
      {3, 998, "MARTIN", "b", 0, "2024-03-15 14:30:00", 0, "SOCIÉTÉ GÉNÉRALE"},
      {4, 999, "Éloïse", "B", N, "2024-03-14 23:59:59", 1.25, N},
      {5, 999, "éloïse", "bé", -1, "2024-03-16 00:00:00", 1000, ""},
      {6, 1000, "100%", "C%", 1, N, N, "Cœur"},
      {7, 1500, "100 pc", "c_", 0, "2023-12-31", -0.5, "CŒUR"},
      {8, 1999, "a_b", "", -1, "2024-01-01 08:00:00", 12.5, "Zoé"},
      {9, 2000, "axb", N, 1, "2024-03-15 00:00:00", 99, "l'été"},
      {10, 2000, "[x]", "x", 0, "1999-12-31 23:59:59", 12.49, "L'ÉTÉ"},
      {11, 20000, "x", "X", -1, "2024-03-15 12:00:00", 2, "O'Hara"},
      {12, 20000, "O'Hara", "o'h", 1, "2024-02-29", 3, "zoé"},
      {13, 1000, N, "Ab", 0, "2024-03-15 00:00:00", 12.5, "Ça"},
      {14, 1500, "", "ab", N, "2024-03-15", 1.5, "ça"},
      {15, N, "Martin", "Aé", -1, "2024-03-15 00:00:00", 12.5, "Dupont & Fils"},
      {16, 1999, "Zoé", "a", 1, "2024-03-16 00:00:01", -12.5, "ÿ"},
      {17, 1000, "zèbre", "B%", 0, "2024-03-17", 7, "Ÿ"},
      {18, 998, "ÇA VA", "c", 1, "2024-03-15 00:00:00", 0.5, "ÇA VA"},
      {19, 1500, "ça va", "C", -1, "2024-03-15 23:59:59", 2.5, "ça va"},
      {20, 1999, "a%b", "ab%", 0, N, 12.5, N},
      {21, 0, "Il dit \"oui\"", "q\"", 1, "2024-03-15 00:00:00", 4, ""},
      {22, 1999, "C:\\temp", "d", 0, "2024-03-15 00:00:00", 5, "C:\\TEMP"},
      {23, 9999999999.0, "Cœur", "Z", -1, "2024-03-15 00:00:00", 6, "cœur"},
      {24, 1500, "Martin  ", "_", -1, "2024-03-15 00:00:00", 2, "   "},
      {25, 1999, "  ", "[", 1, N, 10.05, "a "},
      {26, 1000, "^x", "b ", 0, "2024-03-15", 100, "["},
  };
  return l;
}

// ------------------------------------------------------------- the targets

enum class Cible { Sqlite, MariaDb, OdbcSqlite, OdbcMariaDb };

std::string nomCible(Cible c) {
  constexpr const char* kNoms[] = {"Sqlite", "MariaDb", "OdbcSqlite", "OdbcMariaDb"};
  return kNoms[static_cast<int>(c)];
}

bool surMariaDb(Cible c) { return c == Cible::MariaDb || c == Cible::OdbcMariaDb; }

// Why the target cannot be used here; empty when it can.
std::string absence(Cible c) {
  std::string pourquoi;
  if (surMariaDb(c)) pourquoi = testing::absenceServeurMariaDb();
  if (pourquoi.empty() && c == Cible::OdbcSqlite && testing::piloteOdbcSqlite().empty()) {
    pourquoi = "SQLite ODBC driver libsqlite3odbc.so not found (Debian: libsqliteodbc)";
  }
  if (pourquoi.empty() && c == Cible::OdbcMariaDb && testing::piloteOdbcMariaDb().empty()) {
    pourquoi = "MariaDB ODBC driver libmaodbc.so not found (Debian: odbc-mariadb)";
  }
  return pourquoi;
}

std::string sqlTexte(const std::optional<std::string>& t) {
  return t ? "'" + text::replaceAll(*t, "'", "''") + "'" : "NULL";
}

std::string sqlNombre(const std::optional<double>& n) {
  return n ? text::formatNumber(*n) : "NULL";
}

// The table as each base declares it. MariaDB keeps a Boolean in BIT(1),
// which holds 1 and not -1: a true stored as -1 on the file bases is 1 there.
TableInstallation tableDif(Cible c) {
  const bool mysql = surMariaDb(c);
  TableInstallation t{"DIF",
                      {{"IdDif", "DOUBLE"},
                       {"Rang", "INTEGER"},
                       {"Nom", "VARCHAR(40)"},
                       {"Code", "VARCHAR(10)"},
                       {"Actif", mysql ? "BIT(1)" : "BIT"},
                       {"Quand", "DATETIME"},
                       {"Solde", "DOUBLE"},
                       {"Société", "VARCHAR(30)"}},
                      {},
                      true,
                      false};
  for (const Ligne& l : lignes()) {
    const std::string actif =
        !l.actif ? "NULL" : std::to_string(mysql && *l.actif != 0 ? 1 : *l.actif);
    t.lignes.push_back(sqlNombre(l.id) + ", " + std::to_string(l.rang) + ", " + sqlTexte(l.nom) +
                       ", " + sqlTexte(l.code) + ", " + actif + ", " + sqlTexte(l.quand) + ", " +
                       sqlNombre(l.solde) + ", " + sqlTexte(l.societe));
  }
  return t;
}

// ---------------------------------------------------------------- the oracle

using Tri = std::optional<bool>;  // nullopt: unknown, as SQL's NULL

Tri et(Tri a, Tri b) {
  if (a == false || b == false) return false;
  if (!a || !b) return N;
  return true;
}

Tri ou(Tri a, Tri b) {
  if (a == true || b == true) return true;
  if (!a || !b) return N;
  return false;
}

// UTF-8 to code points, lower-cased over the Windows-1252 letters.
std::u32string replie(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<std::size_t>(n);
    if ((cp >= U'A' && cp <= U'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) {
      cp += 0x20;
    } else if (cp == 0x178) {
      cp = 0xFF;
    } else if (cp == 0x152 || cp == 0x160 || cp == 0x17D) {
      cp += 1;
    }
    out += cp;
  }
  return out;
}

std::string trim(std::string_view s) {
  const auto debut = s.find_first_not_of(' ');
  return debut == std::string_view::npos
             ? std::string()
             : std::string(s.substr(debut, s.find_last_not_of(' ') - debut + 1));
}

// Texts compare as if the shorter one went on with blanks.
int compareTextes(const std::u32string& a, const std::u32string& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const char32_t ca = i < a.size() ? a[i] : U' ';
    const char32_t cb = i < b.size() ? b[i] : U' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// A number's text for a pattern: 15 significant digits, "." between the
// parts (a typed "," is read as ".").
std::string texteNombre(double n) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::setprecision(15) << n;
  EXPECT_EQ(out.str().find('e'), std::string::npos) << "a number too large or too small: " << n;
  return out.str();
}

// A typed number, with "," or "." as its decimal separator.
double nombreTape(std::string_view v) {
  std::string t = trim(v);
  std::replace(t.begin(), t.end(), ',', '.');
  std::istringstream in(t);
  in.imbue(std::locale::classic());
  double d = 0;
  in >> d;
  return d;
}

// A typed date "dd/mm/yyyy[ hh:mm:ss]" or a stored one "yyyy-mm-dd[ hh:mm:ss]",
// as "yyyy-mm-dd hh:mm:ss", which sorts as the dates do.
std::string dateNormale(std::string_view v) {
  std::string t = trim(v);
  if (t.size() >= 10 && t[2] == '/') {
    t = t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2) + t.substr(10);
  }
  if (t.size() == 10) t += " 00:00:00";
  return t;
}

// A value of a row, as the oracle compares it: folded text, number or date.
struct Valeur {
  enum Genre { Texte, Nombre, Booleen, Date } genre = Texte;
  bool nulle = false;
  std::u32string texte{};
  double nombre = 0;
  std::string date{};
};

Valeur valeurDe(const Ligne& l, const std::string& champ) {
  Valeur v;
  const auto texte = [&v](const std::optional<std::string>& t) {
    v.nulle = !t;
    if (t) v.texte = replie(*t);
  };
  const auto nombre = [&v](const std::optional<double>& n) {
    v.genre = Valeur::Nombre;
    v.nulle = !n;
    if (n) v.nombre = *n;
    if (n) v.texte = replie(texteNombre(*n));
  };
  if (champ == "IdDif") {
    nombre(l.id);
  } else if (champ == "Nom") {
    texte(l.nom);
  } else if (champ == "Code") {
    texte(l.code);
  } else if (champ == "Société") {
    texte(l.societe);
  } else if (champ == "Solde") {
    nombre(l.solde);
  } else if (champ == "Actif") {
    v.genre = Valeur::Booleen;
    v.nulle = !l.actif;
    v.nombre = l.actif && *l.actif != 0 ? 1 : 0;
  } else if (champ == "Quand") {
    v.genre = Valeur::Date;
    v.nulle = !l.quand;
    if (l.quand) v.date = dateNormale(*l.quand);
    v.texte = replie(v.date);
  } else {
    ADD_FAILURE() << "no column " << champ;
  }
  return v;
}

// -1, 0 or 1 as the row's value compares with the typed one.
int compare(const Valeur& v, std::string_view tape) {
  int c = 0;
  switch (v.genre) {
    case Valeur::Texte: {
      c = compareTextes(v.texte, replie(tape));
      break;
    }
    case Valeur::Nombre: {
      const double t = nombreTape(tape);
      c = v.nombre < t ? -1 : (t < v.nombre ? 1 : 0);
      break;
    }
    case Valeur::Booleen: {
      const double t = text::equalsNoCase(trim(tape), "Vrai") ? 1 : 0;
      c = v.nombre < t ? -1 : (t < v.nombre ? 1 : 0);
      break;
    }
    case Valeur::Date: {
      const std::string t = dateNormale(tape);
      c = v.date < t ? -1 : (t < v.date ? 1 : 0);
      break;
    }
  }
  return c;
}

constexpr std::int32_t kListe = 0x4000000;

std::vector<std::string> valeursListe(const std::string& v) {
  std::vector<std::string> out;
  std::size_t debut = 0;
  for (std::size_t fin; (fin = v.find(';', debut)) != std::string::npos; debut = fin + 1) {
    out.push_back(v.substr(debut, fin - debut));
  }
  out.push_back(v.substr(debut));
  return out;
}

// One condition row on one row.
Tri evalue(const LigneConditionSel& c, const Ligne& l) {
  const Valeur v = valeurDe(l, c.champ);
  const int op = std::stoi(c.operateur);
  const bool vide = trim(c.valeur1).empty();
  Tri r = N;
  if ((op == 0 || op == 1) && vide) {
    // An empty value asks for the missing ones: null, or '' in a text.
    const bool manque = v.nulle || (v.genre == Valeur::Texte && compareTextes(v.texte, U"") == 0);
    r = op == 0 ? manque : !manque;
  } else if (v.nulle) {
    r = N;
  } else if (op == 0 || op == 1) {
    const auto valeurs =
        (c.flags & kListe) != 0 ? valeursListe(c.valeur1) : std::vector<std::string>{c.valeur1};
    bool egal = false;
    for (const std::string& x : valeurs) egal = egal || compare(v, x) == 0;
    r = op == 0 ? egal : !egal;
  } else if (op >= 2 && op <= 5) {
    const int k = compare(v, c.valeur1);
    r = op == 2 ? k < 0 : op == 3 ? k <= 0 : op == 4 ? k > 0 : k >= 0;
  } else if (op == 6 || op == 7) {
    const bool dedans = compare(v, c.valeur1) >= 0 && compare(v, c.valeur2) <= 0;
    r = op == 6 ? dedans : !dedans;
  } else {
    std::string tape = c.valeur1;
    if (v.genre == Valeur::Nombre) std::replace(tape.begin(), tape.end(), ',', '.');
    const std::u32string motif = replie(tape);
    const bool trouve =
        op <= 9 ? v.texte.starts_with(motif) : v.texte.find(motif) != std::u32string::npos;
    r = op % 2 == 0 ? trouve : !trouve;
  }
  return r;
}

// ------------------------------------------------------------------ the cases

// What a run must do.
enum class Issue {
  Lignes,         // exit 0, the oracle's rows journaled
  LignesOuRefus,  // those rows, or a clear refusal that names the selection
  Refus,          // a clear refusal
};

// The truth of the selection for one row, given the truth of its rows.
using Sens = std::function<Tri(const std::function<Tri(int)>& ligne)>;

struct Cas {
  std::string nom;  // also the selection's name
  std::vector<LigneConditionSel> conditions;
  Sens sens;  // empty: the first row alone
  std::vector<std::string> autres;
  Issue issue = Issue::Lignes;
  // Where a server base keeps another meaning than the file bases, its rows
  // and why.
  std::optional<std::set<int>> rangsMariaDb = {};
  std::string pourquoiMariaDb = {};
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

LigneConditionSel cond(std::string connecteur, std::string champ, int op, std::string v1,
                       std::string v2 = "", std::int32_t flags = 0, std::string liaison = "") {
  return {std::move(liaison),
          std::move(connecteur),
          "DIF",
          std::move(champ),
          std::to_string(op),
          flags,
          "",
          std::move(v1),
          std::move(v2)};
}

LigneConditionSel parenthese(std::string liaison, std::string connecteur = "") {
  LigneConditionSel c = testing::parentheseSel(liaison);
  c.connecteur = std::move(connecteur);
  return c;
}

// Every row whose identifier is known: the operators are seen alone.
const std::vector<std::string> kTout = {"idserveurmax=100000000000", "sansmoi"};

const Sens kEt = [](const auto& c) { return et(c(0), c(1)); };

std::vector<Cas> lesCas() {
  // The structure cases compare numbers only, so that a fault of the
  // Boolean or text comparisons does not hide theirs.
  const auto soldeHaut = cond("", "Solde", 5, "12,49");
  const auto soldeBas = [](std::string cnx) { return cond(std::move(cnx), "Solde", 2, "1,25"); };
  std::vector<Cas> cas = {
      // Text: case-blind over the Windows-1252 letters, accents kept.
      {"NomEgalMinuscules", {cond("", "Nom", 0, "martin")}, {}, kTout},
      {"NomEgalAccentsMajuscules", {cond("", "Nom", 0, "ÉLOÏSE")}, {}, kTout},
      {"NomEgalCedille", {cond("", "Nom", 0, "Ça va")}, {}, kTout},
      {"NomEgalOe", {cond("", "Nom", 0, "CŒUR")}, {}, kTout},
      {"NomEgalSansAccent",
       {cond("", "Nom", 0, "eloise")},
       {},
       kTout,
       Issue::Lignes,
       std::set<int>{4, 5},
       "the product's MariaDB bases use utf8mb4_general_ci, which ignores accents (e = é); the "
       "Access bases do not"},
      {"NomDifferent", {cond("", "Nom", 1, "MARTIN")}, {}, kTout},
      {"NomEgalVide", {cond("", "Nom", 0, "")}, {}, kTout},
      {"NomDifferentVide", {cond("", "Nom", 1, "")}, {}, kTout},
      {"NomListe", {cond("", "Nom", 0, "martin;zoé", "", kListe)}, {}, kTout},
      {"NomListeDifferent", {cond("", "Nom", 1, "MARTIN;Zoé", "", kListe)}, {}, kTout},
      {"NomEgalApostrophe", {cond("", "Nom", 0, "o'hara")}, {}, kTout},
      {"NomEgalGuillemets", {cond("", "Nom", 0, "il dit \"OUI\"")}, {}, kTout},
      {"NomEgalAntislash", {cond("", "Nom", 0, "c:\\TEMP")}, {}, kTout},
      {"NomCommencePar", {cond("", "Nom", 8, "ma")}, {}, kTout},
      {"NomCommenceParPourcent", {cond("", "Nom", 8, "100%")}, {}, kTout},
      {"NomContientPourcent", {cond("", "Nom", 10, "%")}, {}, kTout},
      {"NomContientSouligne", {cond("", "Nom", 10, "_")}, {}, kTout},
      {"NomCommenceParCrochet", {cond("", "Nom", 8, "[")}, {}, kTout},
      {"NomContientAccentMajuscule", {cond("", "Nom", 10, "OÏ")}, {}, kTout},
      {"NomCommenceParAccent", {cond("", "Nom", 8, "é")}, {}, kTout},
      {"NomNeCommencePasPar", {cond("", "Nom", 9, "MA")}, {}, kTout},
      {"NomNeContientPasPourcent", {cond("", "Nom", 11, "%")}, {}, kTout},
      {"NomContientApostrophe", {cond("", "Nom", 10, "'")}, {}, kTout},
      {"NomContientGuillemet", {cond("", "Nom", 10, "\"")}, {}, kTout},
      {"NomContientAntislash", {cond("", "Nom", 10, "\\")}, {}, kTout},
      {"CodeInferieur", {cond("", "Code", 2, "b")}, {}, kTout},
      {"CodeInferieurOuEgal", {cond("", "Code", 3, "a")}, {}, kTout},
      {"CodeSuperieur", {cond("", "Code", 4, "x")}, {}, kTout},
      {"CodeSuperieurOuEgal", {cond("", "Code", 5, "B")}, {}, kTout},
      {"CodeComprisEntre", {cond("", "Code", 6, "ab", "b")}, {}, kTout},
      // Trailing blanks do not count; a text of blanks is empty; "[", "_"
      // come before the letters.
      {"NomEgalBlancsAuBout", {cond("", "Nom", 0, "martin")}, {}, kTout},
      {"NomDifferentBlanc", {cond("", "Nom", 1, " ")}, {}, kTout},
      {"SocieteEgalVide", {cond("", "Société", 0, "")}, {}, kTout},
      {"NomInferieurSouligne", {cond("", "Nom", 2, "_")}, {}, kTout},
      {"CodeComprisEntreLettreEtCrochet", {cond("", "Code", 6, "a", "[")}, {}, kTout},
      {"CodeComprisEntreCrochetEtLettre", {cond("", "Code", 6, "[", "b")}, {}, kTout},
      {"CodeSuperieurChapeau", {cond("", "Code", 4, "^")}, {}, kTout},
      {"SocieteInferieurOuEgalBlancs", {cond("", "Société", 3, "a")}, {}, kTout},
      {"CodeNonComprisEntre", {cond("", "Code", 7, "AB", "B")}, {}, kTout},
      // A field whose name has a lower-case accented letter.
      {"SocieteEgal", {cond("", "Société", 0, "SOCIÉTÉ GÉNÉRALE")}, {}, kTout},
      {"SocieteCommencePar", {cond("", "Société", 8, "cœ")}, {}, kTout},
      {"SocieteEgalYTrema", {cond("", "Société", 0, "Ÿ")}, {}, kTout},
      // Booleans by truth: -1 and 1 are true.
      {"ActifVrai", {cond("", "Actif", 0, "Vrai")}, {}, kTout},
      {"ActifFaux", {cond("", "Actif", 0, "Faux")}, {}, kTout},
      {"ActifDifferentVrai", {cond("", "Actif", 1, "Vrai")}, {}, kTout},
      {"ActifDifferentFaux", {cond("", "Actif", 1, "Faux")}, {}, kTout},
      {"ActifSuperieurFaux", {cond("", "Actif", 4, "Faux")}, {}, kTout},
      {"ActifInferieurFaux", {cond("", "Actif", 2, "Faux")}, {}, kTout},
      {"ActifInferieurVrai", {cond("", "Actif", 2, "Vrai")}, {}, kTout},
      {"ActifSuperieurOuEgalFaux", {cond("", "Actif", 5, "Faux")}, {}, kTout},
      {"ActifInferieurOuEgalFaux", {cond("", "Actif", 3, "Faux")}, {}, kTout},
      {"ActifComprisEntreFauxEtVrai", {cond("", "Actif", 6, "Faux", "Vrai")}, {}, kTout},
      {"ActifComprisEntreVraiEtFaux", {cond("", "Actif", 6, "Vrai", "Faux")}, {}, kTout},
      {"ActifNonComprisEntreVraiEtVrai", {cond("", "Actif", 7, "Vrai", "Vrai")}, {}, kTout},
      {"ActifContient", {cond("", "Actif", 10, "1")}, {}, kTout, Issue::Refus},
      // Dates by value: a date alone is its midnight, whatever the stored form.
      {"QuandEgal", {cond("", "Quand", 0, "15/03/2024")}, {}, kTout},
      {"QuandEgalHeure", {cond("", "Quand", 0, "15/03/2024 14:30:00")}, {}, kTout},
      {"QuandInferieur", {cond("", "Quand", 2, "15/03/2024")}, {}, kTout},
      {"QuandInferieurOuEgal", {cond("", "Quand", 3, "15/03/2024")}, {}, kTout},
      {"QuandSuperieur", {cond("", "Quand", 4, "15/03/2024")}, {}, kTout},
      {"QuandComprisEntre", {cond("", "Quand", 6, "15/03/2024", "16/03/2024")}, {}, kTout},
      {"QuandNonComprisEntre", {cond("", "Quand", 7, "15/03/2024", "16/03/2024")}, {}, kTout},
      {"QuandEgalVide", {cond("", "Quand", 0, "")}, {}, kTout},
      // In a pattern, a date alone stored by another tool has its midnight.
      {"QuandContientMinuit", {cond("", "Quand", 10, "00:00:00")}, {}, kTout},
      {"QuandCommencePar", {cond("", "Quand", 8, "2024-03-15 ")}, {}, kTout},
      // Numbers typed with either decimal separator.
      {"SoldeEgalVirgule", {cond("", "Solde", 0, "12,5")}, {}, kTout},
      {"SoldeEgalPoint", {cond("", "Solde", 0, "12.5")}, {}, kTout},
      {"SoldeInferieur", {cond("", "Solde", 2, "1,25")}, {}, kTout},
      {"SoldeSuperieurOuEgal", {cond("", "Solde", 5, "12.49")}, {}, kTout},
      {"SoldeComprisEntre", {cond("", "Solde", 6, "-0,5", "1.5")}, {}, kTout},
      {"SoldeNonComprisEntre", {cond("", "Solde", 7, "0", "12,5")}, {}, kTout},
      {"SoldeEgalVide", {cond("", "Solde", 0, "")}, {}, kTout},
      {"SoldeListe", {cond("", "Solde", 0, "2;12.5", "", kListe)}, {}, kTout},
      // A number's text as the program writes it: 2, not 2.0.
      {"SoldeContientZero", {cond("", "Solde", 10, "0")}, {}, kTout},
      {"SoldeContientDecimales", {cond("", "Solde", 10, "2,5")}, {}, kTout},
      {"SoldeCommencePar", {cond("", "Solde", 8, "1")}, {}, kTout},
      {"SoldeNeContientPas", {cond("", "Solde", 11, "2,5")}, {}, kTout},
      {"IdCommencePar", {cond("", "IdDif", 8, "99")}, {}, {"sansmoi"}},
      // The identifier, repeated on other servers and within the own range.
      {"IdEgal", {cond("", "IdDif", 0, "5")}, {}, {"sansmoi"}},
      {"IdListe", {cond("", "IdDif", 0, "999;2000", "", kListe)}, {}, {"sansmoi"}},
      // The identifier ranges narrow the whole selection.
      {"PlagePropre", {soldeHaut}, {}, {}},
      {"PlageAutresServeurs", {soldeHaut}, {}, {"idserveurmax=1000", "sansmoi"}},
      {"PlageDeuxMoities", {soldeHaut}, {}, {"idserveurmax=1000"}},
      // A null identifier cannot be journaled: the run must say so.
      {"PlageSansMoiIdentifiantNul", {soldeHaut}, {}, {"sansmoi"}},
      {"SansConditionPlagePropre", {}, {}, {}},
      {"SansConditionDeuxMoities", {}, {}, {"idserveurmax=1000"}},
      {"SansConditionSansMoi", {}, {}, {"sansmoi"}},
      // Connectors and parentheses.
      {"Ou", {soldeHaut, soldeBas("Ou")}, [](const auto& c) { return ou(c(0), c(1)); }, {}},
      {"Et", {soldeBas(""), cond("Et", "Code", 1, "a")}, kEt, {"idserveurmax=1000"}},
      {"ParentheseNonFermee",
       {cond("", "Solde", 5, "12,49", "", 0, "("), soldeBas("Ou")},
       [](const auto& c) { return ou(c(0), c(1)); },
       {},
       Issue::LignesOuRefus},
      {"ParentheseNonFermeeDeuxMoities",
       {cond("", "Solde", 5, "12,49", "", 0, "("), soldeBas("Ou")},
       [](const auto& c) { return ou(c(0), c(1)); },
       {"idserveurmax=1000"},
       Issue::LignesOuRefus},
      {"ParenthesesImbriquees",
       {cond("", "Solde", 5, "12,49", "", 0, "(("), soldeBas("Ou"),
        cond("Et", "Code", 1, "a", "", 0, ")"), parenthese(")")},
       [](const auto& c) { return et(ou(c(0), c(1)), c(2)); },
       {}},
      {"ParenthesesAvecConnecteurs",
       {cond("", "Solde", 1, "0"), cond("Et", "Solde", 2, "1,25", "", 0, "("),
        cond("Ou", "Code", 0, "B"), cond("Et", "Nom", 1, "", "", 0, ")")},
       [](const auto& c) { return et(et(c(0), ou(c(1), c(2))), c(3)); },
       kTout},
      {"LignesParentheseAvecConnecteurs",
       {cond("", "Solde", 1, "0"), parenthese("(", "Et"), soldeBas(""), cond("Ou", "Code", 0, "B"),
        parenthese(")"), cond("Et", "Nom", 1, "")},
       [](const auto& c) { return et(et(c(0), ou(c(2), c(3))), c(5)); },
       kTout},
      {"GroupeVideEntreDeux",
       {soldeHaut, parenthese("(", "Et"), parenthese(")"), soldeBas("Ou")},
       [](const auto& c) { return ou(c(0), c(3)); },
       kTout},
      {"SansConnecteurApresFermante",
       {soldeHaut, parenthese("(", "Et"), parenthese(")", "Ou"), soldeBas("")},
       {},
       {},
       Issue::Refus},
      {"FermanteEnTrop", {soldeHaut, parenthese(")")}, {}, {}, Issue::Refus},
      {"ConnecteurInconnu", {soldeHaut, soldeBas("Sinon")}, {}, {}, Issue::Refus},
      {"ImbricationProfonde",
       {cond("", "Solde", 2, "1,25", "", 0, std::string(5000, '(')),
        cond("Et", "Solde", 1, "0", "", 0, std::string(5000, ')'))},
       kEt,
       kTout,
       Issue::LignesOuRefus},
  };
  return cas;
}

// -------------------------------------------------------------- the run

struct Plages {
  double idserveurmax = 0;
  bool sansmoi = false;
};

Plages plagesDe(const std::vector<std::string>& autres) {
  Plages p;
  for (const std::string& a : autres) {
    if (a == "sansmoi") p.sansmoi = true;
    if (a.starts_with("idserveurmax=")) p.idserveurmax = nombreTape(a.substr(13));
  }
  return p;
}

Tri dansLesPlages(const Ligne& l, const Plages& p) {
  if (p.sansmoi && p.idserveurmax <= 0) return true;
  if (!l.id) return N;
  const bool autres = p.idserveurmax > 0 && *l.id < p.idserveurmax;
  const bool propre = !p.sansmoi && *l.id >= kIdtMin - 1 && *l.id <= kIdtMax;
  return autres || propre;
}

// The rows the case must journal.
std::vector<const Ligne*> attendues(const Cas& c) {
  std::vector<const Ligne*> out;
  const Plages p = plagesDe(c.autres);
  for (const Ligne& l : lignes()) {
    const auto ligne = [&](int i) {
      return evalue(c.conditions.at(static_cast<std::size_t>(i)), l);
    };
    const Tri selection = c.conditions.empty() ? Tri(true) : c.sens ? c.sens(ligne) : ligne(0);
    if (et(selection, dansLesPlages(l, p)) == true) out.push_back(&l);
  }
  return out;
}

std::string decrit(const std::set<int>& rangs) {
  std::string out;
  for (const int r : rangs) {
    const Ligne& l = lignes().at(static_cast<std::size_t>(r - 1));
    out += "\n    row " + std::to_string(r) + " (id " + sqlNombre(l.id) + ", Nom " +
           sqlTexte(l.nom) + ")";
  }
  return out.empty() ? " none" : out;
}

std::string ecarts(const std::set<int>& vus, const std::set<int>& attendus) {
  std::set<int> manquants, enTrop;
  std::set_difference(attendus.begin(), attendus.end(), vus.begin(), vus.end(),
                      std::inserter(manquants, manquants.end()));
  std::set_difference(vus.begin(), vus.end(), attendus.begin(), attendus.end(),
                      std::inserter(enTrop, enTrop.end()));
  return "  missing:" + decrit(manquants) + "\n  not asked for:" + decrit(enTrop);
}

// An installation of the target with these tables; fails under CI and skips
// elsewhere when the target cannot be used.
#define REGEN_INSTALLE(inst, cible, tables)                                                 \
  if (const std::string absence_ = absence(cible); !absence_.empty()) {                     \
    if (testing::sousCI()) {                                                                \
      GTEST_FAIL() << nomCible(cible) << ": " << absence_;                                  \
    } else {                                                                                \
      GTEST_SKIP() << nomCible(cible) << ": " << absence_ << " (under CI=true this fails)"; \
    }                                                                                       \
  }                                                                                         \
  inst = installe(cible, tables)

std::unique_ptr<Installation> installe(Cible cible, std::vector<TableInstallation> tables) {
  OptionsInstallation o;
  o.idtMin = kIdtMin;
  o.idtMax = kIdtMax;
  o.tables = std::move(tables);
  if (surMariaDb(cible)) o.mariadb = testing::baseMariaDbNeuve();
  if (cible == Cible::OdbcSqlite) o.piloteOdbc = testing::piloteOdbcSqlite();
  if (cible == Cible::OdbcMariaDb) o.piloteOdbc = testing::piloteOdbcMariaDb();
  return std::make_unique<Installation>(o);
}

// The identifiers of the MVTS_OVAN rows of a table (its 8-character name).
std::set<double> identifiantsMvts(const Installation& inst, const std::string& nom8) {
  std::set<double> ids;
  const std::string liste = inst.valeur(inst.baseVolume(),
                                        "SELECT GROUP_CONCAT(IDDOUBLE) FROM MVTS_OVAN WHERE "
                                        "NOMTBL = " +
                                            sqlTexte(nom8))
                                .enTexte();
  std::size_t debut = 0;
  while (debut < liste.size()) {
    std::size_t fin = liste.find(',', debut);
    if (fin == std::string::npos) fin = liste.size();
    ids.insert(nombreTape(liste.substr(debut, fin - debut)));
    debut = fin + 1;
  }
  return ids;
}

void ecritSelection(const Installation& inst, const std::string& nom,
                    std::vector<LigneConditionSel> conditions) {
  FichierSel f;
  f.libelle = "Différentielle " + nom;
  f.conditions = std::move(conditions);
  testing::ecritSel(inst.dossierParam() + "/" + nom + ".Sel", f);
}

// The value of column Rang (the second) of a record.
int rangDe(const testing::EnregistrementLu& e) {
  int rang = 0;
  for (const testing::ItemLu& item : e.items) {
    if (item.position == 1 && item.valeur.size() == 4) {
      std::uint32_t v = 0;
      for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(item.valeur[i]);
      rang = static_cast<std::int32_t>(v);
    }
  }
  return rang;
}

class SelectionsDiff : public ::testing::TestWithParam<std::tuple<Cible, Cas>> {
 protected:
  void SetUp() override {
    REGEN_INSTALLE(inst_, cible(), (std::vector{testing::tablePsp(), tableDif(cible())}));
  }

  Cible cible() const { return std::get<0>(GetParam()); }
  const Cas& cas() const { return std::get<1>(GetParam()); }

  // The rows of the movement file's records, by the value of column Rang;
  // a row written twice is there twice.
  std::multiset<int> rangsFichier() const {
    std::multiset<int> rangs;
    const std::string chemin = inst_->dossierParam() + "/Ovan.Mvt";
    if (!std::filesystem::exists(chemin)) return rangs;
    const std::string contenu = testing::litFichier(chemin);
    testing::DecodeurMvt decodeur(contenu);
    for (const testing::EnregistrementLu& e : decodeur.tout()) {
      const int rang = rangDe(e);
      const Ligne* l = rang >= 1 && rang <= static_cast<int>(lignes().size())
                           ? &lignes()[static_cast<std::size_t>(rang - 1)]
                           : nullptr;
      EXPECT_TRUE(e.nom == "DIF     " && l != nullptr && l->id == e.identifiant)
          << "a record that is no row of DIF: " << e.nom << " " << e.identifiant << " rang "
          << rang;
      rangs.insert(rang);
    }
    return rangs;
  }

  std::unique_ptr<Installation> inst_;
};

TEST_P(SelectionsDiff, JournalsTheRowsTheSelectionMeans) {
  const Cas& c = cas();
  ecritSelection(*inst_, c.nom, c.conditions);

  const auto r = inst_->lance(REGENERATOR_EXE, inst_->ligneDeCommande("DIF", c.nom, c.autres));
  const std::string journal = text::fromCp1252(inst_->journal());
  const std::string quoi = "case " + c.nom + " on " + nomCible(cible());
  ASSERT_NE(r.status, -1) << quoi << ": the program did not end normally\n" << journal;

  const std::vector<const Ligne*> choisies = attendues(c);
  std::set<int> attendus;
  bool identifiantNul = false;
  for (const Ligne* l : choisies) {
    attendus.insert(l->rang);
    identifiantNul = identifiantNul || !l->id;
  }
  std::string pourquoi;
  if (surMariaDb(cible()) && c.rangsMariaDb) {
    attendus = *c.rangsMariaDb;
    pourquoi = "\n  (this base differs from the file bases: " + c.pourquoiMariaDb + ")";
  }
  const bool refus = c.issue == Issue::Refus || identifiantNul ||
                     (c.issue == Issue::LignesOuRefus && r.status == 1);
  if (refus) {
    const std::multiset<int> journalises = rangsFichier();
    EXPECT_EQ(r.status, 1) << quoi << ": the run must be refused\n"
                           << r.err << journal << "\n  rows journaled:"
                           << decrit(std::set<int>(journalises.begin(), journalises.end()));
    EXPECT_TRUE(journal.ends_with("   ECHOUE\r\n")) << quoi << "\n" << journal;
    // The message lets the user find what was refused.
    const std::string nomme = identifiantNul ? "DIF" : c.nom;
    EXPECT_NE(text::findNoCase(r.err, nomme), std::string::npos)
        << quoi << ": the error does not name " << nomme << "\n"
        << r.err;
    return;
  }
  ASSERT_EQ(r.status, 0) << quoi << "\n" << r.err << journal;

  const std::multiset<int> fichier = rangsFichier();
  const std::set<int> vusFichier(fichier.begin(), fichier.end());
  EXPECT_EQ(vusFichier, attendus) << quoi << ", movement file:\n"
                                  << ecarts(vusFichier, attendus) << pourquoi << "\n"
                                  << journal;
  EXPECT_EQ(fichier.size(), vusFichier.size()) << quoi << ": a row has two records";

  std::set<double> ids;
  for (const int rang : attendus) ids.insert(*lignes()[static_cast<std::size_t>(rang - 1)].id);
  EXPECT_EQ(identifiantsMvts(*inst_, "DIF     "), ids) << quoi << ", MVTS_OVAN:" << pourquoi;

  const std::string compte = "Génére " + std::to_string(attendus.size()) +
                             " lignes pour la table DIF pour la requete " + c.nom + "\r\n";
  EXPECT_NE(journal.find(compte), std::string::npos) << quoi << ": no line " << compte << journal;
}

INSTANTIATE_TEST_SUITE_P(Cibles, SelectionsDiff,
                         ::testing::Combine(::testing::Values(Cible::Sqlite, Cible::MariaDb,
                                                              Cible::OdbcSqlite,
                                                              Cible::OdbcMariaDb),
                                            ::testing::ValuesIn(lesCas())),
                         [](const auto& essai) {
                           return nomCible(std::get<0>(essai.param)) + "_" +
                                  std::get<1>(essai.param).nom;
                         });

// A table and a field whose names hold lower-case accented letters, reached
// by every statement of the run.
class NomsAccentues : public ::testing::TestWithParam<Cible> {};

TEST_P(NomsAccentues, SelectionOnAnAccentedFieldOfAnAccentedTable) {
  std::unique_ptr<Installation> inst;
  REGEN_INSTALLE(inst, GetParam(),
                 (std::vector{testing::tablePsp(),
                              TableInstallation{"Clés",
                                                {{"IdClé", "DOUBLE"}, {"Libellé", "VARCHAR(20)"}},
                                                {"1, 'été'", "2, 'ÉTÉ'", "3, 'ôté'", "4, NULL"},
                                                true}}));
  ecritSelection(*inst, "ACCENTS", {{"", "", "Clés", "Libellé", "0", 0, "", "Été", ""}});
  const auto r =
      inst->lance(REGENERATOR_EXE, inst->ligneDeCommande("Clés", "ACCENTS", {"sansmoi"}));
  const std::string journal = text::fromCp1252(inst->journal());
  const std::string quoi = "on " + nomCible(GetParam());
  ASSERT_EQ(r.status, 0) << quoi << "\n" << r.err << journal;
  EXPECT_EQ(identifiantsMvts(*inst, "CLÉS    "), (std::set<double>{1, 2})) << quoi;
  std::vector<std::string> records;
  const std::string contenu = testing::litFichier(inst->dossierParam() + "/Ovan.Mvt");
  testing::DecodeurMvt decodeur(contenu);
  for (const testing::EnregistrementLu& e : decodeur.tout()) {
    records.push_back(text::fromCp1252(e.nom) + "|" + text::formatNumber(e.identifiant));
  }
  EXPECT_EQ(records, (std::vector<std::string>{"CLÉS    |1", "CLÉS    |2"})) << quoi;
  EXPECT_NE(journal.find("Génére 2 lignes pour la table Clés pour la requete ACCENTS"),
            std::string::npos)
      << quoi << "\n"
      << journal;
}

INSTANTIATE_TEST_SUITE_P(Cibles, NomsAccentues,
                         ::testing::Values(Cible::Sqlite, Cible::MariaDb, Cible::OdbcSqlite,
                                           Cible::OdbcMariaDb),
                         [](const auto& essai) { return nomCible(essai.param); });

// ------------------------------------------------------- random selections
//
// Selections drawn at random (files of versions 0 to 5, every operator,
// lists, asked rows, rows of parentheses, dropped or added ")", blank and
// unknown connectors, empty groups, deep nesting) over a table of random rows
// (accents, case, blanks, "% _ \ [ ] ^", numbers, dates, Booleans stored as
// -1, 1, 0 and NULL, repeated and null identifiers), each run on an SQLite
// file and on a MariaDB database: both must end with the same exit status
// and journal the same rows. A difference fails with the seed and the
// selection shrunk to the smallest form that still differs.
//
// The letters are chosen so that no two texts differ by their accents alone
// (é, ç and œ without e, c and o): MariaDB's collation ignores accents, which
// the README lists among what stays different.
//
// REGEN_GRAINE_SELECTIONS replays a seed (else one is drawn and printed);
// REGEN_NB_SELECTIONS and REGEN_DUREE_SELECTIONS (seconds) bound the run,
// 1000 selections within 15 seconds unless told.

constexpr std::int32_t kDemandee = 0x402;

// A number of the environment, or `defaut`.
std::uint64_t nombreEnv(const char* nom, std::uint64_t defaut) {
  const char* v = std::getenv(nom);
  return v != nullptr && *v != '\0' ? std::stoull(v) : defaut;
}

struct TableAleatoire {
  // The rows' values that are not NULL, from which the conditions draw.
  std::vector<std::string> noms, codes;
  std::vector<std::string> soldes, dates;
  std::vector<std::string> lignesSqlite, lignesMariaDb;
};

// The first `octets` bytes of a UTF-8 text, or fewer: a letter is not cut.
std::string debut(const std::string& t, std::size_t octets) {
  std::size_t n = std::min(octets, t.size());
  while (n > 0 && n < t.size() && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
  return t.substr(0, n);
}

std::string texteAleatoire(std::mt19937_64& alea) {
  static const std::vector<std::string> kLettres = {"a", "A", "b", "B", "é", "É", "z", "Z",
                                                    "ç", "Ç", "œ", "Œ", " ", "%", "_", "\\",
                                                    "[", "]", "^", "'", "-", "0", "1", "9"};
  std::string t;
  const std::size_t n = alea() % 6;
  for (std::size_t i = 0; i < n; ++i) t += kLettres[alea() % kLettres.size()];
  if (alea() % 8 == 0) t += std::string(1 + alea() % 2, ' ');
  return t;
}

// 300 rows of table ALEA, the same on both bases but for the Booleans:
// MariaDB's BIT holds 1 where the file bases hold -1.
TableAleatoire tableAleatoire(std::uint64_t graine) {
  std::mt19937_64 alea(graine);
  TableAleatoire t;
  for (int rang = 1; rang <= 300; ++rang) {
    const auto nul = [&alea](int surCent) { return static_cast<int>(alea() % 100) < surCent; };
    std::string id;
    if (rang <= 2) {
      id = "NULL";
    } else {
      static const std::vector<double> kBornes = {1, 998, 999, 1000, 1500, 1999, 2000, 50000};
      const double base = kBornes[alea() % kBornes.size()];
      id = text::formatNumber(alea() % 3 == 0 ? base : base + static_cast<double>(alea() % 500));
    }
    const std::optional<std::string> nom =
        nul(8) ? std::nullopt
               : std::optional(alea() % 12 == 0 ? std::string(1 + alea() % 3, ' ')
                                                : texteAleatoire(alea));
    const std::optional<std::string> code =
        nul(8) ? std::nullopt : std::optional(debut(texteAleatoire(alea), 10));
    static const std::vector<int> kActifs = {-1, 1, 0};
    const bool actifNul = nul(10);
    const int actif = kActifs[alea() % kActifs.size()];
    std::optional<std::string> quand;
    if (!nul(10)) {
      char jour[32];
      std::snprintf(jour, sizeof jour, "2024-03-%02d", static_cast<int>(10 + alea() % 10));
      quand = jour;
      if (alea() % 2 == 0) {
        char heure[16];
        std::snprintf(heure, sizeof heure, " %02d:%02d:00", static_cast<int>(alea() % 24),
                      static_cast<int>(alea() % 2 * 30));
        *quand += heure;
      }
    }
    std::optional<double> solde;
    if (!nul(8)) {
      const double entier = static_cast<double>(static_cast<int>(alea() % 2001) - 1000);
      solde = alea() % 3 == 0 ? entier : entier + static_cast<double>(alea() % 100) / 100;
    }
    const std::string qte = nul(10) ? "NULL" : std::to_string(alea() % 21);
    const std::string commun =
        ", " + std::to_string(rang) + ", " + sqlTexte(nom) + ", " + sqlTexte(code) + ", ";
    const std::string reste = ", " + sqlTexte(quand) + ", " + sqlNombre(solde) + ", " + qte;
    t.lignesSqlite.push_back(id + commun + (actifNul ? "NULL" : std::to_string(actif)) + reste);
    t.lignesMariaDb.push_back(id + commun + (actifNul ? "NULL" : actif != 0 ? "1" : "0") + reste);
    if (nom) t.noms.push_back(*nom);
    if (code) t.codes.push_back(*code);
    if (solde) t.soldes.push_back(text::formatNumber(*solde));
    if (quand) t.dates.push_back(*quand);
  }
  return t;
}

TableInstallation tableAlea(const TableAleatoire& t, bool mariadb) {
  return TableInstallation{"ALEA",
                           {{"IdAlea", "DOUBLE"},
                            {"Rang", "INTEGER"},
                            {"Nom", "VARCHAR(40)"},
                            {"Code", "VARCHAR(10)"},
                            {"Actif", mariadb ? "BIT(1)" : "BIT"},
                            {"Quand", "DATETIME"},
                            {"Solde", "DOUBLE"},
                            {"Qte", "INTEGER"}},
                           mariadb ? t.lignesMariaDb : t.lignesSqlite,
                           true,
                           false};
}

// A selection and the range parameters of its run.
struct SelectionAleatoire {
  FichierSel fichier;
  std::vector<std::string> autres;
};

class GenerateurSelections {
 public:
  GenerateurSelections(std::uint64_t graine, const TableAleatoire& table)
      : alea_(graine), table_(table) {}

  SelectionAleatoire suivante() {
    SelectionAleatoire s;
    s.fichier.libelle = "Aléatoire";
    s.fichier.version = static_cast<std::int32_t>(alea_() % 6);
    const std::size_t nb = alea_() % 7;
    ouvertes_ = 0;
    for (std::size_t i = 0; i < nb; ++i) {
      s.fichier.conditions.push_back(ligne(i == 0, s.fichier.version));
    }
    // The groups left open are mostly closed, as the editor closes them.
    for (; ouvertes_ > 0 && tirage(70); --ouvertes_) {
      s.fichier.conditions.push_back(testing::parentheseSel(")"));
    }
    mute(s.fichier.conditions);
    static const std::vector<std::vector<std::string>> kPlages = {
        kTout, {}, {"idserveurmax=1000"}, {"sansmoi"}, {"idserveurmax=1500", "sansmoi"}};
    s.autres = kPlages[alea_() % kPlages.size()];
    return s;
  }

 private:
  bool tirage(int surCent) { return static_cast<int>(alea_() % 100) < surCent; }

  template <typename T>
  const T& parmi(const std::vector<T>& v) {
    return v[alea_() % v.size()];
  }

  LigneConditionSel ligne(bool premiere, std::int32_t version) {
    // Mostly sound connectors, as the product writes them.
    const auto connecteur = [this] {
      static const std::vector<std::string> kAutres = {"et", "OU", "", "Sinon"};
      return tirage(92) ? (tirage(50) ? "Et" : "Ou") : parmi(kAutres);
    };
    if (tirage(10)) {
      // A ")" closes a group that is open, but now and then one that is not.
      const bool ferme = ouvertes_ > 0 ? tirage(50) : tirage(5);
      ouvertes_ += ferme ? -1 : 1;
      LigneConditionSel p = testing::parentheseSel(ferme ? ")" : "(");
      if (tirage(50)) p.connecteur = connecteur();
      return p;
    }
    LigneConditionSel c;
    static const std::vector<std::string> kChamps = {"Nom", "Code", "Actif", "Quand", "Solde",
                                                     "Qte", "Nom",  "Code",  "IdAlea"};
    const std::string champ = parmi(kChamps);
    // Version 0 names the field by its labels: the table's and the column's.
    c.alias = version == 0 ? "" : "ALEA";
    c.champ = version == 0 ? "ALEA." + champ : champ;
    const int op = static_cast<int>(alea_() % 12);
    c.operateur = std::to_string(op);
    c.connecteur = premiere ? (tirage(5) ? "Et" : "") : connecteur();
    c.liaison = liaison();
    const bool liste = (op == 0 || op == 1) && tirage(15);
    if (liste) {
      const std::size_t n = 1 + alea_() % 3;
      for (std::size_t i = 0; i < n; ++i) c.valeur1 += (i > 0 ? ";" : "") + valeur(champ);
      c.flags = kListe;
    } else {
      c.valeur1 = valeur(champ);
      if (op == 6 || op == 7) c.valeur2 = valeur(champ);
    }
    if (tirage(15)) {
      c.flags |= kDemandee | (tirage(50) ? 1 : 0);
      if (tirage(30)) c.valeur1.clear();
      c.question = "?";
    }
    return c;
  }

  // The parentheses a condition row closes and opens, a connector between
  // them now and then (the form of the rows the program adds).
  std::string liaison() {
    std::string l;
    if (ouvertes_ > 0 && tirage(20)) {
      const int n = tirage(80) ? 1 : ouvertes_;
      l += std::string(static_cast<std::size_t>(n), ')');
      ouvertes_ -= n;
    } else if (tirage(2)) {
      l += ")";
    }
    if (!l.empty() && tirage(20)) l += tirage(50) ? " Et " : " Ou ";
    if (tirage(15)) {
      const int n = tirage(80) ? 1 : 2;
      l += std::string(static_cast<std::size_t>(n), '(');
      ouvertes_ += n;
    }
    return l;
  }

  // A value as a user types it for the field: one of the rows' (whole or in
  // part), or another.
  std::string valeur(const std::string& champ) {
    std::string v;
    if (champ == "Nom" || champ == "Code") {
      const auto& valeurs = champ == "Nom" ? table_.noms : table_.codes;
      v = tirage(60) && !valeurs.empty() ? parmi(valeurs) : texteAleatoire(alea_);
      if (tirage(20) && !v.empty()) v = debut(v, alea_() % v.size());
    } else if (champ == "Actif") {
      static const std::vector<std::string> kBooleens = {"Vrai", "Faux", "Vrai", "Faux",
                                                         "vrai", "1",    "-1",   ""};
      v = parmi(kBooleens);
    } else if (champ == "Quand") {
      if (tirage(90) && !table_.dates.empty()) {
        const std::string& d = parmi(table_.dates);
        v = d.substr(8, 2) + "/" + d.substr(5, 2) + "/" + d.substr(0, 4) + d.substr(10);
        if (tirage(30)) v = v.substr(0, 10);
      } else if (tirage(50) && !table_.dates.empty()) {
        // A piece of a date as the bases write it, for the patterns.
        const std::string& d = parmi(table_.dates);
        v = d.size() > 10 && tirage(50) ? d.substr(10) : d.substr(alea_() % 8, 3);
      } else {
        v = tirage(50) ? "" : "demain";
      }
    } else {
      if (tirage(70) && !table_.soldes.empty()) {
        v = champ == "Solde" ? parmi(table_.soldes) : std::to_string(alea_() % 2100);
      } else {
        v = tirage(80) ? std::to_string(static_cast<int>(alea_() % 40) - 20) : "x";
      }
      if (tirage(50)) std::replace(v.begin(), v.end(), '.', ',');
      if (tirage(5)) v.clear();
    }
    return v;
  }

  // What a hand or another tool does to a selection file.
  void mute(std::vector<LigneConditionSel>& lignes) {
    if (lignes.empty()) return;
    switch (alea_() % 16) {
      case 0: {  // a ")" dropped
        for (LigneConditionSel& l : lignes) {
          const std::size_t p = l.liaison.find(')');
          if (p != std::string::npos) {
            l.liaison.erase(p, 1);
            break;
          }
        }
        break;
      }
      case 1:  // a ")" added
        parmiLignes(lignes).liaison += ")";
        break;
      case 2: {  // an empty group
        const std::size_t i = 1 + alea_() % lignes.size();
        LigneConditionSel ouvre = testing::parentheseSel("(");
        ouvre.connecteur = tirage(70) ? (tirage(50) ? "Et" : "Ou") : "";
        lignes.insert(lignes.begin() + static_cast<std::ptrdiff_t>(std::min(i, lignes.size())),
                      {ouvre, testing::parentheseSel(")")});
        break;
      }
      case 3: {  // deep nesting, up to 100 levels
        const std::size_t n = 1 + alea_() % 100;
        lignes.front().liaison.insert(0, std::string(n, '('));
        lignes.back().liaison += std::string(tirage(80) ? n : n - 1, ')');
        break;
      }
      case 4:  // a blank or unknown connector
        parmiLignes(lignes).connecteur = tirage(50) ? "" : "Sauf";
        break;
      default:
        break;
    }
  }

  LigneConditionSel& parmiLignes(std::vector<LigneConditionSel>& lignes) {
    return lignes[alea_() % lignes.size()];
  }

  std::mt19937_64 alea_;
  const TableAleatoire& table_;
  int ouvertes_ = 0;  // groups opened and not yet closed by the rows drawn
};

// What one run did: its exit status, the identifiers of its MVTS_OVAN rows
// and the rows of its records; its standard error.
struct Resultat {
  int statut = 0;
  std::multiset<double> mvts;
  std::multiset<int> rangs;
  std::string erreur;
};

bool memes(const Resultat& a, const Resultat& b) {
  return a.statut == b.statut && a.mvts == b.mvts && a.rangs == b.rangs;
}

// An installation with table ALEA, reused by every selection.
class BaseAleatoire {
 public:
  BaseAleatoire(Cible cible, const TableAleatoire& table)
      : inst_(installe(cible, {testing::tablePsp(), tableAlea(table, surMariaDb(cible))})) {}

  Resultat lance(const SelectionAleatoire& s) const {
    const std::string param = inst_->dossierParam();
    inst_->execute(inst_->baseVolume(), {"DELETE FROM MVTS_OVAN"});
    std::filesystem::remove(param + "/Ovan.Mvt");
    std::filesystem::remove(inst_->dossierProgramme() + "/Regenerator.jrn");
    testing::ecritSel(param + "/ALEA.Sel", s.fichier);
    const auto r = inst_->lance(REGENERATOR_EXE, inst_->ligneDeCommande("ALEA", "ALEA", s.autres));
    Resultat res;
    res.statut = r.status;
    res.erreur = r.err;
    const std::string liste =
        inst_->valeur(inst_->baseVolume(), "SELECT GROUP_CONCAT(IDDOUBLE) FROM MVTS_OVAN")
            .enTexte();
    for (std::size_t debut = 0; debut < liste.size();) {
      std::size_t fin = liste.find(',', debut);
      if (fin == std::string::npos) fin = liste.size();
      res.mvts.insert(nombreTape(liste.substr(debut, fin - debut)));
      debut = fin + 1;
    }
    if (std::filesystem::exists(param + "/Ovan.Mvt")) {
      const std::string contenu = testing::litFichier(param + "/Ovan.Mvt");
      testing::DecodeurMvt decodeur(contenu);
      for (const testing::EnregistrementLu& e : decodeur.tout()) res.rangs.insert(rangDe(e));
    }
    return res;
  }

 private:
  std::unique_ptr<Installation> inst_;
};

std::string decrit(const SelectionAleatoire& s) {
  std::string t = text::fromCp1252(testing::texteSel(s.fichier));
  t += "  parameters:";
  for (const std::string& a : s.autres) t += " " + a;
  return t;
}

std::string decrit(const Resultat& r) {
  std::string t = "exit " + std::to_string(r.statut) + ", " + std::to_string(r.rangs.size()) +
                  " records, rows:";
  for (const int rang : r.rangs) t += " " + std::to_string(rang);
  t += "; MVTS_OVAN:";
  for (const double id : r.mvts) t += " " + text::formatNumber(id);
  return t + "\n    " + r.erreur;
}

// The forms one step smaller than `s`: a row less, a link, a connector, a
// flag or a value simpler, the ranges left out.
std::vector<SelectionAleatoire> plusPetites(const SelectionAleatoire& s) {
  std::vector<SelectionAleatoire> out;
  const auto variante = [&](const std::function<bool(SelectionAleatoire&)>& change) {
    SelectionAleatoire v = s;
    if (change(v)) out.push_back(std::move(v));
  };
  const std::vector<LigneConditionSel>& lignes = s.fichier.conditions;
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    const auto ligne = [i](SelectionAleatoire& v) -> LigneConditionSel& {
      return v.fichier.conditions[i];
    };
    variante([i](SelectionAleatoire& v) {
      v.fichier.conditions.erase(v.fichier.conditions.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    });
    variante([&](SelectionAleatoire& v) {
      std::string& l = ligne(v).liaison;
      if (l.size() > 1) l.erase(0, l.size() / 2);
      return !l.empty() && l != lignes[i].liaison;
    });
    variante([&](SelectionAleatoire& v) {
      const bool change = !ligne(v).liaison.empty() && ligne(v).operateur != "-1";
      ligne(v).liaison.clear();
      return change;
    });
    variante([&](SelectionAleatoire& v) {
      std::string& c = ligne(v).connecteur;
      const bool change = c != "Et" && c != "Ou" && c != "" && i > 0;
      c = "Et";
      return change;
    });
    variante([&](SelectionAleatoire& v) {
      const bool change = ligne(v).flags != 0 || !ligne(v).question.empty();
      ligne(v).flags = 0;
      ligne(v).question.clear();
      return change;
    });
    variante([&](SelectionAleatoire& v) {
      std::string& v1 = ligne(v).valeur1;
      const bool change = v1.size() > 1;
      if (change) v1 = debut(v1, v1.size() - 1);
      return change;
    });
  }
  variante([](SelectionAleatoire& v) {
    const bool change = v.autres != kTout;
    v.autres = kTout;
    return change;
  });
  return out;
}

TEST(SelectionsAleatoires, SameExitAndRowsOnSqliteAndMariaDb) {
  REGEN_EXIGE_SERVEUR_MARIADB();
  const std::uint64_t graine = nombreEnv("REGEN_GRAINE_SELECTIONS", std::random_device{}());
  const std::uint64_t nbMax = nombreEnv("REGEN_NB_SELECTIONS", 1000);
  const auto fin = std::chrono::steady_clock::now() +
                   std::chrono::seconds(nombreEnv("REGEN_DUREE_SELECTIONS", 15));
  std::cout << "seed (REGEN_GRAINE_SELECTIONS) " << graine << std::endl;
  const TableAleatoire table = tableAleatoire(graine);
  const BaseAleatoire sqlite(Cible::Sqlite, table);
  const BaseAleatoire mariadb(Cible::MariaDb, table);
  GenerateurSelections generateur(graine, table);
  const auto differe = [&](const SelectionAleatoire& s, Resultat& a, Resultat& b) {
    a = sqlite.lance(s);
    b = mariadb.lance(s);
    return !memes(a, b);
  };
  std::uint64_t nb = 0;
  std::uint64_t refus = 0;
  for (; nb < nbMax && std::chrono::steady_clock::now() < fin; ++nb) {
    SelectionAleatoire s = generateur.suivante();
    Resultat a, b;
    if (differe(s, a, b)) {
      const std::string avant = decrit(s);
      // Smaller forms while one still differs, within a bound of runs.
      int essais = 0;
      for (bool plusPetite = true; plusPetite && essais < 400;) {
        plusPetite = false;
        for (const SelectionAleatoire& v : plusPetites(s)) {
          Resultat va, vb;
          ++essais;
          if (differe(v, va, vb)) {
            s = v;
            a = va;
            b = vb;
            plusPetite = true;
            break;
          }
        }
      }
      ADD_FAILURE() << "seed " << graine << ", selection " << nb + 1
                    << ": SQLite and MariaDB differ.\nSmallest form:\n"
                    << decrit(s) << "\n  SQLite: " << decrit(a) << "\n  MariaDB: " << decrit(b)
                    << "\nAs drawn:\n"
                    << avant;
      break;
    }
    for (const Resultat* r : {&a, &b}) {
      EXPECT_TRUE(r->statut == 0 || r->statut == 1 || r->statut == 3) << "seed " << graine << "\n"
                                                                      << decrit(s) << "\n"
                                                                      << decrit(*r);
      // A refusal is the program's own, never the base's parser's nor a
      // sanitizer's.
      for (const char* signe : {"syntax", "Sanitizer", "runtime error"}) {
        EXPECT_EQ(text::findNoCase(r->erreur, signe), std::string::npos)
            << "seed " << graine << "\n"
            << decrit(s) << "\n"
            << decrit(*r);
      }
    }
    if (HasFailure()) break;
    refus += a.statut != 0 ? 1 : 0;
  }
  std::cout << nb << " selections, " << refus << " refused on both bases" << std::endl;
  EXPECT_GT(nb, 0U);
}

}  // namespace
}  // namespace regen
