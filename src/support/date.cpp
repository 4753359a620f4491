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
// from the start of the day (-1.25 is 29 December 1899 at 06:00).
Date composer(std::int64_t jour, double secondes) {
  const double fraction = secondes / static_cast<double>(kSecondesParJour);
  return Date{jour >= 0 ? static_cast<double>(jour) + fraction
                        : static_cast<double>(jour) - fraction};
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

Date dateDe(int annee, int mois, int jour, int heure, int minute, int seconde) {
  const std::int64_t total =
      static_cast<std::int64_t>(heure) * 3600 + static_cast<std::int64_t>(minute) * 60 + seconde;
  const std::int64_t j = jourDe(annee, mois, jour) + divBas(total, kSecondesParJour);
  if (j < kPremierJour || j > kDernierJour)
    raiseError(errnum::kArgument, "Argument ou appel de procédure incorrect");
  return composer(j, static_cast<double>(modBas(total, kSecondesParJour)));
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

Date maintenant() { return dateLocale(std::time(nullptr)); }

Date dateLocale(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return dateDe(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
}

}  // namespace regen
