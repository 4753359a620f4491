// Conformance: record sets opened by OpenRecordSet in each mode, counting,
// moving, finding and editing rows, and the counters, on every target.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "mvt/decodeur_mvt.h"
#include "mvt/mouvement.h"
#include "support/conformance.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

using db::DataBase;
using db::Recordset;
using db::Valeur;
namespace modeouv = db::modeouv;

// The number a RunError carries when a mode is refused as not implemented, which the find-mode
// test compares with e.numero().
constexpr std::int32_t kNonImplemente = static_cast<std::int32_t>(0x80004001u);

// CLI: five rows, ID 1 to 5, one null N.
class RecordsetConformance : public ConformanceTest {
 protected:
  void SetUp() override {
    ConformanceTest::SetUp();
    // When the base fixture has skipped this target or failed fatally, there is no base to hold
    // CLI, so the rows are not written.
    if (IsSkipped() || HasFatalFailure()) return;
    // t gives this target's own name for CLI. It is kept in table so that every statement and
    // record set below works on that name.
    db = ouvre();
    table = t("CLI");
    for (const std::string& sql : {
             "CREATE TABLE [" + table +
                 "] ([ID] INTEGER NOT NULL, [NOM] VARCHAR(20), [N] DOUBLE, PRIMARY KEY ([ID]))",
             "INSERT INTO [" + table + "] ([ID], [NOM], [N]) VALUES (1, 'Alice', 10)",
             "INSERT INTO [" + table + "] ([ID], [NOM], [N]) VALUES (2, 'bob', NULL)",
             "INSERT INTO [" + table + "] ([ID], [NOM], [N]) VALUES (3, 'Chloé', 30)",
             "INSERT INTO [" + table + "] ([ID], [NOM], [N]) VALUES (4, 'David', 40.5)",
             "INSERT INTO [" + table + "] ([ID], [NOM], [N]) VALUES (5, 'O''Neil', 50)",
         }) {
      db->ExecuteSQL(sql, 15);
    }
    // db is replaced by what rouvre returns for it, so each test reads through that connection and
    // not through the one that wrote the five rows.
    db = rouvre(db);
  }

  // Builds "SELECT * FROM [table] WHERE where ORDER BY [ID]" and leaves out the WHERE when where
  // is empty. For example, "[ID] > 4" yields only row 5. The ORDER BY is what lets every test
  // expect IDs 1 to 5 in that order.
  std::unique_ptr<Recordset> ouvreRs(std::int32_t mode, std::string_view where = "",
                                     std::int32_t options = 15) {
    // The options reach OpenRecordSet through a local variable, as in every call in these files.
    // The tests set such a variable back to 15 before each reuse.
    std::int32_t opts = options;
    return db->OpenRecordSet("SELECT * FROM [" + table + "]" +
                                 (where.empty() ? "" : " WHERE " + std::string(where)) +
                                 " ORDER BY [ID]",
                             mode, opts);
  }
  // Normalising the ID field lets rows compare as "1" to "5" whatever numeric type the target
  // hands back for the column.
  static std::string id(const Recordset& rs) { return normalise(rs.valeur("ID")); }

  std::shared_ptr<DataBase> db;
  std::string table;
};

