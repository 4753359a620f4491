/*
 * Checks formatVb, the VB-style Format, through Format() in formulas and directly on db::Valeur.
 * Separators come from the workstation settings in reglages(): in these cases a comma decimal and
 * a space between thousands, until the last test sets the decimal separator to '.'.
 */
#include "fml/format_vb.h"

#include <gtest/gtest.h>

#include <string>

#include "outils_fml.h"

namespace regen::testing {
namespace {

class Format : public FmlTest {};

TEST_F(Format, NumbersDatesAndNamedFormats) {
  struct Cas {
    const char* formule;
    const char* attendu;
  };
  // Numbers round halves away from zero (2.5 gives 3, -2.5 gives -3), and a negative that rounds
  // to zero loses its sign. Leading '#' drops the integer 0 (",5"). ';' separates the positive and
  // negative sections, and '\' copies the next character. Text that is not a number or date comes
  // back unchanged, an empty format gives the plain value with '.', and Null gives "". Named
  // formats, French day and month names, AM/PM hours and day numbers read as dates are covered
  // too.
  const Cas cas[] = {
      {"Format(1234.5, \"#,##0.00\")", "1 234,50"},
      {"Format(1234567, \"#,##0\")", "1 234 567"},
      {"Format(0.5, \"0.00\")", "0,50"},
      {"Format(0.5, \"#.##\")", ",5"},
      {"Format(5, \"0.##\")", "5,"},
      {"Format(2.5, \"0\")", "3"},
      {"Format(-2.5, \"0\")", "-3"},
      {"Format(-0.001, \"0.00\")", "0,00"},
      {"Format(7, \"000\")", "007"},
      {"Format(0.256, \"0.0%\")", "25,6%"},
      {"Format(-5, \"0;(0)\")", "(5)"},
      {"Format(12, \"\\#0\")", "#12"},
      {"Format(12, \"\\\\0\")", "\\12"},
      {"Format(\"3,5\", \"0.0\")", "3,5"},
      {"Format(\"abc\", \"0.0\")", "abc"},
      {"Format(1.5, \"\")", "1.5"},
      {"Format(Null, \"0\")", ""},
      {"Format(1234.5, \"Standard\")", "1 234,50"},
      {"Format(3, \"Fixed\")", "3,00"},
      {"Format(0.25, \"Percent\")", "25,00%"},
      {"Format(1.5, \"General Number\")", "1,5"},
      {"Format(1, \"Yes/No\")", "Oui"},
      {"Format(0, \"True/False\")", "Faux"},
      {"Format(1, \"On/Off\")", "Actif"},
      {"Format(CDate(\"05/03/2021 14:07:09\"), \"dd/mm/yyyy hh:nn:ss\")", "05/03/2021 14:07:09"},
      {"Format(\"05/03/2021\", \"d/m/yy\")", "5/3/21"},
      {"Format(\"05/03/2021\", \"dddd d mmmm yyyy\")", "vendredi 5 mars 2021"},
      {"Format(\"05/03/2021\", \"ddd dd mmm\")", "ven. 05 mars"},
      {"Format(\"05/03/2021\", \"y q w ww\")", "64 1 6 10"},
      {"Format(\"05/03/2021 14:07\", \"h:m\")", "14:7"},
      {"Format(\"05/03/2021 14:07\", \"hh:mm AM/PM\")", "02:07 PM"},
      {"Format(\"05/03/2021 09:07\", \"h a/p\")", "9 a"},
      {"Format(\"05/03/2021\", \"Long Date\")", "vendredi 5 mars 2021"},
      {"Format(\"05/03/2021\", \"Medium Date\")", "05-mars-21"},
      {"Format(\"05/03/2021\", \"Short Date\")", "05/03/2021"},
      {"Format(\"05/03/2021 14:07:09\", \"Long Time\")", "14:07:09"},
      {"Format(\"05/03/2021 14:07:09\", \"Short Time\")", "14:07"},
      {"Format(\"05/03/2021 14:07:09\", \"General Date\")", "05/03/2021 14:07:09"},
      {"Format(\"abc\", \"dd/mm\")", "abc"},
      {"Format(44260, \"dd/mm/yyyy\")", "05/03/2021"},
  };
  for (const Cas& c : cas) EXPECT_EQ(calcule(c.formule), c.attendu) << c.formule;
}

TEST_F(Format, QuotedLiterals) {
  // A third section applies to zero. Quoted text is copied as is, and an unterminated quote runs
  // to the end of the format.
  EXPECT_EQ(fml::formatVb(db::Valeur(0), "0;(0);\"zéro\""), "zéro");
  EXPECT_EQ(fml::formatVb(db::Valeur(12), "\"n° \"0\" h\""), "n° 12 h");
  EXPECT_EQ(fml::formatVb(db::Valeur(db::dateDe(2021, 3, 5)), "\"le\" d \"de\" mmmm"),
            "le 5 de mars");
  EXPECT_EQ(fml::formatVb(db::Valeur(5), "0\"sans fin"), "5sans fin");
}

TEST_F(Format, HugeNumbersAndLongFormatsStayBounded) {
  // The output stays bounded: 1e300 with "0" gives all 301 integer digits, and 500 requested
  // decimals are cut to 20 ("5" then 19 zeros).
  EXPECT_EQ(fml::formatVb(db::Valeur(1e300), "0").size(), 301u);
  const std::string f = "0." + std::string(500, '0');
  EXPECT_EQ(fml::formatVb(db::Valeur(1.5), f), "1,5" + std::string(19, '0'));
}

TEST_F(Format, TheDecimalSeparatorOfTheWorkstation) {
  // With '.' as the decimal separator, thousands are grouped with ',' instead of a space.
  reglages().sepDecimal = ".";
  EXPECT_EQ(fml::formatVb(db::Valeur(1234.5), "#,##0.00"), "1,234.50");
}

}  // namespace
}  // namespace regen::testing
