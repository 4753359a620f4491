// The whole program run as a user runs it: command line in, journal and exit
// status out. The program's folder is a temporary folder (REGENERATOR_HOME),
// which is also the start-up folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/process.h"

namespace regen {
namespace {

using testing::DossierTemp;
using testing::lanceProgramme;
using testing::litFichier;

// The usage block that follows the banner in the journal, compared byte for byte. Literals such as
// "r\xE9" "cup" are split because a hex escape takes every hex digit after it: "\xE9cup" would
// read "\xE9c" as one escape.
const std::string kUsage =
    "   Veuillez indiquez les param\xE8tres suivants :\r\n"
    "         modul=[1 Ovan Contact/2 Agent/4 Catalogue]\r\n"
    "         sel=S\xE9lection\r\n"
    "         volume=nom du volume\r\n"
    "         tbls=Table \xE0 re-mouvementer (en AJOUT) s\xE9par\xE9s par des ;\r\n"
    "         ini=nom du fichier,Section\r\n"
    "         optionel : idserveurmax=Plage maximale (si vous voulez relire les mouvements du "
    "serveur)\r\n"
    "         optionel : sansmoi (ne r\xE9"
    "cup\xE9re pas sur ma plage)\r\n";

// The banner line, in Windows-1252: "Regenerator Le <date> à <time> Version <label>".
const std::string kBanniere =
    "Regenerator Le [0-9]{2}/[0-9]{2}/[0-9]{4} \xE0 [0-9]{2}:[0-9]{2}:[0-9]{2} Version "
    "[0-9]+\\.[0-9]+\\.[0-9]+\\.[a-z]";

// Each test gets a fresh temporary folder, which is both REGENERATOR_HOME and the start folder. So
// journal() sees only this test's runs, and runs within one test append to the same journal.
class Programme : public ::testing::Test {
 protected:
  // Starts the program with only REGENERATOR_HOME and LC_ALL=C set by the test, in the test's
  // folder, and returns its status and both output streams.
  testing::ResultatProcessus lance(const std::vector<std::string>& args) {
    return lanceProgramme(REGENERATOR_EXE, args,
                          {{"REGENERATOR_HOME", dossier_.chemin()}, {"LC_ALL", "C"}},
                          dossier_.chemin());
  }
  // The journal's raw bytes, with no decoding, which is why the expected texts here use
  // single-byte escapes.
  std::string journal() { return litFichier(dossier_ / "Regenerator.jrn"); }

  DossierTemp dossier_;
};

TEST_F(Programme, MissingParameterWritesBannerAndUsageAndExits2) {
  const auto r = lance({"volume=V1"});
  EXPECT_EQ(r.status, 2);
  // The match must sit at offset 0. A journal written from nothing therefore opens with an empty
  // line, the banner and a line end, and everything after that must be exactly kUsage.
  const std::regex bloc("\r\n" + kBanniere + "\r\n");
  const std::string j = journal();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(j, m, bloc)) << j;
  EXPECT_EQ(m.position(0), 0);
  EXPECT_EQ(j.substr(static_cast<size_t>(m.length(0))), kUsage);
  // Standard error names tbls, one of the parameters this command line lacks.
  EXPECT_NE(r.err.find("tbls"), std::string::npos) << r.err;
}

TEST_F(Programme, SecondRunAppendsTheSameBlock) {
  lance({"volume=V1"});
  const std::string premier = journal();
  lance({"volume=V1"});
  const std::string deux = journal();
  // Exactly double means both runs appended blocks of the same length; the banner's date and time
  // fields have fixed widths.
  ASSERT_EQ(deux.size(), premier.size() * 2);
  // The second block's tail is its usage. For example, with a 300-byte block and a 250-byte usage,
  // the second block starts at byte 300 and its last 250 bytes are compared.
  EXPECT_EQ(deux.substr(premier.size()).substr(premier.size() - kUsage.size()), kUsage);
}

TEST_F(Programme, EachRequiredParameterIsChecked) {
  const std::vector<std::string> complet = {"volume=V", "tbls=A", "ini=x,S",
                                            "modul=1",  "utl=u",  "sel=s"};
  // Six runs, each missing exactly one of the six required parameters; each must be refused with
  // status 2.
  for (size_t manque = 0; manque < complet.size(); ++manque) {
    std::vector<std::string> args;
    for (size_t i = 0; i < complet.size(); ++i) {
      if (i != manque) args.push_back(complet[i]);
    }
    const auto r = lance(args);
    EXPECT_EQ(r.status, 2) << complet[manque];
  }
  // Unlike a bad value, a missing parameter writes no closing ECHOUE or TERMINE OK line.
  EXPECT_EQ(journal().find("ECHOUE"), std::string::npos);
  EXPECT_EQ(journal().find("TERMINE OK"), std::string::npos);
}

TEST_F(Programme, ParameterNamesAreCaseBlind) {
  const auto r = lance({"VOLUME=V", "Tbls=A", "INI=x,S", "Modul=1", "UTL=u", "SEL=s"});
  // Only checks that the upper- and mixed-case names are not taken as missing; whatever happens
  // later in the run is not asserted.
  EXPECT_NE(r.status, 2);
}

TEST_F(Programme, BadNumberIsAUsageErrorWithItsErrorBlockAndEchoue) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cas[] = {
      {{"volume=V", "tbls=A", "ini=x,S", "modul=abc", "utl=u", "sel=s"},
       "Param\xE8tre modul invalide : \"abc\" (1 OVAN-Contact, 2 OVAN-Agent ou 4 OVAN-Catalogue)"},
      {{"volume=V", "tbls=A", "ini=x,S", "modul=1", "utl=u", "sel=s", "idserveurmax=12z"},
       "Param\xE8tre idserveurmax invalide : \"12z\" (un identifiant \xE9"
       "crit en chiffres, 2000000)"},
  };
  // Each case has its own folder holding an empty ovan.ini. Without that file the run would end
  // with status 1, as the last test shows, rather than with the usage status 2 checked here.
  for (const auto& c : cas) {
    DossierTemp d;
    testing::ecritFichier(d / "ovan.ini", "");
    const auto r = lanceProgramme(REGENERATOR_EXE, c.args,
                                  {{"REGENERATOR_HOME", d.chemin()}, {"LC_ALL", "C"}}, d.chemin());
    EXPECT_EQ(r.status, 2);
    const std::string j = litFichier(d / "Regenerator.jrn");
    // The error code appears in hexadecimal and in decimal: 0xF001 is 61441.
    const std::string texte = "erreur critique (F001h / 61441) " + c.message;
    // The error block opens with an empty line, then a line indented six spaces that starts with a
    // tilde.
    EXPECT_NE(j.find("\r\n\r\n      ~"), std::string::npos) << j;
    EXPECT_NE(j.find("      " + texte + "\r\n"), std::string::npos) << j;
    EXPECT_NE(j.find("      R\xE9ponse par d\xE9"
                     "faut [OK]\r\n"),
              std::string::npos)
        << j;
    // A bad value, unlike a missing one, closes the journal with ECHOUE.
    EXPECT_TRUE(j.ends_with("\r\n   ECHOUE\r\n")) << j;
    EXPECT_NE(r.err.find("invalide"), std::string::npos) << r.err;
  }
}

