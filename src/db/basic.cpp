/*
 * Implements the Basic runtime's reading and conversion rules. Helpers split a text into groups of
 * digits, which become a time of day (secondesDe), a calendar day (jourDe), or both (lisDate). The
 * public conversions go through nombreDe, booleenDe, dateDe and texteDe, then add the language's
 * errors: null raises 94, a wrong kind raises 13, an out-of-range value raises 6. The date
 * arithmetic turns a Date into a day number plus the seconds of that day (Instant), and uses floor
 * division so that dates before the zero day still get seconds in 0 to 86399. The string functions
 * count characters through the text helpers.
 */
#include "db/basic.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db::basic {

namespace {

constexpr std::int64_t kSecondesParJour = 86400;
constexpr std::int64_t kSecondesParHeure = 3600;
constexpr std::int64_t kSecondesParMinute = 60;
constexpr int kJoursParSemaine = 7;
constexpr int kMoisParAn = 12;
constexpr int kMoisParTrimestre = 3;
constexpr int kHeuresParDemiJournee = 12;
// Two-digit years as the language reads them: 00 to 29 in this century.
constexpr int kPivotSiecle = 30;
// A year read from a text or built by DateSerial or DateAdd must lie within kAnneeMin to
// kAnneeMax; otherwise it is no date (lisDate) or raises 5.
constexpr int kAnneeMin = 100;
constexpr int kAnneeMax = 9999;
// Beyond these counts a result leaves the dates' range anyway.
constexpr double kNombreMaxDateAdd = 1e12;
// The zero day, 1899-12-30, and the range of the product's dates in days.
constexpr double kPremierJour = -657435;
// An upper bound that is never reached: dateDe accepts a number strictly between kPremierJour and
// this value.
constexpr double kApresDernierJour = 2958466;
// A group of digits of a date text: a day, a month, a year of up to 4 digits.
constexpr std::size_t kChiffresMax = 4;
// Hours, minutes and seconds take at most two digits, so "123:00" is not a time.
constexpr std::size_t kChiffresHeureMax = 2;

bool estChiffre(char c) { return c >= '0' && c <= '9'; }

bool estBlanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The groups of digits of `texte` separated by one character of
// `separateurs`, each of 1 to `max` digits; nothing when anything else
// appears.
struct Groupe {
  int valeur;
  // The number of digits actually read, so a year like "0024" counts as four digits and is not a
  // two-digit year.
  std::size_t chiffres;
};

std::optional<std::vector<Groupe>> groupes(std::string_view texte, std::string_view separateurs,
                                           std::size_t max) {
  // Each pass reads up to max digits, then requires either the end of the text or exactly one
  // separator. For example, "12/05/2024" with "/-." and 4 gives {12,2}, {5,2}, {2024,4}. "1//2",
  // "1/2/" and "12345" are all rejected. A group ended by a separator at the very end leaves i ==
  // size, so the next pass reads no digit and fails.
  std::vector<Groupe> g;
  bool valide = !texte.empty();
  std::size_t i = 0;
  while (valide && i <= texte.size()) {
    std::size_t j = i;
    int valeur = 0;
    while (j < texte.size() && estChiffre(texte[j]) && j - i < max) {
      valeur = valeur * 10 + (texte[j++] - '0');
    }
    valide = j > i && (j == texte.size() || separateurs.find(texte[j]) != std::string_view::npos);
    g.push_back(Groupe{valeur, j - i});
    // After the last group j == size, so i moves past the end and the loop ends.
    i = j + 1;
  }
  return valide ? std::optional(g) : std::nullopt;
}

// Seconds of the day of "h:m[:s]" with an optional AM or PM.
std::optional<std::int64_t> secondesDe(std::string_view texte) {
  // AM or PM is matched only after upper-casing and trimming, so "10:15pm", "10:15 PM" and "10:15
  // pm" all read the same way.
  std::string t = text::upper(text::trim(texte));
  bool douze = false, apresMidi = false;
  if (t.ends_with("AM") || t.ends_with("PM")) {
    douze = true;
    apresMidi = t.ends_with("PM");
    t = text::trim(t.substr(0, t.size() - 2));
  }
  const auto g = groupes(t, ":", kChiffresHeureMax);
  std::optional<std::int64_t> secondes;
  if (g && (g->size() == 2 || g->size() == 3)) {
    int h = (*g)[0].valeur;
    const int mi = (*g)[1].valeur;
    const int s = g->size() == 3 ? (*g)[2].valeur : 0;
    // Validity is checked on the hour as written, before the 12-hour conversion: "12:00 AM" passes
    // and becomes 0, while "13:00 PM" is rejected.
    const bool heureValide = douze ? h <= kHeuresParDemiJournee : h < 24;
    // For example, "12:30 PM" gives h = 12 % 12 + 12 = 12, so 12*3600 + 30*60 = 45000 seconds.
    // "12:30 AM" gives 1800.
    if (douze) h = h % kHeuresParDemiJournee + (apresMidi ? kHeuresParDemiJournee : 0);
    if (heureValide && mi < 60 && s < 60) {
      secondes = h * kSecondesParHeure + mi * kSecondesParMinute + s;
    }
  }
  return secondes;
}

int dernierJour(int annee, int mois) {
  // The std::chrono calendar supplies month lengths and leap years: dernierJour(2024, 2) is 29.
  const std::chrono::year_month_day_last fin{
      std::chrono::year{annee},
      std::chrono::month_day_last{std::chrono::month{static_cast<unsigned>(mois)}}};
  return static_cast<int>(static_cast<unsigned>(fin.day()));
}

std::optional<Date> jourDe(std::string_view texte, OrdreDate ordre, std::int64_t secondes) {
  const auto g = groupes(texte, "/-.", kChiffresMax);
  std::optional<Date> d;
  if (g && g->size() == 3) {
    // A first group of three or four digits always makes the text year-first, whatever ordre says.
    // "2024/05/12" therefore reads the same under every order.
    const bool anDevant = (*g)[0].chiffres >= 3 || ordre == OrdreDate::kAnMoisJour;
    const std::array<std::size_t, 3> place =  // year, month, day
        anDevant                          ? std::array<std::size_t, 3>{0, 1, 2}
        : ordre == OrdreDate::kMoisJourAn ? std::array<std::size_t, 3>{2, 0, 1}
                                          : std::array<std::size_t, 3>{2, 1, 0};
    const Groupe an = (*g)[place[0]];
    const int annee =
        an.chiffres <= 2 ? an.valeur + (an.valeur < kPivotSiecle ? 2000 : 1900) : an.valeur;
    const int mois = (*g)[place[1]].valeur;
    const int jour = (*g)[place[2]].valeur;
    // The day is checked against the month's real length, so "31/04/2024" and "29/02/2023" are no
    // dates.
    if (annee >= kAnneeMin && annee <= kAnneeMax && mois >= 1 && mois <= kMoisParAn && jour >= 1 &&
        jour <= dernierJour(annee, mois)) {
      // The seconds of the time part go in as the seconds argument, with hours and minutes left at
      // 0.
      d = regen::dateDe(annee, mois, jour, 0, 0, static_cast<int>(secondes));
    }
  }
  return d;
}

std::int64_t divBas(std::int64_t a, std::int64_t b) {
  // Floor division. C++ division truncates toward zero, so one is taken off when there is a
  // remainder and the signs differ: divBas(-1, 12) is -1, not 0, and divBas(-90000, 86400) is -2.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// A date as its day number and the seconds of that day.
struct Instant {
  std::int64_t jour;
  std::int64_t seconde;
  PartiesDate p;
  // Total seconds since the zero day. Subtracting two of these gives exact differences, even
  // across days.
  std::int64_t secondes() const { return jour * kSecondesParJour + seconde; }
};

Instant instantDe(Date d) {
  const PartiesDate p = partiesDe(d);
  // The day number is rebuilt from the calendar parts alone, so the time part of d is dropped from
  // jour and kept only in seconde.
  return Instant{static_cast<std::int64_t>(regen::dateDe(p.annee, p.mois, p.jour).jours),
                 p.heure * kSecondesParHeure + p.minute * kSecondesParMinute + p.seconde, p};
}

std::string intervalleDe(std::string_view intervalle) {
  std::string iv = text::lower(text::trim(intervalle));
  // An interval of blanks only is reported differently from an unknown one.
  if (iv.empty()) raiseError(errnum::kArgument, "1er paramètre à blanc");
  return iv;
}

[[noreturn]] void intervalleInconnu(std::string_view iv) {
  erreurArgument("intervalle " + std::string(iv));
}

std::size_t longueur(std::int64_t n) {
  // Negative lengths raise 5 instead of wrapping around to a huge size_t.
  if (n < 0) erreurArgument("longueur négative");
  return static_cast<std::size_t>(n);
}

}  // namespace

void erreurArgument(std::string_view detail) {
  raiseError(errnum::kArgument, "Argument ou appel de procédure incorrect" +
                                    (detail.empty() ? "" : " : " + std::string(detail)));
}
void erreurType(std::string_view detail) {
  raiseError(errnum::kTypeIncompatible,
             "Type incompatible" + (detail.empty() ? "" : " : " + std::string(detail)));
}
void erreurNull() { raiseError(errnum::kNullIncorrect, "Utilisation incorrecte de Null"); }
void erreurDepassement() { raiseError(errnum::kDepassement, "Dépassement de capacité"); }

OrdreDate ordreDe(std::string_view dateCourte) {
  // findNoCase gives npos when a letter is missing, and npos compares greater than every position.
  // For example, "dd/MM/yyyy" gives d 0, m 3, y 6, which is day first. "M/d/yyyy" puts month
  // before day. "yy/MM/dd" puts the year before both.
  const std::size_t j = text::findNoCase(dateCourte, "d");
  const std::size_t m = text::findNoCase(dateCourte, "m");
  const std::size_t a = text::findNoCase(dateCourte, "y");
  OrdreDate ordre = OrdreDate::kJourMoisAn;
  if (a < j && a < m) {
    ordre = OrdreDate::kAnMoisJour;
  } else if (m < j) {
    ordre = OrdreDate::kMoisJourAn;
  }
  return ordre;
}

std::optional<Date> lisDate(std::string_view texte, OrdreDate ordre) {
  const std::string t = text::trim(texte);
  // Only the text before the first blank or tab is the date. Whatever follows is read as a time.
  const std::size_t blanc = t.find_first_of(" \t");
  const std::string_view partieJour = std::string_view(t).substr(0, blanc);
  std::optional<Date> d;
  // A colon in the first part means the whole text is a time alone, placed on day 0.
  if (partieJour.find(':') != std::string_view::npos) {
    const auto s = secondesDe(t);
    // The time becomes a fraction of a day: 45000 seconds gives 45000 / 86400 = 0.520833...
    if (s) d = Date{static_cast<double>(*s) / kSecondesParJour};
  } else {
    // With no blank there is no time part, so the day is built at 0 seconds. A time part that does
    // not read makes the whole text fail.
    const auto s = blanc == std::string::npos ? std::optional<std::int64_t>(0)
                                              : secondesDe(std::string_view(t).substr(blanc));
    if (s) d = jourDe(partieJour, ordre, *s);
  }
  return d;
}

double Val(std::string_view texte) {
  std::string lu;
  bool point = false, exposant = false, signeExposant = false, fini = false;
  // Blanks are skipped anywhere, not only at the start, so " 1 2.5" reads as 12.5.
  for (std::size_t i = 0; i < texte.size() && !fini; ++i) {
    const char c = texte[i];
    if (estBlanc(c)) continue;
    // A sign is taken only before anything else has been read. A later sign ends the number,
    // unless it follows the exponent letter.
    if ((c == '-' || c == '+') && lu.empty()) {
      lu += c;
    } else if (estChiffre(c) || ((c == '-' || c == '+') && signeExposant)) {
      // A digit, or the sign just after the exponent's letter.
      lu += c;
      signeExposant = false;
    } else if (c == '.' && !point && !exposant) {
      lu += c;
      point = true;
    } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && !exposant &&
               lu.find_first_of("0123456789") != std::string::npos) {
      lu += 'e';
      exposant = true;
      signeExposant = true;
    } else {
      fini = true;
    }
  }
  // Trailing characters that cannot end a number are stripped: "12e" becomes "12", "-3." becomes
  // "-3", and "1.5e+" becomes "1.5". Worked example: "  -3.5D2xyz" collects "-3.5e2", which reads
  // as -350.
  while (!lu.empty() && std::string_view("e+-.").find(lu.back()) != std::string_view::npos) {
    lu.pop_back();
  }
  const auto n = text::parseNumber(lu);
  // A number beyond a double's range, such as "1e999", raises 6 instead of returning infinity.
  if (n && !std::isfinite(*n)) erreurDepassement();
  return n ? *n : 0;
}

