/*
 * Tests the start-up settings code. It covers paths resolved by kind, the search for the settings
 * file, silent mode and parameters from the command line, profile reads that write missing entries
 * back, the resource path, the separators and date pattern taken from the locale, and date-time
 * text. The Reglages_ fixture runs each test in two fresh folders, one named by REGENERATOR_HOME
 * as the program folder and the other made the current folder, with LC_ALL=C. It resets reglages()
 * and paramsCmd before and after each test.
 */
#include "support/reglages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "platform/profil_ini.h"
#include "support/cparams.h"
#include "support/erreur_levee.h"
#include "support/process.h"
#include "support/run_error.h"

namespace regen {
namespace {

using regen::testing::DossierTemp;
using regen::testing::ecritFichier;
using regen::testing::EnvTemp;
using regen::testing::litFichier;

using regen::testing::erreurLevee;

// A run's start-up in two fresh folders: the program's folder (through
// REGENERATOR_HOME) and the start-up folder (the current folder), with the
// C locale and a fresh command line.
class Reglages_ : public ::testing::Test {
 protected:
  void SetUp() override {
    avant_ = std::filesystem::current_path().string();
    // The chdir is undone in TearDown, which runs before the members' destructors remove the
    // folders.
    ASSERT_EQ(chdir(depart_.chemin().c_str()), 0);
    // The folder is read back after chdir so that a temporary folder reached through a link
    // compares equal to what initChemins records.
    departReel_ = std::filesystem::current_path().string();
    reglages() = Reglages{};
    paramsCmd = cparams{};
  }
  void TearDown() override {
    ASSERT_EQ(chdir(avant_.c_str()), 0);
    reglages() = Reglages{};
    paramsCmd = cparams{};
  }
  // The line is decoded before initChemins and initAppli, so both see this test's parameters.
  void demarre(std::string_view ligne) {
    paramsCmd.decode(ligne);
    initChemins();
    initAppli();
  }

