/*
 * Checks formatDateWindows against a table of dates and Windows-style patterns: padded and
 * unpadded day, month and year letters, 24- and 12-hour clocks with the AM/PM marker, French day
 * and month names, quoted text and an empty pattern.
 */
#include "support/format_date.h"

#include <gtest/gtest.h>

namespace regen {
namespace {

TEST(FormatDateWindows, PatternLetters) {
  const Date matin = dateDe(2021, 1, 4, 7, 5, 9);     // Monday
  const Date soir = dateDe(1999, 12, 26, 23, 45, 0);  // Sunday
  const Date midi = dateDe(2008, 8, 15, 12, 0, 0);    // Friday
  // Noon and midnight both read 12 on the 12-hour clock, as the midi case and the 2008-08-15 case
  // at 0:00 show. A quote with no closing partner keeps the rest as text, so "dd'/MM" gives
  // "04/MM".
  const struct {
    Date d;
    const char* motif;
    const char* attendu;
  } cases[] = {
      {matin, "dd/MM/yyyy", "04/01/2021"},
      {matin, "d/M/yy", "4/1/21"},
      {matin, "yyyy-MM-dd", "2021-01-04"},
      {matin, "M/d/yyyy", "1/4/2021"},
      {matin, "dd.MM.y", "04.01.21"},
      {dateDe(2005, 3, 2), "y", "5"},
      {dateDe(2005, 3, 2), "yy", "05"},
      {dateDe(812, 3, 2), "yyyy", "0812"},
      {matin, "HH:mm:ss", "07:05:09"},
      {matin, "H:m:s", "7:5:9"},
      {soir, "hh:mm tt", "11:45 PM"},
      {soir, "h t", "11 P"},
      {matin, "h tt", "7 AM"},
      {midi, "hh:mm tt", "12:00 PM"},
      {dateDe(2008, 8, 15), "h:mm tt", "12:00 AM"},
      {matin, "ddd d MMM yyyy", "lun. 4 janv. 2021"},
      {soir, "dddd d MMMM yyyy", "dimanche 26 décembre 1999"},
      {midi, "dddd d MMMM", "vendredi 15 août"},
      {matin, "'le' dd 'à' HH'h'", "le 04 à 07h"},
      {matin, "dd'/MM", "04/MM"},
      {matin, "dd - é", "04 - é"},
      {matin, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDateWindows(c.d, c.motif), c.attendu) << c.motif;
}

}  // namespace
}  // namespace regen
