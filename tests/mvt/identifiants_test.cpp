/*
 * Checks how the identifier range is read from Idt.Prm, and how idtInit finds, creates and
 * version-checks the counter file IdtT.Prm, then leaves it closed and its lock free. The fixture
 * sets modeSilence to 0 and replaces the console with empty input and captured output, so a lock
 * prompt gets no answer unless a test swaps the console. libre asks a child process whether it can
 * take the lock, and TeneurDeVerrou holds the lock from elsewhere so the waiting can be timed.
 */
#include "mvt/identifiants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "enfant.h"
#include "octets.h"
#include "platform/terminal.h"
#include "reponse_apres.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::DossierTemp;
using testing::ecritFichier;
using testing::litFichier;
using testing::octets;
using testing::ReponseApres;
using testing::TeneurDeVerrou;

class Identifiants : public ::testing::Test {
 protected:
  void SetUp() override {
    silenceAvant_ = reglages().modeSilence;
    reglages().modeSilence = 0;
    errReinitialise();
  }
  void TearDown() override {
    // Closes what idtInit left before modeSilence is restored.
    idtFerme();
    reglages().modeSilence = silenceAvant_;
  }

  // True when another process can take the counter file's lock.
  bool libre() const {
    // The lock is tried from a child process, which exits 0 only when it gets it.
    testing::Enfant enfant([&] {
      files::LockedFile f;
      return f.open(compteurs) == files::LockOutcome::Locked ? 0 : 1;
    });
    return enfant.attend() == 0;
  }

  DossierTemp dossier;
  // Declared after dossier, so the folder exists when this path is built from it.
  const std::string compteurs = dossier / "IdtT.Prm";
  std::istringstream pasDeReponse;
  std::ostringstream ecran;
  // RetryOpensAgain replaces this with one whose last argument is true.
  std::optional<terminal::ConsoleOverride> console{std::in_place, pasDeReponse, ecran, false};

 private:
  std::int32_t silenceAvant_ = 0;
};

// Missing, empty or unparsable files give 1..9999999999. A 0 minimum becomes 1 and a 0 maximum the
// default. CR, LF or CRLF end a line, and blanks are trimmed. Exponents are read, "12abc" and
// "1,5" are refused whole, negatives are kept, and a third line is ignored.
TEST_F(Identifiants, RangeOfTheServer) {
  const struct {
    std::optional<std::string> contenu;  // nothing: no "Idt.Prm"
    double min, max;
  } cases[] = {
      {std::nullopt, 1, 9999999999.0},
      {"0\r\n5000\r\n", 1, 5000},
      {"100\n200", 100, 200},
      {"1000000\r0\r", 1000000, 9999999999.0},
      {"  12.5  \r\n  3e10 \r\n", 12.5, 3e10},
      {"abc\r\n12abc\r\n", 1, 9999999999.0},
      {"", 1, 9999999999.0},
      {"\r\n77\r\n", 1, 77},
      {"5", 5, 9999999999.0},
      {"-5\r\n-1\r\n99\r\n", -5, -1},
      {"1,5\r\n", 1, 9999999999.0},
  };
  for (const auto& c : cases) {
    // Removed first so an absent-file case never sees the previous case's file.
    fs::remove(dossier / "Idt.Prm");
    if (c.contenu) ecritFichier(dossier / "Idt.Prm", *c.contenu);
    double min = 0, max = 0;
    idtLitPlage(dossier.chemin(), min, max);
    const std::string cas = c.contenu.value_or("(absent)");
    EXPECT_EQ(min, c.min) << cas;
    EXPECT_EQ(max, c.max) << cas;
  }
}

// The lower-case idt.prm is found; the counter file is created holding 01 00 and left closed and
// unlocked.
TEST_F(Identifiants, InitReadsTheRangeAndCreatesTheCounterFile) {
  ecritFichier(dossier / "idt.prm", "0\r\n5000\r\n");
  idtInit(dossier.chemin());
  EXPECT_EQ(etatIdt().idtMin, 1);
  EXPECT_EQ(etatIdt().idtMax, 5000);
  EXPECT_EQ(etatIdt().chemin, compteurs);
  EXPECT_EQ(etatIdt().posPremier, 5);
  EXPECT_FALSE(etatIdt().fichier.isOpen());
  EXPECT_EQ(litFichier(compteurs), octets("01 00"));
  EXPECT_TRUE(libre());
}

