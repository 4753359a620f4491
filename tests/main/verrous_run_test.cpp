// A base held by another program past the lock time-out of the settings: the
// run fails with "Base verrouillée : " and the base that holds the lock,
// whatever it was doing (opening the volume, checking the clock, inserting a
// movement) and whichever limit of the server ended the wait first.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "db/provider.h"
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

struct CasVerrou {
  std::string nom;
  bool mariadb = false;
  std::string journalSqlite;  // the holder's journal mode on a file base
  std::vector<std::string> verrou;
};

void PrintTo(const CasVerrou& c, std::ostream* os) { *os << c.nom; }

const CasVerrou kCasVerrou[] = {
    // WAL: readers go on, the movement insert waits.
    {"SqliteWriteLockOnTheVolumesBase",
     false,
     "WAL",
     {"BEGIN IMMEDIATE", "UPDATE ATT SET Libelle = Libelle"}},
    // A rollback journal: the volume cannot even be read while it opens.
    {"SqliteExclusiveLockWhileTheVolumeOpens",
     false,
     "DELETE",
     {"BEGIN EXCLUSIVE", "UPDATE ATT SET Libelle = Libelle"}},
    {"MariaDbMovementTableLocked", true, "", {"LOCK TABLES MVTS_OVAN WRITE"}},
    {"MariaDbMovementRowHeldByAnOpenTransaction",
     true,
     "",
     {"START TRANSACTION",
      "INSERT INTO MVTS_OVAN (NOMTBL, IDDOUBLE, DT, OP) VALUES ('ATT     ', 1, NOW(), 'T')"}},
};

class Verrous : public ::testing::TestWithParam<CasVerrou> {
 protected:
  void SetUp() override {
    if (GetParam().mariadb) {
      REGEN_EXIGE_SERVEUR_MARIADB();
    }
  }
};

TEST_P(Verrous, TheRunFailsNamingTheBaseThatHoldsTheLock) {
  const CasVerrou& c = GetParam();
  OptionsInstallation o;
  o.tables = {testing::tablePsp(),
              TableInstallation{"ATT",
                                {{"IdAtt", "DOUBLE"}, {"Libelle", "VARCHAR(20)"}},
                                {"1, 'un'", "2, 'deux'"},
                                true}};
  if (c.mariadb) o.mariadb = testing::baseMariaDbNeuve();
  const Installation inst(o);
  testing::FichierSel f;
  f.libelle = "Toutes";
  f.version = 5;
  testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
  inst.ecritIni("DATABASE", "CommandTimeout (en seconde)", "2");

  std::unique_ptr<db::Connexion> autre;
  std::string base;
  if (c.mariadb) {
    autre = db::creeConnexion("mariadb");
    autre->ouvre(testing::paramsMariaDb(*inst.options().mariadb));
    base = inst.options().mariadb->base;
  } else {
    db::ParamsConnexion p;
    p.dialecte = 0;
    p.base = inst.baseVolume();
    p.journalSqlite = c.journalSqlite;
    autre = db::creeConnexion("sqlite");
    autre->ouvre(p);
    base = inst.baseVolume();
  }
  for (const std::string& sql : c.verrou) autre->execute(sql);

  const auto debut = std::chrono::steady_clock::now();
  const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("ATT", "S", {}));
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(30));
  autre->execute(c.mariadb && c.verrou.front().starts_with("LOCK") ? "UNLOCK TABLES" : "ROLLBACK");

  EXPECT_EQ(r.status, 1) << r.err;
  const std::string j = text::fromCp1252(inst.journal());
  for (const std::string& dit : {r.err, j}) {
    EXPECT_NE(dit.find("Base verrouillée : "), std::string::npos) << dit;
    EXPECT_NE(dit.find(base), std::string::npos) << dit;
    EXPECT_EQ(dit.find("max_statement_time"), std::string::npos) << dit;
    EXPECT_EQ(dit.find("Erreur inconnue"), std::string::npos) << dit;
  }
  EXPECT_TRUE(j.ends_with("\r\n   ECHOUE\r\n")) << j;
}

INSTANTIATE_TEST_SUITE_P(Cas, Verrous, ::testing::ValuesIn(kCasVerrou),
                         [](const auto& essai) { return essai.param.nom; });

}  // namespace
}  // namespace regen
