/*
 * Tests the check and repair of a module's annex structure, the global list of annex modules, and
 * the creation of annex tables against a base built in SetUp. SetUp writes the raw tables through
 * a plain connection, closes it, and only then opens the base as a DataBase, so the DataBase reads
 * that schema when it opens. catalogue() turns the live schema into one string per table, and the
 * tests compare those strings before and after anxVerifBase. anxMods() is shared state, so it is
 * freed both before and after each test.
 */
#include "mvt/annexes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/dbtbl.h"
#include "db/provider.h"
#include "platform/texte.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen {
namespace {

using regen::testing::erreurDe;

// A module's base, as the product leaves it before the annex structure is
// verified: the description table "ANXMOD_PSP" without its index nor its tab
// label columns, an annex table made by hand without its keys, and "PSP".
class AnnexesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error state and the module list outlive a test, so both are reset before building the
    // base.
    errReinitialise();
    anxMods().libere();
    auto cnx = base.connecte();
    // CTC_TAB's empty ANXTAB2 hides its TAB_C, and CTC_TAB2's EstTabulR of -1 still counts as
    // tabular. CTC_OLD is not tabular even though it names TAB_Z, and its table already exists
    // without keys.
    for (const char* sql : {
             "CREATE TABLE PSP (idCtc DOUBLE, Nom VARCHAR(30))",
             "CREATE TABLE ANXMOD_PSP (Anx VARCHAR(30), Libelle VARCHAR(50), EstTabulR BIT, "
             "UNIQ BIT, HtEntete INTEGER, ANXTAB VARCHAR(30), HtTab INTEGER, "
             "ANXTAB2 VARCHAR(30), ANXTAB3 VARCHAR(30))",
             "CREATE TABLE CTC_OLD (Remarque VARCHAR(20))",
             "INSERT INTO ANXMOD_PSP VALUES ('CTC_EXT', 'Extension', 0, 1, 120, NULL, NULL, "
             "NULL, NULL)",
             "INSERT INTO ANXMOD_PSP VALUES ('CTC_TAB', 'Abonnements', 1, 0, 80, 'TAB_A', 30, '', "
             "'TAB_C')",
             "INSERT INTO ANXMOD_PSP VALUES ('CTC_TAB2', 'Contrats', -1, 0, 0, 'TAB_X', NULL, "
             "'TAB_Y', NULL)",
             "INSERT INTO ANXMOD_PSP VALUES ('CTC_OLD', 'Ancien', 0, NULL, NULL, 'TAB_Z', NULL, "
             "NULL, NULL)",
         }) {
      cnx->execute(sql);
    }
    // The raw connection is closed before ouvre() so that the DataBase sees the finished tables.
    cnx->ferme();
    ouvre();
  }
  void TearDown() override {
    anxMods().libere();
    db::fermeDb(db);
  }

  void ouvre() {
    db.reset();
    ASSERT_TRUE(db::ouvreDb(db, base.fichier(), -1)) << errCourante.description;
  }
  void rouvre() {
    db::fermeDb(db);
    ouvre();
  }
  void execute(const std::string& sql) { db->ExecuteSQL(sql, 15); }

  // The base as its catalog tells it: for each table, its columns and its
  // indexes with their fields and flags.
  std::map<std::string, std::string> catalogue() {
    // The catalog is refreshed first so that tables created since the base was opened are listed.
    db->catalogue->rafraichit();
    std::map<std::string, std::string> tables;
    for (const db::InfoTable& t : db->catalogue->tables()) {
      std::string s;
      for (const db::InfoChamp& c : db->catalogue->colonnes(t.nom)) {
        // Columns show as "name:type", as in "_idanx_:5 ", with the name lower-cased so that its
        // case never matters.
        s += text::lower(c.nom) + ":" + std::to_string(c.type) + " ";
      }
      std::vector<std::string> index;
      for (const db::InfoIndex& i : db->catalogue->index(t.nom)) {
        std::string champs;
        for (const std::string& c : i.champs)
          champs += (champs.empty() ? "" : ";") + text::lower(c);
        // An index shows as its fields in parentheses, then P if primary and U if unique. A
        // primary unique key on _IdAnx_ reads "(_idanx_)PU".
        index.push_back("(" + champs + ")" + (i.primaire ? "P" : "") + (i.unique ? "U" : ""));
      }
      // Indexes are sorted so that the order the catalog returns them in cannot change the string;
      // table keys are upper-cased for the same reason.
      std::sort(index.begin(), index.end());
      for (const std::string& i : index) s += i + " ";
      tables[text::upper(t.nom)] = s;
    }
    return tables;
  }

  testing::BaseDeTest base;
  std::shared_ptr<db::DataBase> db;
};

