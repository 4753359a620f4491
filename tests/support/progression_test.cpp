/*
 * Tests the progress window and its terminal status line through test overrides. The clock moves
 * only when the fixture calls avance, and the terminal is a 200-column fake that writes into
 * ecran. The tests check how the bar's percent and counter follow the maximum, divisor and value,
 * how often the line is redrawn, the plain log lines written off a terminal, the lock-wait notice,
 * and how layoutStatus shrinks the line for narrow widths. The Interruption fixture puts counting
 * handlers on SIGINT and SIGTERM. It checks that an open window with the button takes both signals
 * as a stop request and gives the handlers back when the last window closes.
 */
#include "support/progression.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ligne_etat.h"
#include "platform/texte.h"
#include "support/reglages_sauves.h"

namespace regen {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using std::chrono::steady_clock;

const std::string kTitre = "Génération des mouvements d'ajout sur table CTC";

// The search resumes one character after each hit, so overlapping matches count: "aaa" holds "aa"
// twice.
std::size_t occurrences(std::string_view s, std::string_view quoi) {
  std::size_t n = 0;
  for (std::size_t p = s.find(quoi); p != std::string_view::npos; p = s.find(quoi, p + 1)) ++n;
  return n;
}

// A terminal of 200 columns, a clock that moves only when told, the product's
// decimal separator, and silent mode off.
class Progression : public ::testing::Test {
 protected:
  // Silent mode 0 lets the line be drawn, and the comma is the separator that rate texts such as
  // "0,2/s" expect. ReglagesSauves puts both values back after each test.
  void SetUp() override {
    reglages().modeSilence = 0;
    reglages().sepDecimal = ",";
  }

  void avance(milliseconds d) { instant += d; }
  // Each drawing shows the bar's percent sign once.
  std::size_t dessins() const { return occurrences(ecran.str(), " %"); }
  // Each redraw starts with a carriage return, so the text after the last one is the latest
  // drawing. When there is none, the whole output is returned.
  std::string derniereLigne() const {
    const std::string s = ecran.str();
    const std::size_t debut = s.rfind('\r');
    return debut == std::string::npos ? s : s.substr(debut + 1);
  }

  steady_clock::time_point instant{hours(10)};
  std::ostringstream ecran;