TEST_P(RecordsetConformance, EveryModeReadsTheRowsInOrder) {
  // Each case pairs an opening mode with the cursor type and lock type the record set must then
  // report. For example, plain forward-only reports kNonPrecise, but adding kLectureSeule makes it
  // report kLectureSeule.
  struct Cas {
    std::int32_t mode;
    bool sourceTable;  // the table's name rather than a statement
    std::int32_t curseur;
    std::int32_t verrou;
  };
  const Cas cas[] = {
      {modeouv::kAvantSeul, false, db::curseur::kAvantSeul, db::verrou::kNonPrecise},
      {modeouv::kAvantSeul | modeouv::kLectureSeule, false, db::curseur::kAvantSeul,
       db::verrou::kLectureSeule},
      {modeouv::kKeyset, false, db::curseur::kKeyset, db::verrou::kOptimiste},
      {modeouv::kKeyset, true, db::curseur::kKeyset, db::verrou::kOptimiste},
      {modeouv::kKeyset | modeouv::kLectureSeule, false, db::curseur::kKeyset,
       db::verrou::kLectureSeule},
      {modeouv::kKeysetTable, false, db::curseur::kKeyset, db::verrou::kOptimiste},
      {modeouv::kDynamique, false, db::curseur::kDynamique, db::verrou::kOptimiste},
      {modeouv::kStatique, false, db::curseur::kStatique, db::verrou::kNonPrecise},
      {modeouv::kTrouve, false, db::curseur::kKeyset, db::verrou::kOptimiste},
      {modeouv::kKeysetAsynchrone, false, db::curseur::kKeyset, db::verrou::kOptimiste},
      {modeouv::kTableAvantSeul, true, db::curseur::kAvantSeul, db::verrou::kOptimiste},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.sourceTable ? " on the table" : ""));
    std::int32_t options = 15;
    // Options is set to 15 afresh for each case. A true sourceTable opens on the bare table name
    // instead of ouvreRs's statement.
    auto rs = c.sourceTable ? db->OpenRecordSet(table, c.mode, options) : ouvreRs(c.mode);
    ASSERT_TRUE(rs && rs->estOuvert());
    EXPECT_EQ(rs->CursorType(), c.curseur);
    EXPECT_EQ(rs->LockType(), c.verrou);
    std::vector<std::string> ids;
    for (; !rs->Eof(); rs->MoveNext()) ids.push_back(id(*rs));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The expected count follows the reported cursor and not the mode. kAvantSeul and
    // kTableAvantSeul both answer -1, and every other mode answers 5.
    EXPECT_EQ(rs->RecordCount(), c.curseur == db::curseur::kAvantSeul ? -1 : 5);
    // MoveFirst is called after the set has reached Eof, so going back to the start must work in
    // every mode, the forward-only ones included. Afterwards rsNb counts 5 rows and the first
    // row's Bookmark is 1.
    rs->MoveFirst();
    EXPECT_EQ(db::rsNb(*rs), 5);
    EXPECT_EQ(rs->Bookmark(), 1);
    EXPECT_EQ(id(*rs), "1");
    // Every set is closed with rsFerme, which is why nbRecordsets must be back at 0 once the loop
    // ends.
    db::rsFerme(rs);
  }
  EXPECT_EQ(db->nbRecordsets(), 0);
  std::int32_t options = 15;
  // Mode 4 is not among the cases above. OpenRecordSet still hands back an object for it, but that
  // object is not open.
  auto pasOuvert = db->OpenRecordSet("SELECT * FROM [" + table + "]", 4, options);
  ASSERT_NE(pasOuvert, nullptr);
  EXPECT_FALSE(pasOuvert->estOuvert());
}

TEST_P(RecordsetConformance, AFindModeReadOnlyIsRefusedOutsideOracle) {
  try {
    ouvreRs(modeouv::kTrouve | modeouv::kLectureSeule);
    // Reaching this line means the combination of kTrouve and kLectureSeule opened without raising
    // the expected RunError.
    ADD_FAILURE() << "mode 256 read-only was opened";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), kNonImplemente);
    // The refusal text ends with the number that cible().dialecte() answers for the current
    // target.
    EXPECT_EQ(e.description(),
              "dbOpenFind non implémenté pour type de base " + std::to_string(cible().dialecte()));
  }
}

TEST_P(RecordsetConformance, Option32AnswersNothingForAnEmptyResult) {
  for (const std::int32_t mode : {modeouv::kAvantSeul, modeouv::kKeyset, modeouv::kStatique}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    // Adding kVideEnNothing makes an empty result come back as nullptr, and no record set stays
    // counted on the base.
    auto vide = ouvreRs(mode, "[ID] > 100", 15 | db::optrs::kVideEnNothing);
    EXPECT_EQ(vide, nullptr);
    EXPECT_EQ(db->nbRecordsets(), 0);
    // Without the option, the same empty query gives an open set that sits at both Bof and Eof,
    // and rsNb counts 0 rows.
    auto sansOption = ouvreRs(mode, "[ID] > 100");
    ASSERT_NE(sansOption, nullptr);
    EXPECT_TRUE(sansOption->Bof() && sansOption->Eof());
    EXPECT_EQ(db::rsNb(*sansOption), 0);
    // The option only changes empty results. "[ID] > 4" keeps row 5, so a set is returned and it
    // sits on that row.
    auto plein = ouvreRs(mode, "[ID] > 4", 15 | db::optrs::kVideEnNothing);
    ASSERT_NE(plein, nullptr);
    EXPECT_EQ(id(*plein), "5");
  }
}

