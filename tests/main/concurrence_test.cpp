// Runs beside other writers of a volume whose base is on a MariaDB server.
// Inserts of the same movement by several transactions can deadlock, the
// server refusing one of them: a run chosen as the victim must try its insert
// again and still end TERMINE OK, with one MVTS_OVAN row per row and whole
// records in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/provider.h"
#include "mvt/decodeur_mvt.h"
#include "platform/texte.h"
#include "support/execution.h"
#include "support/installation.h"
#include "support/selection_ecriture.h"
#include "support/serveur_mariadb.h"

namespace regen {
namespace {

using testing::ExecutionFond;
using testing::Installation;
using testing::OptionsInstallation;
using testing::TableInstallation;

constexpr int kRuns = 4;
constexpr int kLignes = 2000;

OptionsInstallation options() {
  std::vector<std::string> lignes;
  for (int i = 1; i <= kLignes; ++i)
    lignes.push_back(std::to_string(i) + ", 'Élément n°" + std::to_string(i) + "'");
  OptionsInstallation o;
  // The movements of a table without file records follow each other closest.
  o.tables = {
      testing::tablePsp(),
      TableInstallation{
          "Libre", {{"IdLibre", "DOUBLE"}, {"Libelle", "VARCHAR(30)"}}, lignes, false},
      TableInstallation{
          "Concur", {{"IdConcur", "DOUBLE"}, {"Libelle", "VARCHAR(30)"}}, std::move(lignes), true}};
  o.mariadb = testing::baseMariaDbNeuve();
  return o;
}

std::unique_ptr<db::Connexion> connexion(const testing::ServeurMariaDb& s) {
  auto c = db::creeConnexion("mariadb");
  c->ouvre(testing::paramsMariaDb(s));
  return c;
}

std::int64_t entier(db::Connexion& c, const std::string& sql, std::size_t colonne = 0) {
  auto curseur = c.lit(sql);
  return curseur->suivant() ? curseur->valeur(colonne).enEntier() : 0;
}

std::string journal(const Installation& inst) { return text::fromCp1252(inst.journal()); }

std::size_t occurrences(const std::string& texte, const std::string& motif) {
  std::size_t n = 0;
  for (auto p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
  return n;
}

std::int64_t interblocages(db::Connexion& c) {
  return entier(c, "SHOW GLOBAL STATUS LIKE 'Innodb_deadlocks'", 1);
}

// Waits, within ten seconds, for `n` transactions of the server to wait for a
// lock. The server renews its list of transactions only when nobody asked for
// it in the last 100 ms.
bool attentesDeVerrou(db::Connexion& c, std::int64_t n) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < limite) {
    if (entier(c,
               "SELECT COUNT(*) FROM information_schema.INNODB_TRX "
               "WHERE trx_state = 'LOCK WAIT'") >= n) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

// The classic deadlock of three inserts of one key, made on purpose: a first
// transaction holds the key, the run and a heavier transaction both wait for
// it, and when the first one rolls back they block each other. The server
// refuses the lighter one, the run's insert: row by row its single INSERT, by
// chunks the chunk's transaction, which is rolled back and tried again.
TEST(Concurrence, AnInsertRefusedByADeadlockIsTriedAgain) {
  REGEN_EXIGE_SERVEUR_MARIADB();
  for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"lot=500"}}) {
    SCOPED_TRACE(mode.empty() ? "row by row" : mode.front());
    const Installation inst(options());
    testing::FichierSel f;
    f.libelle = "Toutes";
    f.version = 5;
    testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
    std::string poids = "INSERT INTO Poids VALUES (1, 0)";
    for (int i = 2; i <= 200; ++i) poids += ", (" + std::to_string(i) + ", 0)";
    inst.execute(inst.baseVolume(),
                 {"CREATE TABLE Poids (n INT PRIMARY KEY, v INT) ENGINE=InnoDB", poids});

    const auto observateur = connexion(*inst.options().mariadb);
    const std::int64_t avant = interblocages(*observateur);
    const std::string premiere = "INSERT INTO MVTS_OVAN VALUES ('LIBRE   ', 1, NOW(), 'T')";
    const auto detenteur = connexion(*inst.options().mariadb);
    detenteur->execute("START TRANSACTION");
    detenteur->execute(premiere);
    const auto lourd = connexion(*inst.options().mariadb);
    lourd->execute("START TRANSACTION");
    lourd->execute("UPDATE Poids SET v = v + 1");

    ExecutionFond run(REGENERATOR_EXE, inst.ligneDeCommande("LIBRE", "S", mode),
                      inst.environnement(), inst.racine());
    ASSERT_TRUE(attentesDeVerrou(*observateur, 1)) << "the run never waited for the key\n"
                                                   << run.erreurs() << journal(inst);
    std::string refusRival;
    std::thread rival([&] {
      try {
        lourd->execute(premiere);
      } catch (const std::exception& e) {
        refusRival = e.what();
      }
    });
    const bool deuxAttentes = attentesDeVerrou(*observateur, 2);
    detenteur->execute("ROLLBACK");
    rival.join();
    ASSERT_TRUE(deuxAttentes) << "the heavier transaction never waited for the key";
    ASSERT_EQ(refusRival, "") << "the server chose the heavier transaction as the victim";
    // The run's insert now waits for the rival's; it goes in once the rival is gone.
    lourd->execute("ROLLBACK");

    EXPECT_EQ(run.attend(), 0) << run.erreurs();
    // Other tests may deadlock on the same server meanwhile.
    EXPECT_GT(interblocages(*observateur), avant);
    const std::string j = journal(inst);
    EXPECT_NE(j.find("Génére " + std::to_string(kLignes) + " lignes pour la table LIBRE"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\r\n   TERMINE OK\r\n"), std::string::npos) << j;
    EXPECT_EQ(inst.valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), kLignes);
  }
}

// Runs at once right after the volume's MVTS_OVAN rows were deleted while
// another program reads the table: the deleted rows wait for that reader
// before they go, and the inserts of the same movements meet on them.
TEST(Concurrence, RunsAtOnceAfterTheMovementsWereDeletedAllComplete) {
  REGEN_EXIGE_SERVEUR_MARIADB();
  const Installation inst(options());
  testing::FichierSel f;
  f.libelle = "Toutes";
  f.version = 5;
  testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
  const std::string fichier = inst.dossierParam() + "/Ovan.Mvt";

  const auto premier = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("LIBRE;CONCUR"));
  ASSERT_EQ(premier.status, 0) << premier.err << journal(inst);
  // The reader's snapshot keeps the deleted rows from being purged.
  const auto lecteur = connexion(*inst.options().mariadb);
  lecteur->execute("START TRANSACTION WITH CONSISTENT SNAPSHOT");
  ASSERT_EQ(entier(*lecteur, "SELECT COUNT(*) FROM MVTS_OVAN"), 2 * kLignes);
  inst.execute(inst.baseVolume(), {"DELETE FROM MVTS_OVAN"});
  const auto avant = std::filesystem::file_size(fichier);

