// A trial (`essai`) writes nothing and prints its plan; the report
// (`rapport=FILE`) tells per table what a run did, on success, failure or
// trial, on an SQLite volume and a MariaDB one. Every report is checked
// against the schema that the README documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/texte.h"
#include "support/installation.h"
#include "support/schema_json.h"
#include "support/selection_ecriture.h"
#include "support/serveur_mariadb.h"

namespace regen {
namespace {

using json = nlohmann::json;
using testing::Installation;
using testing::OptionsInstallation;
using testing::TableInstallation;

// One target of the parameterized suite: nom becomes the suffix of each test's name, and mariadb
// asks for a fresh MariaDB base instead of the installation's default volume.
struct Cible {
  std::string nom;
  bool mariadb = false;
};

// Lets gtest print a failing instance by its name rather than as raw bytes.
void PrintTo(const Cible& c, std::ostream* os) { *os << c.nom; }

// Every TEST_P of EssaiRapport runs once per entry, so each check below is made on both volumes.
const Cible kCibles[] = {{"Sqlite", false}, {"MariaDb", true}};

// The journal is converted from CP1252 so that it compares with the accented literals of these
// tests.
std::string journal(const Installation& inst) { return text::fromCp1252(inst.journal()); }

// Counts the volume's MVTS_OVAN rows; 0 means the run inserted no movement.
std::int64_t nbMouvements(const Installation& inst) {
  return inst.valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier();
}

// The error_code overload throws nothing on a missing file, so the result tells a missing file
// (-1) from an empty one (0).
std::int64_t tailleMvt(const Installation& inst) {
  std::error_code ec;
  const auto taille = std::filesystem::file_size(inst.dossierParam() + "/Ovan.Mvt", ec);
  return ec ? -1 : static_cast<std::int64_t>(taille);
}

// Splits on '\n' with no trailing empty line: "a\nb\n" gives {"a", "b"}, "a\n\nb" gives {"a", "",
// "b"}, and empty text gives no line; a '\r' stays at the end of its line.
std::vector<std::string> lignes(const std::string& texte) {
  std::vector<std::string> l;
  std::size_t debut = 0;
  while (debut < texte.size()) {
    // When no newline remains, find returns npos; min clamps it to the size, so the last line is
    // taken whole and debut moves past the end.
    const std::size_t fin = std::min(texte.find('\n', debut), texte.size());
    l.push_back(texte.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return l;
}

// Finds a report's table by its "nom". On a miss it records a non-fatal failure and returns an
// empty object, so the caller's .at() throws and gtest reports it instead of the test reading
// nothing.
const json& table(const json& rapport, const std::string& nom) {
  for (const json& t : rapport.at("tables")) {
    if (t.at("nom") == nom) return t;
  }
  static const json aucune = json::object();
  ADD_FAILURE() << "pas de table " << nom << " dans " << rapport.dump();
  return aucune;
}

class EssaiRapport : public ::testing::TestWithParam<Cible> {
 protected:
  // Only the MariaDb instance needs anything before a test; the Sqlite one goes straight on.
  void SetUp() override {
    if (GetParam().mariadb) {
      REGEN_EXIGE_SERVEUR_MARIADB();
    }
  }

  // A movementable table with an accented name, a plain one and one whose
  // "_Mouvement_" column decides row by row.
  Installation installation() const {
    // Expected counts in the tests follow from these rows: CLIENTS 3 (identifiers 5, 2, 9), ART 2,
    // FLG 4, of which only 'vrai' and 'True' carry a movement, giving 2 with and 2 without.
    OptionsInstallation o;
    o.tables = {
        testing::tablePsp(),
        TableInstallation{"CLIENTS",
                          {{"IdClients", "DOUBLE"}, {"Nom", "VARCHAR(30)"}, {"Age", "INTEGER"}},
                          {"5, 'Éloïse', 31", "2, 'Zoé', NULL", "9, NULL, 40"},
                          true},
        TableInstallation{"ART",
                          {{"IdArt", "DOUBLE"}, {"Libelle", "VARCHAR(40)"}},
                          {"10, 'Vis'", "11, 'Écrou'"},
                          false},
        TableInstallation{"FLG",
                          {{"IdFlg", "DOUBLE"}, {"_Mouvement_", "VARCHAR(10)"}},
                          {"1, 'vrai'", "2, 'Non'", "3, NULL", "4, 'True'"},
                          true}};
    // Without o.mariadb the installation keeps its own default volume.
    if (GetParam().mariadb) o.mariadb = testing::baseMariaDbNeuve();
    return Installation(o);
  }

  // The selection S of every row.
  static void ecritSelection(const Installation& inst) {
    // A selection with no condition, so every row of each table is chosen.
    testing::FichierSel f;
    f.libelle = "Toutes";
    f.version = 5;
    testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
  }

  testing::ResultatProcessus lance(const Installation& inst, std::string_view tbls,
                                   std::vector<std::string> autres) const {
    // autres come after the table list and the selection name "S" on the command line.
    return inst.lance(REGENERATOR_EXE, inst.ligneDeCommande(tbls, "S", std::move(autres)));
  }

  // rapport_ is declared after sorties_ so that the directory exists when the path is built from
  // it; swapping the two would read an unconstructed member.
  testing::DossierTemp sorties_;
  const std::string rapport_ = sorties_ / "rapport.json";
};

TEST_P(EssaiRapport, ATrialCountsAndShowsThePlanAndWritesNothing) {
  const Installation inst = installation();
  ecritSelection(inst);
  // The counter file's bytes before the trial, compared byte for byte afterwards.
  const std::string compteurs = testing::litFichier(inst.dossierParam() + "/IdtT.Prm");
  const auto r = lance(inst, "CLIENTS;ART;FLG", {"essai", "rapport=" + rapport_});
  ASSERT_EQ(r.status, 0) << r.err << journal(inst);

  // One line per table on standard output.
  const std::vector<std::string> plan = lignes(r.out);
  // One line per table, in the order of the command line.
  ASSERT_EQ(plan.size(), 3u) << r.out;
  EXPECT_TRUE(
      plan[0].starts_with("CLIENTS : 3 ligne(s) choisie(s), mouvementable (MVTS_OVAN et "
                          "fichier des mouvements) ; SQL : SELECT "))
      << plan[0];
  EXPECT_TRUE(plan[1].starts_with("ART : 2 ligne(s) choisie(s), non mouvementable")) << plan[1];
  EXPECT_TRUE(
      plan[2].starts_with("FLG : 4 ligne(s) choisie(s) (la colonne _Mouvement_ décide "
                          "ligne à ligne), mouvementable"))
      << plan[2];

  // Nothing written: no movement, no record, no checkpoint, counters as they were.
  EXPECT_EQ(nbMouvements(inst), 0);
  // -1: the trial never created the movement file, not even empty.
  EXPECT_EQ(tailleMvt(inst), -1);
  EXPECT_EQ(testing::litFichier(inst.dossierParam() + "/IdtT.Prm"), compteurs);
  // No checkpoint file may be left in the program folder.
  for (const auto& f : std::filesystem::directory_iterator(inst.dossierProgramme())) {
    EXPECT_FALSE(f.path().string().ends_with(".reprise")) << f.path();
  }

  const std::string j = journal(inst);
  EXPECT_NE(j.find("   Essai : rien n'est écrit"), std::string::npos) << j;
  EXPECT_NE(j.find("   Essai : CLIENTS : 3 ligne(s) choisie(s)"), std::string::npos) << j;
  // No "Génére" line: a trial counts rows but generates nothing.
  EXPECT_EQ(j.find("Génére"), std::string::npos) << j;
  EXPECT_TRUE(j.ends_with("   Essai : aucun mouvement écrit\r\n   TERMINE OK\r\n")) << j;

  const json rapport = testing::litRapport(rapport_);
  EXPECT_EQ(rapport.at("statut"), "ESSAI");
  EXPECT_EQ(rapport.at("sortie"), 0);
  EXPECT_EQ(table(rapport, "CLIENTS").at("lignes_choisies"), 3);
  // Rows are chosen (3) but none is processed (0) in a trial.
  EXPECT_EQ(table(rapport, "CLIENTS").at("lignes_traitees"), 0);
  EXPECT_EQ(table(rapport, "ART").at("mouvementable"), false);
}

// A run that writes would create the counter file or write its version into
// an empty one; a trial leaves it as it found it, and then a run still can.
TEST_P(EssaiRapport, ATrialLeavesAMissingOrEmptyCounterFileAsItWas) {
  // Runs twice: once with the counter file removed, once with it present and zero bytes long.
  for (const bool absent : {true, false}) {
    SCOPED_TRACE(absent ? "missing" : "empty");
    const Installation inst = installation();
    ecritSelection(inst);
    const std::string compteurs = inst.dossierParam() + "/IdtT.Prm";
    std::filesystem::remove(compteurs);
    // The temporary stream creates the file empty and closes it at the end of the statement.
    if (!absent) std::ofstream(compteurs).flush();

    const auto essai = lance(inst, "CLIENTS", {"essai"});
    ASSERT_EQ(essai.status, 0) << essai.err << journal(inst);
    // The trial neither creates the missing file nor removes the empty one.
    EXPECT_EQ(std::filesystem::exists(compteurs), !absent);
    if (!absent) {
      EXPECT_EQ(std::filesystem::file_size(compteurs), 0u);
    }

    const auto run = lance(inst, "CLIENTS", {});
    ASSERT_EQ(run.status, 0) << run.err << journal(inst);
    EXPECT_EQ(nbMouvements(inst), 3);
    // A real run afterwards writes the counter file: at least 2 bytes where there were none.
    EXPECT_GE(std::filesystem::file_size(compteurs), 2u);
  }
}

TEST_P(EssaiRapport, TheReportCountsWhatEachTableWrote) {
  const Installation inst = installation();
  ecritSelection(inst);
  // "reprise" with no checkpoint yet: the run goes whole and adds exactly one warning.
  auto r = lance(inst, "CLIENTS;ART;FLG", {"rapport=" + rapport_, "reprise"});
  ASSERT_EQ(r.status, 0) << r.err << journal(inst);
  json rapport = testing::litRapport(rapport_);
  EXPECT_EQ(rapport.at("statut"), "TERMINE OK");
  EXPECT_EQ(rapport.at("erreur"), nullptr);
  EXPECT_EQ(rapport.at("volume"), "VOLUME1");
  EXPECT_EQ(rapport.at("utilisateur"), "ADMIN");
  EXPECT_EQ(rapport.at("parametres").at("sel"), "S");
  // The user's password from the registry must appear neither as a parameter nor anywhere in the
  // dump.
  EXPECT_FALSE(rapport.at("parametres").contains("pwd"));
  EXPECT_EQ(rapport.dump().find("secret"), std::string::npos);
  // A resume that finds no checkpoint runs whole, and says so.
  ASSERT_EQ(rapport.at("avertissements").size(), 1u) << rapport.dump();
  EXPECT_TRUE(rapport.at("avertissements")[0].get<std::string>().starts_with(
      "reprise : aucun point de reprise"))
      << rapport.dump();

  const json& clients = table(rapport, "CLIENTS");
  EXPECT_EQ(clients.at("mouvementable"), true);
  EXPECT_EQ(clients.at("lignes_choisies"), 3);
  EXPECT_EQ(clients.at("lignes_traitees"), 3);
  EXPECT_EQ(clients.at("enregistrements_fichier"), 3);
  EXPECT_EQ(clients.at("mvts_ovan_inseres"), 3);
  EXPECT_EQ(clients.at("doublons_ignores"), 0);
  // The first and last identifiers are the smallest and largest of 5, 2, 9, so rows are taken in
  // identifier order.
  EXPECT_EQ(clients.at("premier_identifiant"), 2);
  EXPECT_EQ(clients.at("dernier_identifiant"), 9);
  const json& art = table(rapport, "ART");
  // ART is not movementable: its 2 rows get MVTS_OVAN rows but no record in the file.
  EXPECT_EQ(art.at("enregistrements_fichier"), 0);
  EXPECT_EQ(art.at("mvts_ovan_inseres"), 2);
  const json& flg = table(rapport, "FLG");
  EXPECT_EQ(flg.at("lignes_traitees"), 4);
  // Of FLG's 4 rows, 2 have no movement, and each of the other 2 gets both a row and a record.
  EXPECT_EQ(flg.at("lignes_sans_mouvement"), 2);
  EXPECT_EQ(flg.at("mvts_ovan_inseres"), 2);
  EXPECT_EQ(flg.at("enregistrements_fichier"), 2);

  // Again: the rows are there already, their records are appended again.
  r = lance(inst, "CLIENTS;ART", {"rapport=" + rapport_});
  ASSERT_EQ(r.status, 0) << r.err;
  rapport = testing::litRapport(rapport_);
  // CLIENTS' 3 rows are found already present: 0 inserted and 3 counted as duplicates, yet 3
  // records are appended again.
  EXPECT_EQ(table(rapport, "CLIENTS").at("doublons_ignores"), 3);
  EXPECT_EQ(table(rapport, "CLIENTS").at("mvts_ovan_inseres"), 0);
  EXPECT_EQ(table(rapport, "CLIENTS").at("enregistrements_fichier"), 3);
  // 3 CLIENTS + 2 ART + 2 FLG from the first run; the second added no row.
  EXPECT_EQ(nbMouvements(inst), 3 + 2 + 2);
}

TEST_P(EssaiRapport, AFailedRunReportsItsErrorAndTheTablesBeforeIt) {
  const Installation inst = installation();
  ecritSelection(inst);
  // "rapport=-" sends the report to standard output; ABSENTE comes after ART, so ART is processed
  // first.
  const auto r = lance(inst, "ART;ABSENTE", {"rapport=-"});
  ASSERT_EQ(r.status, 1) << r.err;
  // Standard output holds the report alone.
  const json rapport = testing::rapportDeTexte(r.out);
  EXPECT_EQ(rapport.at("statut"), "ECHOUE");
  EXPECT_EQ(rapport.at("sortie"), 1);
  // The error number is the one the journal prints for a missing table.
  EXPECT_EQ(rapport.at("erreur").at("numero"), 61441);
  EXPECT_EQ(rapport.at("erreur").at("description"), "Table ABSENTE introuvable sur la BDD");
  // ART, finished before the failure, keeps its counts; ABSENTE is listed with nothing processed.
  EXPECT_EQ(table(rapport, "ART").at("mvts_ovan_inseres"), 2);
  EXPECT_EQ(table(rapport, "ABSENTE").at("lignes_traitees"), 0);
}

// A report that could not be written at the end stops the run before its
// first row, as a usage error.
TEST_P(EssaiRapport, AReportThatCannotBeWrittenStopsTheRunBeforeAnyRow) {
  const Installation inst = installation();
  ecritSelection(inst);
  // The parent directory "absent" does not exist, so the report can never be created there.
  const std::string ailleurs = sorties_ / "absent/rapport.json";
  auto r = lance(inst, "CLIENTS", {"rapport=" + ailleurs});
  // Status 2 is the usage error, and the message quotes the path as given.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Paramètre rapport invalide : \"" + ailleurs + "\""), std::string::npos)
      << r.err;
  EXPECT_TRUE(journal(inst).ends_with("\r\n   ECHOUE\r\n"));
  EXPECT_EQ(nbMouvements(inst), 0);
  // At most an empty movement file: not a single record was written.
  EXPECT_LE(tailleMvt(inst), 0);
  // The same installation with a writable report path runs normally afterwards.
  r = lance(inst, "CLIENTS", {"rapport=" + rapport_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nbMouvements(inst), 3);
}

// The plan is the whole point of a trial: lost on a full disk, it is a
// failure, not a silent success.
TEST_P(EssaiRapport, ATrialWhosePlanCannotBeWrittenFails) {
  const Installation inst = installation();
  ecritSelection(inst);
  // The shell gets the program as $0 and the run's arguments as "$@", and execs it with standard
  // output on /dev/full, where every write fails with "no space left".
  std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" > /dev/full", REGENERATOR_EXE};
  for (std::string& a : inst.ligneDeCommande("CLIENTS;ART", "S", {"essai"})) {
    args.push_back(std::move(a));
  }
  const auto r = inst.lance("/bin/sh", args);
  // Status 1: the lost plan makes the trial fail instead of ending at 0.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("le plan n'a pas pu être écrit"), std::string::npos) << r.err;
  EXPECT_TRUE(journal(inst).ends_with("\r\n   ECHOUE\r\n"));
}

TEST_P(EssaiRapport, TheSummaryGetsOneLinePerTable) {
  const Installation inst = installation();
  ecritSelection(inst);
  // Without a terminal (a log), the same summary unless -q.
  const auto log = lance(inst, "CLIENTS;ART", {});
  ASSERT_EQ(log.status, 0) << log.err;
  // 2 tables and 5 rows: 3 from CLIENTS and 2 from ART.
  EXPECT_NE(log.err.find("TERMINE OK, 2 table(s), 5 ligne(s) en "), std::string::npos) << log.err;
  // ART is not movementable and its rows are new on this first run: 0 records, 0 duplicates.
  EXPECT_NE(log.err.find("\n  ART : 2 ligne(s), 0 enregistrement(s), 0 doublon(s)"),
            std::string::npos)
      << log.err;
  // "-q" silences the summary entirely.
  const auto discret = lance(inst, "CLIENTS;ART", {"-q"});
  ASSERT_EQ(discret.status, 0) << discret.err;
  EXPECT_EQ(discret.err, "");

  // script(1) gives the run a terminal; its output is what the terminal shows.
  std::string commande = REGENERATOR_EXE;
  // The command is one shell string, so each argument is wrapped in single quotes.
  for (const std::string& a : inst.ligneDeCommande("CLIENTS;ART")) commande += " '" + a + "'";
  // script -q quiet, -e the child's exit status, -c the command; /dev/null as its typescript, so
  // r.out holds only what the terminal showed.
  const auto r = testing::lanceProgramme("/usr/bin/script", {"-qec", commande, "/dev/null"},
                                         inst.environnement(), inst.racine());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::size_t bilan = r.out.find("TERMINE OK, 2 table(s), 5 ligne(s) en ");
  ASSERT_NE(bilan, std::string::npos) << r.out;
  // Third run on this volume: all 5 rows already exist, so CLIENTS has 3 duplicates and ART 2.
  // "00:00:0" means under ten seconds per table.
  const std::size_t clients =
      r.out.find("\n  CLIENTS : 3 ligne(s), 3 enregistrement(s), 3 doublon(s), 00:00:0", bilan);
  const std::size_t art =
      r.out.find("\n  ART : 2 ligne(s), 0 enregistrement(s), 2 doublon(s), 00:00:0", bilan);
  EXPECT_NE(clients, std::string::npos) << r.out;
  EXPECT_NE(art, std::string::npos) << r.out;
  // Searched from the total line onward, CLIENTS must come before ART, as on the command line.
  EXPECT_LT(clients, art);
}

// The lambda names the instances after Cible::nom, e.g. Cibles/EssaiRapport.X/Sqlite.
INSTANTIATE_TEST_SUITE_P(Cibles, EssaiRapport, ::testing::ValuesIn(kCibles),
                         [](const auto& essai) { return essai.param.nom; });

// Reports of runs that end before any base is opened.
TEST(Rapport, ParametersThatDoNotReadEndInAReportOfTheError) {
  OptionsInstallation o;
  // No option: the failures below come from the parameters, before any table matters.
  const Installation inst(o);
  const testing::DossierTemp sorties;
  const std::string rapport = sorties / "r.json";
  // Each case lists the arguments added after PSP and the exact error description expected.
  const struct {
    std::vector<std::string> autres;
    std::string description;
  } cas[] = {
      {{"idserveurmax=abc", "rapport=" + rapport},
       "Paramètre idserveurmax invalide : \"abc\" (un identifiant écrit en chiffres, 2000000)"},
      {{"rapport"}, "rapport : valeur attendue (rapport=...)"},
  };
  for (const auto& c : cas) {
    // Removed before each case so that a report left by an earlier case cannot pass for this
    // one's.
    std::filesystem::remove(rapport);
    std::vector<std::string> args = inst.ligneDeCommande("PSP");
    args.insert(args.end(), c.autres.begin(), c.autres.end());
    const auto r = inst.lance(REGENERATOR_EXE, args);
    // Both cases are usage errors: status 2, with the description on standard error.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.description), std::string::npos) << r.err;
    // Only the first case names a report file, so it must hold the error. A bare "rapport" has no
    // file to write, and none may appear.
    if (c.autres.size() > 1) {
      EXPECT_EQ(testing::litRapport(rapport).at("erreur").at("description"), c.description);
    } else {
      EXPECT_FALSE(std::filesystem::exists(rapport));
    }
  }
}

// The README's example of a report follows the schema.
TEST(Rapport, TheReadmeExampleFollowsTheSchema) {
  const std::string readme = testing::litFichier(std::string(REGEN_SOURCE_DIR) + "/README.md");
  // The README's JSON fence, opened by "```json" plus the newline (8 characters), followed by the
  // report's format key.
  const std::string debut = "```json\n{\n  \"format\": \"Regenerator.rapport\"";
  const std::size_t a = readme.find(debut);
  ASSERT_NE(a, std::string::npos);
  const std::size_t b = readme.find("```\n", a + 8);
  // a + 8 skips that opening fence, and b is the closing one. rapportDeTexte parses the text
  // between them, checking it against the schema as every report here is.
  const json exemple = testing::rapportDeTexte(readme.substr(a + 8, b - a - 8));
  EXPECT_FALSE(exemple.at("tables").empty());
}

}  // namespace
}  // namespace regen