TEST_F(AnnexesTest, VerificationCreatesTheMissingStructure) {
  anxVerifBase(*db, "_PSP");
  const std::map<std::string, std::string> tables = catalogue();

  // An annex table gets two type-5 columns: a primary unique key and an indexed parent. A tab
  // table adds a type-3 line number and indexes its parent together with that line.
  const std::string annexe = "_idanx_:5 _idparent_:5 (_idanx_)PU (_idparent_) ";
  const std::string onglet =
      "_idanxtab_:5 _idparent_:5 _noligne_:3 (_idanxtab_)PU "
      "(_idparent_;_noligne_) ";
  struct Cas {
    std::string table, attendu;
  };
  const std::vector<Cas> cas = {
      {"CTC_EXT", annexe},
      {"CTC_TAB", annexe},
      {"TAB_A", onglet},
      {"CTC_TAB2", annexe},
      {"TAB_X", onglet},
      {"TAB_Y", onglet},
      // A table of SQLite takes a primary key only when it is created.
      {"CTC_OLD", "remarque:202 _idanx_:5 _idparent_:5 (_idanx_)U (_idparent_) "},
  };
  for (const Cas& c : cas) {
    ASSERT_TRUE(tables.contains(c.table)) << c.table;
    EXPECT_EQ(tables.at(c.table), c.attendu) << c.table;
  }
  // Behind an empty tab column, and for a module that is not tabular, no tab table.
  EXPECT_FALSE(tables.contains("TAB_C"));
  EXPECT_FALSE(tables.contains("TAB_Z"));

  const std::string description = tables.at("ANXMOD_PSP");
  // The description table must gain the label and height columns for up to three tabs, except a
  // third height, plus an index on anx.
  for (const char* colonne : {"libtab:", "httab1:", "libtab2:", "httab2:", "libtab3:"}) {
    EXPECT_NE(description.find(colonne), std::string::npos) << colonne << " in " << description;
  }
  EXPECT_NE(description.find("(anx)"), std::string::npos) << description;
  EXPECT_EQ(description.find("httab3:"), std::string::npos) << description;
}