double arrondiPair(double v, int chiffres) {
  const double echelle = std::pow(10.0, chiffres);
  // std::nearbyint rounds in the current rounding mode, which by default is to nearest, ties to
  // even: 2.5 gives 2 and 3.5 gives 4. With decimals, arrondiPair(0.125, 2) rounds 12.5 to 12,
  // giving 0.12, subject to the binary value of the scaled product.
  return chiffres == 0 ? std::nearbyint(v) : std::nearbyint(v * echelle) / echelle;
}

std::optional<double> nombreDe(const Valeur& v, const ConventionsFormat& c) {
  std::optional<double> n;
  if (v.estNombre()) {
    n = v.enDouble();
  } else if (v.estDate()) {
    n = std::get<Date>(v.brut()).jours;
  } else if (v.estTexte()) {
    // A text is read with the first character of the workstation's decimal separator, or "." when
    // none is set. "1,5" therefore reads only where the separator is ",".
    n = text::parseNumber(std::get<std::string>(v.brut()),
                          c.sepDecimal.empty() ? '.' : c.sepDecimal[0]);
  }
  // Non-finite results count as not a number, so no conversion ever returns infinity or NaN.
  if (n && !std::isfinite(*n)) n.reset();
  return n;
}

std::optional<bool> booleenDe(const Valeur& v, const ConventionsFormat& c) {
  std::optional<bool> b;
  // Numbers come first: "0" and "0.0" are false, and "2" is true. The words are only tried when
  // the text is not numeric.
  const auto n = nombreDe(v, c);
  if (n) {
    b = *n != 0;
  } else if (v.estTexte()) {
    const std::string t = text::trim(std::get<std::string>(v.brut()));
    if (text::equalsNoCase(t, "True") || text::equalsNoCase(t, "Vrai")) b = true;
    if (text::equalsNoCase(t, "False") || text::equalsNoCase(t, "Faux")) b = false;
  }
  return b;
}