  std::vector<std::unique_ptr<ExecutionFond>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::make_unique<ExecutionFond>(REGENERATOR_EXE,
                                                   inst.ligneDeCommande("LIBRE;CONCUR"),
                                                   inst.environnement(), inst.racine()));
  }
  for (auto& run : runs) EXPECT_EQ(run->attend(), 0) << run->erreurs();
  lecteur->execute("COMMIT");

  const std::string j = journal(inst);
  EXPECT_EQ(occurrences(j, "\r\n   TERMINE OK\r\n"), std::size_t{kRuns + 1}) << j;
  EXPECT_EQ(occurrences(j, "ECHOUE"), 0u) << j;
  for (const std::string table : {"LIBRE", "CONCUR"}) {
    EXPECT_EQ(
        occurrences(j, "Génére " + std::to_string(kLignes) + " lignes pour la table " + table),
        std::size_t{kRuns + 1})
        << j;
  }

  const auto compte = [&](const std::string& sql) {
    return inst.valeur(inst.baseVolume(), sql).enEntier();
  };
  EXPECT_EQ(compte("SELECT COUNT(*) FROM MVTS_OVAN"), 2 * kLignes);
  for (const std::string table : {"LIBRE   ", "CONCUR  "}) {
    EXPECT_EQ(compte("SELECT COUNT(DISTINCT IDDOUBLE) FROM MVTS_OVAN WHERE NOMTBL = '" + table +
                     "' AND OP = 'T' AND IDDOUBLE BETWEEN 1 AND " + std::to_string(kLignes)),
              kLignes)
        << table;
  }

  // Each run appended a whole record for every row, interleaved with the
  // others' but never cut.
  const std::string contenu = testing::litFichier(fichier).substr(avant);
  std::map<double, int> parIdentifiant;
  try {
    testing::DecodeurMvt decodeur(contenu);
    for (const auto& e : decodeur.tout()) {
      EXPECT_EQ(e.nom, "CONCUR  ");
      ++parIdentifiant[e.identifiant];
    }
  } catch (const std::exception& e) {
    FAIL() << "fichier de mouvements illisible : " << e.what();
  }
  ASSERT_EQ(parIdentifiant.size(), std::size_t{kLignes});
  EXPECT_EQ(parIdentifiant.begin()->first, 1);
  EXPECT_EQ(parIdentifiant.rbegin()->first, kLignes);
  EXPECT_TRUE(std::all_of(parIdentifiant.begin(), parIdentifiant.end(),
                          [](const auto& p) { return p.second == kRuns; }));
}

}  // namespace
}  // namespace regen
