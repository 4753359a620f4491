/*
 * Tests Recordset and DataBase together against a real base file set up by the DbTest fixture. The
 * tests cover how open modes pick a cursor and lock type, moving between rows and bookmarks, Find
 * and rsTrouve, editing through the table key, and rsFerme. They also cover the GetCptSuiv
 * counters and memory use on a million-row forward walk. MouvementLigneTest then writes rows to
 * the movement file with mvtEcritFichier and decodes them, checking each column's type code and
 * value and the errors for values a record cannot carry. Each test starts from the same five rows
 * of T and the empty table VIDE.
 */
#include "db/recordset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "mvt/decodeur_mvt.h"
#include "mvt/mouvement.h"
#include "support/db_fixture.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"
#include "support/sanitizer.h"

namespace regen::db {
namespace {

// The fixture's base opened as a DataBase, holding table T of five rows.
class RecordsetTest : public testing::DbTest {
 protected:
  // The settings point at the fixture's folder before anything else runs. Errors are reset and the
  // tables are created before the DataBase opens the file, so every test sees the same data. The
  // dialect starts unknown and resolve(true) is called before Ouvre.
  void SetUp() override {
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

  // Closes the base after each test, including any recordset a test left open.
  void TearDown() override { db.ferme(); }

  // Opens with the current-execution option only. The options are passed through a local variable,
  // not a literal.
  std::unique_ptr<Recordset> ouvre(std::string_view sql, std::int32_t mode) {
    std::int32_t options = optexec::kCourant;
    return db.OpenRecordSet(sql, mode, options);
  }

  // Reads the ID column of the current row as an integer. It raises whatever valeur raises when
  // there is no current row.
  std::int64_t id(const Recordset& rs) { return rs.valeur("ID").enEntier(); }

  DataBase db;

 private:
  testing::ReglagesSauves reglagesSauves_;
};

// Fails the test when the action raises nothing. It compares the number only for RunError; any
// other exception reaches gtest as an uncaught error.
void attendErreur(std::int32_t numero, const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no error, " << numero << " expected";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), numero) << e.description();
  }
}

// Each case gives the expected cursor type, lock type and support for moving back and for
// updating. Every mode is expected to refuse Seek, land on a row and see the four columns of T.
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
    // These three modes are opened with a bare table name instead of a SELECT.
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

  // Opening a table directly in mode 256 combined with read-only raises an error instead of
  // returning a recordset.
  attendErreur(static_cast<std::int32_t>(0x80004001u), [&] { ouvre("T", 256 | ro); });

  // An unknown mode still returns an object, but that object is not open.
  auto autre = ouvre("SELECT * FROM [T]", 999);
  ASSERT_NE(autre, nullptr);
  EXPECT_FALSE(autre->estOuvert());
}

// With kVideEnNothing, an empty result comes back as nullptr and leaves nothing counted in
// nbRecordsets. A result with rows is returned and counted as usual.
TEST_F(RecordsetTest, EmptyResultWithOption32IsNothingAndLeavesNoOpenRecordSet) {
  std::int32_t options = optexec::kCourant | optrs::kVideEnNothing;
  EXPECT_EQ(db.OpenRecordSet("SELECT * FROM [VIDE]", modeouv::kStatique, options), nullptr);
  EXPECT_EQ(db.nbRecordsets(), 0);
  // The same flags are set again for the second call, because OpenRecordSet receives the variable
  // itself.
  options = optexec::kCourant | optrs::kVideEnNothing;
  auto rs = db.OpenRecordSet("SELECT * FROM [T]", modeouv::kStatique, options);
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(db.nbRecordsets(), 1);

  // Without that option, an empty result is an open recordset at both Bof and Eof, and it counts
  // zero rows.
  auto vide = ouvre("SELECT * FROM [VIDE]", modeouv::kStatique);
  ASSERT_NE(vide, nullptr);
  EXPECT_TRUE(vide->Bof() && vide->Eof());
  EXPECT_EQ(rsNb(*vide), 0);
}

TEST_F(RecordsetTest, ProviderErrorsReachTheCaller) {
  // A missing table raises RunError and leaves no half-open recordset counted.
  EXPECT_THROW(ouvre("SELECT * FROM [ABSENTE]", modeouv::kAvantSeul), RunError);
  EXPECT_EQ(db.nbRecordsets(), 0);
}

// The rs* helpers return true only when they actually moved. At either end they leave the cursor
// on the first or last row rather than at Bof or Eof.
TEST_F(RecordsetTest, MovesStopAtEitherEnd) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kKeyset);
  bool premier = false;
  // This flag starts true so the assertion below shows that rsGetFirstEtLast overwrites it.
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

  // On an empty recordset every helper returns false and the cursor stays at both Bof and Eof.
  auto vide = ouvre("SELECT * FROM [VIDE]", modeouv::kKeyset);
  premier = dernier = false;
  EXPECT_FALSE(db.rsMovePrem(*vide));
  EXPECT_FALSE(db.rsMoveDern(*vide));
  EXPECT_FALSE(db.rsMoveNextOuDern(*vide));
  EXPECT_FALSE(db.rsMovePrevOuPrem(*vide));
  db.rsGetFirstEtLast(*vide, premier, dernier);
  EXPECT_TRUE(vide->Bof() && vide->Eof());
}