std::optional<Date> dateDe(const Valeur& v, const ConventionsFormat& c) {
  std::optional<Date> d;
  if (v.estDate()) {
    d = std::get<Date>(v.brut());
  } else if (v.estTexte()) {
    d = lisDate(std::get<std::string>(v.brut()), ordreDe(c.dateCourte));
  } else {
    const auto n = nombreDe(v, c);
    // A number is a date only strictly inside the bounds. Outside them dateDe gives nothing, and
    // CDate raises 13.
    if (n && *n > kPremierJour && *n < kApresDernierJour) d = Date{*n};
  }
  return d;
}

std::string texteDe(const Valeur& v, const ConventionsFormat& c) {
  std::string t;
  if (v.estDate()) {
    t = texteDateGenerale(std::get<Date>(v.brut()), c);
  } else if (v.estReel()) {
    // Reals go through the general numeric format, whatever the workstation's decimal separator.
    t = text::formatNumber(std::get<double>(v.brut()));
  } else if (!v.estNull() && !v.estBinaire()) {
    t = v.enTexte();
  }
  return t;
}

double CDbl(const Valeur& v, const ConventionsFormat& c) {
  if (v.estNull()) erreurNull();
  const auto n = nombreDe(v, c);
  if (!n) erreurType();
  return *n;
}

