#include "db/ssql.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/operateurs.h"
#include "db/provider.h"
#include "platform/texte.h"
#include "support/format_date.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

constexpr std::int32_t kNonImplemente = static_cast<std::int32_t>(0x80004001u);
constexpr std::int32_t kTypeIncompatible = 13;
constexpr std::int32_t kMultiValeur = 0x4000000;  // the condition holds a list of values
constexpr std::string_view kSection = "DATABASE";
constexpr std::string_view kCrLf = "\r\n";

bool estTypeTexte(std::int32_t t) {
  return t == ado::adChar || t == ado::adWChar || t == ado::adVarWChar || t == ado::adLongVarWChar;
}

bool estTypeNumerique(std::int32_t t) {
  switch (t) {
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
    case ado::adDecimal:
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
    case 18:  // unsigned small integer
    case 19:  // unsigned integer
    case ado::adBigInt:
    case 21:  // unsigned big integer
    case ado::adNumeric:
    case 139:  // variable numeric
      return true;
    default:
      return false;
  }
}

bool estTypeDate(std::int32_t t) {
  return t == ado::adDate || t == ado::adDBDate || t == ado::adDBTime || t == ado::adDBTimeStamp;
}

bool estTypeBinaire(std::int32_t t) {
  return t == ado::adBinary || t == ado::adVarBinary || t == ado::adLongVarBinary;
}

bool estCarIdentifiant(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || u >= 0x80;
}

// A name that needs no quotes anywhere: a letter, then letters, digits, "_".
bool estIdentifiantSimple(std::string_view s) {
  bool ok = !s.empty() && !(s[0] >= '0' && s[0] <= '9') && s[0] != '$' && s[0] != '#';
  for (const char c : s) {
    ok = ok && estCarIdentifiant(c);
  }
  return ok;
}

// An Oracle owner, quoted only when it needs it (unquoted owners are read
// in capitals, as the catalog gives them).
std::string nomProprietaire(std::string_view proprietaire) {
  return estIdentifiantSimple(proprietaire)
             ? std::string(proprietaire)
             : "\"" + text::replaceAll(proprietaire, "\"", "\"\"") + "\"";
}

std::string litteral(std::string_view texte) {
  return "'" + text::replaceAll(texte, "'", "''") + "'";
}

std::string nombre(double v) {
  if (!std::isfinite(v)) {
    raiseError(kTypeIncompatible, "Nombre non représentable en SQL", "DataBase::SSQLVal");
  }
  return text::formatNumber(v);
}

