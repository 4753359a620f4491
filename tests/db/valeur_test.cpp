/*
 * Tests how db::Valeur handles dates and conversions. A Date is a serial count of days from
 * 1899-12-30, and its fraction is the time of day. dateDe builds one from calendar parts,
 * partiesDe and texteIso read it back, and dateIso parses ISO text. Each case of enDouble,
 * enEntier, enTexte and enDate is checked against the RunError number it raises, read through
 * numeroLeve, so a case expecting 0 must raise nothing. Each case also checks the value obtained.
 */
#include "db/valeur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <string>

#include "support/erreur_levee.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

// The number of the RunError raised by `f`, or 0 when it raises none.
using regen::testing::numeroLeve;

// Each row is a round trip: dateDe must give the serial, and partiesDe must give back every part
// and the weekday. Day 0 is 1899-12-30 with weekday 7, and 1899-12-31 is day 1 with weekday 1.
// Before day 0 the integer part counts days back and the fraction's size gives the time: -1.5 is
// day -1 (1899-12-29) at 12:00.
TEST(ValeurDates, SerialNumbersOfKnownDays) {
  const struct {
    int a, m, j, h, mi, s;
    double jours;
    // Runs 1 to 7, with 2021-01-04 (a Monday) as 2, so 1 is Sunday.
    int jourSemaine;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, 7},
      {1899, 12, 31, 0, 0, 0, 1, 1},
      {1900, 1, 1, 0, 0, 0, 2, 2},
      {2000, 2, 29, 0, 0, 0, 36585, 3},
      {2021, 1, 4, 0, 0, 0, 44200, 2},
      {2021, 1, 4, 18, 0, 0, 44200.75, 2},
      {1899, 12, 30, 6, 0, 0, 0.25, 7},
      {1899, 12, 29, 12, 0, 0, -1.5, 6},
      {1899, 12, 24, 0, 0, 0, -6, 1},
      {100, 1, 1, 0, 0, 0, -657434, 6},
      {9999, 12, 31, 23, 59, 59, 2958465 + 86399.0 / 86400, 6},
  };
  for (const auto& c : cases) {
    const Date d = dateDe(c.a, c.m, c.j, c.h, c.mi, c.s);
    EXPECT_NEAR(d.jours, c.jours, 1e-9) << c.a << "-" << c.m << "-" << c.j;
    // The serial is read back with no rounding allowance beyond the second, so each row's time
    // must land exactly.
    const PartiesDate p = partiesDe(d);
    EXPECT_EQ(p.annee, c.a) << c.jours;
    EXPECT_EQ(p.mois, c.m) << c.jours;
    EXPECT_EQ(p.jour, c.j) << c.jours;
    EXPECT_EQ(p.heure, c.h) << c.jours;
    EXPECT_EQ(p.minute, c.mi) << c.jours;
    EXPECT_EQ(p.seconde, c.s) << c.jours;
    EXPECT_EQ(p.jourSemaine, c.jourSemaine) << c.jours;
  }
}

// Parts outside their ranges carry into the next larger unit instead of being refused. Month 13 of
// 2020 is January 2021, and day 0 is the last day of the month before. From 1900-01-01 (serial 2),
// -36 hours gives serial 0.5, which is 1899-12-30 12:00.
TEST(ValeurDates, PartsOutOfRangeCarryOver) {
  const struct {
    Date d;
    const char* iso;
  } cases[] = {
      {dateDe(2020, 13, 1), "2021-01-01 00:00:00"},
      {dateDe(2021, 0, 15), "2020-12-15 00:00:00"},
      {dateDe(2021, 3, 0), "2021-02-28 00:00:00"},
      {dateDe(2020, 1, 1, -1, 0, 0), "2019-12-31 23:00:00"},
      {dateDe(2021, 1, 1, 0, 0, 86400), "2021-01-02 00:00:00"},
      {dateDe(2021, 1, 31, 0, 90, 0), "2021-01-31 01:30:00"},
      {dateDe(1900, 1, 1, -36, 0, 0), "1899-12-30 12:00:00"},
  };
  // The serial is printed on failure because the ISO text alone hides how far off it is.
  for (const auto& c : cases) EXPECT_EQ(texteIso(c.d), c.iso) << c.d.jours;
}