TEST_F(Programme, HelpVersionAndABareCallLeaveTheJournalAlone) {
  const auto aide = lance({"--help"});
  EXPECT_EQ(aide.status, 0);
  EXPECT_NE(aide.out.find("volume=NOM"), std::string::npos);
  for (const char* option : {"--version", "-V"}) {
    const auto version = lance({option});
    EXPECT_EQ(version.status, 0) << option;
    EXPECT_TRUE(
        std::regex_match(version.out, std::regex("regenerator [0-9]+\\.[0-9]+\\.[0-9]+\\.[a-z]\n")))
        << option << ": " << version.out;
  }
  // Called bare, as one tries a command: the usage on standard error only.
  const auto nu = lance({});
  // A bare call is a usage error: nothing goes to standard output, the usage and a pointer to
  // --help go to standard error, and the journal stays empty.
  EXPECT_EQ(nu.status, 2);
  EXPECT_EQ(nu.out, "");
  EXPECT_NE(nu.err.find("volume=nom du volume"), std::string::npos) << nu.err;
  EXPECT_NE(nu.err.find("--help"), std::string::npos) << nu.err;
  EXPECT_TRUE(journal().empty());
}

TEST_F(Programme, HelpWinsWhereverItStands) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"volume=V", "--help"}, {"-h", "sel=s", "idserveurmx=3"}}) {
    const auto aide = lance(args);
    EXPECT_EQ(aide.status, 0) << args[0];
    // Every listed text must appear in the help, including the exit statuses and the quoted
    // example.
    for (const char* attendu :
         {"utl=", "pwd=", "silencieu", "sansmoi", "idserveurmax=", "REGENERATOR_HOME",
          "REGENERATOR_PWD", "Regenerator.jrn", "Statut de sortie", "130", "'tbls=CTC;ART'"}) {
      EXPECT_NE(aide.out.find(attendu), std::string::npos) << attendu << "\n" << aide.out;
    }
  }
  EXPECT_TRUE(journal().empty());
}

TEST_F(Programme, AnOptionItDoesNotKnowIsAUsageError) {
  const auto r = lance({"volume=V", "--verbeux"});
  EXPECT_EQ(r.status, 2);
  // An unknown dash option is refused by name before any journal is written.
  EXPECT_NE(r.err.find("--verbeux"), std::string::npos) << r.err;
  EXPECT_TRUE(journal().empty());
}