std::string deuxChiffres(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string quatreChiffres(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", v);
  return buf;
}

std::string heureTexte(const PartiesDate& p) {
  return deuxChiffres(p.heure) + ":" + deuxChiffres(p.minute) + ":" + deuxChiffres(p.seconde);
}

// The day as every server reads it whatever its settings: "YYYY-MM-DD".
std::string jourIso(const PartiesDate& p) {
  return quatreChiffres(p.annee) + "-" + deuxChiffres(p.mois) + "-" + deuxChiffres(p.jour);
}

bool aUneHeure(const PartiesDate& p) { return p.heure != 0 || p.minute != 0 || p.seconde != 0; }

int joursDuMois(int annee, int mois) {
  static constexpr int kJours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
  return mois == 2 && bissextile ? 29 : kJours[mois - 1];
}

// A date written in the short date pattern (day, month and year in the
// pattern's order, any separators), optionally followed by hh:mm[:ss].
std::optional<Date> dateSelonMotif(std::string_view texte, std::string_view motif) {
  std::string ordre;
  for (const char c : motif) {
    if ((c == 'd' || c == 'M' || c == 'y') && ordre.find(c) == std::string::npos) ordre += c;
  }
  if (ordre.size() != 3) ordre = "dMy";
  std::vector<std::string> groupes;
  bool propre = true;
  std::string courant;
  for (const char c : texte) {
    if (c >= '0' && c <= '9') {
      courant += c;
    } else {
      propre = propre && (c == ' ' || c == '/' || c == '-' || c == '.' || c == ':');
      if (!courant.empty()) groupes.push_back(courant);
      courant.clear();
    }
  }
  if (!courant.empty()) groupes.push_back(courant);
  std::optional<Date> resultat;
  if (propre && groupes.size() >= 3 && groupes.size() <= 6 && groupes.size() != 4) {
    int parties[3] = {0, 0, 0};
    bool anneeCourte = false;
    for (std::size_t k = 0; k < 3; ++k) {
      const int v = groupes[k].size() <= 4 ? std::stoi(groupes[k]) : -1;
      const char quoi = ordre[k];
      const int place = quoi == 'd' ? 0 : (quoi == 'M' ? 1 : 2);
      parties[place] = v;
      if (quoi == 'y') anneeCourte = groupes[k].size() <= 2;
    }
    int annee = parties[2];
    if (anneeCourte) annee += annee < 30 ? 2000 : 1900;
    const int mois = parties[1];
    const int jour = parties[0];
    int h = 0, mi = 0, s = 0;
    if (groupes.size() >= 5) {
      h = std::stoi(groupes[3].substr(0, 3));
      mi = std::stoi(groupes[4].substr(0, 3));
      s = groupes.size() == 6 ? std::stoi(groupes[5].substr(0, 3)) : 0;
    }
    const bool valide = annee >= 100 && annee <= 9999 && mois >= 1 && mois <= 12 && jour >= 1 &&
                        jour <= joursDuMois(annee, mois) && h <= 23 && mi <= 59 && s <= 59;
    if (valide) resultat = dateDe(annee, mois, jour, h, mi, s);
  }
  return resultat;
}

// The date a value stands for: a date, a number of days, or a text in ISO
// form or in the system's short date pattern.
Date dateDeValeur(const Valeur& v) {
  std::optional<Date> d;
  if (v.estDate()) {
    d = std::get<Date>(v.brut());
  } else if (v.estNombre()) {
    d = Date{v.enDouble()};
  } else if (v.estTexte()) {
    const std::string t = text::trim(std::get<std::string>(v.brut()));
    d = dateIso(t);
    if (!d) d = dateSelonMotif(t, reglages().dateCourte);
  }
  // The dates of the product run from year 100 to year 9999.
  if (!d || !std::isfinite(d->jours) || d->jours < -657434 || d->jours >= 2958466) {
    const std::string montre = v.estTexte() ? " : " + std::get<std::string>(v.brut()) : "";
    raiseError(kTypeIncompatible, "Date non valide" + montre, "DataBase::SSQLDate");
  }
  return *d;
}

// The number a value stands for; texts are read with "." or the system's
// decimal separator.
double nombreDeValeur(const Valeur& v) {
  std::optional<double> d;
  if (v.estNombre()) {
    d = v.enDouble();
  } else if (v.estDate()) {
    d = std::get<Date>(v.brut()).jours;
  } else if (v.estTexte()) {
    const std::string& sep = reglages().sepDecimal;
    d = text::parseNumber(std::get<std::string>(v.brut()), sep.empty() ? '.' : sep[0]);
  }
  if (!d || !std::isfinite(*d)) {
    const std::string montre = v.estTexte() ? " : " + std::get<std::string>(v.brut()) : "";
    raiseError(kTypeIncompatible, "Valeur non numérique" + montre, "DataBase::SSQLVal");
  }
  return *d;
}

// Whether a Boolean value is true: "Vrai"/"True", "Faux"/"False", or a
// number other than 0.
bool vraiDeValeur(const Valeur& v) {
  const std::string t = v.estTexte() ? text::trim(std::get<std::string>(v.brut())) : "";
  bool vrai = false;
  if (text::equalsNoCase(t, "Vrai") || text::equalsNoCase(t, "True")) {
    vrai = true;
  } else if (!(text::equalsNoCase(t, "Faux") || text::equalsNoCase(t, "False"))) {
    vrai = nombreDeValeur(v) != 0;
  }
  return vrai;
}

std::string entierOuNombre(const Valeur& v) {
  return v.estEntier() ? std::to_string(std::get<std::int64_t>(v.brut()))
                       : nombre(nombreDeValeur(v));
}

// A LIKE pattern matching the texts that begin with `valeur`, or contain it,
// the value matched as typed: what the dialect reads as a pattern character
// is escaped.
std::string motifLike(std::int32_t typ, std::string_view valeur, bool contient) {
  std::string motif;
  bool echappe = false;
  if (typ == dialecte::kSqlServer) {
    // SQL Server's own form: the character alone between brackets.
    for (const char c : valeur) {
      motif += c == '%' || c == '_' || c == '[' ? std::string("[") + c + "]" : std::string(1, c);
    }
  } else {
    // Oracle and MySQL have no "[" class; MySQL's LIKE reads a backslash as
    // its escape whatever the session's sql_mode, so it is named and escaped
    // on every dialect alike.
    const bool crochet = typ == dialecte::kAccess || typ == dialecte::kMobile;
    for (const char c : valeur) {
      if (c == '%' || c == '_' || c == '\\' || (crochet && c == '[')) {
        motif += '\\';
        echappe = true;
      }
      motif += c;
    }
  }
  return litteral((contient ? "%" : "") + motif + "%") + (echappe ? " ESCAPE '\\'" : "");
}

// House date-format tokens and their Oracle and MySQL forms, longest first.
struct JetonFormat {
  std::string_view maison, oracle, mysql;
};
constexpr JetonFormat kJetons[] = {
    {"AM/PM", "AM", "%p"}, {"YYYY", "YYYY", "%Y"}, {"mmmm", "MONTH", "%M"}, {"dddd", "DY", "%W"},
    {"hh12", "HH", "%h"},  {"mmm", "MON", "%b"},   {"ddd", "DY", "%a"},     {"h12", "HH", "%l"},
    {"YY", "YY", "%y"},    {"mm", "MM", "%m"},     {"dd", "DD", "%d"},      {"hh", "HH24", "%H"},
    {"nn", "MI", "%i"},    {"ss", "SS", "%s"},     {"m", "MM", "%m"},       {"d", "DD", "%e"},
    {"h", "HH24", "%k"},   {"n", "MI", "%i"},      {"s", "SS", "%s"},
};

std::string traduitFormat(std::string_view format, bool oracle) {
  std::string out;
  std::size_t i = 0;
  while (i < format.size()) {
    const JetonFormat* trouve = nullptr;
    for (const JetonFormat& j : kJetons) {
      if (trouve == nullptr && i + j.maison.size() <= format.size() &&
          text::equalsNoCase(format.substr(i, j.maison.size()), j.maison)) {
        trouve = &j;
      }
    }
    if (trouve != nullptr) {
      out += oracle ? trouve->oracle : trouve->mysql;
      i += trouve->maison.size();
    } else {
      out += format[i];
      ++i;
    }
  }
  return out;
}

std::int32_t cleDatabase(std::string_view cle) {
  const std::string& fichier = reglages().fichierIni;
  return fichier.empty() ? 0 : getProfilEntier(kSection, cle, 0, fichier);
}

// The top-level operands of a house-style "&" concatenation.
std::vector<std::string> operandesConcat(std::string_view e) {
  std::vector<std::string> parts;
  std::string courant;
  int profondeur = 0;
  char fermeture = 0;
  for (const char c : e) {
    if (fermeture != 0) {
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
  parts.push_back(text::trim(courant));
  return parts;
}

// A statement cut into plain text, single-quoted literals and quoted names
// ("[...]", "\"...\"", "`...`"), so that rewriting never reaches inside a
// literal and a name is rewritten whole.
enum class Sorte { Texte, Litteral, Nom };
struct Morceau {
  Sorte sorte;
  std::string s;
  bool ferme = true;  // the closing quote is there
};
using Morceaux = std::vector<Morceau>;

// End (past the closing character) of a quoted run starting at `debut`; a
// doubled closing character stands for itself. npos when never closed.
std::size_t finQuote(std::string_view sql, std::size_t debut, char fermeture) {
  std::size_t j = debut + 1;
  std::size_t fin = std::string_view::npos;
  while (j < sql.size() && fin == std::string_view::npos) {
    if (sql[j] == fermeture && j + 1 < sql.size() && sql[j + 1] == fermeture) {
      j += 2;
    } else if (sql[j] == fermeture) {
      fin = j + 1;
    } else {
      ++j;
    }
  }
  return fin;
}

Morceaux decoupe(std::string_view sql) {
  Morceaux out;
  std::string courant;
  auto pousseTexte = [&] {
    if (!courant.empty()) out.push_back({Sorte::Texte, courant});
    courant.clear();
  };
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    const char fermeture = c == '[' ? ']' : c;
    const std::size_t fin = finQuote(sql, i, fermeture);
    if (c == '\'') {
      pousseTexte();
      const bool ferme = fin != std::string_view::npos;
      const std::size_t stop = ferme ? fin : sql.size();
      out.push_back({Sorte::Litteral, std::string(sql.substr(i, stop - i)), ferme});
      i = stop;
    } else if ((c == '[' || c == '"' || c == '`') && fin != std::string_view::npos) {
      pousseTexte();
      out.push_back({Sorte::Nom, std::string(sql.substr(i, fin - i))});
      i = fin;
    } else {
      courant += c;
      ++i;
    }
  }
  pousseTexte();
  return out;
}

// The text inside a quoted run, its doubled closing characters undone.
std::string contenu(const Morceau& m) {
  const char fermeture = m.s[0] == '[' ? ']' : m.s[0];
  const std::size_t n = m.s.size() - (m.ferme ? 2 : 1);
  return text::replaceAll(m.s.substr(1, n), std::string(2, fermeture), std::string(1, fermeture));
}

std::string recolle(const Morceaux& m) {
  std::string out;
  for (const Morceau& x : m) out += x.s;
  return out;
}

bool debutMot(std::string_view s, std::size_t p) { return p == 0 || !estCarIdentifiant(s[p - 1]); }

bool finMot(std::string_view s, std::size_t p) { return p >= s.size() || !estCarIdentifiant(s[p]); }

// Position of the word `mot` in a plain-text run, from `depuis`; npos if none.
std::size_t chercheMot(std::string_view s, std::string_view mot, std::size_t depuis = 0) {
  std::size_t p = s.find(mot, depuis);
  while (p != std::string_view::npos && !(debutMot(s, p) && finMot(s, p + mot.size()))) {
    p = s.find(mot, p + 1);
  }
  return p;
}

// The closing parenthesis matching an opening one that ends just before
// (seg, pos), counting only plain text: (segment, position) or nothing.
std::optional<std::pair<std::size_t, std::size_t>> parentheseFermante(const Morceaux& m,
                                                                      std::size_t seg,
                                                                      std::size_t pos) {
  int profondeur = 1;
  std::optional<std::pair<std::size_t, std::size_t>> trouve;
  for (std::size_t i = seg; i < m.size() && !trouve; ++i) {
    if (m[i].sorte == Sorte::Texte) {
      for (std::size_t j = i == seg ? pos : 0; j < m[i].s.size() && !trouve; ++j) {
        if (m[i].s[j] == '(') ++profondeur;
        if (m[i].s[j] == ')' && --profondeur == 0) trouve = std::make_pair(i, j);
      }
    }
  }
  return trouve;
}

// Where the calls of a function start in the statement: (segment, position of
// the name, position just after its "(").
struct Appel {
  std::size_t seg, debut, apresParenthese;
};

std::optional<Appel> chercheAppel(const Morceaux& m, std::string_view fonction, std::size_t seg,
                                  std::size_t depuis) {
  std::optional<Appel> trouve;
  for (std::size_t i = seg; i < m.size() && !trouve; ++i) {
    if (m[i].sorte == Sorte::Texte) {
      const std::string& s = m[i].s;
      std::size_t p = chercheMot(s, fonction, i == seg ? depuis : 0);
      while (p != std::string::npos && !trouve) {
        std::size_t q = p + fonction.size();
        while (q < s.size() && s[q] == ' ') ++q;
        if (q < s.size() && s[q] == '(') {
          trouve = Appel{i, p, q + 1};
        } else {
          p = chercheMot(s, fonction, p + 1);
        }
      }
    }
  }
  return trouve;
}

// The date written by a CVDATE argument that is one literal, or nothing.
std::optional<Date> dateArgument(const Morceaux& m, const Appel& a, std::size_t segFin,
                                 std::size_t posFin) {
  std::optional<std::string> lit;
  bool autre = false;
  for (std::size_t i = a.seg; i <= segFin; ++i) {
    const std::size_t debut = i == a.seg ? a.apresParenthese : 0;
    const std::size_t fin = i == segFin ? posFin : m[i].s.size();
    if (m[i].sorte == Sorte::Litteral && !lit && m[i].ferme) {
      lit = contenu(m[i]);
    } else if (m[i].sorte != Sorte::Texte || fin > debut) {
      autre = autre || m[i].sorte != Sorte::Texte ||
              !text::trim(m[i].s.substr(debut, fin - debut)).empty();
    }
  }
  std::optional<Date> d;
  if (lit && !autre) {
    const std::string t = text::trim(*lit);
    d = dateIso(t);
    if (!d) d = dateSelonMotif(t, reglages().dateCourte);
  }
  return d;
}

// Replaces m[a.seg][a.debut] up to and including m[segFin][posFin] by `par`.
void remplace(Morceaux& m, const Appel& a, std::size_t segFin, std::size_t posFin, Morceaux par) {
  Morceaux out(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(a.seg));
  out.push_back({Sorte::Texte, m[a.seg].s.substr(0, a.debut)});
  for (Morceau& x : par) out.push_back(std::move(x));
  out.push_back({Sorte::Texte, m[segFin].s.substr(posFin + 1)});
  out.insert(out.end(), m.begin() + static_cast<std::ptrdiff_t>(segFin) + 1, m.end());
  m = std::move(out);
}

// "DELETE * FROM" and "DELETE t.* FROM" lose their star: only between DELETE
// and FROM, so that a product in the WHERE clause stays.
void oteEtoileDelete(Morceaux& m) {
  const bool estDelete = !m.empty() && m[0].sorte == Sorte::Texte &&
                         text::trimLeft(m[0].s).rfind("DELETE", 0) == 0 &&
                         finMot(text::trimLeft(m[0].s), 6);
  bool avantFrom = estDelete;
  for (std::size_t i = 0; i < m.size() && avantFrom; ++i) {
    if (m[i].sorte == Sorte::Texte) {
      const std::string& s = m[i].s;
      const std::size_t from = chercheMot(s, "FROM");
      const std::size_t stop = from == std::string::npos ? s.size() : from;
      std::string t;
      for (std::size_t j = 0; j < stop; ++j) {
        if (s[j] == '*') {
          if (!t.empty() && t.back() == '.') t.pop_back();
          if (!t.empty() && t.back() == ' ' && j + 1 < s.size() && s[j + 1] == ' ') ++j;
        } else {
          t += s[j];
        }
      }
      m[i].s = t + s.substr(stop);
      avantFrom = from == std::string::npos;
    }
  }
}

// The text of the output so far ends with "." or with the word AS: the name
// that follows is a qualified part or an alias, not a table to qualify.
bool nomQualifiable(std::string_view avant) {
  const std::string t = text::trimRight(avant);
  const bool apresPoint = !t.empty() && t.back() == '.';
  const bool apresAs =
      t.size() >= 2 && t.compare(t.size() - 2, 2, "AS") == 0 && debutMot(t, t.size() - 2);
  return !apresPoint && !apresAs;
}

// Oracle: every table that has an owner is qualified by it where it stands as
// a word (plain or quoted) of the statement.
void qualifieProprietaires(Morceaux& m,
                           const std::vector<std::pair<std::string, std::string>>& tables) {
  auto proprietaireDe = [&](std::string_view nom) {
    std::string owner;
    for (const auto& [table, proprietaire] : tables) {
      if (owner.empty() && !proprietaire.empty() && text::equalsNoCase(table, nom)) {
        owner = proprietaire;
      }
    }
    return owner;
  };
  std::string avant;
  Morceaux out;
  for (Morceau& x : m) {
    if (x.sorte == Sorte::Nom && x.s[0] != '`') {
      const std::string owner = proprietaireDe(contenu(x));
      if (!owner.empty() && nomQualifiable(avant)) {
        out.push_back({Sorte::Texte, nomProprietaire(owner) + "."});
        avant += out.back().s;
      }
    } else if (x.sorte == Sorte::Texte) {
      std::string t;
      std::size_t j = 0;
      while (j < x.s.size()) {
        std::size_t k = j;
        while (k < x.s.size() && estCarIdentifiant(x.s[k])) ++k;
        if (k == j) {
          t += x.s[j];
          ++j;
        } else {
          const std::string mot = x.s.substr(j, k - j);
          std::size_t suite = k;
          while (suite < x.s.size() && x.s[suite] == ' ') ++suite;
          const bool appel = suite < x.s.size() && x.s[suite] == '(';
          const std::string owner = proprietaireDe(mot);
          const bool qualifie = !owner.empty() && !appel && !(mot[0] >= '0' && mot[0] <= '9') &&
                                nomQualifiable(avant + t);
          t += qualifie ? nomProprietaire(owner) + "." + mot : mot;
          j = k;
        }
      }
      x.s = t;
    }
    avant += x.s;
    out.push_back(std::move(x));
  }
  m = std::move(out);
}

// A bracketed name written with other quotes (`...` or "...").
void convertitCrochets(Morceaux& m, char quote) {
  for (Morceau& x : m) {
    if (x.sorte == Sorte::Nom && x.s[0] == '[') {
      const std::string q(1, quote);
      x.s = q + text::replaceAll(contenu(x), q, q + q) + q;
    }
  }
}

}  // namespace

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
      raiseError(kNonImplemente, "Provider inconnu pour ce typDb " + std::to_string(typ),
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
    case dialecte::kMobile: {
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
  if (typ == dialecte::kOracle && owner.empty() && !tbl.empty()) owner = proprietaireTable(tbl);
  std::string out;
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
      while (debut <= lesChamps.size()) {
        std::size_t fin = lesChamps.find(',', debut);
        if (fin == std::string::npos) fin = lesChamps.size();
        const std::string champ = text::trim(lesChamps.substr(debut, fin - debut));
        if (!champ.empty()) {
          const std::string nomChamp = champ == "*" ? champ : quoteNom(champ);
          if (!out.empty()) out += ", ";
          out += qualifie.empty() ? nomChamp : qualifie + sepNom + nomChamp;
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
  std::int32_t f = flags & ~(optcond::kTexte | optcond::kNumerique);
  if (estTypeTexte(type)) f |= optcond::kTexte;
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
    default:
      break;
  }
  std::string out;
  if (!sep.empty()) {
    for (const std::string& e : expressions) {
      out += (out.empty() ? "" : sep) + e;
    }
    if (typ == dialecte::kMySql && !expressions.empty()) out = "CONCAT(" + out + ")";
  }
  return out;
}

std::string SsqlDialecte::SSQLTradConcat(std::string_view expression) const {
  return SSQLTradConcat_(operandesConcat(expression));
}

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
        if ((flags & optdate::kCastFloat) != 0) {
          out = "CAST( " + e + " AS FLOAT)";
        } else if ((flags & optdate::kCastDateTime) != 0) {
          out = "CAST( " + e + " AS DATETIME)";
        } else {
          out = e;
        }
        break;
      case dialecte::kOracle:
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
    const bool heure = (flags & (optdate::kHeure | optdate::kHeure2)) != 0 || aUneHeure(p);
    const std::string& motif = reglages().dateCourte;
    const std::string texte = formatDateWindows(d, motif) + (heure ? " " + heureTexte(p) : "");
    if ((flags & optdate::kFonctionAccess) != 0) {
      out = d.jours == 0 ? " Date( 0,0,0)"
                         : " Date( " + std::to_string(p.annee) + "," + std::to_string(p.mois) +
                               "," + std::to_string(p.jour) + ")";
    } else {
      switch (typ) {
        case dialecte::kAccess:
          out = (heure ? "Cdate(" : "CVDATE(") + litteral(texte) + ")";
          break;
        case dialecte::kSqlServer:
          out = "'" + quatreChiffres(p.annee) + deuxChiffres(p.mois) + deuxChiffres(p.jour) +
                (heure ? " " + heureTexte(p) : "") + "'";
          break;
        case dialecte::kOracle:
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
        raiseError(kNonImplemente, "DataBase::SSQLFormateDate DAS JET et PRM",
                   "DataBase::SSQLFormateDate");
      }
      break;
    case dialecte::kSqlServer:
      if (fmt.empty()) {
        out = versTexte ? "CONVERT(VARCHAR, " + e + ")" : "CAST(" + e + " AS DATETIME)";
      } else {
        const std::string cleStyle = "SQL Serveur CONVERT : ID pour le format " + text::upper(fmt);
        const std::string cleLg =
            "SQL Serveur CONVERT : longeur de chaine destinataire " + text::upper(fmt);
        const std::int32_t style = cleDatabase(cleStyle);
        const std::int32_t lg = versTexte ? cleDatabase(cleLg) : 0;
        if (style == 0 || (versTexte && lg == 0)) {
          std::string msg = "Merci de renseigner : " + cleStyle;
          if (versTexte) msg += std::string(kCrLf) + "     et " + cleLg;
          msg += std::string(kCrLf) + "  dans le fichier " + reglages().fichierIni +
                 "  à la section [" + std::string(kSection) + "]";
          raiseError(errnum::kMessage, msg, "DataBase::SSQLFormateDate");
        }
        out = versTexte ? "CONVERT(VARCHAR(" + std::to_string(lg) + "), " + e + ", " +
                              std::to_string(style) + ")"
                        : "CONVERT(DATETIME, " + e + ", " + std::to_string(style) + ")";
      }
      break;
    case dialecte::kOracle: {
      const std::string fonction = versTexte ? "TO_CHAR(" : "TO_DATE(";
      out = fonction + e + (fmt.empty() ? "" : ", " + litteral(traduitFormat(fmt, true))) + ")";
      break;
    }
    case dialecte::kMySql:
      if (fmt.empty()) {
        out = versTexte ? "CAST(" + e + " AS CHAR)" : "CAST(" + e + " AS DATETIME)";
      } else {
        out = (versTexte ? "DATE_FORMAT(" : "STR_TO_DATE(") + e + ", " +
              litteral(traduitFormat(fmt, false)) + ")";
      }
      break;
    default:
      break;
  }
  return out;
}

std::string SsqlDialecte::SSQLToPasNULL(std::string_view expression, std::int32_t typeDestination,
                                        std::int32_t typeSource) const {
  const std::string e(expression);
  enum class Cas { TexteDeTexte, TexteDAutre, Valeur };
  Cas cas = Cas::Valeur;
  if (estTypeTexte(typeDestination)) {
    const bool sourceTexte =
        estTypeTexte(typeSource) || typeSource == 0 || typeSource == 10 || typeSource == 13;
    cas = sourceTexte ? Cas::TexteDeTexte : Cas::TexteDAutre;
  }
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
      out = cas == Cas::TexteDeTexte  ? "IIF(ISNULL(" + e + ") , '', " + e + ")"
            : cas == Cas::TexteDAutre ? "IIF(ISNULL(" + e + ") , '', CStr(" + e + "))"
                                      : "IIF(ISNULL(" + e + ") , 0, " + e + ")";
      break;
    case dialecte::kSqlServer:
      out = cas == Cas::TexteDeTexte  ? "ISNULL(" + e + " , '')"
            : cas == Cas::TexteDAutre ? "RTRIM(ISNULL(CONVERT(NCHAR, " + e + ") , ''))"
                                      : "ISNULL(" + e + " , 0)";
      break;
    case dialecte::kOracle:
      out = cas == Cas::TexteDeTexte  ? "NVL(" + e + " , '')"
            : cas == Cas::TexteDAutre ? "NVL(TO_CHAR(" + e + ") , '')"
                                      : "NVL(" + e + " , 0)";
      break;
    case dialecte::kMySql:
      // MariaDB's CONVERT takes no MEDIUMTEXT; a CHAR without length holds any text.
      out = cas == Cas::TexteDeTexte  ? "IFNULL(" + e + " , '')"
            : cas == Cas::TexteDAutre ? "IFNULL(CONVERT(" + e + ", CHAR) , '')"
                                      : "IFNULL(" + e + " , 0)";
      break;
    default:
      break;
  }
  return out;
}

std::string SsqlDialecte::SSQLCOUNTTrue(std::string_view expression) const {
  const std::string e(expression);
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
      out = "IIF(" + e + " , 1, 0)";
      break;
    case dialecte::kSqlServer:
      out = "(CASE WHEN " + e + " IS NULL OR " + e + " = 0 THEN 0 ELSE 1 END)";
      break;
    case dialecte::kOracle:
      out = "DECODE(" + e + ", NULL, 0, 0 , 0, 1)";
      break;
    case dialecte::kMySql:
      out = "IF(" + e + ", 1 , 0)";
      break;
    default:
      break;
  }
  return out;
}

