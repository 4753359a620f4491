/*
 * semaineDe starts from a Sunday-based week count and then corrects it for the way January begins
 * and December ends.
 */
#include "fml/semaine.h"

namespace regen {

namespace {

// Day numbers as partiesDe's jourSemaine gives them, Sunday being 1 and Saturday 7.
constexpr int kDimanche = 1, kMercredi = 4, kVendredi = 6, kSamedi = 7;

int jourSemaine(int annee, int mois, int jour) {
  return db::partiesDe(db::dateDe(annee, mois, jour)).jourSemaine;
}

// Week of the year counted with weeks starting on Sunday, week 1 holding
// 1 January.
int semaineDimanche(int annee, int mois, int jour) {
  const double quantieme = db::dateDe(annee, mois, jour).jours - db::dateDe(annee, 1, 1).jours + 1;
  // Example: when 1 January is a Sunday, 1 January gives (1 + 1 - 2) / 7 + 1 = 1 and 8 January
  // gives 2.
  return (static_cast<int>(quantieme) + jourSemaine(annee, 1, 1) - 2) / 7 + 1;
}

bool finDeSemaine(int jourSem) { return jourSem == kVendredi || jourSem == kSamedi; }

}  // namespace

void semaineDe(db::Date date, std::int16_t& semaine, std::int16_t& annee) {
  db::PartiesDate p = db::partiesDe(date);
  // A Sunday closes the week that began on the Monday before.
  if (p.jourSemaine == kDimanche) p = db::partiesDe(db::dateDe(p.annee, p.mois, p.jour - 1));

  int an = p.annee;
  int no = semaineDimanche(p.annee, p.mois, p.jour);
  // When 1 January is a Friday or Saturday, the days before the first Monday belong to the
  // previous year's last week.
  if (finDeSemaine(jourSemaine(an, 1, 1))) {
    --no;
    if (no == 0) {
      --an;
      no = semaineDimanche(an, 12, 31);
      const int premier = jourSemaine(an, 1, 1);
      if (premier == kDimanche || finDeSemaine(premier)) --no;
    }
  }

  // A December date whose week ends on a Sunday in the next year belongs to week 1 of that year
  // when 31 December falls from Sunday to Wednesday.
  if (p.mois == 12) {
    const db::PartiesDate dimanche =
        db::partiesDe(db::dateDe(p.annee, p.mois, p.jour + 8 - p.jourSemaine));
    const int dernier = jourSemaine(an, 12, 31);
    if (dimanche.annee > an && dernier >= kDimanche && dernier <= kMercredi) {
      no = 1;
      ++an;
    }
  }

  semaine = static_cast<std::int16_t>(no);
  annee = static_cast<std::int16_t>(an);
}

}  // namespace regen
