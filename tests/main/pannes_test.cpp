// Runs that end badly: killed outright, interrupted, run twice at once, or
// kept from the movement file by another program, with the volume's main base
// in an SQLite file and on a MariaDB server. What they leave must be whole:
// every completed row in both channels, a sound base, a movement file of
// whole records, and a next run that completes the work.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mvt/decodeur_mvt.h"
#include "mvt/enfant.h"
#include "platform/texte.h"
#include "support/execution.h"
#include "support/installation.h"
#include "support/selection_ecriture.h"
#include "support/serveur_mariadb.h"

namespace regen {
namespace {

using testing::Installation;
using testing::OptionsInstallation;
using testing::TableInstallation;

// Far enough into the table to be past the first chunks of rows read.
constexpr std::int64_t kEnregistrementsAvantPanne = 2000;
// The largest record of the numbered tables: kind, code, name, identifier,
// the label's item ("L" and up to 6 digits), terminator.
constexpr std::int64_t kTailleMaxEnregistrement = 1 + 1 + 8 + 8 + 3 + 2 + 7 + 1;
constexpr auto kDelaiMax = std::chrono::seconds(120);

// Where the volume's main base lives, and what that changes.
struct Cible {
  std::string nom;
  bool mariadb = false;
  // Rows of the table that is killed and then run again whole: enough for
  // the kill to land mid-table, few enough for the second run to take
  // seconds. A server base takes each movement more slowly than a file.
  int tableTuee = 0;
  // Rows of the table that is interrupted: it must not end first.
  int grandeTable = 0;
  // A statement whose first value is "ok" when the base is sound; none on a
  // server, whose own process keeps its files whatever happens to a client.
  std::string integrite;
};

void PrintTo(const Cible& c, std::ostream* os) { *os << c.nom; }

const Cible kCibles[] = {
    {"Sqlite", false, 100000, 100000, "PRAGMA integrity_check"},
    {"MariaDb", true, 10000, 10000, ""},
};

// A movementable table of `n` rows with identifiers 1 to n.
TableInstallation tableNumerotee(std::string nom, int n, bool mouvementable = true) {
  std::vector<std::string> lignes;
  lignes.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i)
    lignes.push_back(std::to_string(i) + ", 'L" + std::to_string(i) + "'");
  return TableInstallation{
      nom, {{"Id" + nom, "DOUBLE"}, {"Libelle", "VARCHAR(20)"}}, std::move(lignes), mouvementable};
}

void ecritSelectionVide(const Installation& inst) {
  testing::FichierSel f;
  f.libelle = "Toutes";
  f.version = 5;
  testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
}

std::string cheminMvt(const Installation& inst) { return inst.dossierParam() + "/Ovan.Mvt"; }

std::int64_t tailleFichier(const std::string& chemin) {
  std::error_code ec;
  const auto taille = std::filesystem::file_size(chemin, ec);
  return ec ? 0 : static_cast<std::int64_t>(taille);
}

// The movement file decoded whole; a cut or corrupt record fails the test.
std::vector<testing::EnregistrementLu> enregistrements(const Installation& inst) {
  std::vector<testing::EnregistrementLu> tout;
  const std::string contenu = testing::litFichier(cheminMvt(inst));
  try {
    testing::DecodeurMvt decodeur(contenu);
    tout = decodeur.tout();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "fichier de mouvements illisible : " << e.what() << " (taille "
                  << contenu.size() << ")";
  }
  return tout;
}

std::vector<double> idsFichier(const Installation& inst, std::string_view nom) {
  std::vector<double> ids;
  for (const auto& e : enregistrements(inst)) {
    if (text::trim(e.nom) == nom) ids.push_back(e.identifiant);
  }
  return ids;
}

// The table's name as the movements hold it, padded to 8 characters.
std::string nomMvt(std::string_view nom) {
  std::string n(nom);
  n.resize(8, ' ');
  return n;
}

std::int64_t nbMouvements(const Installation& inst, std::string_view nom) {
  return inst
      .valeur(inst.baseVolume(),
              "SELECT COUNT(*) FROM MVTS_OVAN WHERE NOMTBL = '" + nomMvt(nom) + "'")
      .enEntier();
}

std::int64_t nbMouvementsDistincts(const Installation& inst, std::string_view nom) {
  return inst
      .valeur(inst.baseVolume(),
              "SELECT COUNT(*) FROM (SELECT DISTINCT NOMTBL, IDDOUBLE, OP FROM MVTS_OVAN WHERE "
              "NOMTBL = '" +
                  nomMvt(nom) + "') AS D")
      .enEntier();
}

// Identifiers 1 to n, the order in which the rows are read.
std::vector<double> premiers(std::int64_t n) {
  std::vector<double> ids;
  for (std::int64_t i = 1; i <= n; ++i) ids.push_back(static_cast<double>(i));
  return ids;
}

std::string journal(const Installation& inst) { return text::fromCp1252(inst.journal()); }

// A run of the program started in the background, with no terminal.
testing::ExecutionFond lanceFond(const Installation& inst, const std::vector<std::string>& args) {
  return testing::ExecutionFond(REGENERATOR_EXE, args, inst.environnement(), inst.racine());
}

bool fichierAuMoins(const Installation& inst, std::int64_t enregistrements) {
  return tailleFichier(cheminMvt(inst)) >= enregistrements * kTailleMaxEnregistrement;
}

// A server finishes the statement of a client killed in the middle of it:
// the base is read once no other connection is left on it.
void attendLaBaseAuRepos(const Installation& inst) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (inst.valeur(inst.baseVolume(),
                     "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                     "AND ID <> CONNECTION_ID()")
                 .enEntier() > 0 &&
         std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class Pannes : public ::testing::TestWithParam<Cible> {
 protected:
  void SetUp() override {
    if (GetParam().mariadb) {
      REGEN_EXIGE_SERVEUR_MARIADB();
    }
  }

  Installation installation(std::vector<TableInstallation> tables) const {
    OptionsInstallation o;
    o.tables = {testing::tablePsp()};
    for (TableInstallation& t : tables) o.tables.push_back(std::move(t));
    if (GetParam().mariadb) o.mariadb = testing::baseMariaDbNeuve();
    return Installation(o);
  }

  void verifieIntegrite(const Installation& inst) const {
    if (!GetParam().integrite.empty()) {
      EXPECT_EQ(inst.valeur(inst.baseVolume(), GetParam().integrite).enTexte(), "ok");
    }
  }
};

TEST_P(Pannes, KilledMidTableKeepsEveryCompletedRowAndTheNextRunCompletes) {
  const int lignes = GetParam().tableTuee;
  const Installation inst = installation({tableNumerotee("GRD", lignes)});
  ecritSelectionVide(inst);
  {
    testing::ExecutionFond run = lanceFond(inst, inst.ligneDeCommande("GRD"));
    ASSERT_TRUE(
        run.attendQue([&] { return fichierAuMoins(inst, kEnregistrementsAvantPanne); }, kDelaiMax))
        << "the run ended or stalled before the kill: " << run.erreurs() << journal(inst);
    // The password given on the command line is out of sight while the run works.
    const std::string vus = run.argumentsVisibles();
    EXPECT_NE(vus.find("utl=ADMIN pwd="), std::string::npos) << vus;
    EXPECT_EQ(vus.find("secret"), std::string::npos) << vus;
    run.signale(SIGKILL);
    ASSERT_EQ(run.attend(), -SIGKILL);
  }
  if (GetParam().mariadb) attendLaBaseAuRepos(inst);
  verifieIntegrite(inst);
  const std::vector<double> fichier = idsFichier(inst, "GRD");
  const std::int64_t enBase = nbMouvements(inst, "GRD");
  ASSERT_GE(static_cast<std::int64_t>(fichier.size()), kEnregistrementsAvantPanne);
  ASSERT_LT(static_cast<std::int64_t>(fichier.size()), lignes) << "not killed mid-table";
  // The file is written first: at most the row in flight is missing from the base.
  EXPECT_EQ(fichier, premiers(static_cast<std::int64_t>(fichier.size())));
  EXPECT_TRUE(enBase == static_cast<std::int64_t>(fichier.size()) ||
              enBase + 1 == static_cast<std::int64_t>(fichier.size()))
      << enBase << " rows for " << fichier.size() << " records";
  EXPECT_EQ(nbMouvementsDistincts(inst, "GRD"), enBase);
  EXPECT_EQ(inst.valeur(inst.baseVolume(), "SELECT MAX(IDDOUBLE) FROM MVTS_OVAN").enEntier(),
            enBase);

  const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("GRD"));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string j = journal(inst);
  EXPECT_TRUE(j.ends_with("\r\n   TERMINE OK\r\n"))
      << j.substr(j.size() > 2000 ? j.size() - 2000 : 0);
  EXPECT_EQ(nbMouvements(inst, "GRD"), lignes);
  EXPECT_EQ(nbMouvementsDistincts(inst, "GRD"), lignes);
  EXPECT_EQ(idsFichier(inst, "GRD").size(), fichier.size() + lignes);
}

TEST_P(Pannes, InterruptDuringTheSecondOfThreeTables) {
  const int grande = GetParam().grandeTable;
  const Installation inst = installation(
      {tableNumerotee("UNE", 3), tableNumerotee("DEUX", grande), tableNumerotee("TROIS", 5)});
  ecritSelectionVide(inst);
  {
    testing::ExecutionFond run = lanceFond(inst, inst.ligneDeCommande("UNE;DEUX;TROIS"));
    ASSERT_TRUE(run.attendQue([&] { return fichierAuMoins(inst, 3 + kEnregistrementsAvantPanne); },
                              kDelaiMax))
        << run.erreurs() << journal(inst);
    run.signale(SIGINT);
    EXPECT_EQ(run.attend(), 130) << run.erreurs();
    EXPECT_NE(run.erreurs().find("Abandon par l'utilisateur"), std::string::npos) << run.erreurs();
    EXPECT_NE(run.erreurs().find("Abandon pendant la table DEUX : "), std::string::npos)
        << run.erreurs();
  }
  const std::string j = journal(inst);
  const auto une = j.find("   Génére 3 lignes pour la table UNE pour la requete S\r\n");
  const auto bloc = j.find("      erreur critique (F099h / 61593) Abandon par l'utilisateur\r\n");
  EXPECT_NE(une, std::string::npos) << j;
  EXPECT_NE(bloc, std::string::npos) << j;
  EXPECT_LT(une, bloc);
  EXPECT_NE(j.find("      Réponse par défaut [OK]\r\n", bloc), std::string::npos) << j;
  EXPECT_TRUE(j.ends_with("\r\n   ECHOUE\r\n")) << j;
  EXPECT_EQ(j.find("lignes pour la table DEUX"), std::string::npos) << j;
  EXPECT_EQ(j.find("table TROIS"), std::string::npos) << j;

  EXPECT_EQ(nbMouvements(inst, "UNE"), 3);
  EXPECT_EQ(nbMouvements(inst, "TROIS"), 0);
  EXPECT_EQ(idsFichier(inst, "TROIS"), std::vector<double>{});
  // The row in progress finishes: both channels hold the same rows.
  const std::vector<double> deux = idsFichier(inst, "DEUX");
  EXPECT_GE(static_cast<std::int64_t>(deux.size()), kEnregistrementsAvantPanne);
  EXPECT_LT(static_cast<std::int64_t>(deux.size()), grande);
  EXPECT_EQ(deux, premiers(static_cast<std::int64_t>(deux.size())));
  EXPECT_EQ(nbMouvements(inst, "DEUX"), static_cast<std::int64_t>(deux.size()));
}

TEST_P(Pannes, LockedMovementFileWithoutTerminalEndsAfterTheRetries) {
  const Installation inst = installation({tableNumerotee("VER", 3)});
  ecritSelectionVide(inst);
  const testing::TeneurDeVerrou teneur(cheminMvt(inst));
  const auto debut = std::chrono::steady_clock::now();
  const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("VER"));
  const auto duree = std::chrono::steady_clock::now() - debut;
  EXPECT_EQ(r.status, 1) << r.err;
  // Fifty waits of 100 ms before the question, whose default is Cancel.
  EXPECT_GE(duree, std::chrono::milliseconds(4500));
  const std::string j = journal(inst);
  EXPECT_NE(j.find("accès bloqué pour " + cheminMvt(inst)), std::string::npos) << j;
  EXPECT_NE(j.find("      Réponse par défaut [OK]\r\n"), std::string::npos) << j;
  EXPECT_TRUE(j.ends_with("\r\n   ECHOUE\r\n")) << j;
  EXPECT_EQ(j.find("Génére"), std::string::npos) << j;
  EXPECT_EQ(tailleFichier(cheminMvt(inst)), 0);
  EXPECT_EQ(nbMouvements(inst, "VER"), 0);
}

// What a run killed in a write of several pages leaves: the file ends inside
// a record. The next run removes it before its first record, and says so.
TEST_P(Pannes, ARecordCutShortByAKilledWriterIsRemovedAndTold) {
  // The run that removes it may succeed or fail after: it is told either way.
  const struct {
    const char* tbls;
    int statut;
    const char* fin;
  } cas[] = {{"CUT", 0, "\r\n   TERMINE OK\r\n"}, {"CUT;ABSENTE", 1, "\r\n   ECHOUE\r\n"}};
  for (const auto& k : cas) {
    SCOPED_TRACE(k.tbls);
    const Installation inst = installation({tableNumerotee("CUT", 3)});
    ecritSelectionVide(inst);
    ASSERT_EQ(inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("CUT")).status, 0);
    const std::string entier = testing::litFichier(cheminMvt(inst));
    // The first bytes of a record: its kind, version and part of its table name.
    const std::string coupe = entier.substr(0, 10);
    testing::ecritFichier(cheminMvt(inst), entier + coupe);

    const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande(k.tbls));
    EXPECT_EQ(r.status, k.statut) << r.err;
    const std::string annonce = "enregistrement incomplet retiré de la fin de " + cheminMvt(inst) +
                                " (10 octet(s) à partir de l'octet " +
                                std::to_string(entier.size());
    EXPECT_NE(r.err.find(annonce), std::string::npos) << r.err;
    const std::string j = journal(inst);
    EXPECT_NE(j.find("Enregistrement incomplet retiré de la fin de " + cheminMvt(inst)),
              std::string::npos)
        << j;
    EXPECT_TRUE(j.ends_with(k.fin)) << j;
    // Whole again: the first run's records, then the second's.
    EXPECT_EQ(testing::litFichier(cheminMvt(inst)), entier + entier);
  }
}

