// The table list of a base shared with other programs: a table that another
// user drops while the list loads is left out, and the base still opens;
// any other failure to read a table still ends the opening.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/dbtbl.h"
#include "db/provider.h"
#include "db/providers/sqlite/factory.h"
#include "platform/texte.h"
#include "support/db_fixture.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

// A SQLite connection whose catalog lists the table FANTOME until its fields
// or indexes are asked for (another user drops it in between), and which
// cannot read the fields of the table CASSEE.
class ConnexionPartagee : public db::Connexion {
 public:
  explicit ConnexionPartagee(std::unique_ptr<db::Connexion> vraie) : vraie_(std::move(vraie)) {}

  std::string nomProvider() const override { return vraie_->nomProvider(); }
  void ouvre(const db::ParamsConnexion& p) override { vraie_->ouvre(p); }
  void ferme() override { vraie_->ferme(); }
  bool estOuverte() const override { return vraie_->estOuverte(); }
  std::int64_t execute(std::string_view sql) override { return vraie_->execute(sql); }
  std::unique_ptr<db::Curseur> lit(std::string_view sql) override { return vraie_->lit(sql); }
  std::unique_ptr<db::InstructionPreparee> prepare(std::string_view sql) override {
    return vraie_->prepare(sql);
  }
  void debutTransaction() override { vraie_->debutTransaction(); }
  void valideTransaction() override { vraie_->valideTransaction(); }
  void annuleTransaction() override { vraie_->annuleTransaction(); }
  void delaiCommande(std::int32_t secondes) override { vraie_->delaiCommande(secondes); }
  std::vector<db::InfoTable> tables() override {
    std::vector<db::InfoTable> liste = vraie_->tables();
    if (fantomePresent) liste.push_back({"FANTOME", "TABLE", ""});
    return liste;
  }
  std::vector<db::InfoChamp> colonnes(std::string_view table) override {
    if (text::equalsNoCase(table, "FANTOME")) fantomePresent = false;
    if (text::equalsNoCase(table, "CASSEE")) raiseError(3251, "Lecture des colonnes refusée");
    return vraie_->colonnes(table);
  }
  std::vector<db::InfoIndex> index(std::string_view table) override {
    if (text::equalsNoCase(table, "FANTOME")) fantomePresent = false;
    return vraie_->index(table);
  }
  const std::vector<db::ErreurProvider>& erreurs() const override { return vraie_->erreurs(); }
  void effaceErreurs() override { vraie_->effaceErreurs(); }

  static inline bool fantomePresent = true;

 private:
  std::unique_ptr<db::Connexion> vraie_;
};

class ListeTblConcurrente : public ::testing::Test {
 protected:
  void SetUp() override {
    errReinitialise();
    ConnexionPartagee::fantomePresent = true;
    base.connecte()->execute("CREATE TABLE [CLI] ([ID] INTEGER PRIMARY KEY, [NOM] VARCHAR(20))");
    db::enregistreProvider(
        "sqlite", [] { return std::make_unique<ConnexionPartagee>(db::sqlite::fabrique()()); });
  }
  void TearDown() override {
    db::fermeDb(db);
    db::enregistreProvider("sqlite", db::sqlite::fabrique());
  }

  BaseDeTest base;
  std::shared_ptr<db::DataBase> db;
};

TEST_F(ListeTblConcurrente, ATableDroppedWhileTheListLoadsIsLeftOut) {
  ASSERT_TRUE(db::ouvreDb(db, base.fichier(), db::dialecte::kInconnu)) << errCourante.description;
  EXPECT_FALSE(ConnexionPartagee::fantomePresent);
  EXPECT_EQ(db->trouveTbl("FANTOME"), nullptr);
  ASSERT_NE(db->trouveTbl("CLI"), nullptr);
  EXPECT_EQ(db->trouveTbl("CLI")->idtS(";"), "id");
  EXPECT_EQ(errCourante.numero, 0) << errCourante.description;
}

TEST_F(ListeTblConcurrente, ATableThatCannotBeReadStillEndsTheOpening) {
  base.connecte()->execute("CREATE TABLE [CASSEE] ([ID] INTEGER)");
  EXPECT_FALSE(db::ouvreDb(db, base.fichier(), db::dialecte::kInconnu));
  EXPECT_EQ(db, nullptr);
  EXPECT_NE(errCourante.description.find("ChargeListeTbl"), std::string::npos)
      << errCourante.description;
  EXPECT_NE(errCourante.description.find("Lecture des colonnes refusée"), std::string::npos)
      << errCourante.description;
}

}  // namespace
}  // namespace regen::testing