std::string SsqlDialecte::SSQLToCOUNT(std::string_view expression) const {
  const std::string e(expression);
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
      out = "IIF(ISNULL(" + e + ") , 0, 1)";
      break;
    case dialecte::kSqlServer:
      out = "(CASE WHEN " + e + " IS NULL THEN 0 ELSE 1 END)";
      break;
    case dialecte::kOracle:
      out = "DECODE(" + e + ", NULL, 0 , 1)";
      break;
    case dialecte::kMySql:
      out = "IF(" + e + " IS NULL, 0 , 1)";
      break;
    default:
      break;
  }
  return out;
}

std::string SsqlDialecte::SSQLToRound(std::string_view expression, std::int32_t chiffres) const {
  const bool aUneForme = typ >= dialecte::kAccess && typ <= dialecte::kMySql;
  return aUneForme ? "ROUND(" + std::string(expression) + ", " + std::to_string(chiffres) + ")"
                   : std::string();
}

std::string SsqlDialecte::SSQLToIIF(std::string_view condition, std::string_view siVrai,
                                    std::string_view siFaux) const {
  const std::string c(condition), a(siVrai), b(siFaux);
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
      out = "IIF(" + c + ", " + a + " , " + b + ")";
      break;
    case dialecte::kSqlServer:
      out = "(CASE when " + c + " then " + a + " else " + b + " end)";
      break;
    case dialecte::kOracle:
      out = "CASE when (" + c + ") then (" + a + ") else (" + b + ") end";
      break;
    case dialecte::kMySql:
      out = "IF(" + c + ", " + a + " , " + b + ")";
      break;
    default:
      break;
  }
  return out;
}

