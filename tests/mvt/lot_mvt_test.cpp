// Movements written by chunks: the same rows and records as one movement at
// a time, a duplicate dropping nothing else, any other failure rolling the
// chunk back, and the movement file free while the base commits.
#include "mvt/lot_mvt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/recordset.h"
#include "decodeur_mvt.h"
#include "mvt/mouvement.h"
#include "platform/texte.h"
#include "platform/verrou.h"
#include "support/db_fixture.h"
#include "support/erreurs.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"

namespace regen {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCreeMvts =
    "CREATE TABLE MVTS_OVAN (NOMTBL TEXT(8), IDDOUBLE DOUBLE, DT DATETIME, OP TEXT(1), "
    "UNIQUE (NOMTBL, IDDOUBLE, OP))";

// Rows of every kind the record carries, under an accented mixed-case name,
// with a repeated identifier and a row of nulls.
constexpr const char* kCreeTable =
    "CREATE TABLE [Société] (ID DOUBLE, S SMALLINT, N NUMERIC, D DOUBLE, DT DATETIME, "
    "C CURRENCY, B BIT, X TEXT(50), M MEMO, BL BLOB, BI BIGINT)";

class LotMouvements : public testing::DbTest {
 protected:
  void SetUp() override {
    reglages().fichierIni = base.dossier() / "ovan.ini";
    reglages().cheminAppli = appli_;
    reglages().modeSilence = 7 | 4;
    fs::create_directories(rep_);
    fs::create_directories(appli_);
    testing::ecritFichier(rep_ + "/MVT.PRM", "1,1,Ovan.Mvt,x,CONTACT");
    testing::ecritFichier(appli_ + "/OvTblMvt.Des", text::toCp1252("[CONTACT]\r\nSOCIÉTÉ"));
    executeTout({kCreeTable});
    for (int i = 1; i <= 7; ++i) {
      const std::string n = std::to_string(i);
      // Identifier 3 twice: two movements of one key.
      const std::string id = i == 4 ? "3" : n;
      executeTout({"INSERT INTO [Société] VALUES (" + id + ", -" + n + ", " + n + ".5, " + n +
                   ".25, '2026-0" + n + "-1" + n + " 1" + n + ":00:00', 1.2345, -1, 'Été " + n +
                   "  ', 'mémo', X'00FF0" + n + "', 90071992547409" + n + ")"});
    }
    executeTout({"INSERT INTO [Société] (ID) VALUES (8)"});
    errReinitialise();
    db::errMaj = ErrRec{};
    mvtReinitialise();
  }
  void TearDown() override { mvtReinitialise(); }

  std::shared_ptr<db::DataBase> ouvre() {
    auto db = std::make_shared<db::DataBase>();
    db->typ = db::dialecte::kInconnu;
    db->nom(base.fichier());
    db->resolve(true);
    db->Ouvre();
    mvtInit(rep_, db, "OvTblMvt.Des", "OvTblHst.Des", 1);
    return db;
  }

  // Every row of the table through `ecrit`, in identifier order.
  template <typename Ecrit>
  void parcourt(db::DataBase& db, Ecrit&& ecrit) {
    std::int32_t options = db::optexec::kCourant;
    auto rs = db.OpenRecordSet("SELECT * FROM [Société] ORDER BY ID, S", db::modeouv::kAvantSeul,
                               options);
    for (; !rs->Eof(); rs->MoveNext()) ecrit(*rs);
    db::rsFerme(rs);
  }

  std::string fichier() const { return testing::litFichier(rep_ + "/Ovan.Mvt"); }

  std::vector<double> idsBase() {
    std::vector<double> ids;
    for (const auto& l : lignes("SELECT IDDOUBLE FROM MVTS_OVAN ORDER BY IDDOUBLE")) {
      ids.push_back(l[0].enDouble());
    }
    return ids;
  }

  const std::string rep_ = base.dossier() / "param";
  const std::string appli_ = base.dossier() / "appli";