// The bookmark of the second row is 2, so going back to it brings ID 2 back. This holds even in
// forward-only mode, which has to reach it again from the start.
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
    // 99 is beyond the five rows, so it is refused as an invalid argument.
    attendErreur(errnum::kArgumentInvalide, [&] { rs->Bookmark(99); });
  }
}

// A forward-only recordset reports -1 rows. rsNb counts by running the query again and leaves the
// cursor on the first row, bookmark 1.
TEST_F(RecordsetTest, ForwardOnlyRecordSetStreamsAndCountsByRunningAgain) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kAvantSeul);
  EXPECT_EQ(rs->RecordCount(), -1);
  rs->MoveNext();
  rs->MoveNext();
  EXPECT_EQ(id(*rs), 3);
  attendErreur(errnum::kRetourArriere, [&] { rs->MovePrevious(); });
  EXPECT_EQ(rsNb(*rs), 5);
  EXPECT_EQ(id(*rs), 1) << "left on its first row";
  EXPECT_EQ(rs->Bookmark(), 1);

  // Walking IDs 1 to 5 gives 1+2+3+4+5 = 15.
  std::int64_t total = 0;
  while (!rs->Eof()) {
    total += id(*rs);
    rs->MoveNext();
  }
  EXPECT_EQ(total, 15);
  // At Eof rsNb answers 0. Moving on or reading a field raises kPasDeLigne, yet MoveFirst and
  // MoveLast still reposition the cursor.
  EXPECT_EQ(rsNb(*rs), 0) << "at end of file";
  attendErreur(errnum::kPasDeLigne, [&] { rs->MoveNext(); });
  attendErreur(errnum::kPasDeLigne, [&] { rs->valeur("ID"); });
  rs->MoveFirst();
  EXPECT_EQ(id(*rs), 1);
  rs->MoveLast();
  EXPECT_EQ(id(*rs), 5);

  // A static recordset counts its 5 rows without losing its place on row 1.
  auto garde = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kStatique);
  EXPECT_EQ(rsNb(*garde), 5);
  EXPECT_EQ(id(*garde), 1);
}

// Names match without regard to case. Positions are zero-based: ID 0, NOM 1, MONTANT 2.
TEST_F(RecordsetTest, FieldsByPositionAndByNameWithoutRegardToCase) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kAvantSeul);
  EXPECT_TRUE(rsExisteFld(*rs, "nom"));
  EXPECT_TRUE(rsExisteFld(*rs, "Montant"));
  EXPECT_FALSE(rsExisteFld(*rs, "NOMS"));
  EXPECT_EQ(rs->indiceChamp("montant"), 2);
  EXPECT_EQ(rs->valeur(1).enTexte(), "un");
  EXPECT_EQ(rs->valeur("nom").enTexte(), "un");
  EXPECT_EQ(rs->valeur("DT").enDate(), dateDe(2024, 1, 31));
  attendErreur(errnum::kElementIntrouvable, [&] { rs->valeur("absent"); });
  // A position past the last column raises the same error as an unknown name.
  attendErreur(errnum::kElementIntrouvable, [&] { rs->valeur(9); });
}

