// FormateSSQL, which rewrites a house-style statement for the base's dialect,
// and the table of a record set's source.
#include "db/ssql.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/basic.h"
#include "db/jetons_sql.h"
#include "db/ssql_outils.h"
#include "platform/texte.h"
#include "support/format_date.h"
#include "support/reglages.h"

namespace regen::db {

using namespace outils_ssql;

namespace {

// A statement cut into plain text, single-quoted literals, quoted names
// ("[...]", "\"...\"", "`...`") and comments, so that rewriting never reaches
// inside a literal or a comment and a name is rewritten whole.
enum class Sorte { Texte, Litteral, Nom, Commentaire };
struct Morceau {
  Sorte sorte;
  std::string s;
  bool ferme = true;  // the closing quote is there
};
using Morceaux = std::vector<Morceau>;

Morceaux decoupe(std::string_view sql) {
  Morceaux out;
  std::string courant;
  auto pousseTexte = [&] {
    if (!courant.empty()) out.push_back({Sorte::Texte, courant});
    courant.clear();
  };
  for (const JetonSql& j : jetonsSql(sql)) {
    // An unclosed name is plain text; an unclosed literal runs to the end.
    const bool nom = (j.sorte == SorteJeton::kNom || j.sorte == SorteJeton::kGuillemets) && j.ferme;
    if (j.sorte == SorteJeton::kTexte || j.sorte == SorteJeton::kCommentaire || nom) {
      pousseTexte();
      const Sorte sorte = j.sorte == SorteJeton::kTexte         ? Sorte::Litteral
                          : j.sorte == SorteJeton::kCommentaire ? Sorte::Commentaire
                                                                : Sorte::Nom;
      out.push_back({sorte, std::string(j.texte), j.ferme});
    } else {
      courant += j.texte;
    }
  }
  pousseTexte();
  return out;
}

// The text inside a quoted run, its doubled closing characters undone.
std::string contenu(const Morceau& m) {
  return contenuCite(JetonSql{SorteJeton::kTexte, m.s, m.ferme});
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
    d = basic::lisDate(*lit, basic::ordreDe(reglages().dateCourte));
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
  // The first word of the statement, past the comments that may lead it.
  std::size_t premier = 0;
  std::size_t debut = std::string::npos;
  while (premier < m.size() && debut == std::string::npos) {
    if (m[premier].sorte != Sorte::Commentaire) debut = m[premier].s.find_first_not_of(" \t\r\n");
    if (debut == std::string::npos) ++premier;
  }
  const bool estDelete = premier < m.size() && m[premier].sorte == Sorte::Texte &&
                         m[premier].s.compare(debut, 6, "DELETE") == 0 &&
                         finMot(m[premier].s, debut + 6);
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
      std::string nom = q;
      nom.append(text::replaceAll(contenu(x), q, q + q)).append(q);
      x.s = std::move(nom);
    }
  }
}

}  // namespace

void SsqlDialecte::FormateSSQL(std::string& sql, std::int32_t& options) const {
  Morceaux m = decoupe(sql);
  for (Morceau& x : m) {
    if (x.sorte == Sorte::Texte || x.sorte == Sorte::Nom) x.s = text::upper(x.s);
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
