#include "db/valeur.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "main/run_error.h"
#include "platform/texte.h"

namespace regen::db {

namespace {

constexpr std::int64_t kSecondesParJour = 86400;
constexpr std::int64_t kEchelleMonnaie = 10000;
// 0100-01-01 and 9999-12-31, the range of the product's dates.
constexpr std::int64_t kPremierJour = -657434;
constexpr std::int64_t kDernierJour = 2958465;

const std::chrono::sys_days kOrigine{std::chrono::year{1899} / 12 / 30};

std::int64_t divBas(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
std::int64_t modBas(std::int64_t a, std::int64_t b) { return a - divBas(a, b) * b; }

[[noreturn]] void typeIncompatible() { raiseError(13, "Type incompatible"); }
[[noreturn]] void depassement() { raiseError(6, "Dépassement de capacité"); }

// Days are counted from the origin; before it, the fraction still runs forward
// from the start of the day (-1.25 is 29 December 1899 at 06:00).
Date composer(std::int64_t jour, double secondes) {
  const double fraction = secondes / static_cast<double>(kSecondesParJour);
  return Date{jour >= 0 ? static_cast<double>(jour) + fraction
                        : static_cast<double>(jour) - fraction};
}

bool dansPlage(double jours) {
  return std::isfinite(jours) && jours > static_cast<double>(kPremierJour - 1) &&
         jours < static_cast<double>(kDernierJour + 1);
}

std::int64_t jourDe(int annee, int mois, int jour) {
  const std::int64_t m0 = static_cast<std::int64_t>(mois) - 1;
  const std::int64_t an = static_cast<std::int64_t>(annee) + divBas(m0, 12);
  if (an < 100 || an > 9999) raiseError(5, "Argument ou appel de procédure incorrect");
  const std::chrono::year_month_day premier{
      std::chrono::year{static_cast<int>(an)},
      std::chrono::month{static_cast<unsigned>(modBas(m0, 12) + 1)}, std::chrono::day{1}};
  return (std::chrono::sys_days{premier} - kOrigine).count() + jour - 1;
}

// Reads exactly `n` digits at `pos`.
std::optional<int> chiffres(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// An integer text is read exactly, beyond the precision of a double; false
// when the text is not written as an integer.
bool entierExact(std::string_view texte, std::int64_t& resultat) {
  const std::string t = text::trim(texte);
  const bool plus = t.size() > 1 && t[0] == '+' && t[1] != '-';
  const char* debut = plus ? t.data() + 1 : t.data();
  const char* fin = t.data() + t.size();
  const auto lu = std::from_chars(debut, fin, resultat);
  const bool entier = debut != fin && lu.ptr == fin;
  if (entier && lu.ec == std::errc::result_out_of_range) depassement();
  return entier && lu.ec == std::errc();
}

// The shortest decimal form that reads back as the same double, so that 0.1
// is taken as 0.1 and not as its binary neighbour; in fixed notation, where
// an amount is read from it.
std::string texteDecimal(double d, bool fixe) {
  std::array<char, 400> texte{};
  char* const debut = texte.data();
  char* const fin = debut + texte.size();
  const auto ecrit =
      fixe ? std::to_chars(debut, fin, d, std::chars_format::fixed) : std::to_chars(debut, fin, d);
  if (ecrit.ec != std::errc()) depassement();
  return std::string(debut, ecrit.ptr);
}

std::string texteMonnaie(Monnaie m) {
  const bool negatif = m.dixMilliemes < 0;
  const auto grandeur = negatif ? 0 - static_cast<std::uint64_t>(m.dixMilliemes)
                                : static_cast<std::uint64_t>(m.dixMilliemes);
  std::string resultat = (negatif ? "-" : "") + std::to_string(grandeur / kEchelleMonnaie);
  std::string decimales = std::to_string(grandeur % kEchelleMonnaie + kEchelleMonnaie).substr(1);
  while (!decimales.empty() && decimales.back() == '0') decimales.pop_back();
  if (!decimales.empty()) resultat += "." + decimales;
  return resultat;
}

// Rounded half to even, in integers.
std::int64_t entierDeMonnaie(Monnaie m) {
  std::int64_t q = m.dixMilliemes / kEchelleMonnaie;
  const std::int64_t r = m.dixMilliemes % kEchelleMonnaie;
  const std::int64_t moitie = kEchelleMonnaie / 2;
  if (r > moitie || (r == moitie && q % 2 != 0)) ++q;
  if (r < -moitie || (r == -moitie && q % 2 != 0)) --q;
  return q;
}

bool estChiffre(char c) { return c >= '0' && c <= '9'; }

// A decimal number as its significant digits (no zero at either end; none
// for 0) times a power of ten.
struct Decimal {
  bool negatif = false;
  std::string chiffres;
  std::int64_t exposant = 0;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

std::optional<Decimal> decimalDe(std::string_view texte) {
  const std::string t = text::trim(texte);
  Decimal d;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.negatif = t[i++] == '-';
  bool vu = false;
  while (i < t.size() && estChiffre(t[i])) {
    d.chiffres += t[i++];
    vu = true;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && estChiffre(t[i])) {
      d.chiffres += t[i++];
      --d.exposant;
      vu = true;
    }
  }
  if (!vu) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negatif = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negatif = t[i++] == '-';
    const std::size_t debut = i;
    // Beyond this a number is 0 or out of every range whatever its digits.
    constexpr std::int64_t kExposantMax = 100000;
    std::int64_t exposant = 0;
    while (i < t.size() && estChiffre(t[i])) {
      exposant = std::min(exposant * 10 + (t[i++] - '0'), kExposantMax);
    }
    if (i == debut) return std::nullopt;
    d.exposant += negatif ? -exposant : exposant;
  }
  if (i != t.size()) return std::nullopt;
  const std::size_t premier = d.chiffres.find_first_not_of('0');
  if (premier == std::string::npos) return Decimal{};
  const std::size_t dernier = d.chiffres.find_last_not_of('0');
  d.exposant += static_cast<std::int64_t>(d.chiffres.size() - 1 - dernier);
  d.chiffres = d.chiffres.substr(premier, dernier + 1 - premier);
  return d;
}

}  // namespace

std::optional<Monnaie> monnaieDe(std::string_view texte) {
  const std::optional<Decimal> d = decimalDe(texte);
  if (!d) return std::nullopt;
  // The digits of the amount in ten-thousandths, then the first one dropped.
  const std::int64_t gardes = static_cast<std::int64_t>(d->chiffres.size()) + d->exposant + 4;
  const std::uint64_t limite = d->negatif ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t n = 0;
  for (std::int64_t k = 0; k < gardes; ++k) {
    const auto rang = static_cast<std::size_t>(k);
    const auto c =
        static_cast<std::uint64_t>(rang < d->chiffres.size() ? d->chiffres[rang] - '0' : 0);
    if (n > (limite - c) / 10) depassement();
    n = n * 10 + c;
  }
  const auto premierOte = static_cast<std::size_t>(std::max<std::int64_t>(gardes, 0));
  if (gardes >= 0 && premierOte < d->chiffres.size()) {
    const char premier = d->chiffres[premierOte];
    const bool apres = premierOte + 1 < d->chiffres.size();  // the last digit is not 0
    if (premier > '5' || (premier == '5' && (apres || n % 2 == 1))) {
      if (n >= limite) depassement();
      ++n;
    }
  }
  Monnaie m;
  if (!d->negatif) {
    m.dixMilliemes = static_cast<std::int64_t>(n);
  } else if (n == limite) {
    m.dixMilliemes = std::numeric_limits<std::int64_t>::min();
  } else {
    m.dixMilliemes = -static_cast<std::int64_t>(n);
  }
  return m;
}

std::optional<double> doubleExactDe(std::string_view texte) {
  const std::optional<Decimal> d = decimalDe(texte);
  const std::optional<double> n = text::parseNumber(texte);
  if (!d || !n || !std::isfinite(*n)) return std::nullopt;
  std::optional<Decimal> relu = decimalDe(texteDecimal(*n, false));
  // -0 reads as 0.
  if (relu && relu->chiffres.empty()) relu->negatif = false;
  return relu == d ? n : std::nullopt;
}

Date dateDe(int annee, int mois, int jour, int heure, int minute, int seconde) {
  const std::int64_t total =
      static_cast<std::int64_t>(heure) * 3600 + static_cast<std::int64_t>(minute) * 60 + seconde;
  const std::int64_t j = jourDe(annee, mois, jour) + divBas(total, kSecondesParJour);
  if (j < kPremierJour || j > kDernierJour)
    raiseError(5, "Argument ou appel de procédure incorrect");
  return composer(j, static_cast<double>(modBas(total, kSecondesParJour)));
}

PartiesDate partiesDe(Date d) {
  if (!dansPlage(d.jours)) depassement();
  const double entier = std::trunc(d.jours);
  auto jour = static_cast<std::int64_t>(entier);
  auto secondes =
      static_cast<std::int64_t>(std::llround(std::fabs(d.jours - entier) * kSecondesParJour));
  if (secondes >= kSecondesParJour) {
    secondes -= kSecondesParJour;
    ++jour;
  }
  const std::chrono::year_month_day ymd{kOrigine + std::chrono::days{jour}};
  return PartiesDate{static_cast<int>(ymd.year()),
                     static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())),
                     static_cast<int>(secondes / 3600),
                     static_cast<int>(secondes / 60 % 60),
                     static_cast<int>(secondes % 60),
                     static_cast<int>(modBas(jour + 6, 7) + 1)};
}