// Criteria take a column, in brackets or bare, then =, then a quoted text with doubled quotes, a
// number, a #date# or NULL. Text matches without regard to case, so 'deux' finds 'Deux'.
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
    // Each search starts again from the first row; a miss leaves the cursor at Eof.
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
  // From row 5, a backward search with no skip finds ID 2. With a skip of 1 starting from ID 2,
  // the search begins on row 1, finds nothing and stops at Bof.
  rs->Find("[ID]=2", 0, true);
  EXPECT_EQ(id(*rs), 2);
  rs->Find("[ID]=2", 1, true);
  EXPECT_TRUE(rs->Bof());

  // Only equality is accepted, and a text needs both of its quotes. A missing operator or unquoted
  // text is an invalid argument, while an unknown column is reported as not found.
  for (const char* mauvais : {"[NOM]>'a'", "[NOM]='a", "NOM", "[NOM]=abc"}) {
    attendErreur(errnum::kArgumentInvalide, [&] { rs->Find(mauvais); });
  }
  attendErreur(errnum::kElementIntrouvable, [&] { rs->Find("[ABSENT]=1"); });
}

// rsTrouve keeps the current row when it already holds the value, as the unchanged bookmark 2
// shows. Otherwise it searches, including for rows behind the cursor in forward-only mode. The
// text match ignores case and allows an embedded quote.
TEST_F(RecordsetTest, RsTrouveStaysWhenTheRowHoldsTheValueAndSearchesOtherwise) {
  for (const std::int32_t mode : {modeouv::kKeyset, modeouv::kAvantSeul}) {
    SCOPED_TRACE(mode);
    auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", mode);
    rs->MoveNext();
    EXPECT_TRUE(rsTrouve(*rs, "ID", Valeur(2)));
    EXPECT_EQ(rs->Bookmark(), 2);
    EXPECT_TRUE(rsTrouve(*rs, "nom", Valeur("o'brien")));
    EXPECT_EQ(id(*rs), 3);
    // A fourth argument names an index, here "PrimaryKey"; the row found is the same.
    EXPECT_TRUE(rsTrouve(*rs, "ID", Valeur(1), "PrimaryKey"));
    EXPECT_EQ(id(*rs), 1);
    EXPECT_TRUE(rsTrouve(*rs, "MONTANT", Valeur(4.0)));
    EXPECT_EQ(id(*rs), 4);
    // A value found nowhere returns false and leaves the cursor at Eof.
    EXPECT_FALSE(rsTrouve(*rs, "NOM", Valeur("absent")));
    EXPECT_TRUE(rs->Eof());
  }
  auto vide = ouvre("SELECT * FROM [VIDE]", modeouv::kKeyset);
  EXPECT_FALSE(rsTrouve(*vide, "ID", Valeur(1)));
}