TEST_F(AnnexesTest, KeysAreEnforced) {
  anxVerifBase(*db, "_PSP");
  // Two rows may share parent 10, but a second _IdAnx_ of 1 is refused as a duplicate.
  execute("INSERT INTO CTC_EXT (_IdAnx_, _IdParent_) VALUES (1, 10)");
  execute("INSERT INTO CTC_EXT (_IdAnx_, _IdParent_) VALUES (2, 10)");
  const auto e =
      erreurDe([&] { execute("INSERT INTO CTC_EXT (_IdAnx_, _IdParent_) VALUES (1, 11)"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->numero(), errnum::kDoublon);
  // Anx is unique too once the structure is verified: a second CTC_EXT row is refused.
  const auto a = erreurDe([&] { execute("INSERT INTO ANXMOD_PSP (Anx) VALUES ('CTC_EXT')"); });
  ASSERT_TRUE(a);
  EXPECT_EQ(a->numero(), errnum::kDoublon);
}

// Verification must be idempotent, both on the same open base and after reopening it.
TEST_F(AnnexesTest, OpeningTwiceCreatesNothingMore) {
  anxVerifBase(*db, "_PSP");
  rouvre();
  const std::map<std::string, std::string> avant = catalogue();
  anxVerifBase(*db, "_PSP");
  EXPECT_EQ(catalogue(), avant);
  rouvre();
  anxVerifBase(*db, "_PSP");
  EXPECT_EQ(catalogue(), avant);
}

TEST_F(AnnexesTest, SkippingTheStructureLeavesTheDescriptionTableAlone) {
  const std::string avant = catalogue().at("ANXMOD_PSP");
  // With the third argument true, the description table keeps its columns, yet the tab tables are
  // still created.
  anxVerifBase(*db, "_PSP", true);
  const std::map<std::string, std::string> apres = catalogue();
  EXPECT_EQ(apres.at("ANXMOD_PSP"), avant);
  EXPECT_TRUE(apres.contains("TAB_Y"));
}

TEST_F(AnnexesTest, BaseWithoutDescriptionTable) {
  const std::map<std::string, std::string> avant = catalogue();
  // With an empty suffix there is no description table: nothing is created, and bit 1024 of
  // ovanDbCharge() is set.
  anxVerifBase(*db, "");
  EXPECT_EQ(catalogue(), avant);
  EXPECT_NE(db->ovanDbCharge() & 1024, 0);

  anxMods().chargeListe(*db, anxTableDescription("_PSP"));
  ASSERT_EQ(anxMods().nb(), 4);
  anxMods().chargeListe(*db, anxTableDescription(""));
  EXPECT_EQ(anxMods().nb(), 0);
}

// The prospect table is rebuilt without idCtc and the base reopened, so that verification sees the
// changed schema.
TEST_F(AnnexesTest, ProspectTableMustHaveItsContactColumn) {
  execute("DROP TABLE PSP");
  execute("CREATE TABLE PSP (Nom VARCHAR(30))");
  rouvre();
  const auto e = erreurDe([&] { anxVerifBase(*db, "_PSP"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->numero(), errnum::kMessage);
  EXPECT_EQ(e->description(), "Champ idCtc inexistant sur la table PSP\r\n lancer niveleur");
}

TEST_F(AnnexesTest, ListOfModules) {
  anxVerifBase(*db, "_PSP");
  execute(
      "UPDATE ANXMOD_PSP SET LIBTAB='Onglet X', HtTab1=40, LIBTAB2='Onglet Y' "
      "WHERE Anx='CTC_TAB2'");
  execute("UPDATE ANXMOD_PSP SET LIBTAB='Onglet A', LIBTAB3='Jamais lu' WHERE Anx='CTC_TAB'");
  anxMods().chargeListe(*db, anxTableDescription("_PSP"));

  struct Onglet {
    std::string table, libelle;
    std::int32_t hauteur;
  };
  struct Attendu {
    std::string anx, libelle;
    bool tabulaire;
    db::Valeur uniq, htEntete;
    std::vector<Onglet> onglets;
  };
  // The modules come out ordered by Libelle (Abonnements, Ancien, Contrats, Extension), numbered
  // from 1. The tab heights are shifted: HtTab gives the first tab's height and HtTab1 the
  // second's, and a NULL height reads 0. CTC_TAB stops at its empty second tab, so 'Jamais lu' is
  // never read. UNIQ 1 reads as -1, and NULL stays an empty Valeur.
  const std::vector<Attendu> attendus = {
      {"CTC_TAB", "Abonnements", true, 0, 80, {{"TAB_A", "Onglet A", 30}}},
      {"CTC_OLD", "Ancien", false, db::Valeur(), db::Valeur(), {}},
      {"CTC_TAB2", "Contrats", true, 0, 0, {{"TAB_X", "Onglet X", 0}, {"TAB_Y", "Onglet Y", 40}}},
      {"CTC_EXT", "Extension", false, -1, 120, {}},
  };
  ASSERT_EQ(anxMods().nb(), static_cast<int>(attendus.size()));
  for (std::size_t i = 0; i < attendus.size(); ++i) {
    const Attendu& a = attendus[i];
    const std::shared_ptr<cAnxMod> m = anxMods().mdl(static_cast<int>(i) + 1);
    SCOPED_TRACE(a.anx);
    EXPECT_EQ(m->anx, a.anx);
    EXPECT_EQ(m->libelle, a.libelle);
    EXPECT_EQ(m->estTabulaire, a.tabulaire);
    EXPECT_EQ(m->uniq, a.uniq);
    EXPECT_EQ(m->htEntete, a.htEntete);
    ASSERT_EQ(m->NbAnxTab(), static_cast<int>(a.onglets.size()));
    for (std::size_t k = 0; k < a.onglets.size(); ++k) {
      const int n = static_cast<int>(k) + 1;
      EXPECT_EQ(m->AnxTab(n), a.onglets[k].table);
      EXPECT_EQ(m->LibTab(n), a.onglets[k].libelle);
      EXPECT_EQ(m->HtTab(n), a.onglets[k].hauteur);
    }
  }
  // No() ignores surrounding spaces and case and returns the 1-based position, or 0 for an unknown
  // name. A position past the count raises error 9.
  EXPECT_EQ(anxMods().No(" ctc_tab2 "), 3);
  EXPECT_EQ(anxMods().No("AUTRE"), 0);
  const auto e = erreurDe([] { anxMods().mdl(5); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->numero(), 9);
}

TEST_F(AnnexesTest, ReloadingOneModuleReplacesItsEntry) {
  anxMods().chargeListe(*db, anxTableDescription("_PSP"));
  execute("UPDATE ANXMOD_PSP SET Libelle='Extension revue' WHERE Anx='CTC_EXT'");
  execute("INSERT INTO ANXMOD_PSP (Anx, Libelle, EstTabulR) VALUES ('CTC_NEW', 'Nouveau', 0)");

  // Reloading a name already listed replaces its entry in place at position 4.
  anxMods().chargeListe(*db, anxTableDescription("_PSP"), "CTC_EXT");
  ASSERT_EQ(anxMods().nb(), 4);
  EXPECT_EQ(anxMods().mdl(4)->libelle, "Extension revue");

  // A name not yet listed is appended, taking the count to 5.
  anxMods().chargeListe(*db, anxTableDescription("_PSP"), "CTC_NEW");
  ASSERT_EQ(anxMods().nb(), 5);
  EXPECT_EQ(anxMods().mdl(5)->anx, "CTC_NEW");

  // A name holding a quote is a plain value.
  anxMods().chargeListe(*db, anxTableDescription("_PSP"), "X' OR 'a'='a");
  EXPECT_EQ(anxMods().nb(), 5);
}

TEST_F(AnnexesTest, CreatedTablesAreDescribed) {
  anxCreeTable(*db, "ANX_UN");
  anxCreeTableTab(*db, "ANX_TAB");
  // Reopening makes the DataBase read the new tables' descriptions. The lookup of "anx_tab" in
  // lower case shows that trouveTbl ignores case.
  rouvre();
  const db::DbTbl* un = db->trouveTbl("ANX_UN");
  ASSERT_NE(un, nullptr);
  EXPECT_EQ(un->idtS(";"), "_idanx_");
  const db::DbTbl* tab = db->trouveTbl("anx_tab");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->idtS(";"), "_idanxtab_");
  ASSERT_NE(tab->ListeIdx("_IdParent_"), nullptr);
  EXPECT_EQ(tab->ListeIdx("_IdParent_")->SFld(), "_idparent_;_noligne_");
}

}  // namespace
}  // namespace regen
