#include "db/dbfld.h"

#include <gtest/gtest.h>

#include <string>

#include "db/provider.h"
#include "db/ssql.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

struct CasType {
  std::int32_t donne;
  std::int32_t lg;
  std::int32_t stocke;
  std::int32_t lgStockee;
};

TEST(DbFldTest, NormalisesTheGivenTypeAndKeepsTheLengthOfTextsAndDoubles) {
  const CasType cas[] = {
      {2, 2, 2, 0},        {3, 4, 3, 0},        {4, 4, 4, 0},       {5, 15, 5, 15},
      {6, 8, 6, 0},        {7, 8, 7, 0},        {11, 1, 11, 0},     {17, 1, 17, 0},
      {131, 15, 131, 0},   {203, 0, 203, 0},    {205, 0, 205, 0},   {16, 1, 17, 0},
      {128, 10, 205, 0},   {129, 10, 130, 10},  {130, 8, 130, 8},   {133, 0, 7, 0},
      {135, 0, 7, 0},      {139, 8, 5, 8},      {200, 30, 202, 30}, {200, 1999, 202, 1999},
      {200, 2000, 203, 0}, {202, 2000, 203, 0}, {202, 50, 202, 50}, {201, 0, 203, 0},
  };
  for (const CasType& c : cas) {
    DbFld f;
    f.Init(nullptr, "champ", c.donne, c.lg, 0);
    EXPECT_EQ(f.typ(), c.stocke) << "type " << c.donne << " length " << c.lg;
    EXPECT_EQ(f.Lg(), c.lgStockee) << "type " << c.donne << " length " << c.lg;
  }
}

struct CasLecture {
  std::int32_t typ;
  std::int32_t lg;
  std::int32_t lgSais;
  std::int32_t lgAffMax;
  bool numerique;
  bool texte;
  std::int32_t pourVue;
};

TEST(DbFldTest, DerivedReadingsFollowTheType) {
  const CasLecture cas[] = {
      {2, 0, 5, 6, true, false, 2},        {3, 0, 15, 25, true, false, 3},
      {4, 0, 15, 25, true, false, 4},      {5, 15, 15, 25, true, false, 5},
      {6, 0, 15, 25, true, false, 6},      {7, 0, 10, 10, false, false, 7},
      {11, 0, 1, 1, false, false, 11},     {17, 0, 3, 3, true, false, 17},
      {131, 0, 0, 0, true, false, 131},    {203, 0, 0, 0, false, true, 203},
      {202, 30, 30, 30, false, true, 202}, {130, 8, 8, 8, false, true, 202},
      {205, 0, 0, 0, false, false, 205},
  };
  for (const CasLecture& c : cas) {
    DbFld f;
    f.Init(nullptr, "champ", c.typ, c.lg, 0);
    EXPECT_EQ(f.LgSais(), c.lgSais) << "type " << c.typ;
    EXPECT_EQ(f.LgAffMax(), c.lgAffMax) << "type " << c.typ;
    EXPECT_EQ(f.estNumerique(), c.numerique) << "type " << c.typ;
    EXPECT_EQ(f.estText(), c.texte) << "type " << c.typ;
    EXPECT_EQ(f.typPourVue(), c.pourVue) << "type " << c.typ;
  }
}

TEST(DbFldTest, TypToIdtThreeMakesADoubleOfLengthFifteenAndOtherValuesNothing) {
  DbFld f;
  f.Init(nullptr, "id", ado::adInteger, 4, 0, infofld::kCompteur);
  f.typToIdt(2);
  EXPECT_EQ(f.typ(), ado::adInteger);
  f.typToIdt(3);
  EXPECT_EQ(f.typ(), ado::adDouble);
  EXPECT_EQ(f.Lg(), 15);
}

