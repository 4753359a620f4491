#include "db/recordset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "main/erreurs.h"
#include "main/reglages.h"
#include "main/run_error.h"
#include "support/db_fixture.h"

namespace regen::db {
namespace {

// The fixture's base opened as a DataBase, holding table T of five rows.
class RecordsetTest : public testing::DbTest {
 protected:
  void SetUp() override {
    reglagesAvant_ = reglages();
    reglages().repInitial = base.dossier().chemin();
    reglages().fichierIni = base.dossier() / "ovan.ini";
    errReinitialise();
    executeTout(
        {"CREATE TABLE T (ID INTEGER PRIMARY KEY, NOM TEXT(30), MONTANT DOUBLE, DT DATETIME)",
         "INSERT INTO T VALUES (1, 'un', 1.5, '2024-01-31 00:00:00')",
         "INSERT INTO T VALUES (2, 'Deux', 2.5, NULL)",
         "INSERT INTO T VALUES (3, 'O''Brien', NULL, NULL)",
         "INSERT INTO T VALUES (4, 'quatre', 4, NULL)", "INSERT INTO T VALUES (5, 'cinq', 5, NULL)",
         "CREATE TABLE VIDE (ID INTEGER PRIMARY KEY, N INTEGER)"});
    db.typ = dialecte::kInconnu;
    db.nom(base.fichier());
    db.resolve(true);
    db.Ouvre();
  }

  void TearDown() override {
    db.ferme();
    reglages() = reglagesAvant_;
  }

  std::unique_ptr<Recordset> ouvre(std::string_view sql, std::int32_t mode) {
    std::int32_t options = optexec::kCourant;
    return db.OpenRecordSet(sql, mode, options);
  }

  std::int64_t id(const Recordset& rs) { return rs.valeur("ID").enEntier(); }

  DataBase db;

