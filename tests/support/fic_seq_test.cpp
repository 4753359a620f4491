/*
 * Tests the journal writer cFicSeqW. A table of golden cases is each written to a fresh file and
 * compared byte for byte with its expected text. The separate tests cover the level arguments
 * written back to the caller, appending to a shared file, how Init resolves and deletes the file,
 * retries when the file can't be opened, write errors and the destructor flushing a waiting text.
 */
#include "support/fic_seq.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/process.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {
namespace {

using regen::testing::DossierTemp;
using regen::testing::ecritFichier;
using regen::testing::litFichier;

std::string tildes(int n) { return std::string(static_cast<std::size_t>(n), '~'); }

TEST(FicSeqW, GoldenFiles) {
  // The 80 columns, minus the title and its two blanks, are split between the two sides. The left
  // side rounds half to even: 67/2 gives 34, 65/2 gives 32 and 1/2 gives 0, and the right side
  // takes the rest. At 78 characters nothing is left, so a full rule comes first.
  const std::string titre10 = "0123456789";
  const std::string titre11 = "0123456789A";
  const std::string titre77(77, 't');
  const std::string titre78(78, 't');
  const struct {
    const char* nom;
    std::function<void(cFicSeqW&)> ecrit;
    std::string attendu;
  } cases[] = {
      {"empty texts at any level write empty lines",
       [](cFicSeqW& j) {
         j.add("", 0);
         j.add("", 1);
         j.add("", 3);
       },
       "\r\n\r\n\r\n"},
      {"level 0 writes the text unchanged", [](cFicSeqW& j) { j.add("a\r\n b", 0); },
       "a\r\n b\r\n"},
      {"accented letters are Windows-1252 bytes", [](cFicSeqW& j) { j.add("Génére é à ç €", 0); },
       "G\xE9n\xE9re \xE9 \xE0 \xE7 \x80\r\n"},
      {"a character Windows-1252 lacks is written ?", [](cFicSeqW& j) { j.add("→", 0); }, "?\r\n"},
      {"every line of a text at level 2 is indented by 6 blanks",
       [](cFicSeqW& j) { j.add("a\r\nb", 2); }, "      a\r\n      b\r\n"},
      {"an empty line marks the return to a shallower level only",
       [](cFicSeqW& j) {
         // Each level indents by 3 blanks. Going from b at level 2 back to c at level 1 puts an
         // empty line in front of c.
         j.add("a", 1);
         j.add("b", 2);
         j.add("c", 1);
         j.add("d", 2);
       },
       "   a\r\n      b\r\n\r\n   c\r\n      d\r\n"},
      {"an empty text does not count as an indented line",
       [](cFicSeqW& j) {
         // Traced: c at level 0 after b at level 2 gets no empty line, while d at level 1 after c
         // gets one.
         j.add("a", 2);
         j.add("", 1);
         j.add("b", 2);
         j.add("c", 0);
         j.add("d", 1);
       },
       "      a\r\n\r\n      b\r\nc\r\n\r\n   d\r\n"},
      {"commenceP of an empty text deepens the next entries",
       [](cFicSeqW& j) {
         // commenceP("") writes nothing and only deepens. commenceP("titre") writes at the current
         // depth and then deepens. termineP("fin") writes at the inner depth before going back. An
         // add with no level uses the current depth.
         j.commenceP("");
         j.add("x");
         j.commenceP("titre");
         j.add("y");
         j.termineP("fin");
         j.termineP("");
         j.add("z");
       },
       "   x\r\n   titre\r\n      y\r\n      fin\r\nz\r\n"},
      {"a waiting text goes in front of the next entry, indented alike",
       [](cFicSeqW& j) {
         // Waiting texts are concatenated and put in front of the next add, which gives them its
         // indent.
         j.addSuite("A");
         j.addSuite("a");
         j.add("B", 1);
       },
       "   Aa\r\n   B\r\n"},
      {"a waiting text alone",
       [](cFicSeqW& j) {
         // An empty add flushes the waiting text on its own line and adds no line of its own.
         j.addSuite("A");
         j.add("", 1);
       },
       "   A\r\n"},
      {"closeF writes a waiting text unindented",
       [](cFicSeqW& j) {
         // ASSERT_TRUE in a void lambda only ends the lambda. The loop's estOuvert check still
         // runs.
         ASSERT_TRUE(j.openF());
         j.addSuite("A");
         j.closeF();
       },
       "A\r\n"},
      {"a file held open by the caller gets every entry",
       [](cFicSeqW& j) {
         ASSERT_TRUE(j.openF());
         j.add("a", 1);
         j.add("b", 1);
         EXPECT_TRUE(j.estOuvert());
         j.closeF();
       },
       "   a\r\n   b\r\n"},
      {"title of 10 characters", [&](cFicSeqW& j) { j.addParagraphe(titre10, "", 0); },
       "\r\n" + tildes(34) + " " + titre10 + " " + tildes(34) + "\r\n"},
      {"title of 11 characters: 33.5 rounds to 34",
       [&](cFicSeqW& j) { j.addParagraphe(titre11, "", 0); },
       "\r\n" + tildes(34) + " " + titre11 + " " + tildes(33) + "\r\n"},
      {"title of 13 characters: 32.5 rounds to 32",
       [](cFicSeqW& j) { j.addParagraphe("0123456789ABC", "", 0); },
       "\r\n" + tildes(32) + " 0123456789ABC " + tildes(33) + "\r\n"},
      {"title of 77 characters: 0.5 rounds to 0",
       [&](cFicSeqW& j) { j.addParagraphe(titre77, "", 0); }, "\r\n " + titre77 + " ~\r\n"},
      {"title of 78 characters: a rule, then the title",
       [&](cFicSeqW& j) { j.addParagraphe(titre78, "", 0); },
       "\r\n" + tildes(80) + "\r\n~~ " + titre78 + "\r\n"},
      {"title of accented letters counts characters",
       [](cFicSeqW& j) { j.addParagraphe("ÉÉÉÉÉÉÉÉÉÉ", "", 0); },
       "\r\n" + tildes(34) + " \xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9\xC9 " + tildes(34) + "\r\n"},
      {"no title: a rule", [](cFicSeqW& j) { j.addParagraphe("", "   ", 0); },
       "\r\n" + tildes(80) + "\r\n"},
      {"paragraph with text at level 1, then an entry at the same level",
       [](cFicSeqW& j) {
         // The indent does not shrink the width: 80-1-2 = 77 gives 38 and 39. Text lines get the
         // "~~ " prefix, and the paragraph ends with an indented blank line followed by an empty
         // line.
         j.addParagraphe("T", "l1\r\nl2", 1);
         j.add("x", 1);
       },
       "   \r\n   " + tildes(38) + " T " + tildes(39) +
           "\r\n   ~~ l1\r\n   ~~ l2\r\n   \r\n\r\n   x\r\n"},
      {"paragraph at the current depth",
       [](cFicSeqW& j) {
         // Width 20 at depth 2: 20-3-2 = 15 gives 7.5, which rounds to 8 on the left and leaves 7
         // on the right. x at level 3 is deeper, so no empty line is written in front of it.
         j.setLargeur(20);
         j.commenceP("");
         j.commenceP("");
         j.addParagraphe("abc", "");
         j.add("x", 3);
       },
       "      \r\n      ~~~~~~~~ abc ~~~~~~~\r\n         x\r\n"},
      {"closeParagraph is a rule at level 1",
       [](cFicSeqW& j) {
         j.setLargeur(10);
         j.closeParagraph();
       },
       "   ~~~~~~~~~~\r\n"},
  };
  // A new directory for each case means every golden file starts absent. The inner scope destroys
  // j before the file is read, so text written on destruction is included.
  for (const auto& c : cases) {
    DossierTemp d;
    {
      cFicSeqW j;
      j.Init(dossier::kAppli, d / "Regenerator.jrn", false);
      c.ecrit(j);
      EXPECT_FALSE(j.estOuvert()) << c.nom;
    }
    EXPECT_EQ(litFichier(d / "Regenerator.jrn"), c.attendu) << c.nom;
  }
}

// A level of -1 is replaced by the current depth and written back through the reference. After a
// paragraph at level 2, dernierNiveau is 3.
TEST(FicSeqW, LevelArguments) {
  DossierTemp d;
  cFicSeqW j;
  j.Init(dossier::kAppli, d / "j.jrn", false);
  j.commenceP("");
  j.commenceP("");
  int niveau = -1;
  j.add("a", niveau);
  EXPECT_EQ(niveau, 2) << "-1 is replaced by the current depth";
  niveau = -1;
  j.addParagraphe("t", "", niveau);
  EXPECT_EQ(niveau, 2);
  EXPECT_EQ(j.dernierNiveau(), 3);
  j.termineP("");
  j.termineP("");
  j.termineP("");
  // Three termineP calls from depth 2 stop at 0, and the -5 given for b then writes it unindented.
  EXPECT_EQ(j.profondeur(), 0) << "never below 0";
  EXPECT_EQ(j.indent(), 0);
  j.add("b", -5);
  EXPECT_EQ(litFichier(d / "j.jrn"),
            "      a\r\n      \r\n      " + tildes(38) + " t " + tildes(39) + "\r\nb\r\n");
}

// Each entry reopens the file for appending, so text added by another writer between entries stays
// in place.
TEST(FicSeqW, AppendsToTheFileAndSharesItBetweenEntries) {
  DossierTemp d;
  const std::string f = d / "Regenerator.jrn";
  ecritFichier(f, "run 1\r\n");
  cFicSeqW j;
  j.Init(dossier::kAppli, f, false);
  j.add("a", 0);
  EXPECT_EQ(litFichier(f), "run 1\r\na\r\n") << "complete on disk after each entry";
  ecritFichier(f, litFichier(f) + "other program\r\n");
  j.add("b", 0);
  EXPECT_EQ(litFichier(f), "run 1\r\na\r\nother program\r\nb\r\n");
}

// A relative name resolves against reglages().cheminAppli and matches an existing file whatever
// its case. Passing true deletes that file. The settings are reset at the end for later tests.
TEST(FicSeqW, InitResolvesTheNameAndDeletesOnRequest) {
  DossierTemp d;
  reglages().cheminAppli = d.chemin();
  ecritFichier(d / "Regenerator.jrn", "old\r\n");
  cFicSeqW garde;
  garde.Init(dossier::kAppli, "Regenerator.jrn", false);
  EXPECT_EQ(garde.chemin(), d / "Regenerator.jrn");
  EXPECT_EQ(litFichier(d / "Regenerator.jrn"), "old\r\n");
  cFicSeqW vide;
  vide.Init(dossier::kAppli, "regenerator.JRN", true);
  EXPECT_EQ(vide.chemin(), d / "Regenerator.jrn") << "the file of another case is the journal";
  EXPECT_FALSE(std::filesystem::exists(d / "Regenerator.jrn"));
  vide.add("new", 0);
  EXPECT_EQ(litFichier(d / "Regenerator.jrn"), "new\r\n");
  reglages() = Reglages{};
}

// The parent directory is missing, so every open fails. Three attempts with 500 ms waits between
// them take about one second. The entry is lost, but the waiting text is kept.
TEST(FicSeqW, AFileThatCannotBeOpenedLosesTheEntryAfterThreeAttempts) {
  DossierTemp d;
  cFicSeqW j;
  j.Init(dossier::kAppli, d / "missing/j.jrn", false);
  j.addSuite("waiting");
  const auto debut = std::chrono::steady_clock::now();
  j.add("lost", 1);
  const auto duree = std::chrono::steady_clock::now() - debut;
  EXPECT_GE(duree, std::chrono::milliseconds(950)) << "two waits of 500 ms";
  EXPECT_LT(duree, std::chrono::milliseconds(1450)) << "no wait after the last attempt";
  EXPECT_FALSE(j.estOuvert());
  std::filesystem::create_directory(d / "missing");
  j.add("next", 1);
  EXPECT_EQ(litFichier(d / "missing/j.jrn"), "   waiting\r\n   next\r\n")
      << "the next entry tries again; the waiting text was kept";
}

TEST(FicSeqW, AWriteErrorReachesTheCallerAndClosesTheFile) {
  // Writes to /dev/full fail. The failure surfaces as RunError 57 naming the file, and it leaves
  // the file closed.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  cFicSeqW j;
  j.Init(dossier::kAppli, "/dev/full", false);
  try {
    j.add("x", 0);
    ADD_FAILURE() << "no error raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 57);
    EXPECT_NE(e.description().find("/dev/full"), std::string::npos) << e.description();
  }
  EXPECT_FALSE(j.estOuvert());
}

// Destroying the writer while the file is still open writes the waiting text b at level 0.
TEST(FicSeqW, ReleasedOpenWritesTheWaitingText) {
  DossierTemp d;
  {
    cFicSeqW j;
    j.Init(dossier::kAppli, d / "j.jrn", false);
    ASSERT_TRUE(j.openF());
    j.add("a", 0);
    j.addSuite("b");
  }
  EXPECT_EQ(litFichier(d / "j.jrn"), "a\r\nb\r\n");
}

}  // namespace
}  // namespace regen