 private:
  // These members are declared after instant and ecran, so they are destroyed first. The clock
  // override and the terminal override never outlive the values they read and write.
  const ProgressClockOverride horloge_{[this] { return instant; }};
  const terminal::StatusLineOverride ligne_{ecran, true, 200};
  testing::ReglagesSauves sauves_;
};

TEST_F(Progression, BarAndCounterFollowTheValueTheMaximumAndTheDivisor) {
  const struct {
    std::int32_t maxi, diviseur, valeur;
    float pourcent;
    const char* ratio;
  } cases[] = {
      {0, 1, 0, 0, "0 / 0"},  // a maximum of 0 counts one percent per unit
      {0, 1, 1, 100, "1 / 0"},
      {0, 1, -3, 0, "-3 / 0"},  // below zero the bar stays empty
      {200, 1, 50, 25, "50 / 200"},
      {100, 1, 150, 100, "150 / 100"},
      {100, 1, 100, 100, "100 / 100"},
      {100000, 1000, 12500, 12.5f, "12 / 100"},  // halves to the even one
      {100000, 1000, 13500, 13.5f, "14 / 100"},
      {20, 3, 10, 50, "3 / 7"},
      {10, 0, 5, 50, "5 / 10"},  // a divisor below 1 is refused
      {10, -4, 5, 50, "5 / 10"},
  };
  // With a divisor, the counter shows the value and the maximum divided and rounded half to even.
  // For example, 12500/1000 = 12.5 gives 12, 13500/1000 = 13.5 gives 14, and with 20 and 10 over
  // 3, 3.33 gives 3 and 6.67 gives 7.
  for (const auto& c : cases) {
    frmPtr fenetre;
    cPtr& ptr = fenetre.PTR();
    ptr.Debute(c.maxi, "t", true, false);
    ptr.divValeur(c.diviseur);
    ptr.ptrSet(c.valeur);
    // The controls are read only after a timer tick, which the test runs by hand here.
    ptr.tmr_ThatTime();
    EXPECT_FLOAT_EQ(fenetre.controles().pnlPtr, c.pourcent) << c.maxi << " " << c.valeur;
    EXPECT_EQ(fenetre.controles().lblRatio, c.ratio) << c.maxi << " " << c.valeur;
  }
}

// With no maximum each unit is one percent, so pas() is 1. After a maximum of 400 each unit is
// 100/400 = 0.25 percent.
TEST_F(Progression, MaximumOfZeroCountsOnePercentPerUnit) {
  cPtr ptr;
  ptr.Debute(0, "", true, false);
  EXPECT_EQ(ptr.pas(), 1);
  ptr.ptrSetMax(400, false);
  EXPECT_EQ(ptr.pas(), 0.25);
}

// Passing true adds to the maximum: 100 + 60 gives 160, and pas() becomes 100/160 = 0.625. Passing
// false replaces it.
TEST_F(Progression, MaximumAddedWithTheFlagAndKeptWithinItsRange) {
  cPtr ptr;
  ptr.ptrSetMax(100, false);
  ptr.ptrSetMax(60, true);
  EXPECT_EQ(ptr.maxi(), 160);
  EXPECT_DOUBLE_EQ(ptr.pas(), 100.0 / 160);
  ptr.ptrSetMax(40, false);
  EXPECT_EQ(ptr.maxi(), 40);
  // 40 + 2147483647 would overflow int32, so the maximum stops at INT32_MAX. The value is held at
  // the same limit after counting past it.
  ptr.ptrSetMax(2147483647, true);
  EXPECT_EQ(ptr.maxi(), 2147483647);
  ptr.ptrInc(2147483647);
  ptr.ptrInc(5);
  EXPECT_EQ(ptr.valeur(), 2147483647);
}

// Elapsed time is a steady-clock difference, not a time of day. A start at 23:59:30 still reads
// 00:01:05 after 65 s, and the hours go past 24, as in 25:00:01.
TEST_F(Progression, ElapsedTimeIsTheTimeSinceCountingStarted) {
  const struct {
    steady_clock::duration debut, ecoule;
    const char* affiche;
  } cases[] = {
      {hours(10), seconds(65), "00:01:05"},
      {hours(10), milliseconds(999), "00:00:00"},
      // Over midnight: started at 23:59:30, read at 00:00:35.
      {hours(23) + minutes(59) + seconds(30), seconds(65), "00:01:05"},
      {hours(23), hours(25) + seconds(1), "25:00:01"},
  };
  for (const auto& c : cases) {
    instant = steady_clock::time_point(c.debut);
    const auto fenetre = ptrOuvre(10, "t", true, true);
    // Seconds are cut down, not rounded, so 999 ms still shows 00:00:00.
    avance(std::chrono::duration_cast<milliseconds>(c.ecoule));
    fenetre->PTR().tmr_ThatTime();
    EXPECT_EQ(fenetre->controles().lblDr, c.affiche);
    EXPECT_NE(derniereLigne().find(c.affiche), std::string::npos) << derniereLigne();
  }
}

// After 65 s at 12500 of 100000 with divisor 1000, the bar at 12.5 % fills 2 of 20 cells and shows
// 12 %. The rate is 12.5 units in 65 s, about 0.19, shown as 0,2/s. The time left is 7 more runs
// of 65 s, 455 s, shown as 00:07:35.
TEST_F(Progression, LineShowsTitleBarCounterTimesAndTheHint) {
  const auto fenetre = ptrOuvre(100000, kTitre, true, true);
  cPtr& ptr = fenetre->PTR();
  ptr.divValeur(1000);
  avance(seconds(65));
  ptr.ptrSet(12500);
  const std::string ligne = derniereLigne();
  for (const char* morceau :
       {"Génération des mouvements d'ajout sur table CTC", "[##..................]  12 %",
        "12 / 100", "00:01:05", "0,2/s", "reste 00:07:35", "Ctrl-C : abandon"}) {
    EXPECT_NE(ligne.find(morceau), std::string::npos) << morceau << " in " << ligne;
  }
  // Closing without waiting erases the line: a carriage return, one space per character of the
  // line, then another carriage return. text::length counts characters, so the é in the title
  // counts once.
  fenetre->ptrFin(false);
  const std::string s = ecran.str();
  EXPECT_EQ(s.substr(s.size() - text::length(ligne) - 2),
            "\r" + std::string(text::length(ligne), ' ') + "\r");
}

// With both flags false, neither the elapsed time nor the Ctrl-C hint is drawn.
TEST_F(Progression, ElapsedTimeHiddenWhenNotAsked) {
  const auto fenetre = ptrOuvre(10, kTitre, false, false);
  avance(seconds(2));
  fenetre->PTR().ptrInc(1);
  EXPECT_EQ(derniereLigne().find("00:00:02"), std::string::npos) << derniereLigne();
  EXPECT_EQ(derniereLigne().find("Ctrl-C"), std::string::npos) << derniereLigne();
}

// Silent mode is read as bits: 3 leaves the bit worth 4 clear and draws, while 4 and 7 set it and
// draw nothing. The non-terminal case lasts only 3 s and writes nothing either.
TEST_F(Progression, DrawnOnlyOnATerminalWithSilentBitFourClear) {
  const struct {
    bool terminal;
    std::int32_t silence;
    bool dessine;
  } cases[] = {
      {true, 0, true}, {true, 3, true}, {true, 4, false}, {true, 7, false}, {false, 0, false},
  };
  for (const auto& c : cases) {
    std::ostringstream sortie;
    const terminal::StatusLineOverride ligne(sortie, c.terminal, 80);
    reglages().modeSilence = c.silence;
    auto fenetre = ptrOuvre(3, kTitre, true, true);
    for (int i = 0; i < 3; ++i) {
      avance(seconds(1));
      fenetre->PTR().ptrInc(1);
    }
    // Counting goes on whether anything is drawn or not.
    EXPECT_EQ(fenetre->controles().lblRatio, "3 / 3");
    fenetre->ptrFin(false);
    EXPECT_EQ(!sortie.str().empty(), c.dessine) << c.terminal << " " << c.silence;
  }
}

// Off a terminal (a log), a plain line at most every 10 seconds with the
// table, the rows done of its rows and the rate, and a wait for a lock said;
// nothing with -q.
TEST_F(Progression, OffATerminalAPlainLineEveryTenSecondsAtMost) {
  // 250 rows at 100 ms take 25 s, so plain lines come at 10 s (100 rows) and 20 s (200 rows). At
  // 10 s the rate is 100/10 = 10,0/s and the 900 rows left take 90 s, shown as 00:01:30. The two
  // waits for the same lock add one line with the first duration, so there are three newlines in
  // all.
  for (const bool discret : {false, true}) {
    std::ostringstream journalDeBord;
    const terminal::StatusLineOverride ligne(journalDeBord, false, 80);
    // Discrete mode silences all of it. It is turned off after each round so that later tests are
    // not affected.
    progressionDiscrete(discret);
    auto fenetre = ptrOuvre(1000, kTitre, true, true);
    for (int i = 0; i < 250; ++i) {
      avance(milliseconds(100));
      fenetre->PTR().ptrInc(1);
    }
    signaleAttente("le verrou de la base /srv/b.mdb", seconds(3));
    signaleAttente("le verrou de la base /srv/b.mdb", seconds(4));
    fenetre->ptrFin(false);
    progressionDiscrete(false);
    const std::string s = journalDeBord.str();
    if (discret) {
      EXPECT_EQ(s, "");
    } else {
      EXPECT_EQ(occurrences(s, "\n"), 3u) << s;
      EXPECT_EQ(s.find('\r'), std::string::npos) << s;
      EXPECT_NE(s.find(kTitre + " : 100 / 1000, 10,0/s, reste 00:01:30\n"), std::string::npos) << s;
      EXPECT_NE(s.find(kTitre + " : 200 / 1000"), std::string::npos) << s;
      EXPECT_NE(s.find("attend le verrou de la base /srv/b.mdb depuis 00:00:03\n"),
                std::string::npos)
          << s;
    }
  }
}

// On a terminal, a wait told while a table counts is drawn at once after its
// title, and goes from the line once it is no longer told.
TEST_F(Progression, AWaitForALockIsDrawnOnTheLineWhileItLasts) {
  // A wait is drawn at once, without the clock moving. The next redraw after time moves no longer
  // shows it, because the wait is not told again.
  auto fenetre = ptrOuvre(10, kTitre, true, true);
  signaleAttente("le verrou de la base /srv/b.mdb", seconds(2));
  EXPECT_NE(
      derniereLigne().find(kTitre + " : attend le verrou de la base /srv/b.mdb depuis 00:00:02"),
      std::string::npos)
      << derniereLigne();
  avance(seconds(1));
  fenetre->PTR().ptrInc(1);
  EXPECT_EQ(derniereLigne().find("attend "), std::string::npos) << derniereLigne();
  fenetre->ptrFin(false);
}

// A redraw needs 500 ms on the clock and a changed value. At 499 ms nothing is drawn, at 500 ms an
// unchanged value still draws nothing, and the next increment draws 1002 (1000 + 1 + 1).
TEST_F(Progression, RedrawnAtMostEveryHalfSecondNeverOncePerRow) {
  const auto fenetre = ptrOuvre(100000, kTitre, true, true);
  cPtr& ptr = fenetre->PTR();
  EXPECT_EQ(dessins(), 1u);  // shown when opened
  for (int i = 0; i < 1000; ++i) ptr.ptrInc(1);
  EXPECT_EQ(dessins(), 1u);
  avance(milliseconds(499));
  ptr.ptrInc(1);
  EXPECT_EQ(dessins(), 1u);
  avance(milliseconds(1));
  ptr.ptrSet(ptr.valeur());  // the same value lets nothing through
  EXPECT_EQ(dessins(), 1u);
  ptr.ptrInc(1);
  EXPECT_EQ(dessins(), 2u);
  EXPECT_NE(derniereLigne().find("1002 / 100000"), std::string::npos) << derniereLigne();
  for (int i = 0; i < 1000; ++i) ptr.ptrInc(1);
  EXPECT_EQ(dessins(), 2u);
  // A long row: one drawing when the loop comes back, not one per missed tick.
  avance(seconds(5));
  ptr.ptrInc(1);
  ptr.ptrInc(1);
  EXPECT_EQ(dessins(), 3u);
}

// Finishing while waiting shows a full bar and 50 / 50, and the OK button replaces the abandon
// button. The line ends with a newline and no Ctrl-C hint, and the stopped timer draws nothing
// more.
TEST_F(Progression, FinishedWaitingShowsTheEndAndKeepsTheLine) {
  const auto fenetre = ptrOuvre(200, kTitre, true, true);
  avance(seconds(3));
  fenetre->PTR().ptrSet(50);
  fenetre->ptrFin(true);
  const ControlesPtr& c = fenetre->controles();
  EXPECT_EQ(c.lblRatio, "50 / 50");
  EXPECT_FLOAT_EQ(c.pnlPtr, 100);
  EXPECT_FALSE(c.btnAbandonVisible);
  EXPECT_TRUE(c.btnOKVisible);
  EXPECT_EQ(c.lblDr, "00:00:03");
  const std::string s = ecran.str();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.back(), '\n');
  EXPECT_EQ(derniereLigne().find("Ctrl-C"), std::string::npos) << derniereLigne();
  // The timer has stopped: no more drawings.
  const std::size_t avant = dessins();
  avance(seconds(3));
  fenetre->PTR().ptrInc(1);
  EXPECT_EQ(dessins(), avant);
}