TEST_P(RecordsetConformance, TheMovingHelpersStopAtBothEnds) {
  for (const std::int32_t mode : {modeouv::kKeyset, modeouv::kDynamique, modeouv::kStatique}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    auto rs = ouvreRs(mode);
    bool premier = false;
    bool dernier = false;
    // Each helper answers true only when the current row changed. On row 1, rsMovePrem and
    // rsMovePrevOuPrem both answer false and stay on row 1.
    EXPECT_FALSE(db->rsMovePrem(*rs));
    // rsGetFirstEtLast sets the two flags from the position without moving. Row 1 gives (true,
    // false), row 2 gives (false, false) and row 5 gives (false, true).
    db->rsGetFirstEtLast(*rs, premier, dernier);
    EXPECT_TRUE(premier);
    EXPECT_FALSE(dernier);
    EXPECT_EQ(id(*rs), "1");
    EXPECT_FALSE(db->rsMovePrevOuPrem(*rs));
    EXPECT_EQ(id(*rs), "1");
    EXPECT_TRUE(db->rsMoveNextOuDern(*rs));
    EXPECT_EQ(id(*rs), "2");
    db->rsGetFirstEtLast(*rs, premier, dernier);
    EXPECT_FALSE(premier);
    EXPECT_FALSE(dernier);
    EXPECT_EQ(id(*rs), "2");
    EXPECT_TRUE(db->rsMoveDern(*rs));
    EXPECT_EQ(id(*rs), "5");
    EXPECT_FALSE(db->rsMoveDern(*rs));
    EXPECT_FALSE(db->rsMoveNextOuDern(*rs));
    EXPECT_EQ(id(*rs), "5");
    db->rsGetFirstEtLast(*rs, premier, dernier);
    EXPECT_FALSE(premier);
    EXPECT_TRUE(dernier);
    EXPECT_EQ(id(*rs), "5");
    EXPECT_TRUE(db->rsMovePrevOuPrem(*rs));
    EXPECT_EQ(id(*rs), "4");
    EXPECT_TRUE(db->rsMovePrem(*rs));
    EXPECT_EQ(id(*rs), "1");
  }
  // On an empty set every helper answers false, both flags stay false, and the set remains at Eof.
  auto vide = ouvreRs(modeouv::kStatique, "[ID] > 100");
  bool premier = false;
  bool dernier = false;
  EXPECT_FALSE(db->rsMovePrem(*vide));
  EXPECT_FALSE(db->rsMoveDern(*vide));
  EXPECT_FALSE(db->rsMoveNextOuDern(*vide));
  EXPECT_FALSE(db->rsMovePrevOuPrem(*vide));
  db->rsGetFirstEtLast(*vide, premier, dernier);
  EXPECT_FALSE(premier || dernier);
  EXPECT_TRUE(vide->Eof());
}

