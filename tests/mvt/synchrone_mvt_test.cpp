// A run killed between the two writes of a movement, the movement file being
// synced: the file holds the row in flight whole, MVTS_OVAN does not, and
// every earlier row is in both. The file is always written first.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "db/recordset.h"
#include "decodeur_mvt.h"
#include "enfant.h"
#include "mvt/fichier_mvt.h"
#include "mvt/mouvement.h"
#include "platform/texte.h"
#include "support/db_fixture.h"
#include "support/erreurs.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"

namespace regen {
namespace {

// Fixture with an empty MVTS_OVAN whose UNIQUE key covers table, identifier and operation, a table
// T of four rows (IDs 1 to 4), and settings that set the synchronous movement key to 1 in the ini
// file, with MVT.PRM naming Ovan.Mvt and a description listing CONTACT.
class MvtSynchrone : public testing::DbTest {
 protected:
  // The folders must exist before files are written into them; the two resets run last, so each
  // test starts with no error and no movement state left by the setup statements.
  void SetUp() override {
    std::filesystem::create_directories(rep_);
    std::filesystem::create_directories(appli_);
    reglages().fichierIni = base.dossier() / "ovan.ini";
    reglages().cheminAppli = appli_;
    reglages().modeSilence = 7 | 4;
    testing::ecritFichier(reglages().fichierIni,
                          "[DATABASE]\r\n" + std::string(kCleSynchroneMvt) + "=1\r\n");
    testing::ecritFichier(rep_ + "/MVT.PRM", "1,1,Ovan.Mvt,x,CONTACT");
    testing::ecritFichier(appli_ + "/OvTblMvt.Des", "[CONTACT]\r\nt");
    executeTout(
        {"CREATE TABLE MVTS_OVAN (NOMTBL TEXT(8), IDDOUBLE DOUBLE, DT DATETIME, "
         "OP TEXT(1), UNIQUE (NOMTBL, IDDOUBLE, OP))",
         "CREATE TABLE T (ID DOUBLE, X TEXT(20))", "INSERT INTO T VALUES (1, 'un')",
         "INSERT INTO T VALUES (2, 'deux')", "INSERT INTO T VALUES (3, 'trois')",
         "INSERT INTO T VALUES (4, 'quatre')"});
    errReinitialise();
    mvtReinitialise();
  }
  // Movement state is cleared again so the next test starts from nothing.
  void TearDown() override { mvtReinitialise(); }

  const std::string rep_ = base.dossier() / "param";
  const std::string appli_ = base.dossier() / "appli";
  testing::ReglagesSauves reglagesSauves_;
};

// The child opens the base itself and initialises movements on the parameter folder. Then, for
// each row of T in ID order, it writes the movement file first and MVTS_OVAN second, and kills
// itself between the two writes at ID 3.
TEST_F(MvtSynchrone, KilledBetweenTheTwoWritesTheFileHoldsTheRowInFlight) {
  testing::Enfant enfant([&] {
    auto db = std::make_shared<db::DataBase>();
    db->typ = db::dialecte::kInconnu;
    db->nom(base.fichier());
    db->resolve(true);
    db->Ouvre();
    mvtInit(rep_, db, "OvTblMvt.Des", "OvTblHst.Des", 1);
    std::int32_t options = db::optexec::kCourant;
    // A forward-only cursor in ID order gives the rows, and so the kill point, a fixed sequence.
    auto rs = db->OpenRecordSet("SELECT * FROM T ORDER BY ID", db::modeouv::kAvantSeul, options);
    for (; !rs->Eof(); rs->MoveNext()) {
      // The table name is padded to eight characters, the width of NOMTBL TEXT(8).
      mvtEcritFichier("T       ", *rs);
      // The crash: after the file, before the table.
      if (rs->valeur(0).enDouble() == 3) std::raise(SIGKILL);
      mvtInsere("T       ", rs->valeur(0).enDouble(), "T");
    }
    return 0;
  });
  // The child must end through the kill: -1 is expected here, not the 0 its body would return.
  EXPECT_EQ(enfant.attend(), -1);

  const auto lus = testing::DecodeurMvt(testing::litFichier(rep_ + "/Ovan.Mvt")).tout();
  // Rows 1, 2 and 3 are in the file: 3 was written just before the kill, and 4 never was.
  ASSERT_EQ(lus.size(), 3u);
  for (std::size_t i = 0; i < lus.size(); ++i) {
    EXPECT_EQ(lus[i].identifiant, static_cast<double>(i + 1));
  }
  const auto lignesMvts = lignes("SELECT IDDOUBLE FROM MVTS_OVAN ORDER BY IDDOUBLE");
  // Only 1 and 2 reach the table, since the insert of 3 would have come after the kill.
  ASSERT_EQ(lignesMvts.size(), 2u);
  EXPECT_EQ(lignesMvts[0][0].enDouble(), 1);
  EXPECT_EQ(lignesMvts[1][0].enDouble(), 2);
}

}  // namespace
}  // namespace regen
