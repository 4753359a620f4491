/*
 * Tests fmlCalcule through calcule, which gives a value as text, an error value as "#" and its
 * number, and a parse refusal as "!" and its message. Truth is -1 and falsehood 0. The operators
 * run in passes: arithmetic first, comparisons after "+", & before the comparisons and | after &.
 * An error value spreads through operators and functions, but IF evaluates only the branch it
 * chooses. A null, nesting to kProfondeurMaxFml, and long runs of operators are covered too.
 */
#include <gtest/gtest.h>

#include <string>

#include "fml/fml.h"
#include "outils_fml.h"

namespace regen::testing {
namespace {

class Calcul : public FmlTest {};

struct Cas {
  const char* formule;
  const char* attendu;
};

// 10-4-3 and 12/4/3 group to the left. 3 > 2 > 0 is (3 > 2) > 0, that is -1 > 0, which is 0.
// Division by zero gives 11 and overflow gives 6.
TEST_F(Calcul, OperatorPassesAndSigns) {
  const Cas cas[] = {
      {"2+3*4", "14"},
      {"(2+3)*4", "20"},
      {"2*3+4*5", "26"},
      {"10-4-3", "3"},
      {"12/4/3", "1"},
      {"7/2", "3.5"},
      {"-3*2", "-6"},
      {"2*-3", "-6"},
      {"2 - -3", "5"},
      {"(-2)*(-3)", "6"},
      {"-(2+3)", "-5"},
      {"1.5+1.25", "2.75"},
      {"0.1+0.2", "0.3"},
      // "&" is reduced before "=": 1 = (1 & 2) = 2, i.e. (1 = -1) = 2.
      {"1 = 1 & 2 = 2", "0"},
      {"(1 = 1) & (2 = 2)", "-1"},
      // "|" after "&": 0 & 0 | -1 is (0 & 0) | -1.
      {"0 & 0 | -1", "-1"},
      {"1 | 0 & 0", "-1"},
      // The comparisons come after "+": 1 + 1 = 2 is (1 + 1) = 2.
      {"1 + 1 = 2", "-1"},
      {"3 > 2 > 0", "0"},
      {"NOT 1 = 2", "-1"},
      {"NOT 0 & 1", "-1"},
      {"1 & NOT 0", "-1"},
      {"NOT NOT 1", "-1"},
      {"not 5", "0"},
      {"2 <> 3", "-1"},
      {"2 <= 2", "-1"},
      {"2 >= 3", "0"},
      {"10 < 9", "0"},
      // Numbers compare as numbers, texts exactly.
      {"\"10\" > \"9\"", "-1"},
      {"\"abc\" < \"abd\"", "-1"},
      {"\"abc\" = \"ABC\"", "0"},
      {"\"abc\" = \"abc\"", "-1"},
      {"\"1,5\" = 1.5", "-1"},
      {"\"x\" & 1", "#62801"},
      {"\"vrai\" & \"True\"", "-1"},
      {"TRUE | FALSE", "-1"},
      {"1e3+1", "1001"},
      {"\"a b\"", "a b"},
      {"  7  ", "7"},
      {"1/0", "#11"},
      {"1e300*1e300", "#6"},
  };
  for (const Cas& c : cas) EXPECT_EQ(calcule(c.formule), c.attendu) << c.formule;
}

// CInt("x") gives the error value 13, which passes unchanged through any operator or function
// above it.
TEST_F(Calcul, ErrorsSpreadThroughOperatorsAndFunctions) {
  const Cas cas[] = {
      {"1 + CInt(\"x\")", "#13"},
      {"CInt(\"x\") = 1", "#13"},
      {"NOT CInt(\"x\")", "#13"},
      {"CONCAT(\"a\", CInt(\"x\"))", "#13"},
      {"LEN(CInt(\"x\")) + 1", "#13"},
      {"1 + Val(\"\") * 0 + CInt(\"x\") & 1", "#13"},
      // IF keeps only the branch chosen.
      {"IF(1 = 1, 5, CInt(\"x\"))", "5"},
      {"IF(1 = 2, 5, CInt(\"x\"))", "#13"},
      {"IF(CInt(\"x\"), 5, 6)", "#13"},
  };
  for (const Cas& c : cas) EXPECT_EQ(calcule(c.formule), c.attendu) << c.formule;
}

// A non-numeric operand of an arithmetic operator, or a non-logical one of |, & or NOT, gives
// 62801. It also sets errFml to kCalcul with a message naming the operator.
TEST_F(Calcul, NonNumericOperandRecords62801) {
  LigneDeTest ligne;
  ligne.champs["nom"] = db::Valeur("Dupont");
  EXPECT_EQ(calcule("FLD(\"nom\") * 2", &ligne), "#62801");
  EXPECT_EQ(errFml().numero, errfml::kCalcul);
  EXPECT_EQ(errFml().description, "Valeur non numérique pour l'opérateur *");
  EXPECT_EQ(calcule("FLD(\"nom\") | 0", &ligne), "#62801");
  EXPECT_EQ(errFml().numero, errfml::kCalcul);
  EXPECT_EQ(errFml().description, "Valeur non logique pour l'opérateur |");
  EXPECT_EQ(calcule("NOT FLD(\"nom\")", &ligne), "#62801");
  EXPECT_EQ(errFml().description, "Valeur non logique pour l'opérateur NOT");
}

// A null is an error in arithmetic, yet it equals "" in a comparison and is false in IF.
TEST_F(Calcul, NullOperands) {
  LigneDeTest ligne;
  ligne.champs["vide"] = db::Valeur();
  EXPECT_EQ(calcule("FLD(\"vide\") + 1", &ligne), "#62801");
  EXPECT_EQ(calcule("FLD(\"vide\") = \"\"", &ligne), "-1");
  EXPECT_EQ(calcule("ISNULL(FLD(\"vide\"))", &ligne), "-1");
  EXPECT_EQ(calcule("IF(FLD(\"vide\"), 1, 2)", &ligne), "2");
}

// The error value keeps its error. It prints as "<erreur>", and its description starts with the
// function that raised it. After errVide, estErr puts number 13 back in errFml under the
// description "Restauration ERREUR".
TEST_F(Calcul, ErrorValuePrintsAndRestoresItsError) {
  cFmlClc clc = fmlTableCalcul();
  const auto fml = fmlAnalyse(clc, "CInt(\"x\")", 0);
  ASSERT_TRUE(fml);
  const cFmlElt v = fmlCalcule(*fml);
  EXPECT_EQ(v.SVal(), "<erreur>");
  EXPECT_EQ(v.descriptionErreur().rfind("Fml::CalculeFnc(CInt)", 0), 0u) << v.descriptionErreur();
  errVide(errFml());
  EXPECT_TRUE(v.estErr());
  EXPECT_EQ(errFml().numero, 13);
  EXPECT_EQ(errFml().description, "Restauration ERREUR");
}

TEST_F(Calcul, DeepNestingWithinTheBoundEvaluates) {
  std::string f;
  for (int i = 0; i < kProfondeurMaxFml; ++i) f += "(";
  f += "1";
  for (int i = 0; i < kProfondeurMaxFml; ++i) f += ")";
  EXPECT_EQ(calcule(f), "1");
  // One level past the bound is refused by the parse, so calcule reports "!" and the message.
  EXPECT_EQ(calcule("(" + f + ")").rfind("!Formule trop imbriquée", 0), 0u);
}

TEST_F(Calcul, LongRunsOfOperatorsStayCheap) {
  std::string somme = "0";
  std::string nons;
  for (int i = 0; i < 5000; ++i) {
    somme += "+1";
    nons += "NOT ";
  }
  EXPECT_EQ(calcule(somme), "5000");
  // An even count of NOT on 1 is -1, as NOT NOT 1 is. Neither chain counts as nesting, or the
  // 64-level bound would refuse it.
  EXPECT_EQ(calcule(nons + "1"), "-1");
}

TEST_F(Calcul, UnstructuredListGivesAnErrorValue) {
  cFml fml;
  // fmlDecoupe only splits the text into elements, without the checks of fmlAnalyse. fmlCalcule
  // must then give an error value for the malformed list.
  fmlDecoupe("1 + + 2 )", fml);
  const cFmlElt v = fmlCalcule(fml);
  EXPECT_EQ(v.type(), TypeElt::kErreur);
}

}  // namespace
}  // namespace regen::testing