TEST_F(Progression, SecondWindowIsANewOneAndTheTitleLabelStaysEmpty) {
  const auto premiere = ptrOuvre(10, "premiere", true, true);
  const auto seconde = ptrOuvre(20, "seconde", true, true);
  EXPECT_NE(premiere.get(), seconde.get());
  EXPECT_NE(&premiere->PTR(), &seconde->PTR());
  seconde->PTR().ptrSet(5);
  EXPECT_EQ(premiere->PTR().valeur(), 0);
  EXPECT_EQ(premiere->controles().caption, "premiere");
  EXPECT_EQ(seconde->PTR().lblGetSet("autre"), "");
  EXPECT_EQ(seconde->PTR().lblGetSet("raf"), "");
}

// Percent 45.9 is cut to 45 %, and 9 of 20 cells are filled. As the width falls, the title loses
// its start behind an ellipsis first. The bar and elapsed time go at 80, the hint at 60, the title
// at 50, the rate and time left at 30, and the percent at 16. At 10 and below only the length
// limit is checked.
TEST(LigneEtat, LaidOutWithinTheTerminalWidth) {
  terminal::StatusContent contenu;
  contenu.title = kTitre;
  contenu.percent = 45.9;
  contenu.counter = "45900 / 100000";
  contenu.elapsed = "00:01:05";
  contenu.rate = "706,2/s";
  contenu.remaining = "reste 00:01:17";
  contenu.hint = "Ctrl-C : abandon";
  const struct {
    std::size_t largeur;
    std::vector<const char*> presents, absents;
  } cases[] = {
      {200,
       {kTitre.c_str(), "[#########...........]  45 %", "45900 / 100000", "00:01:05", "706,2/s",
        "reste 00:01:17", "Ctrl-C : abandon"},
       {}},
      // The title gives way first, from a word of its end.
      {125,
       {"…d'ajout sur table CTC  [#########...........]  45 %", "00:01:05", "706,2/s",
        "reste 00:01:17", "Ctrl-C : abandon"},
       {"Génér"}},
      // A terminal of 80 columns keeps the rate and the time left.
      {80,
       {"…table CTC   45 %  45900 / 100000  706,2/s  reste 00:01:17  Ctrl-C : abandon"},
       {"[", "00:01:05"}},
      {60, {"…table CTC", " 45 %", "706,2/s", "reste 00:01:17"}, {"Ctrl-C"}},
      {50, {" 45 %  45900 / 100000  706,2/s  reste 00:01:17"}, {"table"}},
      {30, {" 45 %  45900 / 100000"}, {"/s", "reste"}},
      {16, {"45900 / 100000"}, {"%"}},
      {10, {}, {}},
      {1, {}, {}},
      {0, {}, {}},
  };
  for (const auto& c : cases) {
    const std::string ligne = terminal::layoutStatus(contenu, c.largeur);
    // The line keeps at most width - 1 characters. Width 0 is tested on its own so that the
    // unsigned subtraction cannot wrap around.
    EXPECT_LE(text::length(ligne), c.largeur > 0 ? c.largeur - 1 : 0) << ligne;
    for (const char* p : c.presents)
      EXPECT_NE(ligne.find(p), std::string::npos) << p << " / " << ligne;
    for (const char* a : c.absents)
      EXPECT_EQ(ligne.find(a), std::string::npos) << a << " / " << ligne;
  }
}