// Without REGENERATOR_HOME, a program installed in a "bin" folder keeps its
// journal in the user's state folder; in a folder of its own, beside itself.
TEST(ProgrammeInstalle, KeepsItsStateWhereAUserLooksForIt) {
  const DossierTemp d;
  // nullptr unsets the variable, as in the case table below.
  const testing::EnvTemp sansHome("REGENERATOR_HOME", nullptr);
  const std::string maison = d / "maison";
  // HOME points inside the test folder, so the default state folder lands where the test can read
  // it.
  const testing::EnvTemp home("HOME", maison.c_str());
  const struct {
    const char* quoi;
    std::string dossierExe;
    const char* xdg;  // XDG_STATE_HOME, nullptr: unset
    std::string attendu;
  } cas[] = {
      {"bin, XDG_STATE_HOME unset", d / "usr/bin", nullptr, d / "maison/.local/state/regenerator"},
      {"bin, XDG_STATE_HOME set", d / "opt/bin", "xdg", d / "xdg/regenerator"},
      {"bin, relative XDG_STATE_HOME", d / "local/bin", "relatif",
       d / "maison/.local/state/regenerator"},
      {"a folder of its own", d / "regenerator-1.0", nullptr, d / "regenerator-1.0"},
  };
  for (const auto& c : cas) {
    std::filesystem::create_directories(c.dossierExe);
    // The binary is copied into each case's folder because its own location decides where the
    // journal goes.
    const std::string exe = c.dossierExe + "/regenerator";
    std::filesystem::copy_file(REGENERATOR_EXE, exe,
                               std::filesystem::copy_options::overwrite_existing);
    // "xdg" becomes the absolute folder d/xdg; any other value is passed on as given. The relative
    // "relatif" is expected to be passed over for HOME's default.
    const std::string xdg = c.xdg == nullptr              ? ""
                            : std::string(c.xdg) == "xdg" ? d / "xdg"
                                                          : std::string(c.xdg);
    const testing::EnvTemp etat("XDG_STATE_HOME", c.xdg == nullptr ? nullptr : xdg.c_str());
    // The first and third cases expect the same folder. Without this removal, the third could pass
    // on the first case's journal.
    std::filesystem::remove_all(c.attendu + "/Regenerator.jrn");
    const auto r = lanceProgramme(exe, {"volume=V1"}, {{"LC_ALL", "C"}}, d.chemin());
    EXPECT_EQ(r.status, 2) << c.quoi << "\n" << r.err;
    EXPECT_NE(litFichier(c.attendu + "/Regenerator.jrn").find("Veuillez indiquez"),
              std::string::npos)
        << c.quoi;
    // When state goes elsewhere, nothing may be written beside the program.
    if (c.attendu != c.dossierExe) {
      EXPECT_FALSE(std::filesystem::exists(c.dossierExe + "/Regenerator.jrn")) << c.quoi;
    }
  }
}

// A full command line whose run stops before any base is opened.
const std::vector<std::string> kComplet = {"volume=V", "tbls=A", "ini=reglages.ini,S",
                                           "modul=1",  "utl=u",  "sel=s"};

TEST(ProgrammeSansJournal, AJournalThatCannotBeAppendedStopsTheRunBeforeAnything) {
  const struct {
    const char* quoi;
    std::string dossierProgramme;  // relative to the test folder
    std::string jrnEstUn;          // "" nothing, "dossier" or "/dev/full"
    bool avantTout;                // found before the settings are read
  } cas[] = {
      {"missing program folder", "absent", "", true},
      {"a folder in the journal's place", "prog", "dossier", true},
      {"a full disk", "prog", "/dev/full", false},
  };
  for (const auto& c : cas) {
    DossierTemp d;
    testing::ecritFichier(d / "ovan.ini", "");
    const std::string prog = d / c.dossierProgramme;
    // For "absent", REGENERATOR_HOME names a folder that does not exist.
    if (c.dossierProgramme != "absent") std::filesystem::create_directory(prog);
    if (c.jrnEstUn == "dossier") std::filesystem::create_directory(prog + "/Regenerator.jrn");
    // /dev/full opens but every write fails for lack of space. That failure is met only when the
    // journal is written, after the settings are read, hence avantTout is false.
    if (c.jrnEstUn == "/dev/full") {
      std::filesystem::create_symlink("/dev/full", prog + "/Regenerator.jrn");
    }
    const auto r = lanceProgramme(REGENERATOR_EXE, kComplet,
                                  {{"REGENERATOR_HOME", prog}, {"LC_ALL", "C"}}, d.chemin());
    EXPECT_EQ(r.status, 1) << c.quoi << "\n" << r.err;
    EXPECT_NE(r.err.find(prog + "/Regenerator.jrn"), std::string::npos) << c.quoi << "\n" << r.err;
    // Nothing of the run happened: its settings file was not even read.
    if (c.avantTout) {
      // The test never creates reglages.ini, so this checks that the run did not create it.
      EXPECT_FALSE(std::filesystem::exists(d / "reglages.ini")) << c.quoi;
    }
  }
}

TEST_F(Programme, WithoutOvanIniInTheCurrentFolderNothingIsCreated) {
  const auto r = lance(kComplet);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ovan.ini"), std::string::npos) << r.err;
  // Exactly one line on standard error, naming ovan.ini.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dossier_ / "ovan.ini"));
  EXPECT_FALSE(std::filesystem::exists(dossier_ / "reglages.ini"));
  // Even this early stop closes the journal with ECHOUE.
  EXPECT_TRUE(journal().ends_with("\r\n   ECHOUE\r\n")) << journal();
}

}  // namespace
}  // namespace regen