// The time rounds to the nearest second and may carry into the next day. For a negative serial the
// fraction still counts forward from the midnight of its day: -1.999999999 is day -1 (1899-12-29)
// plus almost 24 hours, which rounds to 1899-12-30 00:00, not to serial -2.
TEST(ValeurDates, TimeOfDayIsRoundedToTheSecond) {
  EXPECT_EQ(texteIso(Date{44200.5 - 1e-9}), "2021-01-04 12:00:00");
  EXPECT_EQ(texteIso(Date{44200.999999999}), "2021-01-05 00:00:00");
  EXPECT_EQ(texteIso(Date{-1.999999999}), "1899-12-30 00:00:00");
}

// dateDe refuses results outside years 100 to 9999 with 5, also when day 32 of December 9999
// carries into year 10000. partiesDe refuses NaN, infinity and serials past the last day (2958465)
// with 6.
TEST(ValeurDates, OutsideTheProductsRangeIsRefused) {
  EXPECT_EQ(numeroLeve([] { dateDe(99, 12, 31); }), 5);
  EXPECT_EQ(numeroLeve([] { dateDe(9999, 12, 32); }), 5);
  EXPECT_EQ(numeroLeve([] { dateDe(10000, 1, 1); }), 5);
  EXPECT_EQ(numeroLeve([] { partiesDe(Date{std::nan("")}); }), 6);
  EXPECT_EQ(numeroLeve([] { partiesDe(Date{std::numeric_limits<double>::infinity()}); }), 6);
  EXPECT_EQ(numeroLeve([] { partiesDe(Date{3e6}); }), 6);
}

