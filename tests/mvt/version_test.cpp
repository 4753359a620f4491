/*
 * Tests the version text built from major, minor and revision, the beta mark read from a file
 * description, the values for this build, and the date suffix taken from a program file's
 * modification time. versionInit runs before the argument-less getters are read. The VersionDate
 * fixture makes a per-process temporary folder and saves the short date pattern, and TearDown
 * restores the pattern and removes the folder.
 */
#include "mvt/version.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "build_info.h"
#include "support/reglages.h"

namespace regen {
namespace {

// The revision splits into a number and a letter, with 26 letters per step: 30 gives 1.e (one
// step, remainder 4), 26 gives 1.a, 25 gives 0.z, 52 gives 2.a, and 285 gives 10.z (10×26 + 25).
// Major and minor pass through unchanged.
TEST(Version, TextFromTheVersionRecord) {
  const struct {
    int majeur, mineur, revision;
    const char* texte;
  } cases[] = {
      {7, 2, 30, "7.2.1.e"}, {1, 0, 0, "1.0.0.a"},      {1, 0, 25, "1.0.0.z"},
      {1, 0, 26, "1.0.1.a"}, {12, 34, 52, "12.34.2.a"}, {3, 1, 285, "3.1.10.z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(versionTexte(c.majeur, c.mineur, c.revision), c.texte) << c.revision;
  }
}

// BETA is found in any case and anywhere in the text, even inside ALPHABETA, while the accented
// "Bêta" does not match.
TEST(Version, BetaMarkOfTheFileDescription) {
  const struct {
    const char* description;
    bool beta;
  } cases[] = {
      {"Regenerator", false}, {"Regenerator BETA", true}, {"Regenerator beta 2", true},
      {"Bêta", false},        {"ALPHABETA", true},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(descriptionBeta(c.description), c.beta) << c.description;
}

TEST(Version, ThisBuild) {
  versionInit();
  const std::string attendu =
      versionTexte(build::kVersionMajor, build::kVersionMinor, build::kVersionRevision);
  EXPECT_EQ(versionTexte(), attendu);
  EXPECT_EQ(versionBeta(), build::kBeta);
  EXPECT_EQ(descriptionFichier(), build::kBeta ? "Regenerator BETA" : "Regenerator");
  // A beta build labels itself with the dated version plus " Beta"; otherwise the label is the
  // bare version.
  EXPECT_EQ(versionLibelle(), build::kBeta ? versionEtDate() + " Beta" : attendu);
  // The running program is found, so its date follows the version.
  EXPECT_TRUE(versionEtDate().starts_with(attendu + " du ")) << versionEtDate();
}

class VersionDate : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty TMPDIR counts as unset; the pid in the folder name keeps concurrent test processes
    // apart.
    const char* base = std::getenv("TMPDIR");
    dossier_ = std::filesystem::path(base && *base ? base : "/tmp") /
               ("regen_version_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dossier_);
    motifSauve_ = reglages().dateCourte;
  }
  void TearDown() override {
    reglages().dateCourte = motifSauve_;
    std::filesystem::remove_all(dossier_);
  }

  // A program file last changed on the given local date.
  std::string fichierDate(int annee, int mois, int jour) {
    const std::string chemin = (dossier_ / "Regenerator").string();
    std::ofstream(chemin) << "x";
    std::tm local{};
    local.tm_year = annee - 1900;
    local.tm_mon = mois - 1;
    local.tm_mday = jour;
    // Noon, with tm_isdst at -1 so that mktime decides daylight saving, keeps an hour's shift from
    // moving the file onto another local date.
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // Both the access and the modification time are set to t.
    const struct timespec temps[2] = {{t, 0}, {t, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, chemin.c_str(), temps, 0), 0);
    return chemin;
  }

  std::filesystem::path dossier_;
  std::string motifSauve_;
};

// The same file under two patterns: dd/MM/yyyy gives 07/03/2021 and yyyy-MM-dd gives 2021-03-07,
// each after " du ".
TEST_F(VersionDate, FileDateInTheShortDatePattern) {
  versionInit();
  const std::string v = versionTexte();
  const std::string chemin = fichierDate(2021, 3, 7);
  reglages().dateCourte = "dd/MM/yyyy";
  EXPECT_EQ(versionEtDate(chemin), v + " du 07/03/2021");
  reglages().dateCourte = "yyyy-MM-dd";
  EXPECT_EQ(versionEtDate(chemin), v + " du 2021-03-07");
}

// A missing file adds no " du " part at all.
TEST_F(VersionDate, MissingFileGivesTheVersionAlone) {
  versionInit();
  EXPECT_EQ(versionEtDate((dossier_ / "absent").string()), versionTexte());
}

}  // namespace
}  // namespace regen
