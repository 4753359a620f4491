/*
 * Exercises ask, which prints a title, a text and numbered buttons, then returns the code of the
 * button named by the answer read. It also exercises isInteractive. ConsoleOverride replaces the
 * console with string streams for its lifetime, and its third argument says whether a terminal is
 * present. A nested override hands the console back to the outer one when it ends.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace regen::terminal {
namespace {

// Each button is a label and the code ask returns when it is chosen. The tests also pass 2 as the
// default, which is Annuler's code.
constexpr std::array<Button, 3> kOuiNonAnnuler{{{"Oui", 6}, {"Non", 7}, {"Annuler", 2}}};

TEST(TerminalAsk, ReadsTheAnswer) {
  struct Case {
    std::string input;
    int expected;
  };
  // An answer may be a button's number, its first letter or its whole label, in any case and with
  // spaces or CR around it. An empty line or the end of input gives the default. Anything else
  // prints a notice and asks again, so x, 4, 0 and ou are refused before 2 yields 7, and peut-être
  // is refused before the input ends.
  const std::vector<Case> cases = {
      {"1\n", 6},
      {"2\n", 7},
      {"3\n", 2},
      {"n\n", 7},
      {"N\n", 7},
      {"a\n", 2},
      {"non\n", 7},
      {"ANNULER\n", 2},
      {"  o  \n", 6},
      {"o\r\n", 6},
      {"\n", 2},
      {"", 2},
      // Unknown answers ask again.
      {"x\n4\n0\nou\n2\n", 7},
      {"peut-être\n", 2},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    const ConsoleOverride console(in, out);
    EXPECT_EQ(ask("Continuer ?", "Titre", kOuiNonAnnuler, 2), c.expected) << c.input;
  }
}

TEST(TerminalAsk, ShowsTitleTextAndButtons) {
  std::istringstream in("x\n1\n");
  std::ostringstream out;
  const ConsoleOverride console(in, out);
  ask("Première ligne\r\nSeconde ligne", "regenerator (vlm)", kOuiNonAnnuler, 2);
  // The prompt numbers the buttons and names the label of the default for an empty answer. The
  // title follows a blank line, and CR LF in the text is printed as LF.
  const std::string question = "1 Oui / 2 Non / 3 Annuler (Entrée : Annuler) ? ";
  EXPECT_EQ(out.str(), "\nregenerator (vlm)\nPremière ligne\nSeconde ligne\n" + question +
                           "Réponse non reconnue.\n" + question);
}

TEST(TerminalAsk, FirstLetterOfAnAccentedLabel) {
  const std::array<Button, 2> buttons{{{"Écraser", 1}, {"Garder", 2}}};
  std::istringstream in("é\n");
  std::ostringstream out;
  const ConsoleOverride console(in, out);
  EXPECT_EQ(ask("Le fichier existe déjà.", "", buttons, 2), 1);
}

TEST(TerminalAsk, NoQuestionWithoutATerminal) {
  std::istringstream in("1\n");
  std::ostringstream out;
  // Without a terminal, ask returns the default at once, writes nothing and reads nothing, so the
  // input stays at position 0.
  const ConsoleOverride console(in, out, false);
  EXPECT_FALSE(isInteractive());
  EXPECT_EQ(ask("Continuer ?", "Titre", kOuiNonAnnuler, 7), 7);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(in.tellg(), 0);
}

TEST(TerminalAsk, NoQuestionWithoutButtons) {
  std::istringstream in("1\n");
  std::ostringstream out;
  const ConsoleOverride console(in, out);
  // An empty button list also returns the default with nothing printed.
  EXPECT_EQ(ask("Texte", "Titre", {}, 5), 5);
  EXPECT_EQ(out.str(), "");
}

TEST(ConsoleOverride, RestoresThePreviousConsole) {
  std::istringstream batchIn;
  std::ostringstream batchOut;
  const ConsoleOverride batch(batchIn, batchOut, false);
  {
    std::istringstream in("2\n");
    std::ostringstream out;
    const ConsoleOverride person(in, out);
    EXPECT_TRUE(isInteractive());
    EXPECT_EQ(ask("Continuer ?", "", kOuiNonAnnuler, 2), 7);
  }
  EXPECT_FALSE(isInteractive());
  EXPECT_EQ(ask("Continuer ?", "", kOuiNonAnnuler, 2), 2);
  EXPECT_EQ(batchOut.str(), "");
}

}  // namespace
}  // namespace regen::terminal