// The update touches only the row whose key was read: row 1 keeps 'un'. valeurOrigine still gives
// the value read before the edit.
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

  // Setting a field after Update starts a new edit, and CancelUpdate brings back 2.5 without
  // writing anything.
  rs->valeur("MONTANT", Valeur(99.0));
  rs->CancelUpdate();
  EXPECT_EQ(rs->valeur("MONTANT").enDouble(), 2.5);
  EXPECT_EQ(valeurDe("SELECT MONTANT FROM T WHERE ID = 2").enDouble(), 2.5);

  // Here no Edit is called. Moving to the next row saves the pending change to row 2.
  rs->valeur("NOM", Valeur("saved by the move"));
  rs->MoveNext();
  EXPECT_EQ(valeurDe("SELECT NOM FROM T WHERE ID = 2").enTexte(), "saved by the move");

  // After adding, the cursor sits on the new row and RecordCount grows from 5 to 6.
  rs->AddNew();
  EXPECT_EQ(rs->EditMode(), ModeEdition::Ajout);
  rs->valeur("ID", Valeur(6));
  rs->valeur("NOM", Valeur("l'ajout"));
  rs->Update();
  EXPECT_EQ(id(*rs), 6);
  EXPECT_EQ(rs->RecordCount(), 6);
  EXPECT_EQ(valeurDe("SELECT NOM FROM T WHERE ID = 6").enTexte(), "l'ajout");

  // ID 1 already exists, so Update raises kDoublon. The recordset stays in add mode and
  // CancelUpdate still has to be called.
  rs->AddNew();
  rs->valeur("ID", Valeur(1));
  attendErreur(errnum::kDoublon, [&] { rs->Update(); });
  EXPECT_EQ(rs->EditMode(), ModeEdition::Ajout) << "the edit stays for the caller to cancel";
  rs->CancelUpdate();
}

// Row 1 is deleted behind the open recordset. Writing through its key then finds no row and raises
// kLigneIntrouvable.
TEST_F(RecordsetTest, EditingARowThatChangedMeanwhileFails) {
  auto rs = ouvre("SELECT * FROM [T] ORDER BY [ID]", modeouv::kKeyset);
  executeTout({"DELETE FROM T WHERE ID = 1"});
  rs->valeur("NOM", Valeur("trop tard"));
  attendErreur(errnum::kLigneIntrouvable, [&] { rs->Update(); });
  rs->CancelUpdate();
}

// Both rows have A = 1, so only B tells them apart. NULL sorts first, so the cursor is on the NULL
// row. The update matches every original value, NULL included, which leaves exactly one 'x' row
// and one 'y' row.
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

// The empty table opened forward-only still takes new rows. After each Update the cursor shows the
// row just added, and the sum is 10+20+30 = 60.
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

// In each of these modes, starting an edit, adding or setting a field raises kNonSupporte.
TEST_F(RecordsetTest, ReadOnlyRecordSetRefusesEdits) {
  for (const std::int32_t mode :
       {modeouv::kAvantSeul, modeouv::kStatique, modeouv::kKeyset | modeouv::kLectureSeule}) {
    auto rs = ouvre("SELECT * FROM [T]", mode);
    attendErreur(errnum::kNonSupporte, [&] { rs->Edit(); });
    attendErreur(errnum::kNonSupporte, [&] { rs->AddNew(); });
    attendErreur(errnum::kNonSupporte, [&] { rs->valeur("NOM", Valeur("x")); });
  }
}

// A pending edit is cancelled, not saved, so row 1 keeps 'un'. The error already recorded by the
// caller is left as it was, and the recordset is no longer counted.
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
  // Called again on the now-null pointer, it does nothing and raises nothing.
  rsFerme(rs);

  // A recordset already closed by Close is also accepted and the pointer is still reset to null.
  auto ferme = ouvre("SELECT * FROM [T]", modeouv::kStatique);
  ferme->Close();
  rsFerme(ferme);
  EXPECT_EQ(ferme, nullptr);
}