 private:
  Reglages reglagesAvant_;
};

void attendErreur(std::int32_t numero, const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no error, " << numero << " expected";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), numero) << e.description();
  }
}

TEST_F(RecordsetTest, OpenModesChooseCursorLockAndSupport) {
  struct Cas {
    std::int32_t mode;
    std::int32_t curseur;
    std::int32_t verrou;
    bool recule;
    bool modifiable;
  };
  const std::int32_t ro = modeouv::kLectureSeule;
  const Cas cas[] = {
      {0, curseur::kAvantSeul, verrou::kNonPrecise, false, false},
      {0 | ro, curseur::kAvantSeul, verrou::kLectureSeule, false, false},
      {1, curseur::kKeyset, verrou::kOptimiste, true, true},
      {1 | ro, curseur::kKeyset, verrou::kLectureSeule, true, false},
      {1025, curseur::kKeyset, verrou::kOptimiste, true, true},
      {2, curseur::kDynamique, verrou::kOptimiste, true, true},
      {3, curseur::kStatique, verrou::kNonPrecise, true, false},
      {256, curseur::kKeyset, verrou::kOptimiste, true, true},
      {257, curseur::kKeyset, verrou::kOptimiste, true, true},
      {260, curseur::kAvantSeul, verrou::kOptimiste, false, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.mode);
    const bool tableDirecte = c.mode == 1025 || c.mode == 256 || c.mode == 260;
    auto rs = ouvre(tableDirecte ? "T" : "SELECT * FROM [T] ORDER BY [ID]", c.mode);
    ASSERT_TRUE(rs && rs->estOuvert());
    EXPECT_EQ(rs->CursorType(), c.curseur);
    EXPECT_EQ(rs->LockType(), c.verrou);
    EXPECT_EQ(rs->Supports(support::kMovePrevious), c.recule);
    EXPECT_EQ(rs->Supports(support::kUpdate), c.modifiable);
    EXPECT_FALSE(rs->Supports(support::kSeek));
    EXPECT_FALSE(rs->Eof());
    EXPECT_EQ(rs->nbChamps(), 4);
  }

  attendErreur(static_cast<std::int32_t>(0x80004001u), [&] { ouvre("T", 256 | ro); });

  auto autre = ouvre("SELECT * FROM [T]", 999);
  ASSERT_NE(autre, nullptr);
  EXPECT_FALSE(autre->estOuvert());
}

TEST_F(RecordsetTest, EmptyResultWithOption32IsNothingAndLeavesNoOpenRecordSet) {
  std::int32_t options = optexec::kCourant | optrs::kVideEnNothing;
  EXPECT_EQ(db.OpenRecordSet("SELECT * FROM [VIDE]", modeouv::kStatique, options), nullptr);
  EXPECT_EQ(db.nbRecordsets(), 0);
  options = optexec::kCourant | optrs::kVideEnNothing;
  auto rs = db.OpenRecordSet("SELECT * FROM [T]", modeouv::kStatique, options);
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(db.nbRecordsets(), 1);

  auto vide = ouvre("SELECT * FROM [VIDE]", modeouv::kStatique);
  ASSERT_NE(vide, nullptr);
  EXPECT_TRUE(vide->Bof() && vide->Eof());
  EXPECT_EQ(rsNb(*vide), 0);
}

TEST_F(RecordsetTest, ProviderErrorsReachTheCaller) {
  EXPECT_THROW(ouvre("SELECT * FROM [ABSENTE]", modeouv::kAvantSeul), RunError);
  EXPECT_EQ(db.nbRecordsets(), 0);
}

TEST_F(RecordsetTest, MovesStopAtEitherEnd) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kKeyset);
  bool premier = false;
  bool dernier = true;
  db.rsGetFirstEtLast(*rs, premier, dernier);
  EXPECT_TRUE(premier);
  EXPECT_FALSE(dernier);
  EXPECT_EQ(id(*rs), 1);

  EXPECT_FALSE(db.rsMovePrevOuPrem(*rs));
  EXPECT_EQ(id(*rs), 1);
  EXPECT_FALSE(db.rsMovePrem(*rs));
  EXPECT_TRUE(db.rsMoveNextOuDern(*rs));
  EXPECT_EQ(id(*rs), 2);
  db.rsGetFirstEtLast(*rs, premier, dernier);
  EXPECT_FALSE(premier);
  EXPECT_FALSE(dernier);
  EXPECT_EQ(id(*rs), 2);

  EXPECT_TRUE(db.rsMoveDern(*rs));
  EXPECT_EQ(id(*rs), 5);
  EXPECT_FALSE(db.rsMoveDern(*rs));
  EXPECT_FALSE(db.rsMoveNextOuDern(*rs));
  EXPECT_EQ(id(*rs), 5);
  EXPECT_FALSE(rs->Eof());
  db.rsGetFirstEtLast(*rs, premier, dernier);
  EXPECT_FALSE(premier);
  EXPECT_TRUE(dernier);
  EXPECT_EQ(id(*rs), 5);

  EXPECT_TRUE(db.rsMovePrevOuPrem(*rs));
  EXPECT_EQ(id(*rs), 4);
  EXPECT_TRUE(db.rsMovePrem(*rs));
  EXPECT_EQ(id(*rs), 1);

  auto vide = ouvre("SELECT * FROM [VIDE]", modeouv::kKeyset);
  premier = dernier = false;
  EXPECT_FALSE(db.rsMovePrem(*vide));
  EXPECT_FALSE(db.rsMoveDern(*vide));
  EXPECT_FALSE(db.rsMoveNextOuDern(*vide));
  EXPECT_FALSE(db.rsMovePrevOuPrem(*vide));
  db.rsGetFirstEtLast(*vide, premier, dernier);
  EXPECT_TRUE(vide->Bof() && vide->Eof());
}

TEST_F(RecordsetTest, BookmarksReturnToARow) {
  for (const std::int32_t mode : {modeouv::kKeyset, modeouv::kAvantSeul}) {
    SCOPED_TRACE(mode);
    auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", mode);
    rs->MoveNext();
    const std::int64_t signet = rs->Bookmark();
    rs->MoveNext();
    rs->MoveNext();
    rs->Bookmark(signet);
    EXPECT_EQ(id(*rs), 2);
    attendErreur(errrs::kArgument, [&] { rs->Bookmark(99); });
  }
}