TEST_P(RecordsetConformance, rsTrouveFindsTextsWithoutRegardToCaseAndNumbersByValue) {
  struct Cas {
    const char* champ;
    Valeur valeur;
    const char* id;  // nullptr: not found
  };
  // The text cases differ from the stored names only in letter case, one of them through an
  // accented capital and one through an apostrophe. The null Valeur finds row 2, whose N is null,
  // and 40.5 finds row 4 by value.
  const Cas cas[] = {
      {"NOM", "CHLOÉ", "3"}, {"nom", "o'neil", "5"},  {"ID", 4, "4"},     {"N", 40.5, "4"},
      {"NOM", "Alice", "1"}, {"NOM", "Zoé", nullptr}, {"ID", 9, nullptr}, {"N", Valeur(), "2"},
  };
  for (const std::int32_t mode : {modeouv::kAvantSeul, modeouv::kKeyset, modeouv::kStatique}) {
    // One set serves every case, and later cases find rows that lie before earlier finds: ID 4
    // comes after row 5, and finds follow an Eof left by a miss. So rsTrouve must search from the
    // first row each time, forward-only mode included.
    auto rs = ouvreRs(mode);
    for (const Cas& c : cas) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " " + c.champ + " = " + normalise(c.valeur));
      const bool trouve = db::rsTrouve(*rs, c.champ, c.valeur);
      EXPECT_EQ(trouve, c.id != nullptr);
      if (c.id != nullptr) {
        EXPECT_EQ(id(*rs), c.id);
      } else {
        // A miss leaves the set at Eof rather than on the row where the search started.
        EXPECT_TRUE(rs->Eof());
      }
    }
    // Field names are matched without regard to case, so "nom" finds the NOM column.
    EXPECT_TRUE(db::rsExisteFld(*rs, "nom"));
    EXPECT_FALSE(db::rsExisteFld(*rs, "PRENOM"));
  }
}

TEST_P(RecordsetConformance, TheNextCounterValueFollowsTheLargest) {
  // The next counter is the largest value plus one. The largest ID, 5, gives 6. GetCptSuivDbl on N
  // gives 50 + 1 = 51.0, and the null N of row 2 is passed over.
  EXPECT_EQ(db->GetCptSuiv(table, "ID"), 6);
  EXPECT_EQ(db->GetCptSuivDbl(table, "N"), 51.0);
  db->ExecuteSQL("UPDATE [" + table + "] SET [N] = NULL", 15);
  // Once every N is null, and then once the table has no rows, the counter starts again at 1.
  EXPECT_EQ(db->GetCptSuiv(table, "N"), 1);
  db->ExecuteSQL("DELETE FROM [" + table + "]", 15);
  EXPECT_EQ(db->GetCptSuiv(table, "ID"), 1);
  EXPECT_EQ(db->nbRecordsets(), 0);
}

TEST_P(RecordsetConformance, EditingARecordSetWritesTheRowsForEveryConnection) {
  // The checks read through a separate connection, so they show what reached the base and not what
  // the set holds in memory.
  auto autre = autreConnexion();
  auto rs = ouvreRs(modeouv::kKeyset);
  rs->AddNew();
  rs->valeur("ID", 6);
  rs->valeur("NOM", "Émile");
  rs->valeur("N", 60.25);
  rs->Update();
  // After Update the set stays on the row it has just added.
  EXPECT_EQ(id(*rs), "6");
  EXPECT_EQ(lignes(*autre, "SELECT [NOM], [N] FROM [" + table + "] WHERE [ID] = 6"),
            (std::vector<std::vector<std::string>>{{"Émile", "60.25"}}));

  ASSERT_TRUE(db::rsTrouve(*rs, "ID", 2));
  rs->valeur("NOM", "Bob");
  rs->valeur("N", 20);
  // Before Update, valeurOrigine still answers the stored name, while valeur already answers the
  // edit.
  EXPECT_EQ(normalise(rs->valeurOrigine("NOM")), "bob");
  rs->Update();
  EXPECT_EQ(normalise(rs->valeur("NOM")), "Bob");
  ASSERT_TRUE(db::rsTrouve(*rs, "ID", 3));
  rs->valeur("NOM", "personne");
  // CancelUpdate drops the pending edit, so the row keeps its stored name. The other connection
  // later sees row 3 unchanged and row 2 with both of its edits.
  rs->CancelUpdate();
  EXPECT_EQ(normalise(rs->valeur("NOM")), "Chloé");
  db::rsFerme(rs);
  EXPECT_EQ(lignes(*autre, "SELECT [ID], [NOM], [N] FROM [" + table + "] WHERE [ID] IN (2, 3)" +
                               " ORDER BY [ID]"),
            (std::vector<std::vector<std::string>>{{"2", "Bob", "20"}, {"3", "Chloé", "30"}}));

  // A keyset set opened with kLectureSeule refuses the writing of a field with
  // errnum::kNonSupporte.
  auto lecture = ouvreRs(modeouv::kKeyset | modeouv::kLectureSeule);
  try {
    lecture->valeur("NOM", "x");
    ADD_FAILURE() << "a read-only record set was edited";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), errnum::kNonSupporte);
  }
}

