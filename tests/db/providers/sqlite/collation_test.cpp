/*
 * Checks the SQLite text helpers compareTexte, correspondMotif and texteNombre against tables of
 * cases, with one loop per table. The comparison tests check each pair in both orders. The number
 * test changes the shared decimal separator in reglages() while a ReglagesSauves object is held,
 * then changes it again.
 */
#include "db/providers/sqlite/collation.h"

#include <gtest/gtest.h>

#include <string>

#include "support/reglages.h"
#include "support/reglages_sauves.h"

namespace regen::testing {
namespace {

using db::sqlite::compareTexte;
using db::sqlite::correspondMotif;
using db::sqlite::texteNombre;

// Only the sign of compareTexte is specified, so the result is reduced to -1, 0 or 1 before
// comparing (signe(-7) is -1).
int signe(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

// One comparison case, where attendu is the expected sign of compareTexte(a, b).
struct CasComparaison {
  const char* a;
  const char* b;
  int attendu;
};

TEST(CollationTexte, ComparesWithoutRegardToCaseOverWindows1252Letters) {
  const CasComparaison cas[] = {
      {"martin", "MARTIN", 0},
      {"Émile", "éMILE", 0},
      {"ÇA", "ça", 0},
      {"Œuvre", "œuvre", 0},
      {"Ÿves", "ÿves", 0},
      {"Šárka", "šÁRKA", 0},
      {"Ž", "ž", 0},
      // Accents still tell letters apart.
      {"émile", "emile", 1},
      {"a", "B", -1},
      {"B", "a", 1},
      // "[" sits between the two cases in ASCII: after the folding it sorts
      // before every letter.
      {"[", "Z", -1},
      {"abc", "ABCD", -1},
      {"", "", 0},
      {"", "a", -1},
      // Trailing blanks do not count: the shorter text goes on with blanks.
      {"Martin  ", "martin", 0},
      {"   ", "", 0},
      {"a b", "a", 1},
      {"a\t", "a", -1},
      {"a ", "a!", -1},
      // The punctuation between the cases comes before every letter; what
      // follows "z" in the code stays after it.
      {"_", "a", -1},
      {"^x", "A", -1},
      {"]", "Z", -1},
      {"a[", "aa", -1},
      {"~", "z", 1},
      {"é", "z", 1},
  };
  // Each pair is also checked reversed with the negated sign, so {"a", "B", -1} also requires
  // compareTexte("B", "a") to be positive.
  for (const CasComparaison& c : cas) {
    EXPECT_EQ(signe(compareTexte(c.a, c.b)), c.attendu) << c.a << " / " << c.b;
    EXPECT_EQ(signe(compareTexte(c.b, c.a)), -c.attendu) << c.b << " / " << c.a;
  }
}

// Only an exact YYYY-MM-DD value counts as midnight of that day, so "2024-03-05" sorts before
// "2024-03-05 00:00:01" and after "2024-03-04 23:59:59".
TEST(CollationTexte, ADateStoredAloneIsThatDayAtMidnight) {
  const CasComparaison cas[] = {
      {"2024-03-05", "2024-03-05 00:00:00", 0},
      {"2024-03-05", "2024-03-05 00:00:01", -1},
      {"2024-03-05", "2024-03-04 23:59:59", 1},
      {"2024-03-05", "2024-03-06", -1},
      {"2024-03-05", "2024-03-05", 0},
      // Not a date alone: compared as written.
      {"2024-3-5", "2024-3-5 00:00:00", -1},
      {"2024-03-05x", "2024-03-05 00:00:00", 1},
  };
  for (const CasComparaison& c : cas) {
    EXPECT_EQ(signe(compareTexte(c.a, c.b)), c.attendu) << c.a << " / " << c.b;
    EXPECT_EQ(signe(compareTexte(c.b, c.a)), -c.attendu) << c.b << " / " << c.a;
  }
}

// One LIKE case, with echappe passed as the ESCAPE text and attendu as the expected match.
struct CasMotif {
  const char* texte;
  const char* motif;
  const char* echappe;
  bool attendu;
};

// "%" matches any run, including an empty one, and "_" matches exactly one character, so "abc"
// fails "a_". An escaped "%" or "_" matches only itself, and case folds on both the text and the
// pattern.
TEST(CollationTexte, LikeFoldsTheCaseOfEveryLetterAndCountsCharacters) {
  const CasMotif cas[] = {
      {"Martin", "mar%", "", true},
      {"ÉMILE", "é%", "", true},
      {"émile", "_MILE", "", true},
      {"œuvre", "Œ_vre", "", true},
      {"ÿves", "Ÿ%", "", true},
      {"Ça va", "%A V%", "", true},
      {"emile", "é%", "", false},
      {"abc", "a_", "", false},
      {"abc", "%c%", "", true},
      {"abc", "%%%", "", true},
      {"", "%", "", true},
      {"", "_", "", false},
      {"aXbXc", "%x%x%", "", true},
      {"aXbc", "%x%x%", "", false},
      {"50%", "50!%", "!", true},
      {"500", "50!%", "!", false},
      {"a_b", "a\\_b", "\\", true},
      {"axb", "a\\_b", "\\", false},
      {"ab", "ab!", "!", false},
      // An escape letter folds like the pattern around it.
      {"a%", "aé%", "É", true},
  };
  for (const CasMotif& c : cas) {
    EXPECT_EQ(correspondMotif(c.texte, c.motif, c.echappe), c.attendu)
        << c.texte << " LIKE " << c.motif << " ESCAPE " << c.echappe;
  }
}

// 0.1 + 0.2 gives "0,3" because only 15 significant digits are kept. 123456789012345678 becomes
// "123456789012346000", and 4e-21 rounds to "0" past 20 decimals.
TEST(CollationTexte, ANumberIsWrittenWithFifteenDigitsAtMostAndNoExponent) {
  const ReglagesSauves sauves;
  // The separator is set before the cases because texteNombre uses it in every result.
  reglages().sepDecimal = ",";
  const struct {
    double nombre;
    const char* texte;
  } cas[] = {
      {2.0, "2"},
      {0, "0"},
      {-0.0, "0"},
      {12.5, "12,5"},
      {-0.5, "-0,5"},
      {0.1 + 0.2, "0,3"},
      {1234.5678901234568, "1234,56789012346"},
      {9999999999.0, "9999999999"},
      {1e20, "100000000000000000000"},
      {123456789012345678.0, "123456789012346000"},
      {1e-7, "0,0000001"},
      {1.5e-7, "0,00000015"},
      // At most 20 decimals, rounded.
      {1.23456e-17, "0,00000000000000001235"},
      {4e-21, "0"},
      {9.9999999999999999e-21, "0,00000000000000000001"},
  };
  for (const auto& c : cas) EXPECT_EQ(texteNombre(c.nombre), c.texte) << c.nombre;
  // Changing the separator after the table shows that texteNombre follows the current setting, so
  // 10.05 comes out as "10.05".
  reglages().sepDecimal = ".";
  EXPECT_EQ(texteNombre(10.05), "10.05");
}

}  // namespace
}  // namespace regen::testing
