/*
 * Checks fmlDecoupe, which cuts a formula text into cFml elements, and resolveTypeEtSansGuillemet,
 * which classifies one element and strips its delimiters. The elements() helper turns each cut
 * into one string, so every case is a single comparison of expected text. A failed cut shows as
 * "!" followed by the errFml() description.
 */
#include <gtest/gtest.h>

#include <string>

#include "fml/fml.h"
#include "outils_fml.h"
#include "platform/texte.h"

namespace regen::testing {
namespace {

class Decoupe : public FmlTest {};

// The elements of a cut formula, joined by " | ".
std::string elements(std::string_view formule, char delimiteur = '"') {
  cFml fml;
  // On failure the partly filled list is ignored, and only the error text is returned, behind "!".
  if (!fmlDecoupe(formule, fml, delimiteur)) return "!" + errFml().description;
  std::string resultat;
  for (int i = 1; i <= fml.NbElt(); ++i) {
    resultat += (i > 1 ? " | " : "") + fml.ListeElt(i).texte();
  }
  return resultat;
}

TEST_F(Decoupe, ElementsOperatorsAndSigns) {
  struct Cas {
    const char* formule;
    const char* attendu;
  };
  // Spaces, tabs and CR/LF separate elements and are dropped. "< >" stays as two operators rather
  // than "<>". A quoted text keeps its delimiters and any operators inside it, and a text written
  // against identifiers splits them. "not" is rewritten as "NOT" while "And" keeps its case, and
  // an empty formula gives no element.
  const Cas cas[] = {
      {"2+3*4", "2 | + | 3 | * | 4"},
      {"a(b,c)", "a | ( | b | , | c | )"},
      {"1&2|3", "1 | & | 2 | | | 3"},
      {"a<>b<=c>=d<e>f=g", "a | <> | b | <= | c | >= | d | < | e | > | f | = | g"},
      {"< >", "< | >"},
      {" x\ty\r\nz ", "x | y | z"},
      {"\"a, (b) + c\"", "\"a, (b) + c\""},
      {"f(\"x y\",1)", "f | ( | \"x y\" | , | 1 | )"},
      {"ab\"cd\"ef", "ab | \"cd\" | ef"},
      // A "-" at the start or after "*", "/", "," or "(" is a sign.
      {"-3*2", "-3 | * | 2"},
      {"2*-3", "2 | * | -3"},
      {"2/ - 3", "2 | / | -3"},
      {"f(-1,-2)", "f | ( | -1 | , | -2 | )"},
      {"(-1.5)", "( | -1.5 | )"},
      {"2-3", "2 | - | 3"},
      {"a-3", "a | - | 3"},
      {"(1)-3", "( | 1 | ) | - | 3"},
      // ...and after any other operator; two signs cancel.
      {"1=-1", "1 | = | -1"},
      {"2--3", "2 | - | -3"},
      {"--3", "3"},
      {"NOT -1", "NOT | -1"},
      // A sign before a group, a call or a text is minus one times it.
      {"-(1)", "-1 | * | ( | 1 | )"},
      {"-ABS(2)", "-1 | * | ABS | ( | 2 | )"},
      {"-\"x\"", "-1 | * | \"x\""},
      {"1+-", "1 | + | -"},
      {"-", "-"},
      {"not 1 And 2", "NOT | 1 | And | 2"},
      {"", ""},
  };
  // A failing case prints the formula so the row at fault can be found among the others.
  for (const Cas& c : cas) EXPECT_EQ(elements(c.formule), c.attendu) << c.formule;
}

TEST_F(Decoupe, TheTableDelimiterAlsoDelimitsTexts) {
  // The delimiter passed in (a single quote here) delimits texts along with '"'. With the default
  // '"', single quotes are ordinary characters, so "'a b'" is cut at its space.
  EXPECT_EQ(elements("CONCAT('a b', \"c'd\")", '\''), "CONCAT | ( | 'a b' | , | \"c'd\" | )");
  EXPECT_EQ(elements("'a b'"), "'a | b'");
}

TEST_F(Decoupe, UnterminatedTextAndOverlongFormulaFail) {
  // The message quotes the text from its opening delimiter to the end of the formula.
  EXPECT_EQ(elements("CONCAT(\"abc"), "!Texte non terminé : \"abc");
  // Exactly kLongueurMaxFml characters are accepted; one more fails.
  EXPECT_EQ(elements(std::string(kLongueurMaxFml, '1')), std::string(kLongueurMaxFml, '1'));
  EXPECT_EQ(elements(std::string(kLongueurMaxFml + 1, '1')),
            "!Formule trop longue (32767 caractères au plus)");
  // Characters, not bytes, are counted.
  EXPECT_EQ(elements("\"" + text::repeat("é", kLongueurMaxFml - 2) + "\"").size(),
            2 + 2 * (kLongueurMaxFml - 2));
}

TEST_F(Decoupe, ElementTypes) {
  struct Cas {
    const char* texte;
    TypeElt type;
    bool guillemet;
    const char* sval;
  };
  // Quoted texts become literals without their delimiters. Numbers become literals with a
  // normalised value (12.50 gives 12.5, 1e3 gives 1000), but 1e999, out of double range, stays an
  // identifier. True, false and Null become the literals -1, 0 and empty, and a text missing its
  // closing quote stays an identifier.
  const Cas cas[] = {
      {"\"a b\"", TypeElt::kLitteral, true, "a b"},
      {"\"\"", TypeElt::kLitteral, true, ""},
      {"'x'", TypeElt::kLitteral, true, "x"},
      {"\"12\"", TypeElt::kLitteral, true, "12"},
      {"12.50", TypeElt::kLitteral, false, "12.5"},
      {"-0.5", TypeElt::kLitteral, false, "-0.5"},
      {"1e3", TypeElt::kLitteral, false, "1000"},
      {"1e999", TypeElt::kIdentifiant, false, "1e999"},
      {"True", TypeElt::kLitteral, false, "-1"},
      {"false", TypeElt::kLitteral, false, "0"},
      {"Null", TypeElt::kLitteral, false, ""},
      {"not", TypeElt::kOperateur, false, "NOT"},
      {"<>", TypeElt::kOperateur, false, "<>"},
      {"(", TypeElt::kOperateur, false, "("},
      {"Concat", TypeElt::kIdentifiant, false, "Concat"},
      {"1abc", TypeElt::kIdentifiant, false, "1abc"},
      {"\"a", TypeElt::kIdentifiant, false, "\"a"},
  };
  for (const Cas& c : cas) {
    cFmlElt e = cFmlElt::brut(c.texte);
    e.resolveTypeEtSansGuillemet();
    EXPECT_EQ(e.type(), c.type) << c.texte;
    EXPECT_EQ(e.bAvecGuillemet(), c.guillemet) << c.texte;
    EXPECT_EQ(e.SVal(), c.sval) << c.texte;
  }
}

}  // namespace
}  // namespace regen::testing
