/*
 * Tests DbFld and the free SQL helpers beside it. They cover how Init normalises a given type and
 * length, the readings derived from the stored type, identifier promotion, name cleaning and
 * change marking of info bits. They also cover the per-dialect texts built by isIdtSD, nomDDL,
 * typeSQL and definitionChamp. Table-driven tests build a fresh DbFld for each row and stream the
 * input type into the failure message, so a failing row is named. Errors from typeSQL are caught
 * as RunError and compared by description and by number.
 */
#include "db/dbfld.h"

#include <gtest/gtest.h>

#include <string>

#include "db/provider.h"
#include "db/ssql.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

// One row: the type and length passed to Init, then the values expected back from typ() and Lg().
struct CasType {
  std::int32_t donne;
  std::int32_t lg;
  std::int32_t stocke;
  std::int32_t lgStockee;
};

TEST(DbFldTest, NormalisesTheGivenTypeAndKeepsTheLengthOfTextsAndDoubles) {
  // Rows trace the normalisation. adChar 10 becomes adWChar and keeps 10. adVarChar stays
  // adVarWChar up to 1999 but at 2000 turns into adLongVarWChar with 0, as adVarWChar 2000 does.
  // adTinyInt becomes adUnsignedTinyInt, and adBinary becomes adLongVarBinary with 0. adDBDate and
  // adDBTimeStamp become adDate, and adVarNumeric 8 becomes adDouble 8. Only texts and doubles
  // keep a nonzero length: adDouble 15 keeps 15 while adNumeric 15 gives 0.
  const CasType cas[] = {
      {ado::adSmallInt, 2, ado::adSmallInt, 0},
      {ado::adInteger, 4, ado::adInteger, 0},
      {ado::adSingle, 4, ado::adSingle, 0},
      {ado::adDouble, 15, ado::adDouble, 15},
      {ado::adCurrency, 8, ado::adCurrency, 0},
      {ado::adDate, 8, ado::adDate, 0},
      {ado::adBoolean, 1, ado::adBoolean, 0},
      {ado::adUnsignedTinyInt, 1, ado::adUnsignedTinyInt, 0},
      {ado::adNumeric, 15, ado::adNumeric, 0},
      {ado::adLongVarWChar, 0, ado::adLongVarWChar, 0},
      {ado::adLongVarBinary, 0, ado::adLongVarBinary, 0},
      {ado::adTinyInt, 1, ado::adUnsignedTinyInt, 0},
      {ado::adBinary, 10, ado::adLongVarBinary, 0},
      {ado::adChar, 10, ado::adWChar, 10},
      {ado::adWChar, 8, ado::adWChar, 8},
      {ado::adDBDate, 0, ado::adDate, 0},
      {ado::adDBTimeStamp, 0, ado::adDate, 0},
      {ado::adVarNumeric, 8, ado::adDouble, 8},
      {ado::adVarChar, 30, ado::adVarWChar, 30},
      {ado::adVarChar, 1999, ado::adVarWChar, 1999},
      {ado::adVarChar, 2000, ado::adLongVarWChar, 0},
      {ado::adVarWChar, 2000, ado::adLongVarWChar, 0},
      {ado::adVarWChar, 50, ado::adVarWChar, 50},
      {ado::adLongVarChar, 0, ado::adLongVarWChar, 0},
  };
  for (const CasType& c : cas) {
    DbFld f;
    // The owner is null and the position 0, so the field is exercised on its own without a table.
    f.Init(nullptr, "champ", c.donne, c.lg, 0);
    EXPECT_EQ(f.typ(), c.stocke) << "type " << c.donne << " length " << c.lg;
    EXPECT_EQ(f.Lg(), c.lgStockee) << "type " << c.donne << " length " << c.lg;
  }
}

// One row: a type and length with the expected LgSais, LgAffMax, estNumerique, estText and
// typPourVue results.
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
  // adSmallInt reads 5 and 6; adInteger, adSingle, adDouble and adCurrency read 15 and 25;
  // adUnsignedTinyInt reads 3 and 3. Dates read 10 and are neither numeric nor text. Texts read
  // their own length. adNumeric counts as numeric yet reads 0 and 0. typPourVue reports adWChar as
  // adVarWChar and every other row as its own type.
  const CasLecture cas[] = {
      {ado::adSmallInt, 0, 5, 6, true, false, ado::adSmallInt},
      {ado::adInteger, 0, 15, 25, true, false, ado::adInteger},
      {ado::adSingle, 0, 15, 25, true, false, ado::adSingle},
      {ado::adDouble, 15, 15, 25, true, false, ado::adDouble},
      {ado::adCurrency, 0, 15, 25, true, false, ado::adCurrency},
      {ado::adDate, 0, 10, 10, false, false, ado::adDate},
      {ado::adBoolean, 0, 1, 1, false, false, ado::adBoolean},
      {ado::adUnsignedTinyInt, 0, 3, 3, true, false, ado::adUnsignedTinyInt},
      {ado::adNumeric, 0, 0, 0, true, false, ado::adNumeric},
      {ado::adLongVarWChar, 0, 0, 0, false, true, ado::adLongVarWChar},
      {ado::adVarWChar, 30, 30, 30, false, true, ado::adVarWChar},
      {ado::adWChar, 8, 8, 8, false, true, ado::adVarWChar},
      {ado::adLongVarBinary, 0, 0, 0, false, false, ado::adLongVarBinary},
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
  // The field starts as an adInteger counter given 4, so any later change of type comes only from
  // typToIdt.
  f.Init(nullptr, "id", ado::adInteger, 4, 0, infofld::kCompteur);
  f.typToIdt(2);
  EXPECT_EQ(f.typ(), ado::adInteger);
  // With 3 the type becomes adDouble and Lg() becomes 15, replacing the 4 given to Init; the call
  // with 2 above left the type untouched.
  f.typToIdt(3);
  EXPECT_EQ(f.typ(), ado::adDouble);
  EXPECT_EQ(f.Lg(), 15);
}

