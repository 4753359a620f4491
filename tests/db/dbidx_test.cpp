/*
 * Tests DbIdx: parsing a semicolon-separated field list with sense signs, the primary and unique
 * flags, field lookup, and checking names against a DbTbl. It also tests the DDL helpers
 * ddlCreeIndex, nomIdxPhysique and nomIdxDescription in each dialect. Failures of a checked Init
 * are read from errCourante, which errVide resets before each case that inspects it.
 */
#include "db/dbidx.h"

#include <gtest/gtest.h>

#include <string>

#include "db/dbtbl.h"
#include "db/provider.h"
#include "db/ssql.h"
#include "support/erreurs.h"

namespace regen::db {
namespace {

TEST(DbIdxTest, SignsGiveTheSenseAndNamesAreStoredInLowerCase) {
  DbIdx idx;
  // The index name is trimmed and upper-cased. Each element of the list is trimmed, has its sign
  // taken off and is lower-cased. A leading '-' gives kDecroissant; '+' or no sign gives
  // kCroissant. SFld rebuilds the list, writing '-' only before descending fields.
  ASSERT_TRUE(idx.Init(nullptr, " cle ", " -Nom ;+Prenom;VILLE ", false, true));
  EXPECT_EQ(idx.nom(), "CLE");
  ASSERT_EQ(idx.NbFld(), 3);
  EXPECT_EQ(idx.NomFld(0), "nom");
  EXPECT_EQ(idx.SensFld(0), kDecroissant);
  EXPECT_EQ(idx.NomFld(1), "prenom");
  EXPECT_EQ(idx.SensFld(1), kCroissant);
  EXPECT_EQ(idx.NomFld(2), "ville");
  EXPECT_EQ(idx.SensFld(2), kCroissant);
  EXPECT_EQ(idx.SFld(), "-nom;prenom;ville");
  // Positions outside the list answer an empty name and a sense of 0 instead of failing.
  EXPECT_EQ(idx.NomFld(3), "");
  EXPECT_EQ(idx.SensFld(-1), 0);
}

TEST(DbIdxTest, EmptyElementsOfTheListAreIgnored) {
  DbIdx idx;
  // Empty elements between or after semicolons are dropped rather than kept as blank fields.
  ASSERT_TRUE(idx.Init(nullptr, "i", "a;;b;", false, false));
  EXPECT_EQ(idx.SFld(), "a;b");
}

TEST(DbIdxTest, PrimaryOnlyWhenAlsoUnique) {
  DbIdx idx;
  // Asking for primary without unique leaves both flags false; only the pair true, true sets them.
  idx.Init(nullptr, "pk", "a", true, false);
  EXPECT_FALSE(idx.Primary());
  EXPECT_FALSE(idx.Unique());
  idx.Init(nullptr, "pk", "a", true, true);
  EXPECT_TRUE(idx.Primary());
  EXPECT_TRUE(idx.Unique());
}

TEST(DbIdxTest, TrouveFldComparesWithoutRegardToCase) {
  DbIdx idx;
  // trouveFld trims the argument and compares it without regard to case against the stored names,
  // which carry no sign, so "NO" finds "-no" at 1. A name matching no field gives -1.
  idx.Init(nullptr, "i", "table;-no", true, true);
  EXPECT_EQ(idx.trouveFld("NO"), 1);
  EXPECT_EQ(idx.trouveFld(" Table "), 0);
  EXPECT_EQ(idx.trouveFld("nom"), -1);
}

TEST(DbIdxTest, CheckedFieldsMustExistInTheTable) {
  DbTbl t;
  t.Init(nullptr, "CTC");
  t.AddFld("id", ado::adDouble, 8);
  t.AddFld("nom", ado::adVarWChar, 30);

  errVide(errCourante);
  DbIdx idx;
  // With kVerifieChamps every name must be a field of the table, whatever its case or sign. A
  // missing name makes Init return false and sets kChampAbsent with a message naming it.
  EXPECT_TRUE(idx.Init(&t, "i", "ID;-Nom", false, false, optidx::kVerifieChamps));
  EXPECT_EQ(errCourante.numero, 0);

  EXPECT_FALSE(idx.Init(&t, "i", "id;ville", false, false, optidx::kVerifieChamps));
  EXPECT_EQ(errCourante.numero, errnum::kChampAbsent);
  EXPECT_EQ(errCourante.description, "Le champ ville n'existe pas");

  errVide(errCourante);
  // Adding kSauteAbsent drops the missing name instead of failing, so "ville" disappears from
  // SFld.
  EXPECT_TRUE(idx.Init(&t, "i", "id;ville;nom", false, false,
                       optidx::kVerifieChamps | optidx::kSauteAbsent));
  EXPECT_EQ(idx.SFld(), "id;nom");
  EXPECT_EQ(errCourante.numero, 0);

  EXPECT_TRUE(idx.Init(&t, "i", "ville", false, false)) << "without the check, any name";
}

struct CasIndex {
  std::int32_t dialecte;
  const char* proprietaire;
  bool primaire;
  bool unique;
  const char* attendu;
};

TEST(DbIdxTest, IndexStatementOfEveryDialect) {
  // A primary key becomes ALTER TABLE ADD CONSTRAINT on SQL Server and Oracle, and an unnamed ADD
  // PRIMARY KEY on MySql. On Access it is a CREATE UNIQUE INDEX named "table.index". An Oracle
  // owner prefixes both the index and the table, and the Oracle primary key leaves out DESC. All
  // names are upper-cased.
  const CasIndex cas[] = {
      {dialecte::kSqlServer, "", false, false, "CREATE INDEX [DT] ON [MVT] ([DT], [NO] DESC)"},
      {dialecte::kSqlServer, "", false, true,
       "CREATE UNIQUE INDEX [DT] ON [MVT] ([DT], [NO] DESC)"},
      {dialecte::kSqlServer, "", true, true,
       "ALTER TABLE [MVT] ADD CONSTRAINT [DT] PRIMARY KEY ([DT], [NO] DESC)"},
      {dialecte::kMySql, "", false, true, "CREATE UNIQUE INDEX `DT` ON `MVT` (`DT`, `NO` DESC)"},
      {dialecte::kMySql, "", true, true, "ALTER TABLE `MVT` ADD PRIMARY KEY (`DT`, `NO` DESC)"},
      {dialecte::kOracle, "", false, false, "CREATE INDEX \"DT\" ON \"MVT\" (\"DT\", \"NO\" DESC)"},
      {dialecte::kOracle, "SCOTT", false, false,
       "CREATE INDEX \"SCOTT\".\"DT\" ON \"SCOTT\".\"MVT\" (\"DT\", \"NO\" DESC)"},
      {dialecte::kOracle, "SCOTT", true, true,
       "ALTER TABLE \"SCOTT\".\"MVT\" ADD CONSTRAINT \"DT\" PRIMARY KEY (\"DT\", \"NO\")"},
      {dialecte::kAccess, "", false, false, "CREATE INDEX [MVT.DT] ON [MVT] ([DT], [NO] DESC)"},
      {dialecte::kAccess, "", true, true,
       "CREATE UNIQUE INDEX [MVT.DT] ON [MVT] ([DT], [NO] DESC)"},
  };
  for (const CasIndex& c : cas) {
    DbIdx idx;
    idx.Init(nullptr, "dt", "dt;-no", c.primaire, c.unique);
    EXPECT_EQ(ddlCreeIndex(c.dialecte, "MVT", c.proprietaire, idx), c.attendu)
        << "dialect " << c.dialecte << " primary " << c.primaire << " unique " << c.unique;
  }
}

TEST(DbIdxTest, IndexNamesWithQuotesCannotEscapeTheirQuoting) {
  DbIdx idx;
  // The closing bracket inside the name is doubled, so the whole text stays one bracket-quoted,
  // upper-cased name.
  idx.Init(nullptr, "x]; DROP TABLE t; --", "a", false, false);
  EXPECT_EQ(ddlCreeIndex(dialecte::kSqlServer, "T", "", idx),
            "CREATE INDEX [X]]; DROP TABLE T; --] ON [T] ([A])");
}

TEST(DbIdxTest, SqliteIndexNamesCarryTheirTable) {
  // nomIdxPhysique prefixes "table." only on Access and kMobile. nomIdxDescription strips that
  // prefix, case-insensitively, only when it is exactly this table's name. Other prefixes, names
  // without a dot and every name on MySql come back unchanged.
  EXPECT_EQ(nomIdxPhysique(dialecte::kAccess, "ANX1", "_IDANX_"), "ANX1._IDANX_");
  EXPECT_EQ(nomIdxPhysique(dialecte::kMobile, "ANX1", "_IDANX_"), "ANX1._IDANX_");
  EXPECT_EQ(nomIdxPhysique(dialecte::kSqlServer, "ANX1", "_IDANX_"), "_IDANX_");

  EXPECT_EQ(nomIdxDescription(dialecte::kAccess, "ANX1", "anx1._IDANX_"), "_IDANX_");
  EXPECT_EQ(nomIdxDescription(dialecte::kAccess, "ANX1", "ANX12._IDANX_"), "ANX12._IDANX_")
      << "another table's prefix stays";
  EXPECT_EQ(nomIdxDescription(dialecte::kAccess, "ANX1", "PrimaryKey"), "PrimaryKey");
  EXPECT_EQ(nomIdxDescription(dialecte::kMySql, "ANX1", "ANX1.X"), "ANX1.X");
}

}  // namespace
}  // namespace regen::db