// The interrupt key: the fixture puts handlers of its own on both signals, so
// that a signal that escapes the window is counted instead of ending the tests.
class Interruption : public Progression {
 protected:
  // The previous handlers are saved in avant_ and put back in TearDown, so the process's signal
  // handling is left as it was found.
  void SetUp() override {
    Progression::SetUp();
    recus = 0;
    for (std::size_t i = 0; i < kSignaux.size(); ++i) {
      struct sigaction a {};
      a.sa_handler = compte;
      sigemptyset(&a.sa_mask);
      sigaction(kSignaux[i], &a, &avant_[i]);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kSignaux.size(); ++i) sigaction(kSignaux[i], &avant_[i], nullptr);
    Progression::TearDown();
  }

  // It is written as an assignment rather than ++ because increment on a volatile variable is
  // deprecated in C++20.
  static void compte(int) { recus = recus + 1; }
  // Returns true when the signal's current handler is the fixture's counter, that is, when no
  // window holds the signal.
  static bool gestionnaireDuTest(int signal) {
    struct sigaction a {};
    sigaction(signal, nullptr, &a);
    return a.sa_handler == compte;
  }

  static constexpr std::array<int, 2> kSignaux = {SIGINT, SIGTERM};
  static inline volatile std::sig_atomic_t recus = 0;