std::string SsqlDialecte::SSQLSample(std::string_view champs, std::string_view from,
                                     std::string_view where, std::string_view orderBy,
                                     std::int16_t nb) const {
  if (nb < 0) {
    raiseError(errnum::kMessage, "Nombre de lignes incorrect : " + std::to_string(nb),
               "DataBase::SSQLSample");
  }
  const std::string f(champs), src(from), w = text::trim(where), o = text::trim(orderBy);
  const std::string n = std::to_string(nb);
  const std::string clauseWhere = w.empty() ? "" : " WHERE " + w;
  const std::string clauseOrder = o.empty() ? "" : " ORDER BY " + o;
  std::string out;
  switch (typ) {
    case dialecte::kAccess:
    case dialecte::kSqlServer:
      out = "SELECT TOP " + n + " " + f + " FROM " + src + clauseWhere + clauseOrder;
      break;
    case dialecte::kOracle:
      out = o.empty() ? "SELECT " + f + " FROM " + src + " WHERE " +
                            (w.empty() ? "" : w + " AND ") + "ROWNUM <= " + n
                      : "SELECT * FROM (SELECT " + f + " FROM " + src + clauseWhere + clauseOrder +
                            ") WHERE ROWNUM <= " + n;
      break;
    case dialecte::kMySql:
      out = "SELECT " + f + " FROM " + src + clauseWhere + clauseOrder + " LIMIT 0, " + n;
      break;
    default:
      break;
  }
  return out;
}

