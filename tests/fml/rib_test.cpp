/*
 * Checks fmlRib, which returns the remainder of an account text with its key, or -1 when the text
 * is empty or holds a space or an accented letter. It also checks the formula function RIB, which
 * gives the truth -1 for a remainder of zero and 0 for every other case shown, empty and Null
 * included.
 */
#include <gtest/gtest.h>

#include <string>

#include "fml/fml.h"
#include "outils_fml.h"

namespace regen::testing {
namespace {

class Rib : public FmlTest {};

TEST_F(Rib, RemainderOfTheAccountWithItsKey) {
  struct Cas {
    const char* compte;
    int reste;
  };
  const Cas cas[] = {
      {"20041010050500013M02606", 0},
      {"20041010050500013m02606", 0},
      {"20041010050500013M02607", 1},
      {"30004005500001234567840", 0},
      {"30004005500001234567800", 57},
      // Letters count by their place in the table, modulo 10: A and J are 1,
      // S is 2, Z is 9.
      {"1234512345ABCDEFGHIJK13", 0},
      {"1234512345ABCDEFGHIJK14", 1},
      {"S", 2},
      {"Z", 9},
      {"97", 0},
      {"", -1},
      {"30004 00550 00012345678 40", -1},
      {"3000400550000123456784é", -1},
  };
  for (const Cas& c : cas) EXPECT_EQ(fmlRib(c.compte), c.reste) << c.compte;
}

TEST_F(Rib, TheFunctionTellsWhetherTheAccountIsValid) {
  EXPECT_EQ(calcule("RIB(\"20041010050500013M02606\")"), "-1");
  EXPECT_EQ(calcule("RIB(\"20041010050500013M02607\")"), "0");
  EXPECT_EQ(calcule("RIB(\"\")"), "0");
  EXPECT_EQ(calcule("RIB(Null)"), "0");
  // The number 97 gives the same answer as the text "97" does in fmlRib: 97 mod 97 = 0, so the
  // account is valid.
  EXPECT_EQ(calcule("RIB(97)"), "-1");
}

}  // namespace
}  // namespace regen::testing