  DossierTemp appli_;
  DossierTemp depart_;
  // Built after appli_, so its path exists here, and destroyed before it, which restores the
  // variable.
  EnvTemp home_{"REGENERATOR_HOME", appli_.chemin().c_str()};
  EnvTemp lcAll_{"LC_ALL", "C"};
  std::string avant_;
  std::string departReel_;  // the start-up folder as the system spells it (no link)
};

// A trailing slash on REGENERATOR_HOME is dropped, and a relative value is joined to the start-up
// folder. With no variable, the program folder is one that holds main_tests.
TEST_F(Reglages_, InitCheminsTakesTheHomeFolderAndTheCurrentFolder) {
  {
    EnvTemp home("REGENERATOR_HOME", (appli_.chemin() + "/").c_str());
    initChemins();
    EXPECT_EQ(reglages().cheminAppli, appli_.chemin());
    EXPECT_EQ(reglages().repInitial, departReel_);
    EXPECT_EQ(reglages().repRessource, reglages().repInitial);
  }
  {
    EnvTemp home("REGENERATOR_HOME", "sub");
    initChemins();
    EXPECT_EQ(reglages().cheminAppli, reglages().repInitial + "/sub");
  }
  {
    EnvTemp home("REGENERATOR_HOME", nullptr);
    initChemins();
    EXPECT_TRUE(std::filesystem::is_regular_file(reglages().cheminAppli + "/main_tests"))
        << reglages().cheminAppli;
  }
}

// The word alone gives 7, and so does a value that is empty, not a number, or beyond int32. A
// number gives itself, and the name matches in any case.
TEST_F(Reglages_, SilentModeFromTheCommandLine) {
  const struct {
    const char* ligne;
    std::int32_t attendu;
  } cases[] = {
      {"", 0},
      {"volume=V", 0},
      {"silencieu", 7},
      {"volume=V silencieu", 7},
      {"silencieu=4", 4},
      {"SILENCIEU=2", 2},
      {"silencieu=abc", 7},
      {"silencieu=", 7},
      {"silencieu=99999999999", 7},
  };
  for (const auto& c : cases) {
    reglages().modeSilence = 0;
    paramsCmd.decode(c.ligne);
    initSilence("silencieu");
    EXPECT_EQ(reglages().modeSilence, c.attendu) << c.ligne;
  }
}

// A name followed by = and nothing, and a word with no =, both give the default "1". An absent
// name gives empty text.
TEST_F(Reglages_, ParamVal) {
  paramsCmd.decode("ini=a.ini,S vide= seul");
  EXPECT_EQ(paramVal("ini", "1"), "a.ini,S");
  EXPECT_EQ(paramVal("vide", "1"), "1");
  EXPECT_EQ(paramVal("seul", "1"), "1") << "a lone word has no value of its own";
  EXPECT_EQ(paramVal("absent", "1"), "");
}

// A quoted ini parameter gives the path and, after the comma, the section with its inner space
// kept. With no name the application is SANS APPLICATION, and reading its entry appends it to the
// file with an empty value and CRLF line ends.
TEST_F(Reglages_, IniWithAnAbsolutePathAndASection) {
  const std::string ini = depart_ / "x.ini";
  ecritFichier(ini, "[S]\r\n");
  demarre("ini=\"" + ini + ",Ma Section\"");
  EXPECT_EQ(reglages().fichierIni, ini);
  EXPECT_EQ(reglages().sectionIni, "Ma Section");
  EXPECT_EQ(reglages().nomApplication, "SANS APPLICATION");
  EXPECT_EQ(reglages().repSpecifique, "");
  EXPECT_EQ(litFichier(ini),
            "[S]\r\n[SANS APPLICATION]\r\nSp\xE9"
            "cifique=\r\n");

  // initIniProduit moves to the product file and the OVAN-CONTACT section. With no such file in
  // the start-up folder, the bare name is kept.
  initIniProduit();
  EXPECT_EQ(reglages().fichierIni, "ovan.ini") << "no product file in the start-up folder";
  EXPECT_EQ(reglages().sectionIni, "OVAN-CONTACT");
  EXPECT_EQ(reglages().fichierIniProduit, "ovan.ini");
  EXPECT_EQ(reglages().sectionIniProduit, "OVAN-CONTACT");
}

// The name matches in any case and is given back as the folder spells it. Spaces around the name
// are trimmed, while the section keeps them. A missing file keeps the name as given, ini alone
// takes 1, and no ini at all falls back to the product file.
TEST_F(Reglages_, IniFileAndSectionCases) {
  ecritFichier(depart_ / "Local.INI", "");
  const struct {
    std::string ligne;
    std::string fichier;
    std::string section;
  } cases[] = {
      {"ini=local.ini", departReel_ + "/Local.INI", ""},
      {"ini=\" local.ini , S \"", departReel_ + "/Local.INI", " S "},
      {"ini=absent.ini,S", "absent.ini", "S"},
      {"ini", "1", ""},
      {"", "ovan.ini", "OVAN-CONTACT"},
  };
  for (const auto& c : cases) {
    reglages() = Reglages{};
    paramsCmd = cparams{};
    demarre(c.ligne);
    EXPECT_EQ(reglages().fichierIni, c.fichier) << c.ligne;
    EXPECT_EQ(reglages().sectionIni, c.section) << c.ligne;
  }
  EXPECT_EQ(litFichier(depart_ / "absent.ini"),
            "[SANS APPLICATION]\r\nSp\xE9"
            "cifique=\r\n")
      << "a settings file that does not exist is created by the first missing entry";
}

// An OVAN.INI in the start-up folder is found under its own spelling and serves as both the
// settings file and the product file.
TEST_F(Reglages_, ProductFileOfTheStartUpFolder) {
  ecritFichier(depart_ / "OVAN.INI", "[SANS APPLICATION]\r\nSpécifique=\r\n");
  demarre("volume=V");
  EXPECT_EQ(reglages().fichierIni, departReel_ + "/OVAN.INI");
  EXPECT_EQ(reglages().sectionIni, "OVAN-CONTACT");
  initIniProduit();
  EXPECT_EQ(reglages().fichierIniProduit, departReel_ + "/OVAN.INI");
  EXPECT_EQ(reglages().fichierIni, departReel_ + "/OVAN.INI");
}

// The value is cut to 12 characters, not bytes: "Établissements Durand" becomes "Établissemen". It
// names specs/Établissemen under the program folder.
TEST_F(Reglages_, SpecifiqueIsCutTo12CharactersAndNamesTheClientFolder) {
  ecritFichier(depart_ / "ovan.ini",
               "[SANS APPLICATION]\r\nSp\xE9"
               "cifique=\xC9"
               "tablissements Durand\r\n");
  demarre("");
  EXPECT_EQ(reglages().repSpecifique, "Établissemen");
  EXPECT_EQ(getChemin(dossier::kSpecifique), appli_.chemin() + "/specs/Établissemen");
}

// A program folder that already is, or sits inside, specs/<client>, matched in any case, is kept
// as it is. Otherwise specs/<client> is appended, and with no client the program folder alone is
// returned.
TEST_F(Reglages_, ClientFolderAlreadyInTheProgramFolder) {
  reglages().repSpecifique = "Durand";
  const struct {
    std::string appli;
    std::string attendu;
  } cases[] = {
      {"/opt/ovan", "/opt/ovan/specs/Durand"},
      {"/opt/ovan/SPECS/durand", "/opt/ovan/SPECS/durand"},
      {"/opt/ovan/specs/Durand/bin", "/opt/ovan/specs/Durand/bin"},
      {"/", "/specs/Durand"},
  };
  for (const auto& c : cases) {
    reglages().cheminAppli = c.appli;
    EXPECT_EQ(getChemin(dossier::kSpecifique), c.attendu) << c.appli;
  }
  reglages().repSpecifique = "";
  EXPECT_EQ(getChemin(dossier::kSpecifique), "/");
}

// Kind 0 is the module folder with its trailing slash dropped, 4 the start-up folder, 5 the
// program folder, 6 TMPDIR, 7 the current folder, 8 the resources and 9 empty text. Any other kind
// raises 61440 from errGet, naming the kind.
TEST_F(Reglages_, GetChemin) {
  Reglages& r = reglages();
  r.cheminAppli = "/opt/ovan";
  r.repInitial = "/home/u";
  r.repRessource = "/res";
  r.repModule = "/data/contact/";
  EnvTemp tmp("TMPDIR", "/var/tmp/");
  const struct {
    std::int32_t kind;
    std::string attendu;
  } cases[] = {
      {0, "/data/contact"},
      {4, "/home/u"},
      {5, "/opt/ovan"},
      {6, "/var/tmp"},
      {7, std::filesystem::current_path().string()},
      {8, "/res"},
      {9, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(getChemin(c.kind), c.attendu) << c.kind;
  for (std::int32_t kind : {1, 3, 10, 13, -1}) {
    const RunError e = erreurLevee([&] { getChemin(kind); });
    EXPECT_EQ(e.numero(), 61440);
    EXPECT_EQ(e.source(), "errGet");
    EXPECT_EQ(e.description(), "chemin " + std::to_string(kind) + " non résolu");
  }
}

// A relative name is joined to the kind's folder, and a name starting with / is left alone. Drive
// and backslash forms count as relative. Kind 9 returns the name as is, and an empty name stays
// empty. Kind 3 passes absolute or empty names but raises 61440 for a relative one. The kind is
// passed by reference and must come back unchanged.
TEST_F(Reglages_, ResoudChemin) {
  reglages().cheminAppli = "/opt/ovan";
  reglages().repInitial = "/";
  const struct {
    std::int32_t kind;
    const char* nom;
    const char* attendu;
  } cases[] = {
      {5, "Regenerator.jrn", "/opt/ovan/Regenerator.jrn"},
      {5, "/var/log/r.jrn", "/var/log/r.jrn"},
      {5, "C:\\OVAN\\r.jrn", "/opt/ovan/C:\\OVAN\\r.jrn"},
      {5, "\\r.jrn", "/opt/ovan/\\r.jrn"},
      {5, "sub/r.jrn", "/opt/ovan/sub/r.jrn"},
      {4, "ovan.ini", "/ovan.ini"},
      {9, "ovan.ini", "ovan.ini"},
      {5, "", ""},
      {3, "/abs", "/abs"},
      {3, "", ""},
  };
  for (const auto& c : cases) {
    std::int32_t kind = c.kind;
    EXPECT_EQ(resoudChemin(kind, c.nom), c.attendu) << c.kind << " " << c.nom;
    EXPECT_EQ(kind, c.kind);
  }
  EXPECT_EQ(erreurLevee([] { resoudChemin(3, "x"); }).numero(), 61440);
}

// Only a leading / makes a path absolute. Modes 0 and 1 only answer, while mode 2 raises error 1
// for a relative path, joining contexteErr and the message with CRLF.
TEST_F(Reglages_, EstAbsolu) {
  const struct {
    const char* chemin;
    bool attendu;
  } cases[] = {
      {"/a", true}, {"//srv/x", true}, {"/", true},        {"a/b", false},
      {"", false},  {"C:\\x", false},  {"\\\\srv", false}, {"./a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(estAbsolu(c.chemin, 0), c.attendu) << c.chemin;
    EXPECT_EQ(estAbsolu(c.chemin, 1), c.attendu) << c.chemin;
  }
  reglages().contexteErr = "Lecture du chemin des ressources";
  EXPECT_TRUE(estAbsolu("/a", 2));
  const RunError e = erreurLevee([] { estAbsolu("rel/x", 2); });
  EXPECT_EQ(e.numero(), 1);
  EXPECT_EQ(e.description(),
            "Lecture du chemin des ressources\r\nLe chemin rel/x n'est pas absolu !!!");
}

// Only regular files count. A relative name is taken from the current folder, which is the
// start-up folder here.
TEST_F(Reglages_, FicExiste) {
  ecritFichier(depart_ / "f.txt", "x");
  std::filesystem::create_directory(depart_ / "rep");
  EXPECT_TRUE(ficExiste(depart_ / "f.txt"));
  EXPECT_TRUE(ficExiste("f.txt"));
  EXPECT_FALSE(ficExiste(depart_ / "rep"));
  EXPECT_FALSE(ficExiste(depart_ / "rep/"));
  EXPECT_FALSE(ficExiste(depart_ / "absent"));
  EXPECT_FALSE(ficExiste(""));
}

// Section and key match in any case. The size is passed in and read back: below 12 (0 and 5)
// twelve characters are read, otherwise it is the limit, and it comes back as the length read.
TEST_F(Reglages_, GetProfil) {
  const std::string f = depart_ / "p.ini";
  ecritFichier(f, "[S]\r\nLong=abcdefghijklmnopqrstuvwxyz\r\nCourt=abc\r\nVide=\r\n");
  const struct {
    const char* cle;
    std::int32_t taille;
    const char* attendu;
    std::int32_t tailleApres;
  } cases[] = {
      {"Long", 0, "abcdefghijkl", 12},
      {"Long", 5, "abcdefghijkl", 12},
      {"Long", 20, "abcdefghijklmnopqrst", 20},
      {"Long", 255, "abcdefghijklmnopqrstuvwxyz", 26},
      {"court", 255, "abc", 3},
      {"Vide", 255, "", 0},
  };
  for (const auto& c : cases) {
    std::int32_t taille = c.taille;
    EXPECT_EQ(getProfil("s", c.cle, "def", taille, f), c.attendu) << c.cle << " " << c.taille;
    EXPECT_EQ(taille, c.tailleApres) << c.cle << " " << c.taille;
  }
  EXPECT_EQ(getProfil("S", "Long", "def", f), "abcdefghijklmnopqrstuvwxyz");
}

// A missing key is written under its section with its default, and a missing section is appended
// at the end. A later read finds the written value, not the new default.
TEST_F(Reglages_, GetProfilWritesAMissingEntryWithItsDefault) {
  const std::string f = depart_ / "p.ini";
  ecritFichier(f, "[S]\r\nk=1\r\n");
  std::int32_t taille = 0;
  EXPECT_EQ(getProfil("S", "Chemin", "défaut assez long", taille, f), "défaut assez long");
  EXPECT_EQ(taille, 17);
  EXPECT_EQ(getProfil("Autre", "x", "", f), "");
  EXPECT_EQ(litFichier(f),
            "[S]\r\nk=1\r\nChemin=d\xE9"
            "faut assez long\r\n[Autre]\r\nx=\r\n");
  EXPECT_EQ(getProfil("S", "Chemin", "autre", f), "défaut assez long");
}

// Spaces around the number are ignored, and an empty value gives the default. A decimal comma is
// read and rounded half to even, so 2,5 gives 2. A missing key is written with its default. Text
// or a number beyond int32 raises 61440 with the file's path in the message.
TEST_F(Reglages_, GetProfilEntier) {
  const std::string f = depart_ / "p.ini";
  ecritFichier(f, "[S]\r\nA=42\r\nB= -7 \r\nC=\r\nD=abc\r\nE=99999999999\r\nF=2,5\r\n");
  EXPECT_EQ(getProfilEntier("S", "A", 0, f), 42);
  EXPECT_EQ(getProfilEntier("S", "B", 0, f), -7);
  EXPECT_EQ(getProfilEntier("S", "C", 3, f), 3);
  EXPECT_EQ(getProfilEntier("S", "F", 0, f), 2) << "the decimal separator, halves to even";
  EXPECT_EQ(getProfilEntier("S", "Absent", 12, f), 12);
  EXPECT_EQ(profile::read(f, "S", "Absent"), "12");
  for (const char* cle : {"D", "E"}) {
    const RunError e = erreurLevee([&] { getProfilEntier("S", cle, 0, f); });
    EXPECT_EQ(e.numero(), 61440) << cle;
    EXPECT_NE(e.description().find(f), std::string::npos) << e.description();
  }
}

// The entry holds a kind or a path. 5 gives the program folder and 6 gives TMPDIR, while 8 and
// empty text keep the current repRessource. A relative path is joined to the start-up folder. A
// missing key acts as 5 and is written, since every case reads the key back.
TEST_F(Reglages_, InitCheminRessource) {
  std::filesystem::create_directory(depart_ / "res");
  const struct {
    std::optional<std::string> valeur;  // nothing: the key is missing
    std::string attendu;
  } cases[] = {
      {std::nullopt, appli_.chemin()},
      {"5", appli_.chemin()},
      {"8", "/avant"},
      {"", "/avant"},
      {"res", departReel_ + "/res"},
      {"/srv/ressources", "/srv/ressources"},
      {"6", "/var/tmp"},
  };
  EnvTemp tmp("TMPDIR", "/var/tmp");
  for (const auto& c : cases) {
    const std::string f = depart_ / "ovan.ini";
    ecritFichier(f, c.valeur ? "[SANS APPLICATION]\r\nchemin ressource=" + *c.valeur + "\r\n"
                             : "[SANS APPLICATION]\r\n");
    demarre("");
    initIniProduit();
    reglages().repRessource = "/avant";
    initCheminRessource(true);
    EXPECT_EQ(reglages().repRessource, c.attendu) << c.valeur.value_or("(missing)");
    EXPECT_EQ(reglages().contexteErr, "Lecture du chemin des ressources");
    EXPECT_TRUE(profile::read(f, "SANS APPLICATION", "chemin ressource"));
  }
}

// With no settings file set, error 1 is raised. Kind 9 leaves the path empty, and only with true
// is that an error, 61440, whose text is the context. An unresolved kind reports its own number.
TEST_F(Reglages_, InitCheminRessourceFailures) {
  const std::string f = depart_ / "ovan.ini";
  const RunError sansIni = erreurLevee([] { initCheminRessource(true); });
  EXPECT_EQ(sansIni.numero(), 1);
  EXPECT_EQ(sansIni.description(), "Ini NomFic non initialisé");

  reglages().fichierIni = f;
  ecritFichier(f, "[SANS APPLICATION]\r\nchemin ressource=9\r\n");
  initCheminRessource(false);
  EXPECT_EQ(reglages().repRessource, "");
  const RunError vide = erreurLevee([] { initCheminRessource(true); });
  EXPECT_EQ(vide.numero(), 61440);
  EXPECT_EQ(vide.description(), "Lecture du chemin des ressources");

  ecritFichier(f, "[SANS APPLICATION]\r\nchemin ressource=3\r\n");
  const RunError inconnu = erreurLevee([] { initCheminRessource(true); });
  EXPECT_EQ(inconnu.numero(), 61440);
  EXPECT_EQ(inconnu.description(), "chemin 3 non résolu");
}

// Under C, POSIX, C.UTF-8 or an empty LC_ALL with LANG unset, the separators are , and . and the
// short date is dd/MM/yyyy, and no product file is written.
TEST_F(Reglages_, IntlValuesOfTheCLocale) {
  for (const char* locale : {"C", "POSIX", "C.UTF-8", ""}) {
    EnvTemp lc("LC_ALL", locale);
    EnvTemp lang("LANG", nullptr);
    reglages() = Reglages{};
    reglages().sepDecimal = "?";
    reglages().dateCourte = "?";
    initChemins();
    initIniProduit();
    EXPECT_EQ(reglages().sepDecimal, ",") << locale;
    EXPECT_EQ(reglages().sepAutre, ".") << locale;
    EXPECT_EQ(reglages().dateCourte, "dd/MM/yyyy") << locale;
  }
  EXPECT_FALSE(std::filesystem::exists(depart_ / "ovan.ini")) << "nothing written for intl";
}

// [intl] values override the locale after their spaces are trimmed, and the other separator
// becomes the opposite of the decimal one. An empty value keeps the locale's.
TEST_F(Reglages_, IntlSectionOfTheProductFileOverridesTheLocale) {
  ecritFichier(depart_ / "ovan.ini", "[intl]\r\nsDecimal = . \r\nsShortDate=yyyy-MM-dd\r\n");
  initChemins();
  initIniProduit();
  EXPECT_EQ(reglages().sepDecimal, ".");
  EXPECT_EQ(reglages().sepAutre, ",");
  EXPECT_EQ(reglages().dateCourte, "yyyy-MM-dd");

  ecritFichier(depart_ / "ovan.ini", "[intl]\r\nsDecimal=\r\n");
  initIniProduit();
  EXPECT_EQ(reglages().sepDecimal, ",") << "an empty value leaves the locale's";
  EXPECT_EQ(reglages().dateCourte, "dd/MM/yyyy");
}

// %e and %-d drop the padding, and %O modifiers are ignored. Letters outside directives are
// quoted, and other text is kept. A directive with no equivalent, an E modifier, a quote or a lone
// % gives an empty pattern.
TEST(MotifDateWindows, FromStrftimeFormats) {
  const struct {
    const char* format;
    const char* attendu;
  } cases[] = {
      {"%d/%m/%Y", "dd/MM/yyyy"},          // fr_FR
      {"%m/%d/%Y", "MM/dd/yyyy"},          // en_US
      {"%d.%m.%Y", "dd.MM.yyyy"},          // de_DE
      {"%d/%m/%y", "dd/MM/yy"},            // en_GB
      {"%Y-%m-%d", "yyyy-MM-dd"},          // sv_SE
      {"%F", "yyyy-MM-dd"},                //
      {"%D", "MM/dd/yy"},                  //
      {"%e %b %Y", "d MMM yyyy"},          //
      {"%A %-d %B", "dddd d MMMM"},        //
      {"%Y年%m月%d日", "yyyy年MM月dd日"},  // ja_JP
      {"%d de %B", "dd 'de' MMMM"},        // letters kept as text
      {"%Od/%Om", "dd/MM"},                //
      {"%x", ""},                          //
      {"%Ey", ""},                         //
      {"%d'%m", ""},                       //
      {"%", ""},                           //
  };
  for (const auto& c : cases) EXPECT_EQ(motifDateWindows(c.format), c.attendu) << c.format;
}

// The date is taken before and after the call, so a run across midnight still passes. %1 is the
// date in dateCourte's pattern and %2 the time, and both %1 give the same date.
TEST_F(Reglages_, FmtDateHeure) {
  reglages().dateCourte = "yyyy-MM-dd";
  auto aujourdhui = [] {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return std::string(buf);
  };
  const std::string avant = aujourdhui();
  const std::string texte = fmtDateHeure("Le %1 à %2, %1");
  const std::string apres = aujourdhui();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(texte, m,
                               std::regex("Le (\\d{4}-\\d{2}-\\d{2}) à \\d{2}:\\d{2}:\\d{2}, "
                                          "(\\d{4}-\\d{2}-\\d{2})")))
      << texte;
  EXPECT_TRUE(m[1] == avant || m[1] == apres) << texte;
  EXPECT_EQ(m[1], m[2]);
}

// A name is put after APPLICATION; an empty one gives nomApplication as it is.
TEST_F(Reglages_, NomAppliPour) {
  reglages().nomApplication = "SANS APPLICATION";
  EXPECT_EQ(nomAppliPour("CONTACT"), "APPLICATION CONTACT");
  EXPECT_EQ(nomAppliPour(""), "SANS APPLICATION");
}

}  // namespace
}  // namespace regen
