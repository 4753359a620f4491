// Conformance: statements (ExecuteSQL and its option words, the error records
// and the duplicate-key translation) and transactions, on every target.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "db/valeur.h"
#include "support/conformance.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

using db::DataBase;
namespace optexec = db::optexec;

// Each test opens its own connection with ouvre() and builds its tables through t(), so no table
// is shared between tests. The tests check the error records errBase, errCourante and db::errMaj,
// and clear them first where the check needs a known start.
class ExecutionConformance : public ConformanceTest {
 protected:
  // A table with a primary key on ID and rows 1 to `n`.
  std::string tableCli(DataBase& db, int n = 0) {
    // The CREATE runs with kCourant. As AFailureReachesTheCallerUnlessTrapped shows, a failure
    // then throws RunError, so a table that cannot be made stops the test at once.
    const std::string table = t("CLI");
    db.ExecuteSQL("CREATE TABLE [" + table +
                      "] ([ID] INTEGER NOT NULL, [NOM] VARCHAR(20), PRIMARY KEY ([ID]))",
                  optexec::kCourant);
    // Each row is a separate INSERT with ID i and NOM 'n<i>'. With n = 0 the table stays empty,
    // which the transaction tests need.
    for (int i = 1; i <= n; ++i) insere(db, table, i);
    return table;
  }
  // Returns whatever ExecuteSQL answers. With kCourant alone that is 0 on success. With kLignes it
  // is the number of rows. With a trapping option such as 143 it is optexec::kEchec on failure.
  std::int64_t insere(DataBase& db, const std::string& table, int id,
                      std::int32_t options = optexec::kCourant) {
    return db.ExecuteSQL("INSERT INTO [" + table + "] ([ID], [NOM]) VALUES (" + std::to_string(id) +
                             ", 'n" + std::to_string(id) + "')",
                         options);
  }
};

// kLignes decides the answer. Without it, 0 comes back even though two rows change. With it, the
// count comes back: 2 for IDs 2 and 3 of 1..3, and 0 when the WHERE matches nothing.
TEST_P(ExecutionConformance, TheRowsAffectedAreAnsweredOnlyWhenAsked) {
  auto db = ouvre();
  const std::string table = tableCli(*db, 3);
  const std::string update = "UPDATE [" + table + "] SET [NOM] = 'x' WHERE [ID] >= 2";
  EXPECT_EQ(db->ExecuteSQL(update, optexec::kCourant), 0);
  EXPECT_EQ(db->ExecuteSQL(update, optexec::kCourant | optexec::kLignes), 2);
  EXPECT_EQ(db->ExecuteSQL("UPDATE [" + table + "] SET [NOM] = 'y' WHERE [ID] > 100",
                           optexec::kCourant | optexec::kLignes),
            0);
  // The DELETE still finds all 3 rows, because the UPDATEs above changed only NOM.
  EXPECT_EQ(db->ExecuteSQL("DELETE FROM [" + table + "]", optexec::kCourant | optexec::kLignes), 3);
}

TEST_P(ExecutionConformance, AFailureReachesTheCallerUnlessTrapped) {
  auto db = ouvre();
  // Clearing errBase first lets the check below show that an untrapped failure throws without
  // recording itself in errBase.
  errBase = ErrRec{};
  EXPECT_THROW(
      db->ExecuteSQL("INSERT INTO [" + t("ABSENTE") + "] ([ID]) VALUES (1)", optexec::kCourant),
      RunError);
  EXPECT_EQ(errBase.numero, 0);
  // CommandTimeout must read 30 after the failed call.
  EXPECT_EQ(db->CommandTimeout(), 30);
}

