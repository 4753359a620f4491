/*
 * Checks semaineDe, which writes the ISO 8601 week number, and the year that week belongs to, into
 * two 16-bit out-parameters. Fixed cases around New Year cover weeks 52 and 53, and a first week
 * that starts in December. Further tests check that a Sunday stays in the week of its Monday and
 * that the time of day does not count. The last test compares every day from 1700 to 2300 with a
 * reference built on std::chrono.
 */
#include "fml/semaine.h"

#include <gtest/gtest.h>

#include <chrono>

namespace regen {
namespace {

TEST(Semaine, AroundNewYear) {
  const struct {
    int a, m, j;
    int semaine, annee;
  } cases[] = {
      {2021, 1, 1, 53, 2020},    // Friday
      {2021, 1, 3, 53, 2020},    // Sunday
      {2021, 1, 4, 1, 2021},     // Monday
      {2019, 12, 31, 1, 2020},   // Tuesday
      {2019, 12, 29, 52, 2019},  // Sunday
      {2019, 12, 30, 1, 2020},   // Monday
      {2020, 12, 31, 53, 2020},  // Thursday
      {2022, 1, 1, 52, 2021},    // Saturday
      {2022, 1, 2, 52, 2021},    // Sunday
      {2022, 1, 3, 1, 2022},     // Monday
      {2023, 1, 1, 52, 2022},    // Sunday
      {2023, 1, 2, 1, 2023},     // Monday
      {2024, 12, 30, 1, 2025},   // Monday
      {2026, 1, 1, 1, 2026},     // Thursday
      {2027, 1, 1, 53, 2026},    // Friday
      {2015, 12, 31, 53, 2015},  // Thursday
      {2016, 1, 3, 53, 2015},    // Sunday
      {2008, 12, 29, 1, 2009},   // Monday
      {2021, 6, 15, 24, 2021},
  };
  for (const auto& c : cases) {
    std::int16_t semaine = 0, annee = 0;
    semaineDe(db::dateDe(c.a, c.m, c.j), semaine, annee);
    EXPECT_EQ(semaine, c.semaine) << c.a << "-" << c.m << "-" << c.j;
    EXPECT_EQ(annee, c.annee) << c.a << "-" << c.m << "-" << c.j;
  }
}

TEST(Semaine, SundayTakesTheWeekOfTheMondayBefore) {
  for (int jour = 1; jour <= 31; ++jour) {
    const db::Date d = db::dateDe(2023, 12, jour);
    if (db::partiesDe(d).jourSemaine == 1) {
      std::int16_t sDim = 0, aDim = 0, sLun = 0, aLun = 0;
      semaineDe(d, sDim, aDim);
      semaineDe(db::dateDe(2023, 12, jour - 6), sLun, aLun);
      EXPECT_EQ(sDim, sLun) << jour;
      EXPECT_EQ(aDim, aLun) << jour;
    }
  }
}

TEST(Semaine, TimeOfDayIsIgnored) {
  std::int16_t semaine = 0, annee = 0;
  semaineDe(db::dateDe(2021, 1, 3, 23, 59, 59), semaine, annee);
  EXPECT_EQ(semaine, 53);
  EXPECT_EQ(annee, 2020);
  semaineDe(db::dateDe(2021, 1, 4, 0, 0, 1), semaine, annee);
  EXPECT_EQ(semaine, 1);
  EXPECT_EQ(annee, 2021);
}

// ISO 8601 from its own rule: a week belongs to the year of its Thursday.
void semaineIso(std::chrono::sys_days jour, int& semaine, int& annee) {
  // iso_encoding runs from 1 for Monday to 7 for Sunday, so this steps back to the Monday and then
  // on three days to the Thursday; for Friday 2021-01-01 that Thursday is 2020-12-31.
  const std::chrono::weekday js{jour};
  const std::chrono::sys_days jeudi =
      jour - std::chrono::days{js.iso_encoding() - 1} + std::chrono::days{3};
  const std::chrono::year an = std::chrono::year_month_day{jeudi}.year();
  annee = static_cast<int>(an);
  // The week number is the Thursday's day offset in its year over 7, plus 1: 2020-12-31 is 365
  // days after 2020-01-01, 365 / 7 = 52, so it is week 53.
  semaine = static_cast<int>((jeudi - std::chrono::sys_days{an / 1 / 1}).count() / 7 + 1);
}

TEST(Semaine, AgreesWithIso8601OverSixCenturies) {
  using namespace std::chrono;
  // This is the zero day of the db::Date day count, the day a time alone reads as; each chrono day
  // is turned into that count below by subtraction.
  const sys_days origine{year{1899} / 12 / 30};
  int ecarts = 0;
  for (sys_days jour{year{1700} / 1 / 1}; jour < sys_days{year{2301} / 1 / 1}; jour += days{1}) {
    int sIso = 0, aIso = 0;
    semaineIso(jour, sIso, aIso);
    std::int16_t semaine = 0, annee = 0;
    semaineDe(db::Date{static_cast<double>((jour - origine).count())}, semaine, annee);
    if (semaine != sIso || annee != aIso) {
      ++ecarts;
      // Only the first ten mismatches are printed, so a systematic error does not flood the
      // output; the count still takes them all.
      if (ecarts <= 10) {
        ADD_FAILURE() << db::texteIso(db::Date{static_cast<double>((jour - origine).count())})
                      << ": " << semaine << "/" << annee << " instead of " << sIso << "/" << aIso;
      }
    }
  }
  EXPECT_EQ(ecarts, 0);
}

}  // namespace
}  // namespace regen