std::int64_t entierDe(const Valeur& v, const ConventionsFormat& c, std::int64_t min,
                      std::int64_t max) {
  // Rounding happens before the range check, so CInt(32767.4) gives 32767, while CInt(32767.5)
  // rounds to 32768 and raises 6. CInt(-2.5) gives -2.
  const double r = arrondiPair(CDbl(v, c));
  if (r < static_cast<double>(min) || r > static_cast<double>(max)) erreurDepassement();
  return static_cast<std::int64_t>(r);
}

std::int16_t CInt(const Valeur& v, const ConventionsFormat& c) {
  return static_cast<std::int16_t>(entierDe(v, c, std::numeric_limits<std::int16_t>::min(),
                                            std::numeric_limits<std::int16_t>::max()));
}

std::int32_t CLng(const Valeur& v, const ConventionsFormat& c) {
  return static_cast<std::int32_t>(entierDe(v, c, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max()));
}

bool CBool(const Valeur& v, const ConventionsFormat& c) {
  if (v.estNull()) erreurNull();
  const auto b = booleenDe(v, c);
  if (!b) erreurType();
  return *b;
}

std::string CStr(const Valeur& v, const ConventionsFormat& c) {
  if (v.estNull()) erreurNull();
  return texteDe(v, c);
}

Date CDate(const Valeur& v, const ConventionsFormat& c) {
  if (v.estNull()) erreurNull();
  const auto d = dateDe(v, c);
  // Only a text is quoted in the error detail. Other kinds raise 13 with no detail.
  if (!d) erreurType(v.estTexte() ? "date attendue : " + std::get<std::string>(v.brut()) : "");
  return *d;
}