 private:
  testing::ReglagesSauves reglagesSauves_;
};

TEST_F(LotMouvements, ChunksWriteWhatOneMovementAtATimeWrites) {
  std::string parLigne;
  std::vector<std::vector<db::Valeur>> lignesParLigne;
  executeTout({kCreeMvts});
  {
    auto db = ouvre();
    parcourt(*db, [](const db::Recordset& rs) {
      mvtEcritFichier("Société", rs);
      mvtInsere("Société", rs.valeur(0).enDouble(), "T");
    });
    parLigne = fichier();
    lignesParLigne = lignes("SELECT NOMTBL, IDDOUBLE, OP FROM MVTS_OVAN ORDER BY IDDOUBLE");
    EXPECT_EQ(etatMvt().nbInseres, 8);
    EXPECT_EQ(etatMvt().nbDoublons, 1);
    EXPECT_EQ(etatMvt().nbEnregistrements, 8);
  }
  for (const int taille : {1, 3, 8, 1000}) {
    SCOPED_TRACE("lot=" + std::to_string(taille));
    executeTout({"DELETE FROM MVTS_OVAN"});
    fs::remove(rep_ + "/Ovan.Mvt");
    auto db = ouvre();
    // Rows given before each commit.
    std::vector<std::size_t> valides;
    std::size_t vus = 0;
    LotMvt lot(taille, [&] { valides.push_back(vus); });
    parcourt(*db, [&](const db::Recordset& rs) {
      ++vus;
      lot.ajoute("Société", rs);
      // Nothing of a chunk reaches the file or the base before it is full.
      const std::size_t ecrits = vus - vus % static_cast<std::size_t>(taille);
      EXPECT_EQ(testing::DecodeurMvt(fichier()).tout().size(), ecrits) << vus;
      EXPECT_EQ(lot.enAttente(), vus - ecrits);
    });
    lot.vide();
    EXPECT_EQ(fichier(), parLigne);
    EXPECT_EQ(lignes("SELECT NOMTBL, IDDOUBLE, OP FROM MVTS_OVAN ORDER BY IDDOUBLE"),
              lignesParLigne);
    EXPECT_EQ(etatMvt().nbInseres, 8);
    EXPECT_EQ(etatMvt().nbDoublons, 1);
    EXPECT_EQ(etatMvt().nbEnregistrements, 8);
    std::vector<std::size_t> attendu;
    for (std::size_t n = static_cast<std::size_t>(taille); n < 8;
         n += static_cast<std::size_t>(taille)) {
      attendu.push_back(n);
    }
    attendu.push_back(8);
    EXPECT_EQ(valides, attendu);
    // A second flush writes nothing again.
    lot.vide();
    EXPECT_EQ(fichier(), parLigne);
  }
}

TEST_F(LotMouvements, DuplicatesInAChunkDropNoOtherRow) {
  // Names as the movements hold them: upper case, 8 characters.
  executeTout({kCreeMvts,
               "INSERT INTO MVTS_OVAN VALUES ('SOCIÉTÉ ', 2, '2026-01-01 00:00:00', 'T')",
               "INSERT INTO MVTS_OVAN VALUES ('SOCIÉTÉ ', 7, '2026-01-01 00:00:00', 'T')"});
  auto db = ouvre();
  LotMvt lot(100);
  parcourt(*db, [&](const db::Recordset& rs) { lot.ajoute("Société", rs); });
  lot.vide();
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(idsBase(), (std::vector<double>{1, 2, 3, 5, 6, 7, 8}));
  EXPECT_EQ(etatMvt().nbInseres, 8);
  EXPECT_EQ(etatMvt().nbDoublons, 3);
  EXPECT_EQ(testing::DecodeurMvt(fichier()).tout().size(), 8u);
  EXPECT_FALSE(db->inTransaction());
}

TEST_F(LotMouvements, AnotherErrorRollsTheChunkBackEvenBesideADuplicate) {
  // Identifier 6 is refused by the base; identifier 3 is a duplicate.
  executeTout(
      {"CREATE TABLE MVTS_OVAN (NOMTBL TEXT(8), IDDOUBLE DOUBLE CHECK (IDDOUBLE <> 6), "
       "DT DATETIME, OP TEXT(1), UNIQUE (NOMTBL, IDDOUBLE, OP))"});
  auto db = ouvre();
  LotMvt lot(4);
  std::string message;
  try {
    parcourt(*db, [&](const db::Recordset& rs) { lot.ajoute("Société", rs); });
    ADD_FAILURE() << "the refused row was not reported";
  } catch (const RunError& e) {
    message = e.description();
  }
  EXPECT_NE(text::findNoCase(message, "CHECK"), std::string::npos) << message;
  // The first chunk (1, 2, 3, 3) committed; the second (5, 6, ...) rolled back
  // whole, its records written before its rows.
  EXPECT_EQ(idsBase(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(testing::DecodeurMvt(fichier()).tout().size(), 8u);
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(etatMvt().nbInseres, 4);
  // The connection is back in autocommit: a movement written now stays.
  mvtInsere("Société", 9, "T");
  EXPECT_EQ(idsBase().back(), 9);
}

TEST_F(LotMouvements, WhatTheRecordRefusesLeavesTheChunkAsItWas) {
  executeTout({kCreeMvts,
               "UPDATE [Société] SET M = replace(CAST(zeroblob(40000) AS TEXT), char(0), 'y') "
               "WHERE ID = 5"});
  auto db = ouvre();
  LotMvt lot(100);
  EXPECT_THROW(parcourt(*db, [&](const db::Recordset& rs) { lot.ajoute("Société", rs); }),
               RunError);
  EXPECT_EQ(lot.enAttente(), 4u);
  lot.vide();
  EXPECT_EQ(idsBase(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(testing::DecodeurMvt(fichier()).tout().size(), 4u);
}

TEST_F(LotMouvements, ChunksOfLongRowsAreWrittenBeforeTheyFillTheirRows) {
  executeTout({kCreeMvts});
  for (int i = 0; i < 300; ++i) {
    executeTout({"INSERT INTO [Société] (ID, M) VALUES (" + std::to_string(100 + i) +
                 ", replace(CAST(zeroblob(30000) AS TEXT), char(0), 'y'))"});
  }
  auto db = ouvre();
  LotMvt lot(kLotMax);
  std::size_t plusLong = 0;
  parcourt(*db, [&](const db::Recordset& rs) {
    lot.ajoute("Société", rs);
    plusLong = std::max(plusLong, lot.enAttente());
  });
  lot.vide();
  // The 8 short rows, then at most the long rows that fill the bytes.
  EXPECT_LE(plusLong, 8 + kOctetsParLot / 30000);
  EXPECT_EQ(testing::DecodeurMvt(fichier()).tout().size(), 308u);
  EXPECT_EQ(idsBase().size(), 307u);
}

TEST_F(LotMouvements, TheFileIsFreeWhileTheBaseWaitsToCommit) {
  executeTout({kCreeMvts});
  auto db = ouvre();
  // Another writer holds the base: the chunk waits for it after its write.
  auto bloqueur = base.connecte();
  bloqueur->debutTransaction();
  bloqueur->execute("INSERT INTO MVTS_OVAN VALUES ('AUTRE', 1, '2026-01-01 00:00:00', 'T')");
  std::string erreur = "not run";
  std::thread ecrivain([&] {
    try {
      LotMvt lot(100);
      parcourt(*db, [&](const db::Recordset& rs) { lot.ajoute("Société", rs); });
      lot.vide();
      erreur.clear();
    } catch (const RunError& e) {
      erreur = e.description();
    }
  });
  // Once the chunk's records are in the file, another writer can lock the
  // file although the chunk has not committed.
  const std::string chemin = rep_ + "/Ovan.Mvt";
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (testing::litFichier(chemin).empty() && std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  {
    // The write itself holds the lock a moment.
    files::LockedFile autre;
    files::LockOutcome issue = autre.open(chemin);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (issue == files::LockOutcome::Busy && std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      issue = autre.open(chemin);
    }
    EXPECT_EQ(issue, files::LockOutcome::Locked) << "the file stays locked until the commit";
  }
  EXPECT_EQ(testing::DecodeurMvt(fichier()).tout().size(), 8u);
  bloqueur->valideTransaction();
  ecrivain.join();
  EXPECT_EQ(erreur, "");
  EXPECT_EQ(idsBase().size(), 8u);
  EXPECT_EQ(etatMvt().nbInseres, 8);
}

}  // namespace
}  // namespace regen
