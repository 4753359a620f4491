#include "platform/texte.h"

#include <gtest/gtest.h>

namespace regen::text {
namespace {

TEST(Texte, CountsAndCutsCharactersNotBytes) {
  EXPECT_EQ(length("Génére"), 6u);
  EXPECT_EQ(left("éèàç", 2), "éè");
  EXPECT_EQ(mid("aébc", 1, 2), "éb");
  EXPECT_EQ(right("Réponse", 3), "nse");
}

TEST(Texte, CaseOfWindows1252Letters) {
  EXPECT_EQ(upper("mouvementée ça œ"), "MOUVEMENTÉE ÇA Œ");
  EXPECT_EQ(lower("ÉCHOUE"), "échoue");
  EXPECT_TRUE(equalsNoCase("Requéteur", "REQUÉTEUR"));
  EXPECT_EQ(findNoCase("Le Fichier", "FICHIER"), 3u);
  EXPECT_EQ(replaceAllNoCase("a Éé b", "é", "x"), "a xx b");
}

TEST(Texte, Windows1252RoundTrip) {
  EXPECT_EQ(toCp1252("é€"), "\xE9\x80");
  EXPECT_EQ(fromCp1252("\xE9\x80"), "é€");
  EXPECT_EQ(toCp1252("日"), "?");
}

TEST(Texte, GeneralNumericForm) {
  const struct {
    double v;
    const char* s;
  } cases[] = {{9999999999.0, "9999999999"},
               {1234.5, "1234.5"},
               {-0.25, "-0.25"},
               {0, "0"},
               {1e20, "1E+20"},
               {123456789012345.0, "123456789012345"}};
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.v), c.s) << c.v;
}

TEST(Texte, ParseNumber) {
  EXPECT_EQ(parseNumber(" 12 "), 12.0);
  EXPECT_EQ(parseNumber("1,5", ','), 1.5);
  EXPECT_EQ(parseNumber("-3.25e2"), -325.0);
  EXPECT_FALSE(parseNumber("12a"));
  EXPECT_FALSE(parseNumber(""));
  EXPECT_FALSE(parseNumber("."));
}

}  // namespace
}  // namespace regen::text