TEST(DbFldTest, NameIsTrimmedAndLowerCasedWithAccentedLetters) {
  DbFld f;
  // Blanks are trimmed from both ends and every letter is lower-cased, the accented capital
  // included, so "  ÉTAT Client " becomes "état client". The position 3 and the kCompteur bit are
  // kept as given, and EstCpt is true with that bit.
  f.Init(nullptr, "  ÉTAT Client ", ado::adVarWChar, 20, 3, infofld::kCompteur);
  EXPECT_EQ(f.nom(), "état client");
  EXPECT_EQ(f.No(), 3);
  EXPECT_TRUE(f.EstCpt());
  EXPECT_EQ(f.info, infofld::kCompteur);
}

// infoChange(set, clear) returns 128 and raises kChange only when it flips a saved bit. Setting
// kIdentifiant alone returns 0 and leaves kChange clear. kIdtPrimaire returns 128 the first time,
// 0 once it is already set, and 128 again when it is cleared.
TEST(DbFldTest, InfoChangeMarksTheFieldOnlyWhenASavedBitChanges) {
  DbFld f;
  f.Init(nullptr, "a", ado::adDouble, 8, 1);
  EXPECT_EQ(f.infoChange(infofld::kIdentifiant, 0), 0);
  EXPECT_EQ(f.info & infofld::kChange, 0);
  EXPECT_EQ(f.infoChange(infofld::kIdtPrimaire, 0), 128);
  EXPECT_NE(f.info & infofld::kChange, 0);
  // kChange is cleared by hand so the next call shows whether it marks the field again.
  f.info &= ~infofld::kChange;
  EXPECT_EQ(f.infoChange(infofld::kIdtPrimaire, 0), 0) << "already set: no change";
  EXPECT_EQ(f.infoChange(0, infofld::kIdtPrimaire), 128);
}

TEST(DbFldTest, IdentifierCapableTypesDependOnTheDialect) {
  struct Cas {
    std::int32_t dialecte, typ, lg, attendu;
  };
  // isIdtSD answers 2 or 0 depending on the dialect, type and length. adNumeric 15 gives 0 on
  // Access but 2 on MySql, where adNumeric 10 gives 0. Oracle gives 2 for adNumeric and
  // adVarNumeric at length 0. SQL Server gives 0 for adInteger 4 and 2 for adDouble 8.
  const Cas cas[] = {
      {dialecte::kAccess, ado::adDouble, 8, 2},     {dialecte::kAccess, ado::adNumeric, 15, 0},
      {dialecte::kOracle, ado::adNumeric, 0, 2},    {dialecte::kOracle, ado::adVarNumeric, 0, 2},
      {dialecte::kMySql, ado::adNumeric, 15, 2},    {dialecte::kMySql, ado::adNumeric, 10, 0},
      {dialecte::kSqlServer, ado::adInteger, 4, 0}, {dialecte::kSqlServer, ado::adDouble, 8, 2},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(isIdtSD(c.dialecte, c.typ, c.lg), c.attendu)
        << "dialect " << c.dialecte << " type " << c.typ << " length " << c.lg;
  }
}