TEST_P(ExecutionConformance, ADuplicateKeyTrappedWith143Reads3022) {
  auto db = ouvre();
  const std::string table = tableCli(*db, 1);
  // errMaj is reset so that its number can only come from this insert.
  db::errMaj = ErrRec{};
  // ID 1 already exists, so the primary key refuses it. With 143 the failure comes back as kEchec
  // instead of being thrown.
  EXPECT_EQ(insere(*db, table, 1, 143), optexec::kEchec);
  EXPECT_EQ(db::errMaj.numero, errnum::kDoublon) << db::errMaj.description;
  EXPECT_FALSE(db::errMaj.description.empty());
  EXPECT_EQ(errBase.numero, errnum::kDoublon);
  EXPECT_EQ(errCourante.numero, errnum::kDoublon);
  // Called with a null first argument, traduitErrOnUpdate must answer true for this duplicate and
  // leave errMaj at kDoublon.
  EXPECT_TRUE(db->traduitErrOnUpdate(nullptr, table));
  EXPECT_EQ(db::errMaj.numero, errnum::kDoublon);
  // The description kept in errMaj must not contain the connection's password, when there is one.
  const std::string pwd = db->Pwd();
  if (!pwd.empty()) {
    EXPECT_EQ(db::errMaj.description.find(pwd), std::string::npos);
  }
  EXPECT_EQ(db->CommandTimeout(), 30);
  // The row that was there is untouched, and the next insert goes through.
  EXPECT_EQ(insere(*db, table, 2, 143), 0);
  EXPECT_EQ(compte(*db, table), 2);
}

// errMaj is preloaded with 77. The trapped duplicate must leave it at 77 and must write only
// errBase and errCourante.
TEST_P(ExecutionConformance, AFailureTrappedWith4096IsKeptAsTheBaseErrorOnly) {
  auto db = ouvre();
  const std::string table = tableCli(*db, 1);
  db::errMaj = ErrRec{77, "avant", "avant", ""};
  EXPECT_EQ(insere(*db, table, 1, optexec::kErreurTolere | optexec::kCourant), optexec::kEchec);
  EXPECT_EQ(errBase.numero, errnum::kDoublon);
  EXPECT_EQ(errCourante.numero, errnum::kDoublon);
  EXPECT_EQ(db::errMaj.numero, 77);
  // A trapped failure of another kind, a DROP of a missing table, replaces errBase with its own
  // nonzero number.
  EXPECT_EQ(db->ExecuteSQL("DROP TABLE " + t("ABSENTE"), optexec::kErreurTolere | 6),
            optexec::kEchec);
  EXPECT_NE(errBase.numero, 0);
  EXPECT_NE(errBase.numero, errnum::kDoublon);
  EXPECT_EQ(db->CommandTimeout(), 30);
  // A statement that goes through leaves the trapped records alone.
  EXPECT_EQ(insere(*db, table, 2, optexec::kErreurTolere | optexec::kCourant), 0);
  // errCourante is cleared by a statement that goes through, unlike errBase.
  EXPECT_EQ(errCourante.numero, 0);
}

TEST_P(ExecutionConformance, APreparedStatementTakesEveryKindOfValueAsAValue) {
  auto db = ouvre();
  const std::string table = t("VAL");
  db->ExecuteSQL("CREATE TABLE [" + table +
                     "] ([ID] INTEGER NOT NULL, [N] DOUBLE, [S] VARCHAR(40), [D] DATETIME,"
                     " PRIMARY KEY ([ID]))",
                 optexec::kCourant);
  const std::string sql = "INSERT INTO [" + table + "] ([ID], [N], [S], [D]) VALUES (?, ?, ?, ?)";
  // Each case pairs the four values bound to the markers with the text lignes() must read back.
  // Quotes, question marks, backslashes and SQL inside a string must arrive as data. An empty
  // Valeur must arrive as NULL.
  const struct {
    std::vector<db::Valeur> valeurs;
    std::vector<std::string> relu;
  } cas[] = {
      {{1, 2.5, "o'hara ? \"x\" \\", db::dateDe(2026, 12, 13, 10, 20, 30)},
       {"1", "2.5", "o'hara ? \"x\" \\", "2026-12-13 10:20:30"}},
      {{2, db::Valeur(), db::Valeur(), db::Valeur()}, {"2", "NULL", "NULL", "NULL"}},
      {{3, std::int64_t{9999999999}, "é€'); DROP TABLE x; --", db::dateDe(1999, 1, 2, 8, 0, 1)},
       {"3", "9999999999", "é€'); DROP TABLE x; --", "1999-01-02 08:00:01"}},
  };
  std::vector<std::vector<std::string>> attendu;
  for (const auto& c : cas) {
    // kLignes makes each run answer its row count, 1 per insert.
    EXPECT_EQ(db->ExecuteSQL(sql, c.valeurs, optexec::kCourant | optexec::kLignes), 1);
    attendu.push_back(c.relu);
  }
  EXPECT_EQ(lignes(*db, "SELECT [ID], [N], [S], [D] FROM [" + table + "] ORDER BY [ID]"), attendu);
}

