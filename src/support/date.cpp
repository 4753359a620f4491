#include "support/date.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {

namespace {

[[noreturn]] void depassement() { raiseError(errnum::kDepassement, "Dépassement de capacité"); }

constexpr std::int64_t kSecondesParJour = 86400;
// 0100-01-01 and 9999-12-31, the range of the product's dates.
constexpr std::int64_t kPremierJour = -657434;
constexpr std::int64_t kDernierJour = 2958465;

const std::chrono::sys_days kOrigine{std::chrono::year{1899} / 12 / 30};

std::int64_t divBas(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
std::int64_t modBas(std::int64_t a, std::int64_t b) { return a - divBas(a, b) * b; }

// Days are counted from the origin; before it, the fraction still runs forward
// from the start of the day (-1.25 is 29 December 1899 at 06:00). A time
// that the double of a far date cannot tell from midnight of the next day
// (23:59:59.999999 in 9999) stays the last double of its own day.
Date composer(std::int64_t jour, double secondes) {
  const double fraction = secondes / static_cast<double>(kSecondesParJour);
  const auto j = static_cast<double>(jour);
  const double fin = jour >= 0 ? j + 1 : j - 1;
  double d = jour >= 0 ? j + fraction : j - fraction;
  if (jour >= 0 ? d >= fin : d <= fin) d = std::nextafter(fin, j);
  return Date{d};
}

std::int64_t jourDe(int annee, int mois, int jour) {
  const std::int64_t m0 = static_cast<std::int64_t>(mois) - 1;
  const std::int64_t an = static_cast<std::int64_t>(annee) + divBas(m0, 12);
  if (an < 100 || an > 9999)
    raiseError(errnum::kArgument, "Argument ou appel de procédure incorrect");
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

}  // namespace

bool dateDansPlage(double jours) {
  return std::isfinite(jours) && jours > static_cast<double>(kPremierJour - 1) &&
         jours < static_cast<double>(kDernierJour + 1);
}

Date dateDe(int annee, int mois, int jour, int heure, int minute, int seconde, int microsecondes) {
  const std::int64_t total =
      static_cast<std::int64_t>(heure) * 3600 + static_cast<std::int64_t>(minute) * 60 + seconde;
  const std::int64_t j = jourDe(annee, mois, jour) + divBas(total, kSecondesParJour);
  if (j < kPremierJour || j > kDernierJour)
    raiseError(errnum::kArgument, "Argument ou appel de procédure incorrect");
  return composer(j, static_cast<double>(modBas(total, kSecondesParJour)) + microsecondes / 1e6);
}

PartiesDate partiesDe(Date d) {
  if (!dateDansPlage(d.jours)) depassement();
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

namespace {

// "HH:MM:SS" with a fraction of a second or not, at the start of `s`: the
// seconds since midnight.
std::optional<double> heureIso(std::string_view s) {
  if (s.size() < 8 || s[2] != ':' || s[5] != ':') return std::nullopt;
  const auto h = chiffres(s, 0, 2), mi = chiffres(s, 3, 2), se = chiffres(s, 6, 2);
  if (!h || !mi || !se || *h > 23 || *mi > 59 || *se > 59) return std::nullopt;
  double fraction = 0;
  if (s.size() > 8) {
    // Servers may add fractions of a second ("10:00:00.000").
    if (s[8] != '.' || s.size() == 9) return std::nullopt;
    double poids = 0.1;
    for (std::size_t i = 9; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      fraction += (s[i] - '0') * poids;
      poids /= 10;
    }
  }
  return *h * 3600.0 + *mi * 60.0 + *se + fraction;
}

}  // namespace

std::optional<Date> dateIso(std::string_view texte) {
  const std::string t = text::trim(texte);
  std::string_view s = t;
  if (s.size() >= 8 && s[2] == ':') {
    const std::optional<double> secondes = heureIso(s);
    return secondes ? std::optional<Date>(composer(0, *secondes)) : std::nullopt;
  }
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const auto annee = chiffres(s, 0, 4), mois = chiffres(s, 5, 2), jour = chiffres(s, 8, 2);
  if (!annee || !mois || !jour || *annee < 100) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{*annee},
                                        std::chrono::month{static_cast<unsigned>(*mois)},
                                        std::chrono::day{static_cast<unsigned>(*jour)}};
  if (!ymd.ok()) return std::nullopt;
  const std::int64_t j = (std::chrono::sys_days{ymd} - kOrigine).count();
  if (s.size() == 10) return composer(j, 0);
  // The product's dates carry no zone: a time marked UTC ("Z") is taken as
  // written; an offset from UTC has no such reading and is no date.
  if (s.size() > 11 && s.back() == 'Z') s.remove_suffix(1);
  if (s[10] != ' ' && s[10] != 'T') return std::nullopt;
  const std::optional<double> secondes = heureIso(s.substr(11));
  return secondes ? std::optional<Date>(composer(j, *secondes)) : std::nullopt;
}

std::string texteIso(Date d) {
  const PartiesDate p = partiesDe(d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.annee, p.mois, p.jour, p.heure,
                p.minute, p.seconde);
  return buf;
}

Date maintenant() { return dateLocale(std::time(nullptr)); }

Date dateLocale(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return dateDe(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
}

}  // namespace regen