std::string SsqlDialecte::egalite(std::string_view table, std::string_view champ,
                                  const Valeur& valeur) const {
  const std::string nom = nomSSQL("", champ);
  // "= NULL" is never true: a null value selects by the null test.
  return valeur.estNull() ? nom + " IS NULL"
                          : nom + " = " + SSQLVal(valeur, typeChampTable(table, champ));
}

std::string SsqlDialecte::FROMWHERE(std::string_view table, std::string_view champ,
                                    const Valeur& valeur) const {
  return " FROM " + nomSSQL(table) + " WHERE " + egalite(table, champ, valeur);
}

std::string SsqlDialecte::SSQLForModify(std::string_view table, std::string_view champ,
                                        const Valeur& valeur) const {
  return "SELECT *" + FROMWHERE(table, champ, valeur);
}

std::string SsqlDialecte::SSQLForModifyWId(std::string_view table,
                                           const std::vector<Valeur>& valeurs) const {
  const std::vector<std::string> idt = identifiantTable(table);
  if (idt.empty()) {
    raiseError(errnum::kMessage, "Priere de Définir un index primaire sur " + std::string(table),
               "DataBase::SSQLForModifyWId");
  }
  if (idt.size() != valeurs.size()) {
    raiseError(errnum::kMessage,
               "L'identifiant de " + std::string(table) + " a " + std::to_string(idt.size()) +
                   " champ(s) et " + std::to_string(valeurs.size()) + " valeur(s) sont données",
               "DataBase::SSQLForModifyWId");
  }
  std::string where;
  for (std::size_t i = 0; i < idt.size(); ++i) {
    where += (i == 0 ? "" : " AND ") + egalite(table, idt[i], valeurs[i]);
  }
  return "SELECT * FROM " + nomSSQL(table) + " WHERE " + where;
}