TEST_P(ExecutionConformance, APreparedStatementTrapsAndRaisesAsExecuteSQL) {
  auto db = ouvre();
  const std::string table = tableCli(*db, 1);
  const std::string sql = "INSERT INTO [" + table + "] ([ID], [NOM]) VALUES (?, ?)";
  db::errMaj = ErrRec{};
  // The list binds 1 and "doublon" to the two markers. ID 1 exists, so 143 must trap the duplicate
  // as the plain ExecuteSQL does.
  EXPECT_EQ(db->ExecuteSQL(sql, {1, "doublon"}, 143), optexec::kEchec);
  EXPECT_EQ(db::errMaj.numero, errnum::kDoublon) << db::errMaj.description;
  EXPECT_TRUE(db->traduitErrOnUpdate(nullptr, table));
  EXPECT_EQ(db::errMaj.numero, errnum::kDoublon);
  // A failed run leaves the statement ready for the next one.
  EXPECT_EQ(db->ExecuteSQL(sql, {2, "n2"}, 143), 0);
  EXPECT_EQ(errCourante.numero, 0);
  // Without a trapping option the same duplicate throws.
  EXPECT_THROW(db->ExecuteSQL(sql, {1, "doublon"}, optexec::kCourant), RunError);
  // Too few values are refused rather than taken as nulls.
  EXPECT_THROW(db->ExecuteSQL(sql, {3}, optexec::kCourant), RunError);
  // A statement on a missing table fails and is trapped the same way, leaving a nonzero errMaj.
  EXPECT_EQ(db->ExecuteSQL("INSERT INTO [" + t("ABSENTE") + "] ([ID]) VALUES (?)", {1}, 143),
            optexec::kEchec);
  EXPECT_NE(db::errMaj.numero, 0);
  // Only ID 1 from tableCli and ID 2 from the successful run remain. The refused and duplicate
  // runs added nothing.
  EXPECT_EQ(compte(*db, table), 2);
}

TEST_P(ExecutionConformance, APreparedStatementOutlivesNeitherItsConnectionNorATableDropped) {
  auto db = ouvre();
  const std::string table = tableCli(*db, 0);
  const std::string sql = "INSERT INTO [" + table + "] ([ID], [NOM]) VALUES (?, ?)";
  db->ExecuteSQL(sql, {1, "a"}, optexec::kCourant);
  // rouvre hands back another connection in place of db, and the same SQL text must still run on
  // it.
  db = rouvre(db);
  db->ExecuteSQL(sql, {2, "b"}, optexec::kCourant);
  // The table is dropped and made again without a primary key. The next run must write into the
  // new table.
  db->ExecuteSQL("DROP TABLE [" + table + "]", optexec::kCourant);
  db->ExecuteSQL("CREATE TABLE [" + table + "] ([ID] INTEGER NOT NULL, [NOM] VARCHAR(20))",
                 optexec::kCourant);
  db->ExecuteSQL(sql, {3, "c"}, optexec::kCourant);
  // Rows 1 and 2 went with the dropped table, so only row 3 is left.
  EXPECT_EQ(lignes(*db, "SELECT [ID], [NOM] FROM [" + table + "]"),
            (std::vector<std::vector<std::string>>{{"3", "c"}}));
}

TEST_P(ExecutionConformance, ARolledBackTransactionLeavesNothing) {
  auto db = ouvre();
  const std::string table = tableCli(*db);
  ASSERT_TRUE(db->BeginTrans()) << errCourante.description;
  EXPECT_TRUE(db->inTransaction());
  insere(*db, table, 1);
  // Inside its own transaction, the connection sees the row it has not committed.
  EXPECT_EQ(compte(*db, table), 1);
  db->RollBack();
  EXPECT_EQ(errCourante.numero, 0) << errCourante.description;
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(compte(*db, table), 0);
}