std::optional<Date> dateIso(std::string_view texte) {
  const std::string t = text::trim(texte);
  const std::string_view s = t;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const auto annee = chiffres(s, 0, 4), mois = chiffres(s, 5, 2), jour = chiffres(s, 8, 2);
  if (!annee || !mois || !jour || *annee < 100) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{*annee},
                                        std::chrono::month{static_cast<unsigned>(*mois)},
                                        std::chrono::day{static_cast<unsigned>(*jour)}};
  if (!ymd.ok()) return std::nullopt;
  const std::int64_t j = (std::chrono::sys_days{ymd} - kOrigine).count();
  if (s.size() == 10) return composer(j, 0);
  if (s.size() < 19 || s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
  const auto h = chiffres(s, 11, 2), mi = chiffres(s, 14, 2), se = chiffres(s, 17, 2);
  if (!h || !mi || !se || *h > 23 || *mi > 59 || *se > 59) return std::nullopt;
  double fraction = 0;
  if (s.size() > 19) {
    // Servers may add fractions of a second ("10:00:00.000").
    if (s[19] != '.' || s.size() == 20) return std::nullopt;
    double poids = 0.1;
    for (std::size_t i = 20; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      fraction += (s[i] - '0') * poids;
      poids /= 10;
    }
  }
  return composer(j, *h * 3600.0 + *mi * 60.0 + *se + fraction);
}

