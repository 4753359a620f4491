// Conformance: opening, closing and reopening a base through the registry of
// open bases, on every target.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "platform/texte.h"
#include "support/conformance.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

using db::DataBase;

// Runs once per conformance target, registered by REGEN_CONFORMANCE at the end of the file.
class ConnexionConformance : public ConformanceTest {};

TEST_P(ConnexionConformance, OpensWithTheDialectOfItsDescription) {
  auto db = ouvre();
  EXPECT_EQ(db->typ, cible().dialecte());
  ASSERT_NE(db->Connection(), nullptr);
  EXPECT_TRUE(db->Connection()->estOuverte());
  EXPECT_NE(db->catalogue, nullptr);
  EXPECT_FALSE(db->nomSeul().empty());
  EXPECT_TRUE(db->AvecMvt());
  // The dictionary tables are there after the first opening.
  EXPECT_TRUE(db->dicoPresent());
  for (const std::string_view dico : {db::kTblOvan, db::kFldOvan, db::kIdxOvan}) {
    EXPECT_TRUE(db->ExisteTbl(dico, true)) << dico;
  }
}

TEST_P(ConnexionConformance, ThePasswordNeverShowsInTheConnectionString) {
  auto db = ouvre();
  const std::string pwd = db->Pwd();
  const std::string chaine = db->ConnectionString();
  EXPECT_FALSE(chaine.empty());
  // An empty password would be found in any string, so the check applies only when one is set.
  if (!pwd.empty()) {
    EXPECT_EQ(chaine.find(pwd), std::string::npos);
    EXPECT_EQ(db->nom(db::optnom::kChaine | db::optnom::kConnexion).find(pwd), std::string::npos);
  }
}

TEST_P(ConnexionConformance, TheSameDescriptionSharesOneBase) {
  auto a = ouvre();
  auto b = ouvre();
  // Opening the same description twice must give the same shared object, not a second one.
  EXPECT_EQ(a.get(), b.get());
  // trouveDb must give the same number, 1 or more, whether the base is looked up by full name or
  // by pointer.
  EXPECT_EQ(db::trouveDb(a->nomComplet), db::trouveDb("", a.get()));
  EXPECT_GE(db::trouveDb(a->nomComplet), 1);
}

TEST_P(ConnexionConformance, WhatIsWrittenIsReadAfterClosingAndOpeningAgain) {
  auto db = ouvre();
  const std::string table = t("CLI");
  db->ExecuteSQL("CREATE TABLE [" + table + "] ([ID] INTEGER, [NOM] VARCHAR(20))", 15);
  db->ExecuteSQL("INSERT INTO [" + table + "] ([ID], [NOM]) VALUES (1, 'Élodie')", 15);
  DataBase* avant = db.get();
  db = rouvre(db);
  // rouvre gives a different object, so the row read next must come from the base, not from
  // memory.
  EXPECT_NE(db.get(), avant);
  EXPECT_EQ(valeur(*db, "SELECT [NOM] FROM [" + table + "] WHERE [ID] = 1"), "Élodie");
  EXPECT_NE(db->trouveTbl(table), nullptr);
}

TEST_P(ConnexionConformance, ACloseBaseRefusesStatementsUntilItReconnects) {
  auto db = ouvre();
  const std::string table = t("CLI");
  db->ExecuteSQL("CREATE TABLE [" + table + "] ([ID] INTEGER)", 15);
  db->ExecuteSQL("INSERT INTO [" + table + "] ([ID]) VALUES (7)", 15);
  db = rouvre(db);
  ASSERT_NE(db->trouveTbl(table), nullptr);

  // fermeMomently keeps the table list for reouvre.
  db->fermeMomently();
  // fermeMomently drops the connection, so the next statement must raise RunError.
  EXPECT_EQ(db->Connection(), nullptr);
  EXPECT_THROW(db->ExecuteSQL("DELETE FROM [" + table + "]", 15), RunError);
  db->reouvre();
  EXPECT_NE(db->trouveTbl(table), nullptr);
  EXPECT_EQ(valeur(*db, "SELECT [ID] FROM [" + table + "]"), "7");

  // ferme empties it; reouvre does not load it again.
  db->ferme();
  // After ferme the table list is empty and stays empty through reouvre, yet statements still
  // reach the table.
  EXPECT_EQ(db->nbTbl(), 0);
  std::int32_t options = 15;
  try {
    db->OpenRecordSet("SELECT * FROM [" + table + "]", 0, options);
    ADD_FAILURE() << "a closed base opened a record set";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 3709);
  }
  db->reouvre();
  EXPECT_EQ(db->nbTbl(), 0);
  EXPECT_EQ(valeur(*db, "SELECT [ID] FROM [" + table + "]"), "7");
}

TEST_P(ConnexionConformance, AWrongDescriptionFailsToOpenAndLeavesNothingRegistered) {
  // Counting before the attempt shows that a failed open leaves no entry in the registry.
  const int avant = db::nbBasesOuvertes();
  std::shared_ptr<DataBase> db;
  EXPECT_FALSE(db::ouvreDb(db, base().descriptionAbsente(), db::dialecte::kInconnu));
  EXPECT_EQ(db, nullptr);
  EXPECT_NE(errCourante.numero, 0);
  EXPECT_EQ(db::nbBasesOuvertes(), avant);
}

REGEN_CONFORMANCE(ConnexionConformance);

}  // namespace
}  // namespace regen::testing