// nomDDL wraps the name in the dialect's quotes and doubles each closing quote inside it. Access,
// SQL Server and kMobile use brackets, Oracle uses double quotes and MySql uses backticks; "a]b"
// becomes "[a]]b]".
TEST(DbFldTest, NamesAreQuotedWithTheClosingQuoteDoubled) {
  EXPECT_EQ(nomDDL(dialecte::kAccess, "a]b"), "[a]]b]");
  EXPECT_EQ(nomDDL(dialecte::kSqlServer, "x"), "[x]");
  EXPECT_EQ(nomDDL(dialecte::kOracle, "a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(nomDDL(dialecte::kMySql, "a`b"), "`a``b`");
  EXPECT_EQ(nomDDL(dialecte::kMobile, "t"), "[t]");
}

// One row: a raw type and length with the typeSQL text expected for SQL Server, MySql, Oracle and
// Access. Every text starts with a space so it can follow a name.
struct CasDDL {
  std::int32_t typ;
  std::int32_t lg;
  const char* sqlServer;
  const char* mySql;
  const char* oracle;
  const char* access;
};

TEST(DbFldTest, TypeTextOfEveryDialect) {
  // typeSQL takes the raw type with no Init normalisation. Only MySql splits adDouble by length: 8
  // gives DOUBLE and 15 gives DECIMAL(15,0). Booleans get a default on SQL Server and Oracle.
  // Oracle turns a length of 0 and long texts into VARCHAR2(4000). adVarChar 60 becomes a long
  // text on SQL Server and MySql but keeps 60 on Oracle and Access.
  const CasDDL cas[] = {
      {ado::adSmallInt, 0, " SMALLINT", " SMALLINT", " NUMBER(5,0)", " SMALLINT"},
      {ado::adInteger, 0, " INT", " INT", " NUMBER(10,0)", " INT"},
      {ado::adSingle, 0, " REAL", " FLOAT", " FLOAT", " SINGLE"},
      {ado::adDouble, 8, " FLOAT", " DOUBLE", " NUMBER", " DOUBLE"},
      {ado::adDouble, 15, " FLOAT", " DECIMAL(15,0)", " NUMBER", " DOUBLE"},
      {ado::adCurrency, 0, " MONEY", " DOUBLE", " NUMBER", " CURRENCY"},
      {ado::adVarNumeric, 0, " FLOAT", " DOUBLE", " NUMBER", " DOUBLE"},
      {ado::adDate, 0, " DATETIME", " DATETIME", " DATE", " DATETIME"},
      {ado::adDBTimeStamp, 0, " DATETIME", " DATETIME", " DATE", " DATETIME"},
      {ado::adBoolean, 1, " BIT NOT NULL DEFAULT 0", " NUMERIC(1)", " NUMBER(1,0) DEFAULT 0",
       " BIT"},
      {ado::adTinyInt, 1, " TINYINT", " TINYINT UNSIGNED", " NUMBER(3,0)", " BYTE"},
      {ado::adUnsignedTinyInt, 1, " TINYINT", " TINYINT UNSIGNED", " NUMBER(3,0)", " BYTE"},
      {ado::adLongVarBinary, 0, " VARBINARY(max)", " LONGBLOB", " BLOB", " LONGBINARY"},
      {ado::adWChar, 8, " NVARCHAR(8)", " CHAR(8)", " CHAR(8)", " CHAR(8)"},
      {ado::adChar, 3, " NVARCHAR(3)", " CHAR(3)", " CHAR(3)", " CHAR(3)"},
      {ado::adVarWChar, 30, " NVARCHAR(30)", " CHAR(30)", " VARCHAR2(30)", " VARCHAR(30)"},
      {ado::adVarWChar, 0, " NVARCHAR(0)", " CHAR(0)", " VARCHAR2(4000)", " VARCHAR(0)"},
      {ado::adVarWChar, 4000, " NVARCHAR(4000)", " CHAR(4000)", " VARCHAR2(4000)",
       " VARCHAR(4000)"},
      {ado::adLongVarWChar, 0, " NTEXT", " MEDIUMTEXT", " VARCHAR2(4000)", " LONGTEXT"},
      {ado::adLongVarChar, 0, " NTEXT", " MEDIUMTEXT", " VARCHAR2(4000)", " LONGTEXT"},
      {ado::adVarChar, 60, " NTEXT", " MEDIUMTEXT", " VARCHAR2(60)", " VARCHAR(60)"},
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
  // Each dialect has its own message with the numeric type. Only the MySql message leaves out the
  // field name "prix" passed as the last argument.
  const Cas cas[] = {
      {dialecte::kSqlServer, ado::adNumeric,
       "(CreeFldSQLS::) Type 131 non géré pour créér le champ prix"},
      {dialecte::kSqlServer, ado::adBinary,
       "(CreeFldSQLS::) Type 128 non géré pour créér le champ prix"},
      {dialecte::kMySql, ado::adGUID, "(CreeFldMySQL::) ne gère pas le type 72"},
      {dialecte::kOracle, ado::adGUID, "(CreeFldORA::) Type 72 non géré pour créér le champ prix"},
      {dialecte::kAccess, ado::adGUID, "(CreeFldJet::) Type 72 non géré pour créér le champ prix"},
  };
  for (const Cas& c : cas) {
    try {
      typeSQL(c.dialecte, c.typ, 0, "prix");
      // Reached only when typeSQL returns instead of throwing, so a row that raises no error fails
      // without stopping the loop.
      ADD_FAILURE() << "no error for type " << c.typ << " in dialect " << c.dialecte;
    } catch (const RunError& e) {
      EXPECT_EQ(e.description(), c.message);
      EXPECT_EQ(e.numero(), errnum::kMessage);
    }
  }
}

TEST(DbFldTest, IdentifierFieldsAreNotNullOnSqlServerAndOracleOnly) {
  DbFld f;
  // definitionChamp joins the upper-cased quoted name to the typeSQL text. It appends NOT NULL on
  // SQL Server and Oracle only while info holds kIdentifiant, and clearing info drops it.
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