TEST_F(RecordsetTest, ForwardOnlyRecordSetStreamsAndCountsByRunningAgain) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kAvantSeul);
  EXPECT_EQ(rs->RecordCount(), -1);
  rs->MoveNext();
  rs->MoveNext();
  EXPECT_EQ(id(*rs), 3);
  attendErreur(errrs::kRetourArriere, [&] { rs->MovePrevious(); });
  EXPECT_EQ(rsNb(*rs), 5);
  EXPECT_EQ(id(*rs), 1) << "left on its first row";
  EXPECT_EQ(rs->Bookmark(), 1);

  std::int64_t total = 0;
  while (!rs->Eof()) {
    total += id(*rs);
    rs->MoveNext();
  }
  EXPECT_EQ(total, 15);
  EXPECT_EQ(rsNb(*rs), 0) << "at end of file";
  attendErreur(errrs::kPasDeLigne, [&] { rs->MoveNext(); });
  attendErreur(errrs::kPasDeLigne, [&] { rs->valeur("ID"); });
  rs->MoveFirst();
  EXPECT_EQ(id(*rs), 1);
  rs->MoveLast();
  EXPECT_EQ(id(*rs), 5);

  auto garde = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kStatique);
  EXPECT_EQ(rsNb(*garde), 5);
  EXPECT_EQ(id(*garde), 1);
}

TEST_F(RecordsetTest, FieldsByPositionAndByNameWithoutRegardToCase) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kAvantSeul);
  EXPECT_TRUE(rsExisteFld(*rs, "nom"));
  EXPECT_TRUE(rsExisteFld(*rs, "Montant"));
  EXPECT_FALSE(rsExisteFld(*rs, "NOMS"));
  EXPECT_EQ(rs->indiceChamp("montant"), 2);
  EXPECT_EQ(rs->valeur(1).enTexte(), "un");
  EXPECT_EQ(rs->valeur("nom").enTexte(), "un");
  EXPECT_EQ(rs->valeur("DT").enDate(), dateDe(2024, 1, 31));
  attendErreur(errrs::kChampAbsent, [&] { rs->valeur("absent"); });
  attendErreur(errrs::kChampAbsent, [&] { rs->valeur(9); });
}

TEST_F(RecordsetTest, FindMeetsSimpleCriteria) {
  struct Cas {
    const char* critere;
    std::int64_t attendu;  // 0: not found
  };
  const Cas cas[] = {
      {"[NOM]='deux'", 2},   {"NOM = 'QUATRE'", 4},   {"[ID]=3", 3},
      {"[MONTANT]=2.5", 2},  {"[NOM]='O''Brien'", 3}, {"[DT]=#2024-01-31#", 1},
      {"[MONTANT]=NULL", 3}, {"[NOM]='six'", 0},
  };
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kKeyset);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.critere);
    rs->MoveFirst();
    rs->Find(c.critere);
    if (c.attendu == 0) {
      EXPECT_TRUE(rs->Eof());
    } else {
      ASSERT_FALSE(rs->Eof());
      EXPECT_EQ(id(*rs), c.attendu);
    }
  }
  rs->MoveLast();
  rs->Find("[ID]=2", 0, true);
  EXPECT_EQ(id(*rs), 2);
  rs->Find("[ID]=2", 1, true);
  EXPECT_TRUE(rs->Bof());

  for (const char* mauvais : {"[NOM]>'a'", "[NOM]='a", "NOM", "[NOM]=abc"}) {
    attendErreur(errrs::kArgument, [&] { rs->Find(mauvais); });
  }
  attendErreur(errrs::kChampAbsent, [&] { rs->Find("[ABSENT]=1"); });
}

TEST_F(RecordsetTest, RsTrouveStaysWhenTheRowHoldsTheValueAndSearchesOtherwise) {
  for (const std::int32_t mode : {modeouv::kKeyset, modeouv::kAvantSeul}) {
    SCOPED_TRACE(mode);
    auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", mode);
    rs->MoveNext();
    EXPECT_TRUE(rsTrouve(*rs, "ID", Valeur(2)));
    EXPECT_EQ(rs->Bookmark(), 2);
    EXPECT_TRUE(rsTrouve(*rs, "nom", Valeur("o'brien")));
    EXPECT_EQ(id(*rs), 3);
    EXPECT_TRUE(rsTrouve(*rs, "ID", Valeur(1), "PrimaryKey"));
    EXPECT_EQ(id(*rs), 1);
    EXPECT_TRUE(rsTrouve(*rs, "MONTANT", Valeur(4.0)));
    EXPECT_EQ(id(*rs), 4);
    EXPECT_FALSE(rsTrouve(*rs, "NOM", Valeur("absent")));
    EXPECT_TRUE(rs->Eof());
  }
  auto vide = ouvre("SELECT * FROM [VIDE]", modeouv::kKeyset);
  EXPECT_FALSE(rsTrouve(*vide, "ID", Valeur(1)));
}