Valeur CVDate(const Valeur& v, const ConventionsFormat& c) {
  return v.estNull() ? Valeur() : Valeur(CDate(v, c));
}

Date DateSerial(std::int64_t annee, std::int64_t mois, std::int64_t jour) {
  // Beyond these the result leaves the dates' range anyway.
  constexpr std::int64_t kAnsMax = 100000, kMoisMax = kAnsMax * kMoisParAn,
                         kJoursMax = kAnsMax * 400;
  // The bounds are checked first, so the month arithmetic below cannot overflow 64 bits. Beyond
  // them no date could result.
  if (std::llabs(annee) > kAnsMax || std::llabs(mois) > kMoisMax || std::llabs(jour) > kJoursMax) {
    erreurArgument("DateSerial");
  }
  const std::int64_t an =
      annee >= 0 && annee < 100 ? annee + (annee < kPivotSiecle ? 2000 : 1900) : annee;
  const std::int64_t moisTotal = an * kMoisParAn + mois - 1;
  // Months out of range carry into the year by floor division. DateSerial(2023, 14, 1): 2023*12 +
  // 13 = 24289, and divBas(24289, 12) = 2024, so the month is 24289 - 24288 + 1 = 2.
  // DateSerial(2023, 0, 1) gives December 2022.
  const std::int64_t anFinal = divBas(moisTotal, kMoisParAn);
  if (anFinal < kAnneeMin || anFinal > kAnneeMax) erreurArgument("date hors limites");
  // The day goes to regen::dateDe unchanged, after the year and month have been normalized here.
  return regen::dateDe(static_cast<int>(anFinal),
                       static_cast<int>(moisTotal - anFinal * kMoisParAn) + 1,
                       static_cast<int>(jour));
}