// The next value is the column's maximum plus one, or 1 when the table is empty or the column
// holds only NULL. For example N holds 41 and 7, giving 42, and ID holds 1 to 4, giving 5.
TEST_F(RecordsetTest, NextCounterValue) {
  executeTout({"CREATE TABLE CPT (ID INTEGER PRIMARY KEY, N INTEGER, G DOUBLE)"});
  EXPECT_EQ(db.GetCptSuiv("CPT", "N"), 1) << "empty table";
  executeTout({"INSERT INTO CPT VALUES (1, NULL, NULL)", "INSERT INTO CPT VALUES (2, NULL, NULL)"});
  EXPECT_EQ(db.GetCptSuiv("CPT", "N"), 1) << "only NULL";
  EXPECT_EQ(db.GetCptSuivDbl("CPT", "G"), 1.0);
  executeTout({"INSERT INTO CPT VALUES (3, 41, 1e10)", "INSERT INTO CPT VALUES (4, 7, 12.5)"});
  EXPECT_EQ(db.GetCptSuiv("CPT", "N"), 42);
  EXPECT_EQ(db.GetCptSuiv("CPT", "ID"), 5);
  // The double variant works the same way: 1e10 gives 1e10 + 1.
  EXPECT_EQ(db.GetCptSuivDbl("CPT", "G"), 1e10 + 1);
  // The integer variant on the double column G raises error 6 and still leaves no recordset open.
  attendErreur(6, [&] { db.GetCptSuiv("CPT", "G"); });
  EXPECT_EQ(db.nbRecordsets(), 0);
}

// Reads the VmRSS line of /proc/self/status; std::stol skips the blanks after the label and stops
// at " kB". The result is 0 when the file cannot be read or has no such line.
long residentKo() {
  std::ifstream statut("/proc/self/status");
  std::string ligne;
  long ko = 0;
  while (std::getline(statut, ligne)) {
    if (ligne.rfind("VmRSS:", 0) == 0) ko = std::stol(ligne.substr(6));
  }
  return ko;
}

// The test is skipped under AddressSanitizer. The recursive CTE fills GRANDE with IDs 1 to
// 1,000,000.
TEST_F(RecordsetTest, MillionRowForwardWalkKeepsMemoryBounded) {
  REGEN_SAUTE_SOUS_ASAN();
  constexpr std::int64_t kLignes = 1000000;
  executeTout({"CREATE TABLE GRANDE (ID INTEGER PRIMARY KEY, TXT TEXT(40))",
               "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
               "INSERT INTO GRANDE SELECT x, 'ligne numero ' || x FROM c"});
  const auto debut = std::chrono::steady_clock::now();
  auto rs = ouvre("SELECT * FROM [GRANDE] ORDER BY [ID]", modeouv::kAvantSeul);
  // Resident size is measured once the recordset is open, so only growth during the walk counts.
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
  // 1,000,000 × 1,000,001 / 2 = 500,000,500,000.
  EXPECT_EQ(somme, kLignes * (kLignes + 1) / 2);
  // The limit of 16 × 1024 kB allows 16 MiB of growth for a million rows, so the rows are not all
  // kept in memory.
  EXPECT_LT(apres - avant, 16 * 1024) << "kilobytes grown while walking";

  rs->MoveFirst();
  // Counting runs the query again and leaves the cursor on row 1, under the same memory bound. The
  // 20-second limit covers building the table, walking it and counting.
  EXPECT_EQ(rsNb(*rs), kLignes);
  EXPECT_EQ(id(*rs), 1);
  EXPECT_LT(residentKo() - avant, 16 * 1024) << "kilobytes grown while counting";
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(20));
}

// Rows of the base written to the movement file as a run writes them, read
// back with the tests' own decoder.
class MouvementLigneTest : public RecordsetTest {
 protected:
  // The base fixture opens the database first, because mvtInit receives it. MVT.PRM and
  // OvTblMvt.Des are written into the param and appli folders before the movement state is reset
  // and initialised.
  void SetUp() override {
    RecordsetTest::SetUp();
    std::filesystem::create_directories(rep_);
    std::filesystem::create_directories(appli_);
    testing::ecritFichier(rep_ + "/MVT.PRM", "1,1,Ovan.Mvt,x,CONTACT");
    testing::ecritFichier(appli_ + "/OvTblMvt.Des", "[CONTACT]\r\n");
    reglages().cheminAppli = appli_;
    mvtReinitialise();
    // The no-op deleter lets the movement code share the fixture's DataBase without ever deleting
    // it.
    mvtInit(rep_, std::shared_ptr<DataBase>(&db, [](DataBase*) {}), "OvTblMvt.Des", "", 1);
  }