TEST_F(RecordsetTest, EditingWritesThroughTheTableKey) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kKeyset);
  rs->MoveNext();
  rs->Edit();
  rs->valeur("NOM", Valeur("deux bis"));
  rs->valeur("DT", Valeur(dateDe(2023, 12, 25, 10, 30, 15)));
  EXPECT_EQ(rs->valeurOrigine("NOM").enTexte(), "Deux");
  EXPECT_EQ(rs->EditMode(), ModeEdition::Edition);
  rs->Update();
  EXPECT_EQ(rs->EditMode(), ModeEdition::Aucune);
  EXPECT_EQ(rs->valeur("NOM").enTexte(), "deux bis");
  EXPECT_EQ(valeurDe("SELECT NOM FROM T WHERE ID = 2").enTexte(), "deux bis");
  EXPECT_EQ(valeurDe("SELECT DT FROM T WHERE ID = 2").enDate(), dateDe(2023, 12, 25, 10, 30, 15));
  EXPECT_EQ(valeurDe("SELECT NOM FROM T WHERE ID = 1").enTexte(), "un");

  rs->valeur("MONTANT", Valeur(99.0));
  rs->CancelUpdate();
  EXPECT_EQ(rs->valeur("MONTANT").enDouble(), 2.5);
  EXPECT_EQ(valeurDe("SELECT MONTANT FROM T WHERE ID = 2").enDouble(), 2.5);

  rs->valeur("NOM", Valeur("saved by the move"));
  rs->MoveNext();
  EXPECT_EQ(valeurDe("SELECT NOM FROM T WHERE ID = 2").enTexte(), "saved by the move");

  rs->AddNew();
  EXPECT_EQ(rs->EditMode(), ModeEdition::Ajout);
  rs->valeur("ID", Valeur(6));
  rs->valeur("NOM", Valeur("l'ajout"));
  rs->Update();
  EXPECT_EQ(id(*rs), 6);
  EXPECT_EQ(rs->RecordCount(), 6);
  EXPECT_EQ(valeurDe("SELECT NOM FROM T WHERE ID = 6").enTexte(), "l'ajout");

  rs->AddNew();
  rs->valeur("ID", Valeur(1));
  attendErreur(errnum::kDoublon, [&] { rs->Update(); });
  EXPECT_EQ(rs->EditMode(), ModeEdition::Ajout) << "the edit stays for the caller to cancel";
  rs->CancelUpdate();
}

TEST_F(RecordsetTest, EditingARowThatChangedMeanwhileFails) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kKeyset);
  executeTout({"DELETE FROM T WHERE ID = 1"});
  rs->valeur("NOM", Valeur("trop tard"));
  attendErreur(errrs::kLigneIntrouvable, [&] { rs->Update(); });
  rs->CancelUpdate();
}

TEST_F(RecordsetTest, TableWithoutKeyIsEditedByEveryOriginalValue) {
  executeTout({"CREATE TABLE SANSCLE (A INTEGER, B TEXT(10))",
               "INSERT INTO SANSCLE VALUES (1, 'x')", "INSERT INTO SANSCLE VALUES (1, NULL)"});
  auto rs = ouvre("SELECT * FROM [SANSCLE] ORDER BY [B]", modeouv::kDynamique);
  ASSERT_TRUE(rs->valeur("B").estNull());
  rs->valeur("B", Valeur("y"));
  rs->Update();
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM SANSCLE WHERE B = 'y'").enEntier(), 1);
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM SANSCLE WHERE B = 'x'").enEntier(), 1);
}

TEST_F(RecordsetTest, ForwardOnlyTableOpenAddsRows) {
  auto rs = ouvre("VIDE", modeouv::kTableAvantSeul);
  ASSERT_TRUE(rs->Eof());
  for (int i = 1; i <= 3; ++i) {
    rs->AddNew();
    rs->valeur("ID", Valeur(i));
    rs->valeur("N", Valeur(i * 10));
    rs->Update();
    EXPECT_EQ(rs->valeur("N").enEntier(), i * 10);
  }
  EXPECT_EQ(valeurDe("SELECT SUM(N) FROM VIDE").enEntier(), 60);
}