std::string SsqlDialecte::SSQLForAllTbl(std::string_view table) const {
  return "SELECT * FROM " + nomSSQL(table);
}

std::string SsqlDialecte::SSQLVal(const Valeur& valeur, std::int32_t typeChamp) const {
  std::string out;
  const bool parLaValeur = typeChamp < 0 || typeChamp == ado::adEmpty;
  if (valeur.estNull()) {
    out = "NULL";
  } else if (estTypeBinaire(typeChamp) || valeur.estBinaire()) {
    raiseError(kTypeIncompatible, "Valeur binaire non représentable en SQL", "DataBase::SSQLVal");
  } else if (typeChamp == ado::adBoolean) {
    out = vraiDeValeur(valeur) ? sVrai : "0";
  } else if (estTypeNumerique(typeChamp) || (parLaValeur && valeur.estNombre())) {
    out = entierOuNombre(valeur);
  } else if (estTypeDate(typeChamp) || (parLaValeur && valeur.estDate())) {
    out = SSQLDate(valeur, 0);
    if (out.empty()) {
      raiseError(kNonImplemente, "Pas de date littérale pour ce type de base", "DataBase::SSQLVal");
    }
  } else {
    out = litteral(valeur.enTexte());
  }
  return out;
}

std::string SsqlDialecte::valeurComparee(const Comparaison& c, std::string_view valeur) const {
  std::string out;
  if (c.valeurExpression) {
    out = valeur;
  } else if (c.typeChamp < 0 || c.typeChamp == ado::adEmpty) {
    const std::string& sep = reglages().sepDecimal;
    const auto n = text::parseNumber(valeur, sep.empty() ? '.' : sep[0]);
    out = n && std::isfinite(*n) ? nombre(*n) : litteral(valeur);
  } else {
    out = SSQLVal(Valeur(std::string(valeur)), c.typeChamp);
  }
  return out;
}

std::string SsqlDialecte::SSQLForComp(const Comparaison& c) const {
  return SSQLForComp(c, nomSSQL(c.alias, c.champ));
}