 private:
  std::array<struct sigaction, 2> avant_{};
};

// While a window with the button is open, its own handler replaces the counter, so raising the
// signal counts nothing. The next ptrInc still counts, bringing the value to 2, and then reports
// the request. After ptrFin the counter is back, and the next raise counts 1.
TEST_F(Interruption, FirstSignalAsksToStopAndHandlersComeBackAfterward) {
  for (const int signal : kSignaux) {
    recus = 0;
    const auto fenetre = ptrOuvre(10, kTitre, true, true);
    EXPECT_FALSE(gestionnaireDuTest(signal));
    fenetre->PTR().ptrInc(1);
    EXPECT_FALSE(fenetre->PTR().Abandon());
    std::raise(signal);
    EXPECT_EQ(recus, 0);
    // The row in progress goes on; the next counting call takes the request.
    fenetre->PTR().ptrInc(1);
    EXPECT_FALSE(fenetre->controles().btnAbandonVisible);
    EXPECT_NE(derniereLigne().find("abandon demandé"), std::string::npos) << derniereLigne();
    EXPECT_TRUE(fenetre->PTR().Abandon());
    EXPECT_EQ(fenetre->PTR().valeur(), 2);
    fenetre->ptrFin(false);
    EXPECT_TRUE(gestionnaireDuTest(SIGINT)) << signal;
    EXPECT_TRUE(gestionnaireDuTest(SIGTERM)) << signal;
    std::raise(signal);
    EXPECT_EQ(recus, 1);
  }
}