Date DateAdd(std::string_view intervalle, double nombre, Date d) {
  const std::string iv = intervalleDe(intervalle);
  if (!std::isfinite(nombre) || std::fabs(nombre) > kNombreMaxDateAdd) erreurArgument("DateAdd");
  // The count is rounded half to even first, so DateAdd("d", 2.5, d) adds 2 days.
  const auto k = static_cast<std::int64_t>(arrondiPair(nombre));
  const Instant i = instantDe(d);
  const PartiesDate& p = i.p;
  Date r;
  if (iv == "yyyy" || iv == "q" || iv == "m") {
    const std::int64_t pas = iv == "yyyy" ? kMoisParAn : iv == "q" ? kMoisParTrimestre : 1;
    const std::int64_t mois =
        static_cast<std::int64_t>(p.annee) * kMoisParAn + (p.mois - 1) + k * pas;
    const std::int64_t annee = divBas(mois, kMoisParAn);
    if (annee < kAnneeMin || annee > kAnneeMax) erreurArgument("date hors limites");
    const int m = static_cast<int>(mois - annee * kMoisParAn) + 1;
    // The day is clamped to the target month's last day, and the time of day is kept. For example,
    // 2024-01-31 plus 1 "m" gives month 24289, which is February 2024, and day min(31, 29) = 29.
    r = regen::dateDe(static_cast<int>(annee), m,
                      std::min(p.jour, dernierJour(static_cast<int>(annee), m)), p.heure, p.minute,
                      p.seconde);
  } else {
    std::int64_t secondes = 0;
    // "y" (day of year) and "w" (weekday) both add whole days, like "d".
    if (iv == "d" || iv == "y" || iv == "w") {
      secondes = k * kSecondesParJour;
    } else if (iv == "ww") {
      secondes = k * kJoursParSemaine * kSecondesParJour;
    } else if (iv == "h") {
      secondes = k * kSecondesParHeure;
    } else if (iv == "n") {
      secondes = k * kSecondesParMinute;
    } else if (iv == "s") {
      secondes = k;
    } else {
      intervalleInconnu(iv);
    }
    // Everything else is added as seconds to the Instant's total, then split again with floor
    // division. 23:00 plus 2 "h" therefore lands at 01:00 the next day, and a negative total still
    // gives seconds of the day from 0 to 86399.
    const std::int64_t total = i.secondes() + secondes;
    const std::int64_t jour = divBas(total, kSecondesParJour);
    if (!dateDansPlage(static_cast<double>(jour))) erreurArgument("date hors limites");
    // Days from the zero day, then the calendar parts of that day.
    const PartiesDate q = partiesDe(Date{static_cast<double>(jour)});
    r = regen::dateDe(q.annee, q.mois, q.jour, 0, 0,
                      static_cast<int>(total - jour * kSecondesParJour));
  }
  return r;
}

std::int64_t DateDiff(std::string_view intervalle, Date d1, Date d2) {
  const std::string iv = intervalleDe(intervalle);
  const Instant i1 = instantDe(d1);
  const Instant i2 = instantDe(d2);
  std::int64_t r = 0;
  if (iv == "yyyy") {
    // Only the calendar fields are compared, so 31/12/2023 to 01/01/2024 counts 1 "yyyy" and 1
    // "m", even though a single day passes.
    r = i2.p.annee - i1.p.annee;
  } else if (iv == "q") {
    // Quarters are numbered from year 0 as year*4 + quarter, so crossing from Q4 into Q1 of the
    // next year counts 1.
    r = (i2.p.annee * 4 + (i2.p.mois - 1) / kMoisParTrimestre) -
        (i1.p.annee * 4 + (i1.p.mois - 1) / kMoisParTrimestre);
  } else if (iv == "m") {
    r = (i2.p.annee * kMoisParAn + i2.p.mois) - (i1.p.annee * kMoisParAn + i1.p.mois);
  } else if (iv == "d" || iv == "y") {
    r = i2.jour - i1.jour;
  } else if (iv == "w") {
    // C++ division truncates toward zero: 13 days gives 1 week and -13 days gives -1.
    r = (i2.jour - i1.jour) / kJoursParSemaine;
  } else if (iv == "ww") {
    // The Sundays that start each date's week.
    r = ((i2.jour - (i2.p.jourSemaine - 1)) - (i1.jour - (i1.p.jourSemaine - 1))) /
        kJoursParSemaine;
  } else if (iv == "h") {
    // Both instants are floored to whole hours before subtracting, so 10:59 to 11:01 counts 1 "h",
    // and 11:00 to 11:59 counts 0.
    r = divBas(i2.secondes(), kSecondesParHeure) - divBas(i1.secondes(), kSecondesParHeure);
  } else if (iv == "n") {
    r = divBas(i2.secondes(), kSecondesParMinute) - divBas(i1.secondes(), kSecondesParMinute);
  } else if (iv == "s") {
    r = i2.secondes() - i1.secondes();
  } else {
    intervalleInconnu(iv);
  }
  return r;
}