// Texts written by a record set, and looked for with a literal, come back
// unchanged, whatever quotes, backslashes or pattern characters they hold.
TEST_P(RecordsetConformance, TextsComeBackAsTheyWereWritten) {
  const char* textes[] = {"l'été", "C:\\temp\\", "a\\'b", "dit \"oui\"", "100%_x", "\\\\"};
  // Each text gets its own ID from 101 to 106, above the fixture's 1 to 5, so the added rows never
  // collide on the key.
  int id = 100;
  for (const char* texte : textes) {
    SCOPED_TRACE(texte);
    ++id;
    auto rs = ouvreRs(modeouv::kKeyset);
    rs->AddNew();
    rs->valeur("ID", id);
    rs->valeur("NOM", texte);
    rs->Update();
    db::rsFerme(rs);
    EXPECT_EQ(valeur(*db, "SELECT [NOM] FROM [" + table + "] WHERE [ID] = " + std::to_string(id)),
              texte);
    // SSQLVal makes a literal of the text for the dialect. Finding the row again by equality shows
    // that the literal's escaping matches what the record set stored.
    EXPECT_EQ(valeur(*db, "SELECT [ID] FROM [" + table +
                              "] WHERE [NOM] = " + db->SSQLVal(texte, db::ado::adVarWChar)),
              std::to_string(id));
  }
}

// A described table with an identifier double (DECIMAL(15,0) on MySQL):
// numbers and dates written by a record set come back as they were, and a row
// found again by its identifier is edited in place.
TEST_P(RecordsetConformance, NumbersAndDatesComeBackAsTheyWereWritten) {
  // Targets that set ecarts().sansSqlMaison skip this test, and the skip gives that entry's
  // reason.
  if (ecarts().sansSqlMaison) {
    GTEST_SKIP() << "dates are written with CVDATE on Access: " << ecarts().sansSqlMaison.raison;
  }
  const std::string valeurs = t("VAL");
  auto d = std::make_unique<db::DbTbl>();
  d->Init(nullptr, valeurs);
  // Id is a double flagged kIdtPossible. The key index "PK" names it "id", in a case different
  // from the field's own.
  d->AddFld("Id", db::ado::adDouble, 15, db::infofld::kIdtPossible);
  d->AddFld("Reel", db::ado::adDouble, 8);
  d->AddFld("Entier", db::ado::adInteger, 4);
  d->AddFld("Quand", db::ado::adDate, 8);
  d->AddFld("Jour", db::ado::adDate, 8);
  d->AddIdx("PK", "id", true, true);
  // AddTbl takes the description over through the moved unique_ptr. The record set below opens on
  // the table it describes.
  db->AddTbl(std::move(d));
  std::int32_t options = 15;
  auto rs = db->OpenRecordSet("SELECT * FROM [" + valeurs + "]", modeouv::kKeyset, options);
  rs->AddNew();
  // The values sit near the limits. 9999999999 is beyond 32 bits, so the double key must hold it
  // exactly. -2147483647 is one above the 32-bit minimum, -1234.5625 is exact in binary, and 29
  // February 2024 is a leap day.
  rs->valeur("ID", 9999999999.0);
  rs->valeur("REEL", -1234.5625);
  rs->valeur("ENTIER", -2147483647);
  rs->valeur("QUAND", db::dateDe(2024, 2, 29, 23, 59, 58));
  rs->valeur("JOUR", db::dateDe(1999, 12, 31));
  rs->Update();
  db::rsFerme(rs);
  // JOUR was written as a date only and comes back with a midnight time.
  const auto attendu = std::vector<std::vector<std::string>>{
      {"9999999999", "-1234.5625", "-2147483647", "2024-02-29 23:59:58", "1999-12-31 00:00:00"}};
  const std::string select =
      "SELECT [ID], [REEL], [ENTIER], [QUAND], [JOUR] FROM [" + valeurs + "]";
  EXPECT_EQ(lignes(*db, select), attendu);

  options = 15;
  // The dynamic set is opened on the column list, and its row is found by the large double key.
  // The edit of QUAND and REEL must land on that row, leaving the other columns as they were.
  rs = db->OpenRecordSet(select, modeouv::kDynamique, options);
  ASSERT_TRUE(db::rsTrouve(*rs, "ID", 9999999999.0));
  rs->valeur("QUAND", db::dateDe(2000, 1, 1, 0, 0, 1));
  rs->valeur("REEL", 0.1);
  rs->Update();
  db::rsFerme(rs);
  EXPECT_EQ(
      lignes(*autreConnexion(), select),
      (std::vector<std::vector<std::string>>{
          {"9999999999", "0.1", "-2147483647", "2000-01-01 00:00:01", "1999-12-31 00:00:00"}}));
}