std::string SsqlDialecte::SSQLForComp(const Comparaison& c, std::string_view expression) const {
  const Operateur& op = tblOperateurs(c.operateur);
  const bool liste = (c.flags & kMultiValeur) != 0;
  if (liste && !op.multiple) {
    raiseError(errnum::kMessage,
               "le paramêtre multi valeur n'est pas accepté par l'opérateur " + op.libelle,
               "DataBase::SSQLForComp");
  }
  const std::string champ(expression);
  // The operator's SQL column gives the symbols: one for a single value,
  // two (">= <=", "< >") for a range whose connector joins the comparisons.
  const std::string symboles = text::trim(liste ? op.sqlListe : op.sql);
  const std::size_t blanc = symboles.find(' ');
  const std::string connecteur = op.connecteur == "Et" ? " AND " : " OR ";
  std::string out;
  if (c.operateur == 0 || c.operateur == 1) {
    std::vector<std::string> valeurs;
    if (liste) {
      std::size_t debut = 0;
      while (debut <= c.valeur1.size()) {
        std::size_t fin = c.valeur1.find(kSepListe, debut);
        if (fin == std::string::npos) fin = c.valeur1.size();
        valeurs.push_back(text::trim(std::string_view(c.valeur1).substr(debut, fin - debut)));
        debut = fin + kSepListe.size();
      }
    } else {
      valeurs.push_back(c.valeur1);
    }
    // An empty value asks for the missing ones: null, or '' in a text field.
    std::int32_t flagsNull = c.flags & (optcond::kTexte | optcond::kNumerique);
    if (estTypeTexte(c.typeChamp)) flagsNull |= optcond::kTexte;
    if (c.operateur == 1) flagsNull |= optcond::kNegation;
    for (const std::string& v : valeurs) {
      std::string une;
      if (text::trim(v).empty() && !c.valeurExpression) {
        une = SSQLISNull(champ, flagsNull);
      } else if (c.typeChamp == ado::adBoolean && !c.valeurExpression) {
        // By truth, as the program reads a Boolean: a true stored as 1 (a
        // BIT, another tool) is as true as the dialect's own -1.
        une = champ + (vraiDeValeur(Valeur(v)) == (c.operateur == 0) ? " <> 0" : " = 0");
      } else {
        une = champ + " " + symboles + " " + valeurComparee(c, v);
      }
      out += (out.empty() ? "" : connecteur) + une;
    }
    if (valeurs.size() > 1) out = "(" + out + ")";
  } else if (c.operateur >= 2 && c.operateur <= 5) {
    out = champ + " " + symboles + " " + valeurComparee(c, c.valeur1);
  } else if (c.operateur == 6 || c.operateur == 7) {
    const std::string bas =
        champ + " " + symboles.substr(0, blanc) + " " + valeurComparee(c, c.valeur1);
    const std::string haut =
        champ + " " + text::trim(symboles.substr(blanc + 1)) + " " + valeurComparee(c, c.valeur2);
    out = op.connecteur == "Et" ? bas + " AND " + haut : "(" + bas + " OR " + haut + ")";
  } else {
    const std::string motif =
        c.valeurExpression ? c.valeur1 : motifLike(typ, c.valeur1, c.operateur >= 10);
    out = champ + " " + symboles + " " + motif;
  }
  return out;
}

std::string SsqlDialecte::conditionJointure(const LienJointure& lien) const {
  auto champs = [](std::string_view liste) {
    std::vector<std::string> noms;
    std::size_t debut = 0;
    while (debut <= liste.size()) {
      std::size_t fin = liste.find(',', debut);
      if (fin == std::string_view::npos) fin = liste.size();
      noms.push_back(text::trim(liste.substr(debut, fin - debut)));
      debut = fin + 1;
    }
    return noms;
  };
  const std::vector<std::string> champs1 = champs(lien.champs1);
  const std::vector<std::string> champs2 = champs(lien.champs2);
  const std::string nom1 = text::trim(lien.alias1).empty() ? lien.table1 : lien.alias1;
  const std::string nom2 = text::trim(lien.alias2).empty() ? lien.table2 : lien.alias2;
  if (champs1.size() != champs2.size()) {
    raiseError(errnum::kMessage,
               "SSQLJoin : les champs " + lien.champs1 + " de " + nom1 + " et " + lien.champs2 +
                   " de " + nom2 + " ne vont pas par paires",
               "DataBase::SSQLJoin");
  }
  const bool optionnel2 = typ == dialecte::kOracle &&
                          (lien.options & (optjoin::kExterne | optjoin::kAlias2Externe)) != 0;
  auto flagsVide = [&](std::string_view table, std::string_view champ) {
    const std::int32_t t = typeChampTable(table, champ);
    return estTypeTexte(t) ? optcond::kTexte : (estTypeNumerique(t) ? optcond::kNumerique : 0);
  };
  std::string out;
  for (std::size_t i = 0; i < champs1.size(); ++i) {
    const std::string e1 = nomSSQL(nom1, champs1[i]);
    const std::string e2 = nomSSQL(nom2, champs2[i]);
    std::string egal = e1 + " = " + e2 + (optionnel2 ? "(+)" : "");
    if ((lien.options & optjoin::kNulsEgaux) != 0) {
      egal = "(" + egal + " OR (  " + SSQLISNull(e1, flagsVide(lien.table1, champs1[i])) + " AND " +
             SSQLISNull(e2, flagsVide(lien.table2, champs2[i])) + " )" + ")";
    }
    out += (i == 0 ? "" : " AND ") + egal;
  }
  return out;
}

std::string SsqlDialecte::SSQLJoin(const LienJointure& lien, std::string& from,
                                   std::string& aliasPresents) const {
  const std::string nom1 =
      text::trim(lien.alias1).empty() ? text::trim(lien.table1) : text::trim(lien.alias1);
  const std::string nom2 =
      text::trim(lien.alias2).empty() ? text::trim(lien.table2) : text::trim(lien.alias2);
  if (aliasPresents.empty()) aliasPresents = ";";
  auto present = [&](const std::string& nom) {
    return text::findNoCase(aliasPresents, ";" + nom + ";") != std::string::npos;
  };
  const bool nouveau1 = !present(nom1);
  const bool nouveau2 = !present(nom2) && !text::equalsNoCase(nom1, nom2);
  const bool externe = (lien.options & optjoin::kExterne) != 0;
  const bool sansJoin = typ == dialecte::kOracle || (lien.options & optjoin::kSansJoin) != 0;
  if (sansJoin && externe && typ != dialecte::kOracle) {
    raiseError(errnum::kMessage,
               "SSQLJoin : la jointure externe de " + nom1 + " vers " + nom2 +
                   " ne peut pas s'écrire sans JOIN",
               "DataBase::SSQLJoin");
  }
  const std::string condition = conditionJointure(lien);
  const std::string table1 = SSQLAlias(lien.table1, lien.alias1);
  const std::string table2 = SSQLAlias(lien.table2, lien.alias2);
  std::string reste = condition;
  if (sansJoin) {
    if (nouveau1) from += (text::trim(from).empty() ? "" : ", ") + table1;
    if (nouveau2) from += (text::trim(from).empty() ? "" : ", ") + table2;
  } else if ((lien.options & optjoin::kConditionSeule) == 0 && (nouveau1 || nouveau2)) {
    const std::string mot = externe ? "LEFT JOIN " : "INNER JOIN ";
    const bool fromVide = text::trim(from).empty();
    if (nouveau1 && nouveau2) {
      from += (fromVide ? "" : ", ") + table1 + " " + mot + table2 + " ON " + condition;
    } else {
      const int cas = nouveau2 ? 2 : 3;
      if (fromVide) {
        raiseError(errnum::kGeneral, "SSQLJoin::sFrom est vide cas " + std::to_string(cas),
                   "DataBase::SSQLJoin");
      }
      // The new first alias keeps all its rows of an outer link from the right.
      const std::string motCas = cas == 2 ? mot : (externe ? "RIGHT JOIN " : mot);
      from = "( " + from + " ) " + motCas + (cas == 2 ? table2 : table1) + " ON " + condition;
    }
    reste.clear();
  }
  if (nouveau1) aliasPresents += nom1 + ";";
  if (nouveau2) aliasPresents += nom2 + ";";
  return reste;
}