// A window opened without the button leaves the counter in place. A window that finished waiting
// has already given both signals back.
TEST_F(Interruption, KeyTakenOnlyWhileCountingWithTheButtonShown) {
  {
    const auto sansBouton = ptrOuvre(10, kTitre, true, false);
    EXPECT_TRUE(gestionnaireDuTest(SIGINT));
    std::raise(SIGINT);
    EXPECT_EQ(recus, 1);
    EXPECT_FALSE(sansBouton->PTR().Abandon());
  }
  const auto fenetre = ptrOuvre(10, kTitre, true, true);
  fenetre->ptrFin(true);
  EXPECT_TRUE(gestionnaireDuTest(SIGINT));
  EXPECT_TRUE(gestionnaireDuTest(SIGTERM));
}

// Releasing the window without ptrFin also gives the handlers back and erases the line, which then
// ends with a carriage return.
TEST_F(Interruption, WindowReleasedWithoutFinishingGivesTheKeyBack) {
  {
    const auto fenetre = ptrOuvre(10, kTitre, true, true);
    EXPECT_FALSE(gestionnaireDuTest(SIGINT));
  }
  EXPECT_TRUE(gestionnaireDuTest(SIGINT));
  EXPECT_TRUE(gestionnaireDuTest(SIGTERM));
  EXPECT_EQ(ecran.str().back(), '\r');  // the line was erased
}

// One signal reaches both nested windows. The handlers come back only when the outer window
// closes.
TEST_F(Interruption, NestedWindowsGiveTheKeyBackWhenTheLastCloses) {
  auto premiere = ptrOuvre(10, "premiere", true, true);
  auto seconde = ptrOuvre(10, "seconde", true, true);
  std::raise(SIGINT);
  EXPECT_TRUE(seconde->PTR().Abandon());
  EXPECT_TRUE(premiere->PTR().Abandon());
  seconde->ptrFin(false);
  EXPECT_FALSE(gestionnaireDuTest(SIGINT));
  premiere->ptrFin(false);
  EXPECT_TRUE(gestionnaireDuTest(SIGINT));
  EXPECT_EQ(recus, 0);
}

// Abandon(false) clears the request, so the next signal sets it again and still does not reach the
// counter.
TEST_F(Interruption, ClearingTheRequestMakesTheNextSignalAFirstOneAgain) {
  const auto fenetre = ptrOuvre(10, kTitre, true, true);
  std::raise(SIGTERM);
  EXPECT_TRUE(fenetre->PTR().Abandon());
  fenetre->PTR().Abandon(false);
  EXPECT_FALSE(fenetre->PTR().Abandon());
  std::raise(SIGINT);
  EXPECT_TRUE(fenetre->PTR().Abandon());
  EXPECT_EQ(recus, 0);
}

// GardeInterruptions holds both signals across windows. A SIGTERM raised between windows is kept
// in interruptionRecue() and stops the next window at its first check. Once the guard is gone, the
// flag is cleared and the counting handlers are back.
TEST_F(Interruption, ASignalBetweenWindowsIsKeptForTheNextCheck) {
  {
    const GardeInterruptions garde;
    EXPECT_FALSE(interruptionRecue());
    ptrOuvre(10, "premiere", true, true)->ptrFin(false);
    EXPECT_FALSE(gestionnaireDuTest(SIGTERM));
    std::raise(SIGTERM);
    EXPECT_EQ(recus, 0);
    EXPECT_TRUE(interruptionRecue());
    // The next window does not forget it: its first check stops.
    const auto seconde = ptrOuvre(10, "seconde", true, true);
    seconde->PTR().ptrInc(1);
    EXPECT_TRUE(seconde->PTR().Abandon());
    seconde->ptrFin(false);
    EXPECT_FALSE(gestionnaireDuTest(SIGINT));
  }
  EXPECT_FALSE(interruptionRecue());
  EXPECT_TRUE(gestionnaireDuTest(SIGINT));
  EXPECT_TRUE(gestionnaireDuTest(SIGTERM));
  std::raise(SIGINT);
  EXPECT_EQ(recus, 1);
}

// A signal set to SIG_IGN before the window opens is not taken over. Raising it neither asks to
// stop nor changes the disposition.
TEST_F(Interruption, SignalIgnoredBeforehandStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, nullptr);
  const auto fenetre = ptrOuvre(10, kTitre, true, true);
  std::raise(SIGINT);
  EXPECT_FALSE(fenetre->PTR().Abandon());
  fenetre->ptrFin(false);
  struct sigaction a {};
  sigaction(SIGINT, nullptr, &a);
  EXPECT_EQ(a.sa_handler, SIG_IGN);
}

}  // namespace
}  // namespace regen