TEST(DbFldTest, NameIsTrimmedAndLowerCasedWithAccentedLetters) {
  DbFld f;
  f.Init(nullptr, "  ÉTAT Client ", ado::adVarWChar, 20, 3, infofld::kCompteur);
  EXPECT_EQ(f.nom(), "état client");
  EXPECT_EQ(f.No(), 3);
  EXPECT_TRUE(f.EstCpt());
  EXPECT_EQ(f.info, infofld::kCompteur);
}

TEST(DbFldTest, InfoChangeMarksTheFieldOnlyWhenASavedBitChanges) {
  DbFld f;
  f.Init(nullptr, "a", ado::adDouble, 8, 1);
  EXPECT_EQ(f.infoChange(infofld::kIdentifiant, 0), 0);
  EXPECT_EQ(f.info & infofld::kChange, 0);
  EXPECT_EQ(f.infoChange(infofld::kIdtPrimaire, 0), 128);
  EXPECT_NE(f.info & infofld::kChange, 0);
  f.info &= ~infofld::kChange;
  EXPECT_EQ(f.infoChange(infofld::kIdtPrimaire, 0), 0) << "already set: no change";
  EXPECT_EQ(f.infoChange(0, infofld::kIdtPrimaire), 128);
}

TEST(DbFldTest, IdentifierCapableTypesDependOnTheDialect) {
  struct Cas {
    std::int32_t dialecte, typ, lg, attendu;
  };
  const Cas cas[] = {
      {dialecte::kAccess, 5, 8, 2},    {dialecte::kAccess, 131, 15, 0},
      {dialecte::kOracle, 131, 0, 2},  {dialecte::kOracle, 139, 0, 2},
      {dialecte::kMySql, 131, 15, 2},  {dialecte::kMySql, 131, 10, 0},
      {dialecte::kSqlServer, 3, 4, 0}, {dialecte::kSqlServer, 5, 8, 2},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(isIdtSD(c.dialecte, c.typ, c.lg), c.attendu)
        << "dialect " << c.dialecte << " type " << c.typ << " length " << c.lg;
  }
}

