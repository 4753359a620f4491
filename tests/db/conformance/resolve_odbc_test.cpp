// An ODBC description names its base with the driver's keyword "Database"
// when it lacks the dialect's own key: the base is found, and its identity
// and connection string are those of that name.
#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

// Each case's description has no key of the dialect's own except the last two. The base's name
// must come from "Database" however it is spelt, for example "DATABASE", and cleNom keeps that
// spelling.
TEST(ResolveOdbc, TheDriversDatabaseKeywordNamesTheBase) {
  struct Cas {
    const char* description;
    std::int32_t typ;
    const char* nomBase;
    const char* cleNom;
  };
  const Cas cas[] = {
      {"Driver=/usr/lib/odbc/libsqlite3odbc.so;Database=/tmp/b/base.db;Ovan Provider=0", 0,
       "/tmp/b/base.db", "Database"},
      {"DSN=ventes;DATABASE=/tmp/v.db;Ovan Provider=4", 4, "/tmp/v.db", "DATABASE"},
      {"Driver=FreeTDS;Server=srv;Database=compta;Uid=u;Pwd=p;Ovan Provider=1", 1, "compta",
       "Database"},
      {"Driver=libmaodbc.so;Socket=/tmp/s;Database=regen;Ovan Provider=3", 3, "regen", "Database"},
      // The dialect's own key, or a positional name, still comes first.
      {"Driver=FreeTDS;Initial Catalog=cat;Database=autre;Ovan Provider=1", 1, "cat",
       "Initial Catalog"},
      {"/tmp/p.mdb;Driver=x;Database=/tmp/autre.db", -1, "/tmp/p.mdb", "Data Source"},
  };
  for (const Cas& c : cas) {
    DataBase db;
    // typ starts as kInconnu so that resolve must work the dialect out from the description
    // itself.
    db.typ = dialecte::kInconnu;
    db.nom(c.description);
    // resolve(false) answers whether the name was found, and this test only needs it to be true.
    ASSERT_TRUE(db.resolve(false)) << c.description;
    EXPECT_EQ(db.nomSeul(), c.nomBase) << c.description;
    EXPECT_EQ(db.cleNom, c.cleNom) << c.description;
    EXPECT_EQ(db.nomComplet, c.nomBase) << c.description;
  }
}

// "Database" alone is not enough without a Driver key, even when Ovan Provider gives the dialect.
// A Driver with neither key nor Database is refused as well.
TEST(ResolveOdbc, ADescriptionWithoutDriverStillNeedsTheDialectsKey) {
  for (const char* description :
       {"Database=/tmp/b.db;Ovan Provider=0", "Provider=sqloledb;Database=compta",
        "Driver=x;Server=s;Ovan Provider=1"}) {
    DataBase db;
    db.typ = dialecte::kInconnu;
    db.nom(description);
    try {
      // resolve(true) raises the "Nom Introuvable" RunError instead of answering false.
      db.resolve(true);
      ADD_FAILURE() << description << " resolved to " << db.nomSeul();
    } catch (const RunError& e) {
      EXPECT_EQ(e.description(), "Nom Introuvable") << description;
    }
  }
}

TEST(ResolveOdbc, TheFileBaseOfAnOdbcDescriptionIsMadeAbsoluteForTheDriver) {
  DataBase db;
  db.typ = dialecte::kInconnu;
  db.nom("Driver=/usr/lib/odbc/libsqlite3odbc.so;Database=sous/base.db;Ovan Provider=0");
  ASSERT_TRUE(db.resolve(false));
  // The relative "sous/base.db" is made absolute in nomComplet.
  EXPECT_TRUE(db.nomComplet.starts_with("/")) << db.nomComplet;
  EXPECT_TRUE(db.nomComplet.ends_with("/sous/base.db")) << db.nomComplet;
  // kAbsolu makes the connection string carry that absolute path after "Database=".
  const std::string chaine = db.nom(optnom::kChaine | optnom::kConnexion | optnom::kAbsolu);
  EXPECT_NE(chaine.find("Database=" + db.nomComplet), std::string::npos) << chaine;
}

}  // namespace
}  // namespace regen::db
