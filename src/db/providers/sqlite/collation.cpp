#include "db/providers/sqlite/collation.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/texte.h"
#include "support/reglages.h"

namespace regen::db::sqlite {

namespace {

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD" and nothing more.
bool dateSeule(std::string_view s) {
  return s.size() == 10 && chiffre(s[0]) && chiffre(s[1]) && chiffre(s[2]) && chiffre(s[3]) &&
         s[4] == '-' && chiffre(s[5]) && chiffre(s[6]) && s[7] == '-' && chiffre(s[8]) &&
         chiffre(s[9]);
}

// Bytes of the UTF-8 character starting at `i` (the texts compared here come
// out of text::lower, so they are well formed).
std::size_t longueurCaractere(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

struct Element {
  enum class Sorte { kSuite, kUn, kCaractere } sorte;
  std::string_view caractere;
};

// Without regard to case, the shorter text padded with blanks: trailing
// blanks do not count, and a text of blanks is the empty text, as on the
// server bases. UTF-8 sorts by code point byte by byte.
int compareRemplie(std::string_view a, std::string_view b) {
  const std::string la = text::lower(a);
  const std::string lb = text::lower(b);
  const std::size_t n = std::max(la.size(), lb.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(i < la.size() ? la[i] : ' ');
    const auto cb = static_cast<unsigned char>(i < lb.size() ? lb[i] : ' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// Adds one to a string of decimal digits; true when it overflows.
bool incremente(std::string& chiffres) {
  for (std::size_t i = chiffres.size(); i-- > 0;) {
    if (chiffres[i] != '9') {
      ++chiffres[i];
      return false;
    }
    chiffres[i] = '0';
  }
  return true;
}

int collation(void*, int n1, const void* p1, int n2, const void* p2) {
  return compareTexte(std::string_view(static_cast<const char*>(p1), static_cast<std::size_t>(n1)),
                      std::string_view(static_cast<const char*>(p2), static_cast<std::size_t>(n2)));
}

std::string_view texteDe(sqlite3_value* v) {
  const auto* octets = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return octets != nullptr
             ? std::string_view(octets, static_cast<std::size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

// like(pattern, text [, escape]), as SQLite calls it for "text LIKE pattern".
void like(sqlite3_context* ctx, int n, sqlite3_value** v) {
  bool null = false;
  for (int i = 0; i < n; ++i) null = null || sqlite3_value_type(v[i]) == SQLITE_NULL;
  std::string_view echappe;
  if (!null && n == 3) {
    echappe = texteDe(v[2]);
    if (text::length(echappe) != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
  }
  if (null) {
    sqlite3_result_null(ctx);
  } else {
    const std::string_view motif = texteDe(v[0]);
    const int sorte = sqlite3_value_type(v[1]);
    // SQLite would write 2.0 for a REAL.
    const std::string nombre = sorte == SQLITE_FLOAT || sorte == SQLITE_INTEGER
                                   ? texteNombre(sqlite3_value_double(v[1]))
                                   : std::string();
    std::string texte = nombre.empty() ? std::string(texteDe(v[1])) : nombre;
    // A date stored alone by another tool reads as the provider writes a date.
    if (dateSeule(texte)) texte += " 00:00:00";
    sqlite3_result_int(ctx, correspondMotif(texte, motif, echappe) ? 1 : 0);
  }
}

}  // namespace

int compareTexte(std::string_view a, std::string_view b) {
  // Only a date alone facing another text needs its time written out: two
  // dates alone keep their order.
  if (dateSeule(a) != dateSeule(b)) {
    const std::string pleinA = dateSeule(a) ? std::string(a) + " 00:00:00" : std::string(a);
    const std::string pleinB = dateSeule(b) ? std::string(b) + " 00:00:00" : std::string(b);
    return compareRemplie(pleinA, pleinB);
  }
  return compareRemplie(a, b);
}

std::string texteNombre(double x) {
  if (!std::isfinite(x)) return text::formatNumber(x);
  constexpr std::size_t kSignificatifs = 15;
  constexpr std::size_t kDecimalesMax = 20;
  // "d.dddddddddddddde+XX": the 15 significant digits, correctly rounded.
  std::array<char, 40> buf{};
  std::snprintf(buf.data(), buf.size(), "%.14e", std::fabs(x));
  const std::string_view s(buf.data());
  std::string chiffres = std::string(1, s[0]) + std::string(s.substr(2, kSignificatifs - 1));
  const int exposant = std::atoi(s.data() + s.find('e') + 1);
  const int point = exposant + 1;  // digits before the decimal point
  std::string entier;
  std::string decimales;
  if (point <= 0) {
    entier = "0";
    decimales = std::string(static_cast<std::size_t>(-point), '0') + chiffres;
  } else if (static_cast<std::size_t>(point) >= kSignificatifs) {
    entier = chiffres + std::string(static_cast<std::size_t>(point) - kSignificatifs, '0');
  } else {
    entier = chiffres.substr(0, static_cast<std::size_t>(point));
    decimales = chiffres.substr(static_cast<std::size_t>(point));
  }
  if (decimales.size() > kDecimalesMax) {
    const bool hausse = decimales[kDecimalesMax] >= '5';
    decimales.resize(kDecimalesMax);
    if (hausse && incremente(decimales) && incremente(entier)) entier.insert(0, "1");
  }
  while (!decimales.empty() && decimales.back() == '0') decimales.pop_back();
  const bool zero = entier == "0" && decimales.empty();
  const std::string& sep = reglages().sepDecimal;
  return (x < 0 && !zero ? "-" : "") + entier + (decimales.empty() ? "" : sep + decimales);
}

bool correspondMotif(std::string_view texte, std::string_view motif, std::string_view echappe) {
  const std::string t = text::lower(texte);
  const std::string m = text::lower(motif);
  const std::string e = text::lower(echappe);
  std::vector<Element> elements;
  for (std::size_t i = 0; i < m.size();) {
    const std::size_t n = longueurCaractere(m, i);
    const std::string_view c(m.data() + i, n);
    i += n;
    if (!e.empty() && c == e) {
      // An escape that ends the pattern matches nothing, as in SQLite.
      if (i >= m.size()) return false;
      const std::size_t suivant = longueurCaractere(m, i);
      elements.push_back({Element::Sorte::kCaractere, std::string_view(m.data() + i, suivant)});
      i += suivant;
    } else if (c == "%") {
      elements.push_back({Element::Sorte::kSuite, {}});
    } else if (c == "_") {
      elements.push_back({Element::Sorte::kUn, {}});
    } else {
      elements.push_back({Element::Sorte::kCaractere, c});
    }
  }
  // Greedy walk; a mismatch goes back to the last "%", which takes one more
  // character.
  constexpr std::size_t kAucune = std::string::npos;
  std::size_t ti = 0, pi = 0, suitePi = kAucune, suiteTi = 0;
  while (ti < t.size()) {
    const Element* el = pi < elements.size() ? &elements[pi] : nullptr;
    if (el != nullptr && el->sorte == Element::Sorte::kUn) {
      ti += longueurCaractere(t, ti);
      ++pi;
    } else if (el != nullptr && el->sorte == Element::Sorte::kCaractere &&
               t.compare(ti, el->caractere.size(), el->caractere) == 0) {
      ti += el->caractere.size();
      ++pi;
    } else if (el != nullptr && el->sorte == Element::Sorte::kSuite) {
      suitePi = pi++;
      suiteTi = ti;
    } else if (suitePi != kAucune) {
      pi = suitePi + 1;
      suiteTi += longueurCaractere(t, suiteTi);
      ti = suiteTi;
    } else {
      return false;
    }
  }
  while (pi < elements.size() && elements[pi].sorte == Element::Sorte::kSuite) ++pi;
  return pi == elements.size();
}

int enregistreComparaisons(sqlite3* db) {
  const std::string nom(kCollationTexte);
  int rc = sqlite3_create_collation_v2(db, nom.c_str(), SQLITE_UTF8, nullptr, collation, nullptr);
  const int drapeaux = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "LIKE", 2, drapeaux, nullptr, like, nullptr, nullptr,
                                    nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "LIKE", 3, drapeaux, nullptr, like, nullptr, nullptr,
                                    nullptr);
  return rc;
}

}  // namespace regen::db::sqlite
