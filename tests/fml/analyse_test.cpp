/*
 * Tests fmlAnalyse, which parses a formula against a function table, here the evaluator's. On
 * refusal it returns an empty optional and leaves the number and message in errFml(). The options
 * shape what follows. Without kAffiche the message is headed by the formula, and kAffiche shows it
 * on the terminal when modeSilence allows. kIgnore or kSaisie add a closing line to what is shown,
 * and kLeve raises it as a RunError. Other tests check the bounds on length and nesting, and what
 * a parsed call records.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fml/fml.h"
#include "outils_fml.h"
#include "platform/terminal.h"
#include "support/erreur_levee.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

class Analyse : public FmlTest {};

// The message of a formula that the evaluator's table refuses ("" when it
// is accepted), without the heading.
std::string message(std::string_view formule) {
  const auto fml = fmlAnalyse(fmlTableCalcul(), formule, optfml::kAffiche);
  // Always called with kAffiche, so the description has no heading to strip.
  return fml ? "" : errFml().description;
}

// In the evaluator's table function names ignore case, CONCAT takes any count and MID accepts one
// argument. IF needs exactly three arguments, Now none and LEN one. FLD is absent here, since only
// row tables add it. A constant text in arithmetic is refused when parsed, even "2", and so is
// Null. & and = accept texts.
TEST_F(Analyse, MessagesOfTheStructure) {
  struct Cas {
    const char* formule;
    const char* attendu;
  };
  const Cas cas[] = {
      {"2+3*4", ""},
      {"CONCAT()", ""},
      {"CONCAT(\"a\", \"b\", \"c\", \"d\")", ""},
      {"concat(1)", ""},
      {"MID(\"abc\")", ""},
      {"IF(1, 2)", "Pb de paramêtre"},
      {"IF(1, 2, 3, 4)", "Pb de paramêtre"},
      {"Now(1)", "Pb de paramêtre"},
      {"LEN()", "Pb de paramêtre"},
      {"FOO(1)", "Fonction FOO inexistante"},
      {"FLD(\"x\")", "Fonction FLD inexistante"},
      {"1 +", "Valeur attendue à droite de l'opérateur : +"},
      {"1 <>", "Valeur attendue à droite de l'opérateur : <>"},
      {"NOT", "Valeur attendue à droite de l'opérateur : NOT"},
      {"1 + * 2", "Valeur attendue à droite de l'opérateur : +"},
      {"(1 + )", "Valeur attendue à droite de l'opérateur : +"},
      {"* 2", "Valeur attendue à gauche de l'opérateur : *"},
      {"(", "Valeur attendue à droite de l'opérateur"},
      {"()", "Valeur attendue"},
      {"(1", "Parenthèse fermante attendue"},
      {"LEN(\"a\"", "Parenthèse fermante attendue"},
      {"1)", ") inattendue"},
      {"1, 2", ", inattendue"},
      {"LEN(,\"a\")", ", inattendue"},
      {"CONCAT(\"a\",,\"b\")", ", inattendue"},
      {"CONCAT(\"a\",)", "Valeur attendue"},
      {"1 2", "Opérateur attendu avant : 2"},
      {"1 (2)", "Opérateur attendu avant : ("},
      {"\"a\" \"b\"", "Opérateur attendu avant : \"b\""},
      {"abc", "Valeur inconnue : abc"},
      {"1 + abc", "Valeur inconnue : abc"},
      {"\"abc\" + 1", "\"abc\" n'est pas numérique"},
      {"1 * \"abc\"", "\"abc\" n'est pas numérique"},
      {"\"2\" - 1", "\"2\" n'est pas numérique"},
      {"Null / 2", "Null n'est pas numérique"},
      {"\"abc\" & 1", ""},
      {"\"abc\" = 1", ""},
      {"LEN(\"abc\") + 1", ""},
      {"", "Formule vide"},
      {"   ", "Formule vide"},
      {"\"abc", "Texte non terminé : \"abc"},
  };
  for (const Cas& c : cas) EXPECT_EQ(message(c.formule), c.attendu) << c.formule;
}

TEST_F(Analyse, TheFormulaHeadsTheMessageUnlessShown) {
  EXPECT_FALSE(fmlAnalyse(fmlTableCalcul(), "FOO(1)", 0));
  // The heading is the formula in angle brackets and a CRLF, and errCourante holds the same text.
  EXPECT_EQ(errFml().description, "Formule <FOO(1)> \r\nFonction FOO inexistante");
  EXPECT_EQ(errFml().numero, errfml::kAnalyse);
  EXPECT_EQ(errCourante.description, errFml().description);
  EXPECT_FALSE(fmlAnalyse(fmlTableCalcul(), "FOO(1)", optfml::kAffiche | optfml::kIgnore));
  EXPECT_EQ(errFml().description, "Fonction FOO inexistante");
  EXPECT_TRUE(fmlAnalyse(fmlTableCalcul(), "1+1", 0));
  // A successful parse clears the number left by the refusal before it.
  EXPECT_EQ(errFml().numero, 0);
}

TEST_F(Analyse, OptionOneRaisesTheError) {
  const RunError e = erreurLevee([] { fmlAnalyse(fmlTableCalcul(), "1 +", optfml::kLeve); });
  EXPECT_EQ(e.numero(), errfml::kAnalyse);
  EXPECT_EQ(e.description(), "Formule <1 +> \r\nValeur attendue à droite de l'opérateur : +");
  // kSaisie with kAffiche shows the message but does not raise.
  EXPECT_NO_THROW(fmlAnalyse(fmlTableCalcul(), "1 +", optfml::kAffiche | optfml::kSaisie));
}

TEST_F(Analyse, OptionTwoShowsTheMessage) {
  // Silence mode 0 lets shown messages reach the terminal.
  reglages().modeSilence = 0;
  struct Cas {
    std::int32_t options;
    const char* suite;  // nullptr: nothing shown
  };
  const Cas cas[] = {
      {optfml::kAffiche, ""},
      {optfml::kAffiche | optfml::kIgnore, "\nElle sera ignorée."},
      {optfml::kAffiche | optfml::kSaisie, "\nSaisie incorrecte."},
      {optfml::kAffiche | optfml::kSaisie | optfml::kIgnore, "\nElle sera ignorée."},
      {0, nullptr},
  };
  for (const Cas& c : cas) {
    // One empty answer line for whatever prompt the message may wait on.
    std::istringstream reponses("\n");
    std::ostringstream ecran;
    const terminal::ConsoleOverride console(reponses, ecran, true);
    EXPECT_FALSE(fmlAnalyse(fmlTableCalcul(), "FOO(1)", c.options));
    if (c.suite == nullptr) {
      EXPECT_EQ(ecran.str(), "") << c.options;
    } else {
      // The terminal shows the lines of the message one below the other.
      const std::string attendu =
          "La formule <FOO(1)> est incorrecte.\nFonction FOO inexistante" + std::string(c.suite);
      EXPECT_NE(ecran.str().find(attendu), std::string::npos) << c.options << ": " << ecran.str();
      // With both kSaisie and kIgnore only "Elle sera ignorée." follows, never both lines.
      EXPECT_EQ(ecran.str().find("Saisie incorrecte.\nElle"), std::string::npos);
    }
  }
}

// Length is checked before nesting. 200001 characters exceed 32767, so the length message wins
// although the nesting is also too deep. 1000 nested ABS calls take 5001 characters, within the
// length, so the nesting message comes. 65 parentheses already pass the 64 levels.
TEST_F(Analyse, NestingAndLengthAreBounded) {
  const std::string profond = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(message(profond), "Formule trop longue (32767 caractères au plus)");
  std::string appels;
  for (int i = 0; i < 1000; ++i) appels += "ABS(";
  appels += "1" + std::string(1000, ')');
  EXPECT_EQ(message(appels), "Formule trop imbriquée (64 niveaux au plus)");
  EXPECT_EQ(message(std::string(65, '(') + "1" + std::string(65, ')')),
            "Formule trop imbriquée (64 niveaux au plus)");
}

TEST_F(Analyse, FunctionCallsRememberTheirShape) {
  const auto fml = fmlAnalyse(fmlTableCalcul(), "1 + MID(\"abc\", LEN(\"x\"), 2)", 0);
  ASSERT_TRUE(fml);
  // Element 3 is the MID call. It records its count of parameters, the element where its call ends
  // (here NbElt, the end of the formula) and its entry in the function table.
  const cFmlElt& mid = fml->ListeElt(3);
  EXPECT_EQ(mid.texte(), "MID");
  EXPECT_EQ(mid.nbPrms, 3);
  EXPECT_EQ(mid.finAppel, fml->NbElt());
  EXPECT_EQ(fmlTableCalcul().fnc(mid.entreeFnc).nom, "MID");
  EXPECT_EQ(fml->ListeElt(7).nbPrms, 1);
}

}  // namespace
}  // namespace regen::testing
