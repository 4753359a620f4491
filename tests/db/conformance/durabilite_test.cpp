// Conformance: a statement run for each row of an open record set of the
// same base is committed at once, as the movements of a run are: another
// connection sees every row as soon as its statement returns, on every target.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/database.h"
#include "db/recordset.h"
#include "support/conformance.h"
#include "support/erreurs.h"

namespace regen::testing {
namespace {

namespace modeouv = db::modeouv;

// More rows than the MariaDB provider fetches from the server at a time.
constexpr int kLignes = 600;

class DurabiliteConformance : public ConformanceTest {
 protected:
  void SetUp() override {
    ConformanceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db = ouvre();
    source = t("SRC");
    cible = t("DST");
    db->ExecuteSQL("CREATE TABLE [" + source + "] ([ID] INTEGER NOT NULL, PRIMARY KEY ([ID]))", 15);
    db->ExecuteSQL(
        "CREATE TABLE [" + cible + "] ([ID] INTEGER NOT NULL, [SRC] INTEGER, PRIMARY KEY ([ID]))",
        15);
    ASSERT_TRUE(db->BeginTrans());
    for (int i = 1; i <= kLignes; ++i) {
      db->ExecuteSQL("INSERT INTO [" + source + "] ([ID]) VALUES (" + std::to_string(i) + ")", 15);
    }
    db->CommitTrans();
    ASSERT_EQ(errCourante.numero, 0) << errCourante.description;
    autre = autreConnexion();
  }

  // Walks the source in `mode`, writing one row of the target per row read,
  // and checks after each one that the other connection sees it.
  void parcourt(std::int32_t mode) {
    std::int32_t options = 15;
    auto rs = db->OpenRecordSet("SELECT [ID] FROM [" + source + "] ORDER BY [ID]", mode, options);
    ASSERT_NE(rs, nullptr);
    int n = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
      ++n;
      ASSERT_EQ(normalise(rs->valeur(0)), std::to_string(n)) << "row " << n << " read";
      ASSERT_EQ(db->ExecuteSQL("INSERT INTO [" + cible + "] ([ID], [SRC]) VALUES (" +
                                   std::to_string(premier_ + n) + ", " + std::to_string(n) + ")",
                               143),
                0)
          << db::errMaj.description;
      ASSERT_EQ(compte(*autre, cible), n + premier_) << "row " << n << " not seen at once";
    }
    EXPECT_EQ(n, kLignes);
    db::rsFerme(rs);
    premier_ += n;
  }

  std::shared_ptr<db::DataBase> db;
  std::unique_ptr<db::DataBase> autre;
  std::string source;
  std::string cible;

 private:
  int premier_ = 0;
};

TEST_P(DurabiliteConformance, EachRowWrittenDuringAForwardOnlyReadIsCommittedAtOnce) {
  parcourt(modeouv::kAvantSeul);
}

TEST_P(DurabiliteConformance, EachRowWrittenDuringAKeysetReadIsCommittedAtOnce) {
  parcourt(modeouv::kKeyset);
  parcourt(modeouv::kAvantSeul | modeouv::kLectureSeule);
  EXPECT_EQ(compte(*db, cible), 2 * kLignes);
}

REGEN_CONFORMANCE(DurabiliteConformance);

}  // namespace
}  // namespace regen::testing
