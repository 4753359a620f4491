#include "fml/conversions.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/texte.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen::fml {

namespace {

char separateurPoste() {
  const std::string& sep = reglages().sepDecimal;
  return sep.empty() ? '.' : sep[0];
}

// The whole text as a run of digits.
std::optional<int> entierTexte(std::string_view s) {
  std::optional<int> v;
  if (!s.empty() && s.size() <= 4 &&
      std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    v = 0;
    for (const char c : s) *v = *v * 10 + (c - '0');
  }
  return v;
}

// Splits on any of the separators; empty parts are kept.
std::vector<std::string_view> coupe(std::string_view s, std::string_view separateurs) {
  std::vector<std::string_view> parts;
  std::size_t debut = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || separateurs.find(s[i]) != std::string_view::npos) {
      parts.push_back(s.substr(debut, i - debut));
      debut = i + 1;
    }
  }
  return parts;
}

// Seconds of a time "h:mm" or "h:mm:ss".
std::optional<int> secondesDe(std::string_view s) {
  std::optional<int> total;
  const auto parts = coupe(s, ":");
  if (parts.size() == 2 || parts.size() == 3) {
    const auto h = entierTexte(parts[0]);
    const auto m = entierTexte(parts[1]);
    const auto sec = parts.size() == 3 ? entierTexte(parts[2]) : std::optional<int>(0);
    if (h && m && sec && *h < 24 && *m < 60 && *sec < 60 && parts[1].size() == 2 &&
        (parts.size() == 2 || parts[2].size() == 2)) {
      total = *h * 3600 + *m * 60 + *sec;
    }
  }
  return total;
}

// The order of day, month and year in the workstation's short date pattern,
// as the indexes of the three parts of a written date.
std::array<int, 3> ordreJourMoisAn() {
  const std::string& motif = reglages().dateCourte;
  const std::size_t j = text::findNoCase(motif, "d");
  const std::size_t m = text::findNoCase(motif, "m");
  const std::size_t a = text::findNoCase(motif, "y");
  std::array<int, 3> ordre{0, 1, 2};
  if (j != std::string::npos && m != std::string::npos && a != std::string::npos) {
    ordre[0] = static_cast<int>((j > m) + (j > a));
    ordre[1] = static_cast<int>((m > j) + (m > a));
    ordre[2] = static_cast<int>((a > j) + (a > m));
  }
  return ordre;
}

std::optional<db::Date> compose(int annee, int mois, int jour, int secondes) {
  std::optional<db::Date> d;
  const bool valide =
      mois >= 1 && mois <= 12 && jour >= 1 && annee >= 100 && annee <= 9999 &&
      jour <= static_cast<int>(static_cast<unsigned>(std::chrono::year_month_day_last{
                  std::chrono::year{annee} / std::chrono::month{static_cast<unsigned>(mois)} /
                  std::chrono::last}
                                                         .day()));
  if (valide) d = db::dateDe(annee, mois, jour, 0, 0, secondes);
  return d;
}

std::optional<db::Date> jourDeTexte(std::string_view s, int secondes) {
  std::optional<db::Date> d;
  const auto parts = coupe(s, "/-.");
  if (parts.size() == 3) {
    std::array<std::optional<int>, 3> n{entierTexte(parts[0]), entierTexte(parts[1]),
                                        entierTexte(parts[2])};
    if (n[0] && n[1] && n[2]) {
      const bool iso = parts[0].size() == 4;
      const std::array<int, 3> ordre = iso ? std::array<int, 3>{2, 1, 0} : ordreJourMoisAn();
      int annee = *n[static_cast<std::size_t>(ordre[2])];
      const std::size_t chiffresAn = parts[static_cast<std::size_t>(ordre[2])].size();
      if (chiffresAn <= 2) annee += annee < 30 ? 2000 : 1900;
      if (chiffresAn == 2 || chiffresAn == 4 || chiffresAn == 1) {
        d = compose(annee, *n[static_cast<std::size_t>(ordre[1])],
                    *n[static_cast<std::size_t>(ordre[0])], secondes);
      }
    }
  }
  return d;
}

}  // namespace