std::int64_t DatePart(std::string_view intervalle, Date d) {
  const std::string iv = intervalleDe(intervalle);
  const PartiesDate p = partiesDe(d);
  std::int64_t r = 0;
  if (iv == "yyyy") {
    r = p.annee;
  } else if (iv == "q") {
    r = (p.mois - 1) / kMoisParTrimestre + 1;
  } else if (iv == "m") {
    r = p.mois;
  } else if (iv == "y") {
    // The day of the year is the day number minus that of 1 January, plus one, so 1 January is 1
    // and 31 December of a leap year is 366.
    r = static_cast<std::int64_t>(regen::dateDe(p.annee, p.mois, p.jour).jours -
                                  regen::dateDe(p.annee, 1, 1).jours) +
        1;
  } else if (iv == "d") {
    r = p.jour;
  } else if (iv == "w") {
    r = p.jourSemaine;
  } else if (iv == "h") {
    r = p.heure;
  } else if (iv == "n") {
    r = p.minute;
  } else if (iv == "s") {
    r = p.seconde;
  } else {
    intervalleInconnu(iv);
  }
  return r;
}

std::int64_t Len(std::string_view texte) { return static_cast<std::int64_t>(text::length(texte)); }

std::string Left(std::string_view texte, std::int64_t n) { return text::left(texte, longueur(n)); }

std::string Right(std::string_view texte, std::int64_t n) {
  return text::right(texte, longueur(n));
}

std::string Mid(std::string_view texte, std::int64_t debut, std::optional<std::int64_t> n) {
  if (debut < 1) erreurArgument("Mid");
  // debut counts characters from 1. A missing n means up to the end of the text.
  return text::mid(texte, static_cast<std::size_t>(debut - 1),
                   n ? longueur(*n) : std::string_view::npos);
}

std::int64_t InStr(std::int64_t debut, std::string_view texte, std::string_view cherche,
                   bool sansCasse) {
  if (debut < 1) erreurArgument("InStr");
  std::int64_t r = 0;
  // A debut past the text's length answers 0, even for an empty cherche.
  if (debut <= Len(texte)) {
    if (cherche.empty()) {
      r = debut;
    } else {
      // texte is indexed in bytes, so the starting offset is the byte length of the first debut -
      // 1 characters. A byte position found is turned back into a character position through Len
      // of the prefix. For "éa" with debut 2, the start is byte 2, and a match there answers
      // Len("é") + 1 = 2.
      const std::size_t depart = text::left(texte, static_cast<std::size_t>(debut - 1)).size();
      const std::size_t trouve =
          sansCasse ? text::findNoCase(texte, cherche, depart) : texte.find(cherche, depart);
      if (trouve != std::string_view::npos) r = Len(texte.substr(0, trouve)) + 1;
    }
  }
  return r;
}

std::string UCase(std::string_view texte) { return text::upper(texte); }
std::string LCase(std::string_view texte) { return text::lower(texte); }
std::string Trim(std::string_view texte) { return text::trim(texte); }
std::string LTrim(std::string_view texte) { return text::trimLeft(texte); }
std::string RTrim(std::string_view texte) { return text::trimRight(texte); }

}  // namespace regen::db::basic