TEST_F(RecordsetTest, ReadOnlyRecordSetRefusesEdits) {
  for (const std::int32_t mode :
       {modeouv::kAvantSeul, modeouv::kStatique, modeouv::kKeyset | modeouv::kLectureSeule}) {
    auto rs = ouvre("SELECT * FROM [T]", mode);
    attendErreur(errrs::kNonSupporte, [&] { rs->Edit(); });
    attendErreur(errrs::kNonSupporte, [&] { rs->AddNew(); });
    attendErreur(errrs::kNonSupporte, [&] { rs->valeur("NOM", Valeur("x")); });
  }
}

TEST_F(RecordsetTest, RsFermeCancelsTheEditAndKeepsThePendingError) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kKeyset);
  rs->valeur("NOM", Valeur("jamais écrit"));
  errCourante = ErrRec{777, "appelant", "erreur en cours", "ici"};
  rsFerme(rs);
  EXPECT_EQ(rs, nullptr);
  EXPECT_EQ(errCourante.numero, 777);
  EXPECT_EQ(errCourante.description, "erreur en cours");
  EXPECT_EQ(valeurDe("SELECT NOM FROM T WHERE ID = 1").enTexte(), "un");
  EXPECT_EQ(db.nbRecordsets(), 0);
  rsFerme(rs);

  auto ferme = ouvre("SELECT * FROM [T]", modeouv::kStatique);
  ferme->Close();
  rsFerme(ferme);
  EXPECT_EQ(ferme, nullptr);
}

TEST_F(RecordsetTest, NextCounterValue) {
  executeTout({"CREATE TABLE CPT (ID INTEGER PRIMARY KEY, N INTEGER, G DOUBLE)"});
  EXPECT_EQ(db.GetCptSuiv("CPT", "N"), 1) << "empty table";
  executeTout({"INSERT INTO CPT VALUES (1, NULL, NULL)", "INSERT INTO CPT VALUES (2, NULL, NULL)"});
  EXPECT_EQ(db.GetCptSuiv("CPT", "N"), 1) << "only NULL";
  EXPECT_EQ(db.GetCptSuivDbl("CPT", "G"), 1.0);
  executeTout({"INSERT INTO CPT VALUES (3, 41, 1e10)", "INSERT INTO CPT VALUES (4, 7, 12.5)"});
  EXPECT_EQ(db.GetCptSuiv("CPT", "N"), 42);
  EXPECT_EQ(db.GetCptSuiv("CPT", "ID"), 5);
  EXPECT_EQ(db.GetCptSuivDbl("CPT", "G"), 1e10 + 1);
  attendErreur(6, [&] { db.GetCptSuiv("CPT", "G"); });
  EXPECT_EQ(db.nbRecordsets(), 0);
}

long residentKo() {
  std::ifstream statut("/proc/self/status");
  std::string ligne;
  long ko = 0;
  while (std::getline(statut, ligne)) {
    if (ligne.rfind("VmRSS:", 0) == 0) ko = std::stol(ligne.substr(6));
  }
  return ko;
}

TEST_F(RecordsetTest, MillionRowForwardWalkKeepsMemoryBounded) {
  constexpr std::int64_t kLignes = 1000000;
  executeTout({"CREATE TABLE GRANDE (ID INTEGER PRIMARY KEY, TXT TEXT(40))",
               "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
               "INSERT INTO GRANDE SELECT x, 'ligne numero ' || x FROM c"});
  const auto debut = std::chrono::steady_clock::now();
  auto rs = ouvre("SELECT * FROM [GRANDE] ORDER BY [ID]", modeouv::kAvantSeul);
  const long avant = residentKo();
  std::int64_t n = 0;
  std::int64_t somme = 0;
  while (!rs->Eof()) {
    ++n;
    somme += id(*rs);
    rs->MoveNext();
  }
  const long apres = residentKo();
  EXPECT_EQ(n, kLignes);
  EXPECT_EQ(somme, kLignes * (kLignes + 1) / 2);
  EXPECT_LT(apres - avant, 16 * 1024) << "kilobytes grown while walking";

  rs->MoveFirst();
  EXPECT_EQ(rsNb(*rs), kLignes);
  EXPECT_EQ(id(*rs), 1);
  EXPECT_LT(residentKo() - avant, 16 * 1024) << "kilobytes grown while counting";
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(20));
}

}  // namespace
}  // namespace regen::db