void erreurArgument() { raiseError(errvb::kArgument, "Argument ou appel de procédure incorrect"); }
void erreurType() { raiseError(errvb::kType, "Type incompatible"); }
void erreurNull() { raiseError(errvb::kNull, "Utilisation incorrecte de Null"); }
void erreurDepassement() { raiseError(errvb::kDepassement, "Dépassement de capacité"); }

std::optional<double> nombreDe(const db::Valeur& v) {
  std::optional<double> n;
  if (v.estEntier()) {
    n = static_cast<double>(std::get<std::int64_t>(v.brut()));
  } else if (v.estReel()) {
    n = std::get<double>(v.brut());
  } else if (v.estDate()) {
    n = std::get<db::Date>(v.brut()).jours;
  } else if (v.estTexte()) {
    n = text::parseNumber(std::get<std::string>(v.brut()), separateurPoste());
  }
  if (n && !std::isfinite(*n)) n.reset();
  return n;
}

std::optional<bool> booleenDe(const db::Valeur& v) {
  std::optional<bool> b;
  const auto n = nombreDe(v);
  if (n) {
    b = *n != 0;
  } else if (v.estTexte()) {
    const std::string t = text::trim(std::get<std::string>(v.brut()));
    if (text::equalsNoCase(t, "True") || text::equalsNoCase(t, "Vrai")) b = true;
    if (text::equalsNoCase(t, "False") || text::equalsNoCase(t, "Faux")) b = false;
  }
  return b;
}

std::optional<db::Date> dateDeTexte(std::string_view texte) {
  const std::string t = text::trim(texte);
  const std::size_t blanc = t.find(' ');
  std::optional<db::Date> d;
  if (blanc != std::string::npos) {
    const auto sec = secondesDe(text::trim(std::string_view(t).substr(blanc + 1)));
    if (sec) d = jourDeTexte(std::string_view(t).substr(0, blanc), *sec);
  } else if (t.find(':') != std::string::npos) {
    const auto sec = secondesDe(t);
    if (sec) d = db::Date{*sec / 86400.0};
  } else {
    d = jourDeTexte(t, 0);
  }
  return d;
}

std::optional<db::Date> dateDe(const db::Valeur& v) {
  std::optional<db::Date> d;
  if (v.estDate()) {
    d = std::get<db::Date>(v.brut());
  } else if (v.estTexte()) {
    d = dateDeTexte(std::get<std::string>(v.brut()));
  } else {
    const auto n = nombreDe(v);
    // The range of the product's dates: years 100 to 9999.
    if (n && *n > -657435 && *n < 2958466) d = db::Date{*n};
  }
  return d;
}

std::string texteDe(const db::Valeur& v) {
  std::string t;
  if (v.estDate()) {
    t = db::texteDateGenerale(std::get<db::Date>(v.brut()), conventionsPoste());
  } else if (v.estReel()) {
    t = text::formatNumber(std::get<double>(v.brut()));
  } else if (!v.estNull() && !v.estBinaire()) {
    t = v.enTexte();
  }
  return t;
}

db::ConventionsFormat conventionsPoste() {
  db::ConventionsFormat c;
  c.sepDecimal = reglages().sepDecimal.empty() ? "." : reglages().sepDecimal;
  c.dateCourte = reglages().dateCourte;
  return c;
}

db::Valeur nombreGeneral(double v) {
  if (!std::isfinite(v)) erreurDepassement();
  const auto relu = text::parseNumber(text::formatNumber(v));
  return db::Valeur(relu ? *relu : v);
}

db::Valeur logique(bool v) { return db::Valeur(v ? -1.0 : 0.0); }

double arrondiPair(double v) { return std::nearbyint(v); }

std::int64_t entierDe(const db::Valeur& v, std::int64_t min, std::int64_t max) {
  if (v.estNull()) erreurNull();
  const auto n = nombreDe(v);
  if (!n) erreurType();
  const double r = arrondiPair(*n);
  if (r < static_cast<double>(min) || r > static_cast<double>(max)) erreurDepassement();
  return static_cast<std::int64_t>(r);
}

}  // namespace regen::fml