// A spoilt length field is no cut write: removing the record that seems to
// run past the end would delete the committed records it runs over. Only
// the last record may go as a cut one; damage further back stops the run
// before anything is written or removed, and says where to look.
TEST_P(Pannes, DamageBeforeTheLastRecordIsRefusedAndTheFileLeftAsItIs) {
  const int lignes = 40;
  const Installation inst = installation({tableNumerotee("CUT", lignes), tableNumerotee("AUT", 2)});
  ecritSelectionVide(inst);
  ASSERT_EQ(inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("CUT")).status, 0);
  const std::string entier = testing::litFichier(cheminMvt(inst));
  testing::DecodeurMvt decodeur(entier);
  const std::vector<testing::EnregistrementLu> records = decodeur.tout();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(lignes));
  // The label's length field: after the head (18 bytes) and the item's type
  // code and position.
  const auto abime = [&](std::size_t record) {
    std::string f = entier;
    const std::size_t longueur = records[record].debut + 1 + 1 + 8 + 8 + 1 + 2;
    f[longueur] = '\xFF';
    f[longueur + 1] = '\x7F';
    return f;
  };
  const std::int64_t mouvements = nbMouvements(inst, "AUT");
  for (const std::size_t record : {std::size_t{lignes - 2}, std::size_t{3}}) {
    SCOPED_TRACE(record);
    const std::string avant = abime(record);
    testing::ecritFichier(cheminMvt(inst), avant);
    const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("AUT"));
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string voir =
        "lecteur_mvt --depuis " + std::to_string(records[record].debut) + " " + cheminMvt(inst);
    EXPECT_NE(r.err.find(voir), std::string::npos) << r.err;
    EXPECT_NE(journal(inst).find(voir), std::string::npos);
    EXPECT_TRUE(journal(inst).ends_with("\r\n   ECHOUE\r\n"));
    EXPECT_EQ(testing::litFichier(cheminMvt(inst)), avant);
    EXPECT_EQ(nbMouvements(inst, "AUT"), mouvements);
  }
  // In the last record it cannot be told from a cut write: that record goes,
  // and is told.
  testing::ecritFichier(cheminMvt(inst), abime(lignes - 1));
  const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("AUT"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("enregistrement incomplet retiré de la fin de " + cheminMvt(inst)),
            std::string::npos)
      << r.err;
  const std::string apres = testing::litFichier(cheminMvt(inst));
  EXPECT_EQ(apres.substr(0, records[lignes - 1].debut),
            entier.substr(0, records[lignes - 1].debut));
  testing::DecodeurMvt relu(apres);
  EXPECT_EQ(relu.tout().size(), static_cast<std::size_t>(lignes - 1 + 2));
}