std::string texteIso(Date d) {
  const PartiesDate p = partiesDe(d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.annee, p.mois, p.jour, p.heure,
                p.minute, p.seconde);
  return buf;
}

Date maintenant() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return dateDe(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
}

double Valeur::enDouble() const {
  double resultat = 0;
  if (estEntier()) {
    resultat = static_cast<double>(std::get<std::int64_t>(v_));
  } else if (estReel()) {
    resultat = std::get<double>(v_);
  } else if (estDate()) {
    resultat = std::get<Date>(v_).jours;
  } else if (estMonnaie()) {
    resultat = static_cast<double>(std::get<Monnaie>(v_).dixMilliemes) /
               static_cast<double>(kEchelleMonnaie);
  } else if (estTexte()) {
    const auto n = text::parseNumber(std::get<std::string>(v_));
    if (!n) typeIncompatible();
    resultat = *n;
  } else if (estBinaire()) {
    typeIncompatible();
  }
  return resultat;
}

std::int64_t Valeur::enEntier() const {
  std::int64_t resultat = 0;
  if (estEntier()) {
    resultat = std::get<std::int64_t>(v_);
  } else if (estMonnaie()) {
    resultat = entierDeMonnaie(std::get<Monnaie>(v_));
  } else if (!(estTexte() && entierExact(std::get<std::string>(v_), resultat)) && !estNull()) {
    // Rounded half to even, as the product's programs round.
    const double arrondi = std::nearbyint(enDouble());
    if (!std::isfinite(arrondi) || arrondi < -9223372036854775808.0 ||
        arrondi >= 9223372036854775808.0) {
      depassement();
    }
    resultat = static_cast<std::int64_t>(arrondi);
  }
  return resultat;
}

std::string Valeur::enTexte() const {
  std::string resultat;
  if (estEntier()) {
    resultat = std::to_string(std::get<std::int64_t>(v_));
  } else if (estReel()) {
    resultat = text::formatNumber(std::get<double>(v_));
  } else if (estMonnaie()) {
    resultat = texteMonnaie(std::get<Monnaie>(v_));
  } else if (estTexte()) {
    resultat = std::get<std::string>(v_);
  } else if (estDate()) {
    resultat = texteIso(std::get<Date>(v_));
    if (resultat.ends_with(" 00:00:00")) resultat.resize(10);
  } else if (estBinaire()) {
    typeIncompatible();
  }
  return resultat;
}

Date Valeur::enDate() const {
  Date resultat;
  if (estDate()) {
    resultat = std::get<Date>(v_);
  } else if (estNombre()) {
    resultat = Date{enDouble()};
    if (!dansPlage(resultat.jours)) depassement();
  } else if (estTexte()) {
    const auto d = dateIso(std::get<std::string>(v_));
    if (!d) typeIncompatible();
    resultat = *d;
  } else if (estBinaire()) {
    typeIncompatible();
  }
  return resultat;
}

Monnaie Valeur::enMonnaie() const {
  Monnaie resultat;
  if (estMonnaie()) {
    resultat = std::get<Monnaie>(v_);
  } else if (estEntier()) {
    const std::int64_t n = std::get<std::int64_t>(v_);
    if (n > std::numeric_limits<std::int64_t>::max() / kEchelleMonnaie ||
        n < std::numeric_limits<std::int64_t>::min() / kEchelleMonnaie) {
      depassement();
    }
    resultat.dixMilliemes = n * kEchelleMonnaie;
  } else if (estReel() || estDate()) {
    const double d = enDouble();
    if (!std::isfinite(d)) depassement();
    resultat = *monnaieDe(texteDecimal(d, true));
  } else if (estTexte()) {
    const auto m = monnaieDe(std::get<std::string>(v_));
    if (!m) typeIncompatible();
    resultat = *m;
  } else if (estBinaire()) {
    typeIncompatible();
  }
  return resultat;
}

}  // namespace regen::db