TEST(DbFldTest, NamesAreQuotedWithTheClosingQuoteDoubled) {
  EXPECT_EQ(nomDDL(dialecte::kAccess, "a]b"), "[a]]b]");
  EXPECT_EQ(nomDDL(dialecte::kSqlServer, "x"), "[x]");
  EXPECT_EQ(nomDDL(dialecte::kOracle, "a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(nomDDL(dialecte::kMySql, "a`b"), "`a``b`");
  EXPECT_EQ(nomDDL(dialecte::kMobile, "t"), "[t]");
}

struct CasDDL {
  std::int32_t typ;
  std::int32_t lg;
  const char* sqlServer;
  const char* mySql;
  const char* oracle;
  const char* access;
};

TEST(DbFldTest, TypeTextOfEveryDialect) {
  const CasDDL cas[] = {
      {2, 0, " SMALLINT", " SMALLINT", " NUMBER(5,0)", " SMALLINT"},
      {3, 0, " INT", " INT", " NUMBER(10,0)", " INT"},
      {4, 0, " REAL", " FLOAT", " FLOAT", " SINGLE"},
      {5, 8, " FLOAT", " DOUBLE", " NUMBER", " DOUBLE"},
      {5, 15, " FLOAT", " DECIMAL(15,0)", " NUMBER", " DOUBLE"},
      {6, 0, " MONEY", " DOUBLE", " NUMBER", " CURRENCY"},
      {139, 0, " FLOAT", " DOUBLE", " NUMBER", " DOUBLE"},
      {7, 0, " DATETIME", " DATETIME", " DATE", " DATETIME"},
      {135, 0, " DATETIME", " DATETIME", " DATE", " DATETIME"},
      {11, 1, " BIT NOT NULL DEFAULT 0", " NUMERIC(1)", " NUMBER(1,0) DEFAULT 0", " BIT"},
      {16, 1, " TINYINT", " TINYINT UNSIGNED", " NUMBER(3,0)", " BYTE"},
      {17, 1, " TINYINT", " TINYINT UNSIGNED", " NUMBER(3,0)", " BYTE"},
      {205, 0, " VARBINARY(max)", " LONGBLOB", " BLOB", " LONGBINARY"},
      {130, 8, " NVARCHAR(8)", " CHAR(8)", " CHAR(8)", " CHAR(8)"},
      {129, 3, " NVARCHAR(3)", " CHAR(3)", " CHAR(3)", " CHAR(3)"},
      {202, 30, " NVARCHAR(30)", " CHAR(30)", " VARCHAR2(30)", " VARCHAR(30)"},
      {202, 0, " NVARCHAR(0)", " CHAR(0)", " VARCHAR2(4000)", " VARCHAR(0)"},
      {202, 4000, " NVARCHAR(4000)", " CHAR(4000)", " VARCHAR2(4000)", " VARCHAR(4000)"},
      {203, 0, " NTEXT", " MEDIUMTEXT", " VARCHAR2(4000)", " LONGTEXT"},
      {201, 0, " NTEXT", " MEDIUMTEXT", " VARCHAR2(4000)", " LONGTEXT"},
      {200, 60, " NTEXT", " MEDIUMTEXT", " VARCHAR2(60)", " VARCHAR(60)"},
  };
  for (const CasDDL& c : cas) {
    EXPECT_EQ(typeSQL(dialecte::kSqlServer, c.typ, c.lg, "f"), c.sqlServer) << "type " << c.typ;
    EXPECT_EQ(typeSQL(dialecte::kMySql, c.typ, c.lg, "f"), c.mySql) << "type " << c.typ;
    EXPECT_EQ(typeSQL(dialecte::kOracle, c.typ, c.lg, "f"), c.oracle) << "type " << c.typ;
    EXPECT_EQ(typeSQL(dialecte::kAccess, c.typ, c.lg, "f"), c.access) << "type " << c.typ;
  }
}

TEST(DbFldTest, TypesWithoutDDLRaiseTheDialectsMessage) {
  struct Cas {
    std::int32_t dialecte, typ;
    const char* message;
  };
  const Cas cas[] = {
      {dialecte::kSqlServer, 131, "(CreeFldSQLS::) Type 131 non géré pour créér le champ prix"},
      {dialecte::kSqlServer, 128, "(CreeFldSQLS::) Type 128 non géré pour créér le champ prix"},
      {dialecte::kMySql, 72, "(CreeFldMySQL::) ne gère pas le type 72"},
      {dialecte::kOracle, 72, "(CreeFldORA::) Type 72 non géré pour créér le champ prix"},
      {dialecte::kAccess, 72, "(CreeFldJet::) Type 72 non géré pour créér le champ prix"},
  };
  for (const Cas& c : cas) {
    try {
      typeSQL(c.dialecte, c.typ, 0, "prix");
      ADD_FAILURE() << "no error for type " << c.typ << " in dialect " << c.dialecte;
    } catch (const RunError& e) {
      EXPECT_EQ(e.description(), c.message);
      EXPECT_EQ(e.numero(), errnum::kMessage);
    }
  }
}

TEST(DbFldTest, IdentifierFieldsAreNotNullOnSqlServerAndOracleOnly) {
  DbFld f;
  f.Init(nullptr, "Id", ado::adDouble, 8, 0, infofld::kIdentifiant);
  EXPECT_EQ(definitionChamp(dialecte::kSqlServer, f), "[ID] FLOAT NOT NULL");
  EXPECT_EQ(definitionChamp(dialecte::kOracle, f), "\"ID\" NUMBER NOT NULL");
  EXPECT_EQ(definitionChamp(dialecte::kMySql, f), "`ID` DOUBLE");
  EXPECT_EQ(definitionChamp(dialecte::kAccess, f), "[ID] DOUBLE");
  f.info = 0;
  EXPECT_EQ(definitionChamp(dialecte::kSqlServer, f), "[ID] FLOAT");
}

}  // namespace
}  // namespace regen::db
