/*
 * Checks regen::text: helpers that measure and cut UTF-8 strings by character, change the case of
 * Windows-1252 letters, convert to and from Windows-1252, and format and parse numbers. The table
 * test fixes how a text that does not convert exactly is both flagged and shown in a journal.
 */
#include "platform/texte.h"

#include <gtest/gtest.h>

namespace regen::text {
namespace {

TEST(Texte, CountsAndCutsCharactersNotBytes) {
  // Counts are in characters, so Génére is 6 although each é takes two bytes. mid takes a
  // zero-based start, so mid("aébc", 1, 2) is "éb".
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
  // The no-case search and replace treat É and é as one letter, so both are replaced.
  EXPECT_EQ(replaceAllNoCase("a Éé b", "é", "x"), "a xx b");
}

TEST(Texte, Windows1252RoundTrip) {
  EXPECT_EQ(toCp1252("é€"), "\xE9\x80");
  EXPECT_EQ(fromCp1252("\xE9\x80"), "é€");
  // A character Windows-1252 cannot hold becomes a single ?.
  EXPECT_EQ(toCp1252("日"), "?");
}

// What a text becomes in Windows-1252, and whether that gives it back.
TEST(Texte, Windows1252ExactOrNot) {
  const struct {
    std::string utf8;
    std::string octets;
    bool exact;
    std::string visible;  // as a journal shows the text
  } cases[] = {
      {"caf\u00E9 \u20AC", "caf\xE9 \x80", true, "café €"},
      // Composed first: a combining mark after its letter.
      {"e\u0301t\u00E9", "\xE9t\xE9", true, "e<U+0301>té"},
      {"A\u030Angstro\u0308m \u00C7a",
       "\xC5ngstr\xF6m \xC7"
       "a",
       true, "A<U+030A>ngstro<U+0308>m Ça"},
      {"S\u030C Y\u0308", "\x8A \x9F", true, "S<U+030C> Y<U+0308>"},
      // The five bytes Windows-1252 leaves undefined are the C1 controls.
      {"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D", true,
       "\u0081\u008D\u008F\u0090\u009D"},
      {"\u0080", "?", false, "<U+0080>"},
      {"a\U0001F600", "a?", false, "a<U+1F600>"},
      {"\u4E2D", "?", false, "<U+4E2D>"},
      {"\uFFFD", "?", false, "<U+FFFD>"},
      {"q\u0301", "q?", false, "q<U+0301>"},
      // A byte that is no UTF-8 is taken as Latin-1, and told.
      {"a\xFF"
       "b",
       "a\xFF"
       "b",
       false, "a<0xFF>b"},
      {"\xC3", "\xC3", false, "<0xC3>"},
      {"", "", true, ""},
  };
  // exact starts as the opposite of the expected value, so the check proves toCp1252 sets it
  // either way. A letter followed by a combining mark is first composed, so e plus U+0301 becomes
  // the one byte E9. A mark with no composed form, as after q, becomes ? and clears exact. The
  // five undefined bytes map to and from the C1 controls, but U+0080 has no byte. Bytes that are
  // not UTF-8 pass through unchanged yet clear exact, and the journal shows them as <0xFF>.
  for (const auto& c : cases) {
    bool exact = !c.exact;
    EXPECT_EQ(toCp1252(c.utf8, exact), c.octets) << c.visible;
    EXPECT_EQ(exact, c.exact) << c.visible;
    EXPECT_EQ(visibleCp1252(c.utf8), c.visible);
  }
}

TEST(Texte, ShortestNumberReadsBackTheSameDouble) {
  for (const double d :
       {0.30000000000000004, 123456789.12345679, 0.1, 1e300, -2.5e-310, 5.0, 9007199254740993.0}) {
    const std::string t = shortestNumber(d);
    // Each value must read back as exactly the same double from at most 24 characters. The literal
    // 9007199254740993.0 lies beyond 2^53 and is already rounded to a neighbouring double by the
    // compiler.
    EXPECT_EQ(parseNumber(t), d) << t;
    EXPECT_LE(t.size(), 24u) << t;
  }
  // The text is the shortest that reads back: 0.1 stays 0.1, while 0.30000000000000004 needs all
  // 17 significant digits.
  EXPECT_EQ(shortestNumber(0.30000000000000004), "0.30000000000000004");
  EXPECT_EQ(shortestNumber(123456789.12345679), "123456789.12345679");
  EXPECT_EQ(shortestNumber(0.1), "0.1");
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
  // Whole numbers up to 123456789012345 are written in full without a point, while 1e20 switches
  // to an exponent with E and a signed power.
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.v), c.s) << c.v;
}

TEST(Texte, ParseNumber) {
  EXPECT_EQ(parseNumber(" 12 "), 12.0);
  // The optional second argument is the decimal separator. Spaces around the number are accepted,
  // but trailing letters, an empty text or a lone point give no number.
  EXPECT_EQ(parseNumber("1,5", ','), 1.5);
  EXPECT_EQ(parseNumber("-3.25e2"), -325.0);
  EXPECT_FALSE(parseNumber("12a"));
  EXPECT_FALSE(parseNumber(""));
  EXPECT_FALSE(parseNumber("."));
}

}  // namespace
}  // namespace regen::text