// The first two bytes are read as a signed little-endian version, a lone byte on its own: "00 01"
// is 256 and "FF FF" is -1. A lone "01" passes, and an empty file is rewritten as 01 00. A refused
// version is error 1, and it leaves the bytes untouched and posPremier at 0.
TEST_F(Identifiants, VersionOfTheCounterFile) {
  const struct {
    const char* octets;
    std::optional<int> refusee;  // the version named by the error
  } cases[] = {
      {"", std::nullopt},
      {"01 00", std::nullopt},
      {"01 00 00 00 2A 00 00 00", std::nullopt},
      {"01", std::nullopt},
      {"02 00", 2},
      {"00 01 00 00", 256},
      {"FF FF", -1},
      {"00", 0},
  };
  for (const auto& c : cases) {
    const std::string avant = octets(c.octets);
    ecritFichier(compteurs, avant);
    try {
      idtInit(dossier.chemin());
      EXPECT_FALSE(c.refusee) << c.octets;
      EXPECT_EQ(litFichier(compteurs), avant.empty() ? octets("01 00") : avant) << c.octets;
      EXPECT_EQ(etatIdt().posPremier, 5);
    } catch (const RunError& e) {
      ASSERT_TRUE(c.refusee) << c.octets << ": " << e.description();
      EXPECT_EQ(e.numero(), 1);
      EXPECT_EQ(e.description(),
                "Version " + std::to_string(*c.refusee) + " différent de 1 sur " + compteurs);
      EXPECT_EQ(etatIdt().posPremier, 0);
      EXPECT_EQ(litFichier(compteurs), avant) << c.octets;
    }
    EXPECT_FALSE(etatIdt().fichier.isOpen()) << c.octets;
    EXPECT_TRUE(libre()) << c.octets;
  }
}

TEST_F(Identifiants, CounterFileUnderAnotherCaseIsTheOneChecked) {
  ecritFichier(dossier / "IDTT.PRM", octets("01 00"));
  idtInit(dossier.chemin());
  EXPECT_EQ(etatIdt().chemin, dossier / "IDTT.PRM");
  EXPECT_FALSE(fs::exists(compteurs));
}

// The missing folder is error 53 naming the path, raised well before any lock wait.
TEST_F(Identifiants, MissingFolderIsRaisedAtOnce) {
  const auto debut = steady_clock::now();
  try {
    idtInit(dossier / "absent");
    FAIL() << "dossier absent accepté";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 53);
    EXPECT_NE(e.description().find(dossier / "absent/IdtT.Prm"), std::string::npos);
  }
  EXPECT_LT(steady_clock::now() - debut, milliseconds(1000));
}

TEST_F(Identifiants, WaitsForALockThatIsLetGo) {
  // The lock is let go after 300 ms; checking for 200 ms leaves room for timing slack.
  TeneurDeVerrou teneur(compteurs, milliseconds(300));
  const auto debut = steady_clock::now();
  idtInit(dossier.chemin());
  EXPECT_GE(steady_clock::now() - debut, milliseconds(200));
  EXPECT_EQ(litFichier(compteurs), octets("01 00"));
}

TEST_F(Identifiants, LockedFileWithoutTerminalEndsInCancelAfterTwoSeconds) {
  TeneurDeVerrou teneur(compteurs);
  const auto debut = steady_clock::now();
  try {
    idtInit(dossier.chemin());
    FAIL() << "ouvert malgré le verrou";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 1);
    EXPECT_EQ(e.description(), "accès bloqué pour " + compteurs);
  }
  const auto duree = steady_clock::now() - debut;
  EXPECT_GE(duree, kAttenteVerrouIdt);
  EXPECT_LT(duree, kAttenteVerrouIdt + milliseconds(2000));
  EXPECT_TRUE(ecran.str().empty());
  teneur.libere();
  // The file was never written, so it stays empty once the lock is let go.
  EXPECT_EQ(litFichier(compteurs), "");
}

TEST_F(Identifiants, RetryOpensAgain) {
  TeneurDeVerrou teneur(compteurs);
  // Answers "Réessayer" and lets the lock go in the callback, so the retry opens the file and
  // writes 01 00.
  ReponseApres reponse("Réessayer\n", [&] { teneur.libere(); });
  std::istream in(&reponse);
  std::ostringstream out;
  console.emplace(in, out, true);
  idtInit(dossier.chemin());
  EXPECT_NE(out.str().find("accès bloqué pour " + compteurs), std::string::npos) << out.str();
  EXPECT_EQ(litFichier(compteurs), octets("01 00"));
}

}  // namespace
}  // namespace regen