  // The movement state is reset before the base closes, while the database it was given still
  // exists.
  void TearDown() override {
    mvtReinitialise();
    RecordsetTest::TearDown();
  }

  // The records of the rows of a table, decoded.
  std::vector<testing::EnregistrementLu> mouvements(const std::string& table,
                                                    const std::string& condition = "") {
    // The condition is pasted between the table and ORDER BY, so it must start with a space, as "
    // WHERE [ID] = 1" does.
    auto rs =
        ouvre("SELECT * FROM [" + table + "]" + condition + " ORDER BY [ID]", modeouv::kAvantSeul);
    for (; !rs->Eof(); rs->MoveNext()) mvtEcritFichier(table, *rs);
    // The recordset is closed before Ovan.Mvt is read back.
    rsFerme(rs);
    contenu_ = testing::litFichier(rep_ + "/Ovan.Mvt");
    return testing::DecodeurMvt(contenu_).tout();
  }

  // The error that writing the first row of a table raises.
  std::pair<std::int32_t, std::string> erreurEcriture(const std::string& table,
                                                      const std::string& condition) {
    // Only the first row of the result is written. The answer {0, ""} means that row was written
    // without error.
    auto rs = ouvre("SELECT * FROM [" + table + "]" + condition, modeouv::kAvantSeul);
    try {
      mvtEcritFichier(table, *rs);
    } catch (const RunError& e) {
      return {e.numero(), e.description()};
    }
    return {0, ""};
  }

  // Built from base.dossier() when the fixture is constructed, before SetUp runs.
  const std::string rep_ = base.dossier() / "param";
  const std::string appli_ = base.dossier() / "appli";
  std::string contenu_;
};

// Every declared type that stands for an Access type, in its usual
// spellings, and a column without type: each value comes back from the
// record as it was written into the base.
TEST_F(MouvementLigneTest, EveryDeclaredTypeCarriesItsValue) {
  // Each case becomes one column C0, C1 and so on of a single row, so every declared spelling is
  // checked in one record. ID is not an item; it is the record's identifier.
  const struct {
    const char* declare;
    const char* litteral;
    const char* item;  // type code and value, as the decoder reads them
  } cas[] = {
      {"INTEGER", "-2147483648", "3:-2147483648"},
      {"INT", "2147483647", "3:2147483647"},
      {"LONG", "7", "3:7"},
      {"BIGINT", "9007199254740992", "5:9007199254740992"},
      {"BIGINT", "-5", "5:-5"},
      {"SMALLINT", "-32768", "2:-32768"},
      {"TINYINT", "255", "17:255"},
      {"BYTE", "0", "17:0"},
      {"REAL", "0.1", "5:0.1"},
      {"DOUBLE", "-1234.5625", "5:-1234.5625"},
      {"FLOAT", "1e300", "5:1e+300"},
      {"SINGLE", "1.5", "4:1.5"},
      {"NUMERIC", "12.34", "5:12.34"},
      {"DECIMAL(10,2)", "-99999999.99", "5:-99999999.99"},
      {"DECIMAL(15,0)", "999999999999999", "5:999999999999999"},
      {"MONEY", "12345678901.2345", "6:123456789012345"},
      {"CURRENCY", "-7", "6:-70000"},
      {"CURRENCY", "0.1", "6:1000"},
      {"TEXT(50)", "'Émile O''Hara  '", "202:\xC9mile O'Hara"},
      {"VARCHAR(10)", "'ça'",
       "202:\xE7"
       "a"},
      {"CHAR(3)", "'abc'", "202:abc"},
      {"TEXT", "'Zoë €'", "203:Zo\xEB \x80"},
      {"MEMO", "'x'", "203:x"},
      {"LONGTEXT", "'12'", "203:12"},
      {"BLOB", "X'00FF41'", "205:00FF41"},
      {"BINARY(4)", "X'01020304'", "128:01020304"},
      {"VARBINARY(8)", "X'0A0B'", "128:0A0B"},
      {"BIT", "1", "11:1"},
      {"BOOLEAN", "0", "11:0"},
      {"YESNO", "-1", "11:1"},
      {"DATE", "'2024-02-29'", "7:45351"},
      {"DATETIME", "'1899-12-29 06:00:00'", "7:-1.25"},
      {"GUID", "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'", "72:"},
      {"UNIQUEIDENTIFIER", "X'00112233445566778899AABBCCDDEEFF'", "72:"},
      {"", "42", "3:42"},
  };
  // Example with two cases: "CREATE TABLE TYPES (ID DOUBLE, C0 INTEGER, C1 INT" and "INSERT INTO
  // TYPES VALUES (1, -2147483648, 2147483647", closed below.
  std::string creation = "CREATE TABLE TYPES (ID DOUBLE";
  std::string valeurs = "INSERT INTO TYPES VALUES (1";
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    creation += ", C" + std::to_string(i) + " " + cas[i].declare;
    valeurs += ", " + std::string(cas[i].litteral);
  }
  executeTout({creation + ")", valeurs + ")"});
  const auto lus = mouvements("TYPES");
  ASSERT_EQ(lus.size(), 1u);
  // Items are numbered from 1 in column order, one for each case.
  ASSERT_EQ(lus[0].items.size(), std::size(cas));
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    EXPECT_EQ(lus[0].items[i].position, static_cast<int>(i + 1));
    EXPECT_EQ(testing::decrit(lus[0].items[i]), cas[i].item) << cas[i].declare;
  }
}