TEST_P(ExecutionConformance, ACommittedTransactionIsSeenByAnotherConnectionOnlyOnceCommitted) {
  auto db = ouvre();
  const std::string table = tableCli(*db);
  auto autre = autreConnexion();
  ASSERT_TRUE(db->BeginTrans()) << errCourante.description;
  insere(*db, table, 1);
  insere(*db, table, 2);
  // autre is a second connection; it must see neither row before CommitTrans.
  EXPECT_EQ(compte(*autre, table), 0);
  db->CommitTrans();
  EXPECT_EQ(errCourante.numero, 0) << errCourante.description;
  EXPECT_EQ(db->niveauTrans(), 0);
  EXPECT_EQ(compte(*autre, table), 2);
}

// The inner RollBack cancels only row 2 and brings the level back to 1. A new level 2 then commits
// row 3, which returns to level 1. Rows 1 and 3 are kept once the outer CommitTrans reaches level
// 0.
TEST_P(ExecutionConformance, NestedLevelsCancelOnlyTheirOwnWork) {
  auto db = ouvre();
  const std::string table = tableCli(*db);
  ASSERT_TRUE(db->BeginTrans());
  insere(*db, table, 1);
  ASSERT_TRUE(db->BeginTrans()) << errCourante.description;
  EXPECT_EQ(db->niveauTrans(), 2);
  insere(*db, table, 2);
  db->RollBack();
  EXPECT_EQ(errCourante.numero, 0) << errCourante.description;
  EXPECT_EQ(db->niveauTrans(), 1);
  ASSERT_TRUE(db->BeginTrans());
  insere(*db, table, 3);
  db->CommitTrans();
  EXPECT_EQ(db->niveauTrans(), 1);
  db->CommitTrans();
  EXPECT_EQ(errCourante.numero, 0) << errCourante.description;
  EXPECT_EQ(db->niveauTrans(), 0);
  EXPECT_EQ(lignes(*db, "SELECT [ID] FROM [" + table + "] ORDER BY [ID]"),
            (std::vector<std::vector<std::string>>{{"1"}, {"3"}}));
}

// CommitTrans and RollBack at level 0 must leave the level at 0 and the connection outside any
// transaction.
TEST_P(ExecutionConformance, CommittingOutsideATransactionStaysAtLevelZero) {
  auto db = ouvre();
  db->CommitTrans();
  EXPECT_EQ(db->niveauTrans(), 0);
  db->RollBack();
  EXPECT_EQ(db->niveauTrans(), 0);
  EXPECT_FALSE(db->inTransaction());
}

TEST_P(ExecutionConformance, ARollBackWithReloadForgetsTheTablesItCancelled) {
  auto db = ouvre();
  const std::string table = t("TRANS");
  ASSERT_TRUE(db->BeginTrans());
  // The table is added from a DbTbl description inside the transaction. AddTbl both makes it in
  // the base and makes it known to trouveTbl.
  auto desc = std::make_unique<db::DbTbl>();
  desc->Init(nullptr, table);
  desc->AddFld("ID", db::ado::adInteger, 4);
  desc->AddIdx("PK", "ID", true, true);
  db->AddTbl(std::move(desc));
  ASSERT_NE(db->trouveTbl(table), nullptr);
  // This RollBack must bring the level to 0 and must forget the description of a table it
  // cancelled.
  db->RollBack(4);
  EXPECT_EQ(db->niveauTrans(), 0);
  // On targets flagged ddlHorsTransaction the CREATE commits on its own. The table therefore
  // survives the rollback and stays described.
  if (ecarts().ddlHorsTransaction) {
    // The table was committed by its own creation: it is there, and described.
    EXPECT_TRUE(db->ExisteTbl(table, true)) << ecarts().ddlHorsTransaction.raison;
    EXPECT_NE(db->trouveTbl(table), nullptr) << ecarts().ddlHorsTransaction.raison;
  } else {
    EXPECT_FALSE(db->ExisteTbl(table, true));
    EXPECT_EQ(db->trouveTbl(table), nullptr);
    // No row naming the cancelled table may remain in $FLDOVAN$.
    EXPECT_EQ(valeur(*db, "SELECT COUNT(*) FROM [$FLDOVAN$] WHERE [TABLE] = '" + table + "'"), "0");
  }
}

REGEN_CONFORMANCE(ExecutionConformance);

}  // namespace
}  // namespace regen::testing