std::string SsqlDialecte::reservedWord() const { return ";DATE;"; }

void SsqlDialecte::FormateSSQL(std::string& sql, std::int32_t& options) const {
  Morceaux m = decoupe(sql);
  for (Morceau& x : m) {
    if (x.sorte != Sorte::Litteral) x.s = text::upper(x.s);
  }
  const bool noms = (options & optssql::kNoms) != 0;
  const bool del = (options & optssql::kDelete) != 0;
  const bool cvdate = (options & optssql::kCvdate) != 0;
  switch (typ) {
    case dialecte::kSqlServer:
      if (cvdate) {
        for (Morceau& x : m) {
          if (x.sorte == Sorte::Texte) {
            std::size_t p = chercheMot(x.s, "CVDATE");
            while (p != std::string::npos) {
              x.s.erase(p, 6);
              p = chercheMot(x.s, "CVDATE", p);
            }
          }
        }
      }
      if (del) oteEtoileDelete(m);
      break;
    case dialecte::kOracle: {
      if (noms && (options & optssql::kSansProprietaire) == 0) {
        qualifieProprietaires(m, tablesAvecProprietaire());
      }
      std::size_t seg = 0, pos = 0;
      std::optional<Appel> a = cvdate ? chercheAppel(m, "CVDATE", seg, pos) : std::nullopt;
      while (a) {
        const auto fin = parentheseFermante(m, a->seg, a->apresParenthese);
        if (fin) {
          const std::string& s = m[a->seg].s;
          const std::string argDebut = s.substr(a->debut + 6, a->apresParenthese - a->debut - 6);
          Morceaux par{{Sorte::Texte, "TO_DATE" + argDebut}};
          for (std::size_t i = a->seg; i <= fin->first; ++i) {
            const std::size_t d = i == a->seg ? a->apresParenthese : 0;
            const std::size_t f = i == fin->first ? fin->second : m[i].s.size();
            if (f > d) par.push_back({m[i].sorte, m[i].s.substr(d, f - d), m[i].ferme});
          }
          par.push_back({Sorte::Texte, ","});
          par.push_back({Sorte::Litteral, "'" + text::replaceAll(reglages().dateCourte, "'", "''") +
                                              " HH24:MI:SS'"});
          par.push_back({Sorte::Texte, ")"});
          // Calls nested in the argument are rewritten in their turn.
          remplace(m, *a, fin->first, fin->second, std::move(par));
          seg = a->seg + 1;
          pos = 0;
        } else {
          seg = a->seg;
          pos = a->apresParenthese;
        }
        a = chercheAppel(m, "CVDATE", seg, pos);
      }
      if (del) {
        for (Morceau& x : m) {
          if (x.sorte == Sorte::Texte) x.s = text::replaceAll(x.s, " AS ", " ");
        }
        oteEtoileDelete(m);
      }
      if (noms) convertitCrochets(m, '"');
      break;
    }
    case dialecte::kMySql:
    case dialecte::kMobile: {
      std::size_t seg = 0, pos = 0;
      std::optional<Appel> a = cvdate ? chercheAppel(m, "CVDATE", seg, pos) : std::nullopt;
      while (a) {
        const auto fin = parentheseFermante(m, a->seg, a->apresParenthese);
        const std::optional<Date> d =
            fin ? dateArgument(m, *a, fin->first, fin->second) : std::nullopt;
        if (d) {
          const PartiesDate p = partiesDe(*d);
          // Dates of file bases are ISO texts that always carry their time.
          const bool heure = typ == dialecte::kMobile || aUneHeure(p);
          const std::string texte = jourIso(p) + (heure ? " " + heureTexte(p) : "");
          const std::size_t reprise = a->seg + 2;
          remplace(m, *a, fin->first, fin->second, {{Sorte::Litteral, "'" + texte + "'"}});
          seg = reprise;
          pos = 0;
        } else {
          // Not a date literal: the call gives way to its bracketed argument.
          m[a->seg].s.erase(a->debut, 6);
          seg = a->seg;
          pos = a->debut;
        }
        a = chercheAppel(m, "CVDATE", seg, pos);
      }
      for (Morceau& x : m) {
        if (x.sorte == Sorte::Litteral) {
          std::string c = contenu(x);
          // A MySQL session may read backslashes as escapes inside strings.
          if (typ == dialecte::kMySql && antislashEchappe) c = text::replaceAll(c, "\\", "\\\\");
          x.s = "\"" + text::replaceAll(c, "\"", "\"\"") + (x.ferme ? "\"" : "");
        }
      }
      if (noms) convertitCrochets(m, '`');
      if (del) oteEtoileDelete(m);
      break;
    }
    default:
      break;
  }
  sql = recolle(m);
}

std::string tblDeRs(std::string_view source) {
  const std::string s = text::upper(source);
  const std::size_t from = s.find("FROM ");
  std::string t;
  if (from == std::string::npos) {
    t = s;
  } else {
    t = s.substr(from + 5);
    std::size_t fin = t.find(" AS ");
    if (fin == std::string::npos) fin = t.find("WHERE ");
    if (fin == std::string::npos) fin = t.find("ORDER BY");
    if (fin != std::string::npos) t.resize(fin);
    t = text::trim(t);
    t = t.substr(0, t.find(','));
    const std::size_t debut = t.find_first_not_of("( ,");
    t = debut == std::string::npos ? std::string() : t.substr(debut);
    t = t.substr(0, t.find(' '));
    std::string propre;
    for (const char c : t) {
      // The backquote is MySQL's name quote: a rewritten source holds it.
      if (c != '[' && c != ']' && c != '(' && c != ')' && c != '"' && c != '`') propre += c;
    }
    const std::size_t point = propre.rfind('.');
    t = point == std::string::npos ? propre : propre.substr(point + 1);
  }
  return text::trim(t);
}

}  // namespace regen::db
