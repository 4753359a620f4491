/*
 * Converts a Valeur between its kinds and reads decimal texts exactly. A decimal text is parsed
 * into its significant digits and a power of ten (decimalDe). From that form, monnaieDe builds
 * ten-thousandths digit by digit with half-to-even rounding, doubleExactDe checks a double's round
 * trip, and monnaieExacte counts decimals. Doubles reach these paths through their shortest
 * decimal form from std::to_chars. The en... conversions dispatch on the held alternative, raising
 * error 13 where no conversion exists and error 6 when a result leaves its range. A null falls
 * through every branch and yields the default result.
 */
#include "db/valeur.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db {

namespace {

// Ten-thousandths per unit: a Monnaie of 12345 is 1.2345.
constexpr std::int64_t kEchelleMonnaie = 10000;

[[noreturn]] void typeIncompatible() { raiseError(errnum::kTypeIncompatible, "Type incompatible"); }
[[noreturn]] void depassement() { raiseError(errnum::kDepassement, "Dépassement de capacité"); }

// An integer text is read exactly, beyond the precision of a double; false
// when the text is not written as an integer.
bool entierExact(std::string_view texte, std::int64_t& resultat) {
  const std::string t = text::trim(texte);
  // std::from_chars accepts a leading '-' but not '+', so a '+' is skipped first; "+-5" keeps its
  // '+' and fails.
  const bool plus = t.size() > 1 && t[0] == '+' && t[1] != '-';
  const char* debut = plus ? t.data() + 1 : t.data();
  const char* fin = t.data() + t.size();
  const auto lu = std::from_chars(debut, fin, resultat);
  // The whole trimmed text must be read: "12abc" or "1e3" is not an integer here, but
  // "99999999999999999999" is one and raises error 6 instead of returning false.
  const bool entier = debut != fin && lu.ptr == fin;
  if (entier && lu.ec == std::errc::result_out_of_range) depassement();
  return entier && lu.ec == std::errc();
}

// The shortest decimal form that reads back as the same double, so that 0.1
// is taken as 0.1 and not as its binary neighbour; in fixed notation, where
// an amount is read from it.
std::string texteDecimal(double d, bool fixe) {
  // The fixed form of any double, from about 1.8e308 (309 digits) down to 5e-324 (over 320
  // characters), fits in 400 characters.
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
  // The magnitude is taken as unsigned so that INT64_MIN, whose negation overflows int64_t, still
  // prints.
  const auto grandeur = negatif ? 0 - static_cast<std::uint64_t>(m.dixMilliemes)
                                : static_cast<std::uint64_t>(m.dixMilliemes);
  std::string resultat = (negatif ? "-" : "") + std::to_string(grandeur / kEchelleMonnaie);
  // Adding 10000 and dropping the first character pads the decimals to four: 305 gives "10305",
  // then "0305". Trailing zeros are then cut, so 15000 prints as "1.5".
  std::string decimales = std::to_string(grandeur % kEchelleMonnaie + kEchelleMonnaie).substr(1);
  while (!decimales.empty() && decimales.back() == '0') decimales.pop_back();
  if (!decimales.empty()) resultat += "." + decimales;
  return resultat;
}

// Rounded half to even, in integers.
std::int64_t entierDeMonnaie(Monnaie m) {
  // Division truncates toward zero and the remainder takes the amount's sign, so each sign has its
  // own test. 35000 (3.5) gives q 3 and r 5000, and odd q rounds to 4; -25000 gives q -2 and r
  // -5000, and stays -2.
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
  // Both ends being stripped of zeros, equal numbers have equal Decimals, which doubleExactDe
  // relies on.
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

std::optional<Decimal> decimalDe(std::string_view texte) {
  const std::string t = text::trim(texte);
  Decimal d;
  std::size_t i = 0;
  // Digits before and after the point go into one string; each fractional digit lowers the
  // exponent, so "-12.34" is 1234, exponent -2, negative.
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
  // At least one digit is needed: ".5" and "5." are numbers, "." and "-" are not.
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
  // Any trailing character, such as a unit or a second point, rejects the whole text.
  if (i != t.size()) return std::nullopt;
  const std::size_t premier = d.chiffres.find_first_not_of('0');
  // Every zero, "-0.000" or "0e9", returns the unsigned zero with no digits.
  if (premier == std::string::npos) return Decimal{};
  const std::size_t dernier = d.chiffres.find_last_not_of('0');
  // Trailing zeros move into the exponent: "12.3400e1" has digits 123400 and exponent -3, and
  // becomes 1234 with exponent -1, that is 123.4.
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
  // A negative amount may reach 2^63 in magnitude (INT64_MIN), a positive one only 2^63 - 1.
  const std::uint64_t limite = d->negatif ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t n = 0;
  // Positions past the significant digits read as zeros: "1e3" (digit 1, exponent 3) keeps 8
  // digits and gives 10000000. When gardes is negative the loop is skipped and n stays 0.
  for (std::int64_t k = 0; k < gardes; ++k) {
    const auto rang = static_cast<std::size_t>(k);
    const auto c =
        static_cast<std::uint64_t>(rang < d->chiffres.size() ? d->chiffres[rang] - '0' : 0);
    // Checked before multiplying, so n never wraps.
    if (n > (limite - c) / 10) depassement();
    n = n * 10 + c;
  }
  const auto premierOte = static_cast<std::size_t>(std::max<std::int64_t>(gardes, 0));
  if (gardes >= 0 && premierOte < d->chiffres.size()) {
    const char premier = d->chiffres[premierOte];
    const bool apres = premierOte + 1 < d->chiffres.size();  // the last digit is not 0
    // Half to even: a dropped digit above 5 rounds up; a 5 rounds up when digits follow it
    // (nonzero, trailing zeros being stripped) or n is odd. "-12.34567" keeps 123456, drops 7 and
    // gives -123457.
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
  // The double is written back in shortest form and reparsed; the Decimals match only when no
  // digit of the text was lost, as "0.10" giving back digit 1, exponent -1.
  std::optional<Decimal> relu = decimalDe(texteDecimal(*n, false));
  // -0 reads as 0.
  if (relu && relu->chiffres.empty()) relu->negatif = false;
  return relu == d ? n : std::nullopt;
}

bool monnaieExacte(const Valeur& v) {
  // Exact when the digits stop at or above 10^-4: 1.2345 has exponent -4 and passes, 1.23456 has
  // exponent -5 and fails.
  std::optional<Decimal> d;
  if (v.estTexte()) {
    d = decimalDe(std::get<std::string>(v.brut()));
  } else if ((v.estReel() || v.estDate()) && std::isfinite(v.enDouble())) {
    // A real or date is judged by its shortest decimal digits, the digits enMonnaie rounds; an
    // infinite or NaN double leaves d empty.
    d = decimalDe(texteDecimal(v.enDouble(), false));
  }
  // Integers and amounts are whole; what is no number is refused, not rounded.
  return !d || d->exposant >= -4;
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
    // A text that parseNumber cannot read raises error 13 rather than reading as 0.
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
    // -2^63 converts exactly but 2^63 does not fit, hence the half-open range; NaN and infinities
    // fail isfinite.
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
    // A date at midnight keeps only its "YYYY-MM-DD" part.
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
    // A number is taken as a day count and checked against the range of dates.
    resultat = Date{enDouble()};
    if (!dateDansPlage(resultat.jours)) depassement();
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
    // The bounds are checked before multiplying by 10000, so the product cannot overflow.
    if (n > std::numeric_limits<std::int64_t>::max() / kEchelleMonnaie ||
        n < std::numeric_limits<std::int64_t>::min() / kEchelleMonnaie) {
      depassement();
    }
    resultat.dixMilliemes = n * kEchelleMonnaie;
  } else if (estReel() || estDate()) {
    const double d = enDouble();
    if (!std::isfinite(d)) depassement();
    // A finite double's fixed text is always a decimal, so monnaieDe yields a value here, or
    // raises error 6; 0.1 becomes exactly 1000.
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