// A column without type takes, row by row, the code of the value it holds,
// whatever the first row held.
TEST_F(MouvementLigneTest, AColumnWithoutTypeCarriesEachValueByItsKind) {
  // NULL values are not written as items. Row 2 therefore carries only X, and row 5 only Y.
  executeTout({"CREATE TABLE L (ID DOUBLE, X, Y TEXT(5))", "INSERT INTO L VALUES (1, 42, 'a')",
               "INSERT INTO L VALUES (2, 2.5, NULL)", "INSERT INTO L VALUES (3, 'Zoé', NULL)",
               "INSERT INTO L VALUES (4, X'0102', NULL)", "INSERT INTO L VALUES (5, NULL, 'b')",
               "INSERT INTO L VALUES (6, 5000000000, NULL)",
               "INSERT INTO L VALUES (7, '2024-01-05 12:00:00', NULL)"});
  // Text shaped like a date in the untyped column carries the same code as a DATETIME column, and
  // 5000000000 is carried as a double, 5e+09.
  const std::vector<std::vector<std::string>> attendus{
      {"3:42", "202:a"}, {"5:2.5"},   {"202:Zo\xE9"}, {"205:0102"},
      {"202:b"},         {"5:5e+09"}, {"7:45296.5"},
  };
  const auto lus = mouvements("L");
  ASSERT_EQ(lus.size(), attendus.size());
  for (std::size_t i = 0; i < lus.size(); ++i) {
    std::vector<std::string> items;
    for (const auto& item : lus[i].items) items.push_back(testing::decrit(item));
    EXPECT_EQ(items, attendus[i]) << "ID " << i + 1;
    // The record identifier is ID read as a double.
    EXPECT_EQ(lus[i].identifiant, static_cast<double>(i + 1));
  }
}