struct CasType {
  // The column type is placed after the column's name in CREATE TABLE, and it may be empty.
  const char* declare;
  // The SQL literal that the single row holds for this column.
  const char* litteral;
  const char* item;  // type code and value, as the tests' decoder reads them
  // The item through an ODBC driver, where the driver's description of the
  // column leaves another code.
  const char* itemOdbc = nullptr;
};

// Columns of a file base, which stands for an Access base.
const std::vector<CasType> kTypesFichier{
    {"INTEGER", "-2147483648", "3:-2147483648"},
    {"BIGINT", "-9007199254740992", "5:-9007199254740992"},
    {"SMALLINT", "-32768", "2:-32768"},
    {"DOUBLE", "0.1", "5:0.1"},
    {"DECIMAL(10,2)", "-99999999.99", "5:-99999999.99"},
    {"CURRENCY", "12345678901.2345", "6:123456789012345"},
    {"TEXT(50)", "'Émile O''Hara  '", "202:\xC9mile O'Hara"},
    {"MEMO", "'Zoë €'", "203:Zo\xEB \x80"},
    {"BLOB", "X'00FF41'", "205:00FF41"},
    {"VARBINARY(8)", "X'0A0B'", "128:0A0B"},
    {"BIT", "1", "11:1"},
    {"DATETIME", "'1899-12-29 06:00:00'", "7:-1.25"},
    {"GUID", "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'", "72:"},
    {"", "42", "3:42"},
};

// Columns of a MariaDB base, the product's own DDL among them (DECIMAL(15,0)
// for an identifier double, NUMERIC(1) for a Boolean).
const std::vector<CasType> kTypesMariaDb{
    {"INT", "-2147483648", "3:-2147483648"},
    {"INT UNSIGNED", "4294967295", "5:4294967295"},
    {"BIGINT", "-9007199254740992", "5:-9007199254740992"},
    {"BIGINT UNSIGNED", "9007199254740992", "5:9007199254740992"},
    {"MEDIUMINT", "-8388608", "3:-8388608"},
    {"SMALLINT", "-32768", "2:-32768"},
    {"SMALLINT UNSIGNED", "65535", "3:65535"},
    {"TINYINT", "-128", "2:-128"},
    {"TINYINT UNSIGNED", "255", "17:255"},
    {"YEAR", "2024", "2:2024"},
    {"DOUBLE", "0.1", "5:0.1"},
    {"FLOAT", "1.5", "4:1.5"},
    {"DECIMAL(15,0)", "999999999999999", "5:999999999999999"},
    {"DECIMAL(10,2)", "-12345678.91", "5:-12345678.91"},
    {"DECIMAL(19,4)", "123456789012.3456", "5:123456789012.3456"},
    {"DECIMAL(9,0)", "-999999999", "131:-999999999"},
    {"NUMERIC(1)", "-1", "131:-1"},
    {"DATETIME", "'2024-02-29 12:00:00'", "135:45351.5"},
    {"DATETIME", "'1899-12-29 06:00:00'", "135:-1.25"},
    {"DATE", "'2024-02-29'", "7:45351"},
    {"TIME", "'06:00:00'", "7:0.25"},
    {"CHAR(10)", "'ab  '", "130:ab"},
    {"VARCHAR(50)", "'Émile O''Hara'", "202:\xC9mile O'Hara"},
    {"TEXT", "'Zoë €'", "203:Zo\xEB \x80"},
    {"LONGTEXT", "'x'", "203:x"},
    // The ODBC driver describes an enumeration as a fixed text.
    {"ENUM('a','b')", "'b'", "202:b", "130:b"},
    {"BLOB", "UNHEX('00FF41')", "205:00FF41"},
    {"BINARY(4)", "UNHEX('01020304')", "128:01020304"},
    {"VARBINARY(8)", "UNHEX('0A0B')", "128:0A0B"},
    {"BIT(1)", "1", "11:1"},
    {"BIT(8)", "165", "128:A5"},
};

