// The sense of each field of an index that another program made on a file
// base: read from the catalog, kept when the description is written to the
// dictionary and read again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/dbidx.h"
#include "db/dbtbl.h"
#include "support/db_fixture.h"
#include "support/erreurs.h"

namespace regen::db {
namespace {

class IndexSens : public ::testing::Test {
 protected:
  void SetUp() override { errReinitialise(); }
  void TearDown() override { fermeDb(db); }

  void ouvre() {
    db.reset();
    ASSERT_TRUE(ouvreDb(db, base.fichier(), -1)) << errCourante.description;
  }

  // The indexes of the table, one "NAME (fields)" per line.
  std::string index(std::string_view table) {
    std::string s;
    const DbTbl* t = db->trouveTbl(table);
    for (int i = 0; t != nullptr && i < t->NbIdx(); ++i) {
      s += t->ListeIdx(i)->nom() + " (" + t->ListeIdx(i)->SFld() + ")\n";
    }
    return s;
  }

  testing::BaseDeTest base;
  std::shared_ptr<DataBase> db;
};

TEST_F(IndexSens, ADescendingFieldReadsBackDescending) {
  ouvre();
  db->ExecuteSQL(
      "CREATE TABLE EXT (CODE VARCHAR(10) NOT NULL, QTE INT, DT DATETIME, PRIMARY KEY (CODE DESC))",
      15);
  db->ExecuteSQL("CREATE INDEX [EXT.QTEDT] ON EXT (QTE DESC, DT ASC)", 15);
  db->ExecuteSQL("CREATE INDEX [EXT.DTQTE] ON EXT (DT, QTE DESC)", 15);
  const std::string attendu =
      "PRIMARYKEY (-code)\n"
      "DTQTE (dt;-qte)\n"
      "QTEDT (-qte;dt)\n";
  for (int fois = 0; fois < 2; ++fois) {
    // The first opening reads the catalog and writes the dictionary; the
    // second reads them both.
    fermeDb(db);
    ouvre();
    EXPECT_EQ(index("EXT"), attendu) << "opening " << fois + 1;
  }
}

}  // namespace
}  // namespace regen::db