// dateIso takes YYYY-MM-DD with two-digit month and day, and optionally HH:MM:SS with a fraction.
// The time is joined by a space or an uppercase T, and a trailing Z is allowed only after a time.
// Surrounding spaces are dropped. Impossible days, offsets, missing seconds, a bare dot, trailing
// text and other layouts give nullopt.
TEST(ValeurDates, IsoText) {
  const struct {
    const char* texte;
    std::optional<double> jours;
  } cases[] = {
      {"2021-01-04", 44200},
      {"2021-01-04 18:00:00", 44200.75},
      {" 2021-01-04 ", 44200},
      {"2021-01-04 06:00:00.500", 44200.25 + 0.5 / 86400},
      {"1899-12-29 12:00:00", -1.5},
      {"2020-02-29", 43890},
      {"2021-02-29", std::nullopt},
      {"2021-13-01", std::nullopt},
      {"2021-00-10", std::nullopt},
      {"2021-1-04", std::nullopt},
      {"2021-01-04 24:00:00", std::nullopt},
      {"2021-01-04 10:60:00", std::nullopt},
      {"2021-01-04 10:00", std::nullopt},
      {"2021-01-04T10:00:00", 44200 + 10.0 / 24},
      {"2021-01-04T10:00:00Z", 44200 + 10.0 / 24},
      {"2021-01-04 10:00:00.25Z", 44200 + 36000.25 / 86400},
      {"2021-01-04T10:00:00+02:00", std::nullopt},
      {"2021-01-04T10:00:00-05", std::nullopt},
      {"2021-01-04Z", std::nullopt},
      {"2021-01-04t10:00:00", std::nullopt},
      // A time alone is that time of 1899-12-30.
      {"12:34:56", 45296.0 / 86400},
      {"00:00:00.5", 0.5 / 86400},
      {"24:00:00", std::nullopt},
      {"-01:00:00", std::nullopt},
      {"12:34", std::nullopt},
      // Before 1899-12-30 the fraction still runs forward from midnight.
      {"1899-12-29 06:00:00.5", -1 - 21600.5 / 86400},
      {"2021-01-04 10:00:00.", std::nullopt},
      {"2021-01-04 10:00:00x", std::nullopt},
      {"0099-12-31", std::nullopt},
      {"04/01/2021", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto d = dateIso(c.texte);
    // ASSERT stops the test here, so *c.jours below is never read on an empty optional.
    ASSERT_EQ(d.has_value(), c.jours.has_value()) << c.texte;
    if (d) {
      EXPECT_NEAR(d->jours, *c.jours, 1e-9) << c.texte;
    }
  }
  // texteIso pads each field with zeros, the year to four digits.
  EXPECT_EQ(texteIso(dateDe(2021, 1, 4, 9, 5, 7)), "2021-01-04 09:05:07");
  EXPECT_EQ(texteIso(dateDe(812, 3, 4)), "0812-03-04 00:00:00");
}

// A time too close to midnight for the double of its day stays in that day:
// 9999-12-31 23:59:59.999999 is not 10000-01-01, 0100-01-01 23:59:59.999999
// not 0099-12-31.
TEST(ValeurDates, LastMicrosecondStaysInItsDay) {
  const struct {
    Date date;
    double jour;  // the day it must stay in
  } cases[] = {
      {dateDe(9999, 12, 31, 23, 59, 59, 999999), 2958465},
      {*dateIso("9999-12-31 23:59:59.999999"), 2958465},
      {dateDe(100, 1, 1, 23, 59, 59, 999999), -657434},
      {dateDe(2020, 1, 2, 23, 59, 59, 999999), 43832},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(dateDansPlage(c.date.jours)) << c.date.jours;
    EXPECT_EQ(std::trunc(c.date.jours), c.jour) << c.date.jours;
    // The value must still be almost a whole day from its start, so the last microsecond was
    // neither rounded up to the next midnight nor lost.
    EXPECT_GT(std::fabs(c.date.jours - c.jour), 0.99999) << c.date.jours;
  }
  // 500000 microseconds is half a second. Before day 0 the time adds to the fraction's size, so
  // 06:00:00.5 on day -1 is exactly -1 - 21600.5 / 86400.
  EXPECT_EQ(dateDe(1899, 12, 29, 6, 0, 0, 500000).jours, -1 - 21600.5 / 86400);
}

// In POSIX TZ notation "XYZ-14" is fourteen hours east of UTC. tzset makes the C library reread TZ
// after each change, here and once it is put back.
TEST(ValeurDates, NowIsLocalTime) {
  const char* ancien = std::getenv("TZ");
  const std::string sauve = ancien ? ancien : "";
  // Fourteen hours ahead of UTC: a clock read in UTC would be far off.
  setenv("TZ", "XYZ-14", 1);
  tzset();
  const std::time_t t = std::time(nullptr);
  const Date d = maintenant();
  std::tm utc{};
  gmtime_r(&t, &utc);
  // tm_hour + 14 can pass 23; dateDe carries it into the next day, as PartsOutOfRangeCarryOver
  // checks.
  const Date attendu = dateDe(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour + 14,
                              utc.tm_min, utc.tm_sec);
  // TZ is put back before the check, so later tests see the process's own zone.
  if (ancien) {
    setenv("TZ", sauve.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // Three seconds covers the time between std::time and maintenant.
  EXPECT_NEAR(d.jours, attendu.jours, 3.0 / 86400);
}

// A null reads as 0, and text may have spaces and an exponent. A comma decimal, an empty text, an
// ISO date text and a binary raise 13; lu then keeps its 0.
TEST(ValeurConversions, ToDouble) {
  const struct {
    Valeur v;
    double attendu;
    int erreur;
  } cases[] = {
      {Valeur(), 0, 0},
      {Valeur(42), 42, 0},
      {Valeur(1234.5), 1234.5, 0},
      {Valeur(" -12.25 "), -12.25, 0},
      {Valeur("1e3"), 1000, 0},
      {Valeur(Date{44200.75}), 44200.75, 0},
      {Valeur("12,5"), 0, 13},
      {Valeur("abc"), 0, 13},
      {Valeur(""), 0, 13},
      {Valeur("2021-01-04"), 0, 13},
      {Valeur(Binaire{"\x01"}), 0, 13},
  };
  for (const auto& c : cases) {
    double lu = 0;
    EXPECT_EQ(numeroLeve([&] { lu = c.v.enDouble(); }), c.erreur) << c.v.brut().index();
    EXPECT_EQ(lu, c.attendu);
  }
}

// enEntier rounds halves to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and the text "12.5"
// gives 12. 9007199254740993 is 2^53 + 1, which no double holds, so both the integer and its text
// must convert without going through a double. Results past the int64 range, and NaN, raise 6.
TEST(ValeurConversions, ToInteger) {
  const struct {
    Valeur v;
    std::int64_t attendu;
    int erreur;
  } cases[] = {
      {Valeur(), 0, 0},
      {Valeur(std::int64_t{9007199254740993}), 9007199254740993, 0},
      {Valeur("9007199254740993"), 9007199254740993, 0},
      {Valeur(" +17 "), 17, 0},
      {Valeur("-17"), -17, 0},
      {Valeur(2.5), 2, 0},
      {Valeur(3.5), 4, 0},
      {Valeur(-2.5), -2, 0},
      {Valeur(2.6), 3, 0},
      {Valeur("12.5"), 12, 0},
      {Valeur(Date{44200.6}), 44201, 0},
      {Valeur("9223372036854775807"), 9223372036854775807, 0},
      {Valeur("9223372036854775808"), 0, 6},
      {Valeur(1e19), 0, 6},
      {Valeur(std::nan("")), 0, 6},
      {Valeur("+-5"), 0, 13},
      {Valeur("-"), 0, 13},
      {Valeur("abc"), 0, 13},
      {Valeur(Binaire{"x"}), 0, 13},
  };
  for (const auto& c : cases) {
    std::int64_t lu = 0;
    EXPECT_EQ(numeroLeve([&] { lu = c.v.enEntier(); }), c.erreur) << c.attendu;
    EXPECT_EQ(lu, c.attendu);
  }
}

// A null gives an empty text. 9999999999.0 prints with no exponent or decimals. A date at midnight
// prints as the day alone, otherwise with its time.
TEST(ValeurConversions, ToText) {
  const struct {
    Valeur v;
    const char* attendu;
    int erreur;
  } cases[] = {
      {Valeur(), "", 0},
      {Valeur(-42), "-42", 0},
      {Valeur(1234.5), "1234.5", 0},
      {Valeur(9999999999.0), "9999999999", 0},
      {Valeur("déjà"), "déjà", 0},
      {Valeur(Date{44200}), "2021-01-04", 0},
      {Valeur(dateDe(2021, 1, 4, 0, 0, 1)), "2021-01-04 00:00:01", 0},
      {Valeur(Binaire{"x"}), "", 13},
  };
  for (const auto& c : cases) {
    std::string lu;
    EXPECT_EQ(numeroLeve([&] { lu = c.v.enTexte(); }), c.erreur) << c.attendu;
    EXPECT_EQ(lu, c.attendu);
  }
}

// A number is taken as a serial, and one out of the date range raises 6. Only ISO text converts,
// so a day-first text and even a numeric text such as "44200" raise 13.
TEST(ValeurConversions, ToDate) {
  const struct {
    Valeur v;
    double attendu;
    int erreur;
  } cases[] = {
      {Valeur(), 0, 0},
      {Valeur(Date{44200.5}), 44200.5, 0},
      {Valeur(44200), 44200, 0},
      {Valeur(44200.75), 44200.75, 0},
      {Valeur("2021-01-04 18:00:00"), 44200.75, 0},
      {Valeur(1e9), 0, 6},
      {Valeur("04/01/2021"), 0, 13},
      {Valeur("44200"), 0, 13},
      {Valeur(Binaire{"x"}), 0, 13},
  };
  for (const auto& c : cases) {
    Date lu;
    EXPECT_EQ(numeroLeve([&] { lu = c.v.enDate(); }), c.erreur) << c.attendu;
    EXPECT_EQ(lu.jours, c.attendu);
  }
}

// Beyond its number, a RunError carries the description text, as the user sees it.
TEST(ValeurConversions, ErrorCarriesTheMessage) {
  try {
    Valeur("abc").enDouble();
    FAIL() << "no error raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 13);
    EXPECT_EQ(e.description(), "Type incompatible");
  }
}

}  // namespace
}  // namespace regen::db