// Every column type of the target's engine reaches the movement record with
// the value the row holds.
TEST_P(RecordsetConformance, EveryColumnTypeCarriesItsValueToTheMovementRecord) {
  // Only the Access dialect uses the file list. Every other dialect uses the MariaDB list.
  const bool fichier = cible().dialecte() == db::dialecte::kAccess;
  const std::vector<CasType>& cas = fichier ? kTypesFichier : kTypesMariaDb;
  const std::string types = t("TYPES");
  // The table has ID and then C0, C1 and so on, in list order, with one row holding every literal.
  // For example, C3 of the file list is DOUBLE and holds 0.1.
  std::string creation = "CREATE TABLE " + types + " (ID DOUBLE";
  std::string valeurs = "INSERT INTO " + types + " VALUES (1";
  for (std::size_t i = 0; i < cas.size(); ++i) {
    creation += ", C" + std::to_string(i) + " " + cas[i].declare;
    valeurs += ", " + std::string(cas[i].litteral);
  }
  db->ExecuteSQL(creation + ")", 0);
  db->ExecuteSQL(valeurs + ")", 0);

  const ReglagesSauves reglagesSauves;
  DossierTemp dossier;
  // Both files are written into the folder that cheminAppli then names. The line in MVT.PRM names
  // Ovan.Mvt, which is the file read back below.
  ecritFichier(dossier / "MVT.PRM", "1,1,Ovan.Mvt,x,CONTACT");
  ecritFichier(dossier / "OvTblMvt.Des", "[CONTACT]");
  reglages().cheminAppli = dossier.chemin();
  // The movement state is reset before mvtInit and again after the try block. The second reset
  // also runs when a RunError was caught, so this test's state does not reach later tests.
  mvtReinitialise();
  std::string contenu;
  try {
    mvtInit(dossier.chemin(), db, "OvTblMvt.Des", "", 1);
    std::int32_t options = 15;
    auto rs = db->OpenRecordSet("SELECT * FROM [" + types + "]", modeouv::kAvantSeul, options);
    // Each row of the set is written as one movement record, so the single row must decode to
    // exactly one record.
    for (; !rs->Eof(); rs->MoveNext()) mvtEcritFichier(types, *rs);
    db::rsFerme(rs);
    contenu = litFichier(dossier / "Ovan.Mvt");
  } catch (const RunError& e) {
    ADD_FAILURE() << e.description();
  }
  mvtReinitialise();

  const auto lus = DecodeurMvt(contenu).tout();
  ASSERT_EQ(lus.size(), 1u);
  ASSERT_EQ(lus[0].items.size(), cas.size());
  for (std::size_t i = 0; i < cas.size(); ++i) {
    // Item positions count from 1 in column order, so position i + 1 belongs to column Ci.
    EXPECT_EQ(lus[0].items[i].position, static_cast<int>(i + 1));
    // The ODBC form is expected only on targets whose name starts with "Odbc", and only for cases
    // that give one, such as the enumeration.
    const bool odbc = cible().nom().starts_with("Odbc") && cas[i].itemOdbc != nullptr;
    EXPECT_EQ(decrit(lus[0].items[i]), odbc ? cas[i].itemOdbc : cas[i].item) << cas[i].declare;
  }
}

REGEN_CONFORMANCE(RecordsetConformance);

}  // namespace
}  // namespace regen::testing