TEST_P(Pannes, TwoRunsAtOnceLeaveWholeRecordsAndUniqueRows) {
  constexpr int kLignes = 5000;
  const Installation inst = installation({tableNumerotee("DBL", kLignes)});
  ecritSelectionVide(inst);
  int statuts[2] = {-1, -1};
  std::string erreurs[2];
  {
    testing::ExecutionFond a = lanceFond(inst, inst.ligneDeCommande("DBL"));
    testing::ExecutionFond b = lanceFond(inst, inst.ligneDeCommande("DBL"));
    statuts[0] = a.attend();
    statuts[1] = b.attend();
    erreurs[0] = a.erreurs();
    erreurs[1] = b.erreurs();
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(statuts[i], 0) << erreurs[i] << journal(inst);
  verifieIntegrite(inst);
  EXPECT_EQ(nbMouvements(inst, "DBL"), kLignes);
  EXPECT_EQ(nbMouvementsDistincts(inst, "DBL"), kLignes);
  // Each run appends a record for every row; interleaved, but whole.
  std::vector<double> ids = idsFichier(inst, "DBL");
  EXPECT_EQ(ids.size(), 2u * kLignes);
  std::sort(ids.begin(), ids.end());
  std::vector<double> attendus;
  for (const double id : premiers(kLignes)) attendus.insert(attendus.end(), {id, id});
  EXPECT_EQ(ids, attendus);
}

INSTANTIATE_TEST_SUITE_P(Cibles, Pannes, ::testing::ValuesIn(kCibles),
                         [](const auto& essai) { return essai.param.nom; });

}  // namespace
}  // namespace regen