// hex(zeroblob(n)) gives 2n zeros, so replacing each "00" yields n letters. Row 1 holds 32,767 of
// each, and the trailing blanks of NOTE are dropped from the item. Row 2 holds 32,768 letters, one
// past the limit, and writing it raises kMessage naming the length, the column, the table and the
// identifier.
TEST_F(MouvementLigneTest, TextsUpToTheLimitAreWhole) {
  // 32,767 accented letters and trailing blanks: one byte each in the file.
  executeTout({"CREATE TABLE TEXTES (ID DOUBLE, NOTE MEMO, X)",
               "INSERT INTO TEXTES VALUES (1, replace(hex(zeroblob(32767)), '00', 'é') || '   ', "
               "replace(hex(zeroblob(32767)), '00', 'z'))",
               "INSERT INTO TEXTES VALUES (2, replace(hex(zeroblob(32768)), '00', 'a'), NULL)"});
  const auto lus = mouvements("TEXTES", " WHERE [ID] = 1");
  ASSERT_EQ(lus.size(), 1u);
  ASSERT_EQ(lus[0].items.size(), 2u);
  EXPECT_EQ(testing::decrit(lus[0].items[0]), "203:" + std::string(32767, '\xE9'));
  EXPECT_EQ(testing::decrit(lus[0].items[1]), "202:" + std::string(32767, 'z'));

  const auto [numero, description] = erreurEcriture("TEXTES", " WHERE [ID] = 2");
  EXPECT_EQ(numero, errnum::kMessage);
  EXPECT_NE(description.find("32768"), std::string::npos) << description;
  EXPECT_NE(description.find("(colonne NOTE de la table TEXTES, identifiant 2)"), std::string::npos)
      << description;
}

// A value the record cannot carry ends the run with a message that names
// the table, the column and the row.
TEST_F(MouvementLigneTest, AValueTheRecordCannotCarryNamesItsColumnAndRow) {
  // Each row fills only the column under test and leaves the others NULL, so each row fails on
  // that column alone.
  executeTout(
      {"CREATE TABLE ERREURS (ID DOUBLE, DtNaiss DATETIME, Qté INTEGER, Grand BIGINT, "
       "Prix CURRENCY, Octet TINYINT)",
       "INSERT INTO ERREURS (ID, DtNaiss) VALUES (1, '31/12/2024')",
       "INSERT INTO ERREURS (ID, Qté) VALUES (2, 'douze')",
       "INSERT INTO ERREURS (ID, Qté) VALUES (3, 3000000000)",
       "INSERT INTO ERREURS (ID, Grand) VALUES (4, 9007199254740993)",
       "INSERT INTO ERREURS (ID, Prix) VALUES (5, 'douze')",
       "INSERT INTO ERREURS (ID, Prix) VALUES (6, 1e300)",
       "INSERT INTO ERREURS (ID, Octet) VALUES (7.5, -1)"});
  // By the messages, error 13 goes with "Type incompatible" and 6 with "Dépassement de capacité".
  // 3000000000 is above the INTEGER maximum of 2147483647 seen earlier, and 9007199254740993 is
  // 2^53 + 1, which a double cannot hold exactly. 1e300 does not fit a CURRENCY, and -1 is below
  // the TINYINT range that started at 0.
  const struct {
    const char* id;
    std::int32_t numero;
    const char* description;
  } cas[] = {
      {"1", 13,
       "Type incompatible : « 31/12/2024 » n'est pas une date (colonne DtNaiss de la table "
       "ERREURS, identifiant 1)"},
      {"2", 13, "Type incompatible (colonne Qté de la table ERREURS, identifiant 2)"},
      {"3", 6, "Dépassement de capacité (colonne Qté de la table ERREURS, identifiant 3)"},
      {"4", 6, "Dépassement de capacité (colonne Grand de la table ERREURS, identifiant 4)"},
      {"5", 13, "Type incompatible (colonne Prix de la table ERREURS, identifiant 5)"},
      {"6", 6, "Dépassement de capacité (colonne Prix de la table ERREURS, identifiant 6)"},
      {"7.5", 6, "Dépassement de capacité (colonne Octet de la table ERREURS, identifiant 7.5)"},
  };
  for (const auto& c : cas) {
    const auto [numero, description] =
        erreurEcriture("ERREURS", std::string(" WHERE [ID] = ") + c.id);
    EXPECT_EQ(numero, c.numero) << c.id;
    // Only the start of the message is compared, and an ID of 7.5 appears as written.
    EXPECT_TRUE(description.starts_with(c.description)) << description;
  }
  // After all seven failures the movement file is still empty.
  EXPECT_EQ(testing::litFichier(rep_ + "/Ovan.Mvt"), "") << "nothing written";
}

}  // namespace
}  // namespace regen::db
