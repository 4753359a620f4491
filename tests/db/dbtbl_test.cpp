/*
 * Tests DbTbl: name cleaning and dictionary bits, field and index lists with their lookups, and
 * how initIdts chooses the identifier and marks its fields. It also covers change tracking of info
 * bits and the DDL built by ddlCreeTable, ddlAjoutChamp, litteral and descriptionDico. Two helpers
 * build fresh descriptions: tableLibre for the lookup tests and tableDDL for the statement tests.
 * idtS works out an identifier when none is known yet; initIdts(true) recomputes it, while
 * initIdts(false) keeps a known one.
 */
#include "db/dbtbl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/provider.h"
#include "db/ssql.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

// A free description: fields "id" (double, or a counter), "nom", "ville".
std::unique_ptr<DbTbl> tableLibre(bool compteur = false) {
  // Init trims " ctc " to "CTC". The first field gets kCompteur with adInteger for a counter, or
  // kIdtPossible with adDouble otherwise.
  auto t = std::make_unique<DbTbl>();
  t->Init(nullptr, " ctc ");
  t->AddFld("Id", compteur ? ado::adInteger : ado::adDouble, 8,
            compteur ? infofld::kCompteur : infofld::kIdtPossible);
  t->AddFld("Nom", ado::adVarWChar, 30);
  t->AddFld("Ville", ado::adVarWChar, 40);
  return t;
}

TEST(DbTblTest, NameIsTrimmedUpperCasedAndMarksTheDictionaryTables) {
  struct Cas {
    const char* nom;
    const char* attendu;
    std::int32_t bits;
  };
  // Names are upper-cased. $TBLOVAN$, $FLDOVAN$ and $IDXOVAN$, in any case, get kSysteme and
  // kHorsDico, while $LOCOVAN$ gets only kSysteme. Every Init sets kInitialisee.
  const Cas cas[] = {
      {" ctc ", "CTC", 0},
      {"$tblovan$", "$TBLOVAN$", infotbl::kSysteme | infotbl::kHorsDico},
      {"$FLDOVAN$", "$FLDOVAN$", infotbl::kSysteme | infotbl::kHorsDico},
      {"$IdxOvan$", "$IDXOVAN$", infotbl::kSysteme | infotbl::kHorsDico},
      {"$LOCOVAN$", "$LOCOVAN$", infotbl::kSysteme},
  };
  for (const Cas& c : cas) {
    DbTbl t;
    t.Init(nullptr, c.nom);
    EXPECT_EQ(t.nom(), c.attendu);
    EXPECT_EQ(t.info() & (infotbl::kSysteme | infotbl::kHorsDico), c.bits) << c.nom;
    EXPECT_NE(t.info() & infotbl::kInitialisee, 0);
  }
}

TEST(DbTblTest, CounterWithItsOwnIndexIsTheIdentifierEvenBesideACompositePrimaryKey) {
  // The counter "id" has its own single-field index ID at position 1, so initIdts chooses it over
  // the composite primary PK. The counter gets kIdentifiant and kIdtPrimaire although its index is
  // not primary, and "nom" gets neither.
  auto t = tableLibre(true);
  t->AddIdx("PK", "nom;ville", true, true);
  t->AddIdx("ID", "id", false, false);
  t->initIdts(true);
  EXPECT_EQ(t->noFldCpt(), 0);
  EXPECT_EQ(t->noIdxIdt(), 1);
  EXPECT_EQ(t->idtS(";"), "id");
  ASSERT_EQ(t->NbIdt(), 1);
  EXPECT_EQ(t->idtSInd(0), 0);
  EXPECT_NE(t->ListeFld(0)->info & infofld::kIdentifiant, 0);
  EXPECT_NE(t->ListeFld(0)->info & infofld::kIdtPrimaire, 0);
  EXPECT_EQ(t->ListeFld(1)->info & infofld::kIdentifiant, 0);
}

TEST(DbTblTest, CounterWithoutASingleFieldIndexFallsBackToThePrimaryIndex) {
  // Without a single-field index on the counter, noFldCpt is -1 and the identifier comes from PK.
  // idtS joins its fields with the given separator.
  auto t = tableLibre(true);
  t->AddIdx("PK", "nom;ville", true, true);
  t->initIdts(true);
  EXPECT_EQ(t->noFldCpt(), -1);
  EXPECT_EQ(t->idtS("+"), "nom+ville");
}

TEST(DbTblTest, PrimaryIndexGivesTheIdentifierWithItsBitsAndMarksTheTable) {
  // U sits at position 0 and PK at 1; the primary index wins. idtS drops the sign of "-id".
  // idtSInd(k) gives the table position of the k-th identifier field: ville 2, id 0, and -1 past
  // the end. The marked fields also gain kChange, and the table gains kChange and kIdtPrimaire.
  auto t = tableLibre();
  t->AddIdx("U", "nom", false, true);
  t->AddIdx("PK", "ville;-id", true, true);
  t->initIdts(true);
  EXPECT_EQ(t->noIdxIdt(), 1) << "the primary index comes before a unique one";
  EXPECT_EQ(t->idtS(";"), "ville;id");
  EXPECT_EQ(t->idtNoms(), (std::vector<std::string>{"ville", "id"}));
  EXPECT_EQ(t->idtSInd(0), 2);
  EXPECT_EQ(t->idtSInd(1), 0);
  EXPECT_EQ(t->idtSInd(2), -1);
  for (int i : {0, 2}) {
    EXPECT_EQ(t->ListeFld(i)->info & (infofld::kIdentifiant | infofld::kIdtPrimaire),
              infofld::kIdentifiant | infofld::kIdtPrimaire)
        << i;
    EXPECT_NE(t->ListeFld(i)->info & infofld::kChange, 0) << i;
  }
  EXPECT_EQ(t->ListeFld(1)->info & (infofld::kIdentifiant | infofld::kChange), 0);
  EXPECT_NE(t->info() & infotbl::kChange, 0);
  EXPECT_NE(t->info() & infotbl::kIdtPrimaire, 0);
}

TEST(DbTblTest, UniqueIndexIdentifiesWithoutThePrimaryKeyBits) {
  // Without a primary index, the unique U at position 1 is chosen over the non-unique I. It gives
  // the identifier but sets no identifier bits on any field.
  auto t = tableLibre();
  t->AddIdx("I", "ville", false, false);
  t->AddIdx("U", "nom;ville", false, true);
  t->initIdts(true);
  EXPECT_EQ(t->noIdxIdt(), 1);
  EXPECT_EQ(t->idtS(","), "nom,ville");
  for (int i = 0; i < t->NbFld(); ++i) {
    EXPECT_EQ(t->ListeFld(i)->info & (infofld::kIdentifiant | infofld::kIdtPrimaire), 0) << i;
  }
}

TEST(DbTblTest, TableWithoutIdentifierHasAnEmptyIdtS) {
  // A non-unique index alone yields no identifier: an empty idtS, 0 fields and index position -1.
  auto t = tableLibre();
  t->AddIdx("I", "ville", false, false);
  t->initIdts(true);
  EXPECT_EQ(t->idtS(";"), "");
  EXPECT_EQ(t->NbIdt(), 0);
  EXPECT_EQ(t->noIdxIdt(), -1);
}

TEST(DbTblTest, ResetDropsTheBitsOfAFormerIdentifier) {
  auto t = tableLibre();
  t->AddIdx("PK", "nom", true, true);
  t->initIdts(true);
  ASSERT_NE(t->ListeFld(1)->info & infofld::kIdtPrimaire, 0);
  // SupIdx finds "PK" without regard to case. The identifier is then recomputed as empty, and
  // "nom" loses both bits.
  t->SupIdx("pk");
  EXPECT_EQ(t->idtS(";"), "");
  EXPECT_EQ(t->ListeFld(1)->info & (infofld::kIdentifiant | infofld::kIdtPrimaire), 0);
}

TEST(DbTblTest, KnownIdentifierIsKeptWithoutReset) {
  auto t = tableLibre();
  t->AddIdx("U", "nom", false, true);
  // No identifier is known yet, so idtS works it out from the unique index U.
  ASSERT_EQ(t->idtS(";"), "nom");
  auto pk = std::make_unique<DbIdx>();
  pk->Init(t.get(), "PK", "id", true, true);
  // ajouteIdx takes ownership of an already built DbIdx, so pk is empty after the move.
  t->ajouteIdx(std::move(pk));
  t->initIdts(false);
  EXPECT_EQ(t->idtS(";"), "nom");
  t->initIdts(true);
  EXPECT_EQ(t->idtS(";"), "id");
}

TEST(DbTblTest, GetNoFldFindsNamesWhateverTheirCaseAndBlanks) {
  auto t = tableLibre();
  // Names are trimmed and compared without regard to case. A wholly unknown name, or a truncated
  // one such as "vill", is not found.
  EXPECT_EQ(t->GetNoFld("  VILLE "), 2);
  EXPECT_EQ(t->GetNoFld("nom"), 1);
  EXPECT_EQ(t->GetNoFld("Nom"), 1) << "second time through the remembered position";
  EXPECT_EQ(t->GetNoFld("pays"), -1);
  EXPECT_EQ(t->ListeFld("ID")->No(), 0);
  EXPECT_EQ(t->ListeFld("pays"), nullptr);
  EXPECT_TRUE(t->ExisteFld("ville"));
  EXPECT_FALSE(t->ExisteFld("vill"));
  // The integer overload is not bounded by the field count: 7 comes back for a table of three
  // fields.
  EXPECT_EQ(t->GetNoFld(7), 7) << "a position is answered as is without options";
  EXPECT_EQ(t->GetNoFld(1, 1), 1);
}

TEST(DbTblTest, GetNoFldReportsAMissingFieldThroughTheErrorModule) {
  auto t = tableLibre();
  errVide(errCourante);
  try {
    // action::kLeve turns a missing field into a RunError kChampAbsent. Its message names the
    // trimmed field and the table.
    t->GetNoFld(" pays ", action::kLeve);
    ADD_FAILURE() << "no error raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), errnum::kChampAbsent);
    EXPECT_EQ(e.description(), "Le champ pays de la table CTC n'existe pas");
  }
  errVide(errCourante);
  EXPECT_EQ(t->GetNoFld("pays", 0x4000), -1) << "options without reporting bits say nothing";
  EXPECT_EQ(errCourante.numero, 0);
}

TEST(DbTblTest, AddFldKeepsTheIdentifierBitForFittingTypesOnly) {
  DbTbl t;
  t.Init(nullptr, "T");
  int pos = -1;
  // pos receives the new field's position. adInteger 4 loses kIdtPossible, while adNumeric 15
  // keeps it and sets kIdtPossible on the table.
  t.AddFld("a", ado::adInteger, 4, pos, infofld::kIdtPossible);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(t.ListeFld(0)->info & infofld::kIdtPossible, 0);
  t.AddFld("b", ado::adNumeric, 15, pos, infofld::kIdtPossible);
  EXPECT_NE(t.ListeFld(1)->info & infofld::kIdtPossible, 0);
  EXPECT_NE(t.info() & infotbl::kIdtPossible, 0);
  // " B " matches the existing "b" after trimming and folding case, so pos is set to 1 and nothing
  // is added or retyped.
  t.AddFld(" B ", ado::adDouble, 8, pos, 0);
  EXPECT_EQ(pos, 1) << "an existing field is not added again";
  EXPECT_EQ(t.NbFld(), 2);
  EXPECT_EQ(t.ListeFld(1)->typ(), ado::adNumeric);
}

TEST(DbTblTest, TrouveIdxMatchesTheWholeFieldList) {
  auto t = tableLibre();
  // trouveIdx compares the whole list in order, ignoring case and sense signs. "NOM" matches B
  // rather than the longer A, and the reversed order "ville;nom" matches nothing.
  t->AddIdx("A", "nom;ville", false, false);
  t->AddIdx("B", "nom", false, true);
  EXPECT_EQ(t->trouveIdx("NOM"), 1);
  EXPECT_EQ(t->trouveIdx("nom;-ville"), 0);
  EXPECT_EQ(t->trouveIdx("ville;nom"), -1);
  EXPECT_EQ(t->trouveIdx("nom;ville", 2), -1) << "criterion: unique";
  // Lookup by name ignores case and gives the same index as lookup by position.
  EXPECT_EQ(t->ListeIdx("b"), t->ListeIdx(1));
  EXPECT_TRUE(t->ExisteIdx(" a "));
  EXPECT_FALSE(t->ExisteIdx("c"));
}

TEST(DbTblTest, BougeFldRenumbersAFreeDescription) {
  auto t = tableLibre();
  // Moving field 2 to 0 shifts the others up, so "id" moves from position 0 to 1 and GetNoFld
  // follows the new order.
  t->bougeFld(2, 0);
  EXPECT_EQ(t->ListeFld(0)->nom(), "ville");
  EXPECT_EQ(t->ListeFld(0)->No(), 0);
  EXPECT_EQ(t->ListeFld(2)->nom(), "nom");
  EXPECT_EQ(t->ListeFld(2)->No(), 2);
  EXPECT_EQ(t->GetNoFld("id"), 1);
  // A destination past the last position, 3 for three fields, throws RunError.
  EXPECT_THROW(t->bougeFld(0, 3), RunError);
}

TEST(DbTblTest, ProductInformationOfATable) {
  DbTbl t;
  t.Init(nullptr, "T");
  EXPECT_TRUE(t.estVLMModul(0));
  // Setting 0x10 and 0x2 on a fresh table makes estVLMModul(0) false. Of the values tried
  // afterwards, only 0x12 answers true.
  t.infoOvanChange(0x10 | 0x2, 0);
  EXPECT_FALSE(t.estVLMModul(0));
  EXPECT_TRUE(t.estVLMModul(0x12));
  EXPECT_FALSE(t.estVLMModul(0x13));
  // Setting 0x1 and clearing 0x2 from 0x12 leaves 0x10 | 0x1 = 0x11.
  t.infoOvanChange(0x1, 0x2);
  EXPECT_EQ(t.infoOvan(), 0x11);
}

TEST(DbTblTest, InfoChangeMarksTheTableForTheTrackedBitsOnly) {
  DbTbl t;
  t.Init(nullptr, "T");
  // 0x100 is not a tracked bit, so the table stays unmarked, while kIdtPrimaire marks it.
  t.infoChange(0x100, 0);
  EXPECT_EQ(t.info() & infotbl::kChange, 0);
  t.infoChange(infotbl::kIdtPrimaire, 0);
  EXPECT_NE(t.info() & infotbl::kChange, 0);
}

TEST(DbTblTest, InfoFldsChangeGathersTheFieldMarksIntoTheTable) {
  auto t = tableLibre();
  t->initIdts(true);
  // The table's kChange is cleared first so that only infoFldsChange can set it again.
  t->infoChange(0, infotbl::kChange);
  t->infoFldsChange(0x10000, 0);
  EXPECT_EQ(t->info() & infotbl::kChange, 0) << "bit not saved: nothing marked";
  // Setting a saved field bit marks both the table and the field "ville" at position 2. The
  // unsaved 0x10000 marked nothing.
  t->infoFldsChange(infofld::kIdtPrimaire, 0);
  EXPECT_NE(t->info() & infotbl::kChange, 0);
  EXPECT_NE(t->ListeFld(2)->info & infofld::kChange, 0);
}

// The table of the golden DDL: a double identifier, texts, a date, a boolean
// and a long text, a primary key and a descending index.
std::unique_ptr<DbTbl> tableDDL(std::string_view owner = "") {
  auto t = std::make_unique<DbTbl>();
  // false and the owner are passed to Init; the owner is later prefixed in Oracle statements, as
  // the storage test shows.
  t->Init(nullptr, "CTC", false, owner);
  t->AddFld("ID", ado::adDouble, 8);
  t->AddFld("NOM", ado::adVarWChar, 30);
  t->AddFld("DT", ado::adDate, 8);
  t->AddFld("ACTIF", ado::adBoolean, 1);
  t->AddFld("NOTE", ado::adLongVarWChar, 0);
  t->AddIdx("PK", "id", true, true);
  t->AddIdx("DTNOM", "-dt;nom", false, false);
  t->initIdts(true);
  return t;
}

TEST(DbTblTest, CreateTableStatementsOfEveryDialect) {
  struct Cas {
    std::int32_t dialecte;
    std::vector<std::string> attendu;
  };
  // Access writes the primary key inside CREATE TABLE as a CONSTRAINT. The other dialects add it
  // with a separate ALTER TABLE placed between the table and the remaining indexes. The boolean
  // and identifier texts follow typeSQL and definitionChamp.
  const Cas cas[] = {
      {dialecte::kAccess,
       {"CREATE TABLE [CTC] ([ID] DOUBLE,[NOM] VARCHAR(30),[DT] DATETIME,[ACTIF] BIT,[NOTE] "
        "LONGTEXT,CONSTRAINT [PK] PRIMARY KEY ([ID]))",
        "CREATE INDEX [CTC.DTNOM] ON [CTC] ([DT] DESC, [NOM])"}},
      {dialecte::kSqlServer,
       {"CREATE TABLE \"CTC\" ([ID] FLOAT NOT NULL,[NOM] NVARCHAR(30),[DT] DATETIME,[ACTIF] BIT "
        "NOT NULL DEFAULT 0,[NOTE] NTEXT)",
        "ALTER TABLE [CTC] ADD CONSTRAINT [PK] PRIMARY KEY ([ID])",
        "CREATE INDEX [DTNOM] ON [CTC] ([DT] DESC, [NOM])"}},
      {dialecte::kMySql,
       {"CREATE TABLE `CTC` (`ID` DOUBLE,`NOM` CHAR(30),`DT` DATETIME,`ACTIF` NUMERIC(1),`NOTE` "
        "MEDIUMTEXT)",
        "ALTER TABLE `CTC` ADD PRIMARY KEY (`ID`)",
        "CREATE INDEX `DTNOM` ON `CTC` (`DT` DESC, `NOM`)"}},
      {dialecte::kOracle,
       {"CREATE TABLE \"CTC\" (\"ID\" NUMBER NOT NULL,\"NOM\" VARCHAR2(30),\"DT\" DATE,\"ACTIF\" "
        "NUMBER(1,0) DEFAULT 0,\"NOTE\" VARCHAR2(4000))",
        "ALTER TABLE \"CTC\" ADD CONSTRAINT \"PK\" PRIMARY KEY (\"ID\")",
        "CREATE INDEX \"DTNOM\" ON \"CTC\" (\"DT\" DESC, \"NOM\")"}},
  };
  const auto t = tableDDL();
  for (const Cas& c : cas) {
    EXPECT_EQ(ddlCreeTable(c.dialecte, *t), c.attendu) << "dialect " << c.dialecte;
  }
}

TEST(DbTblTest, OracleTablesTakeTheirOwnerAndStorageClauses) {
  const auto t = tableDDL("SCOTT");
  // Non-empty storage values are appended after the closing parenthesis: PCTFREE, a STORAGE group
  // with INITIAL and MAXEXTENTS, then the tablespace upper-cased and quoted. next is left empty
  // and does not appear. sql[1], the primary key statement, is not compared here.
  DataBase::StockageOracle stockage;
  stockage.pctFree = "10";
  stockage.initial = "64K";
  stockage.maxExtents = "100";
  stockage.tablespace = "users";
  const std::vector<std::string> sql = ddlCreeTable(dialecte::kOracle, *t, stockage);
  ASSERT_EQ(sql.size(), 3U);
  EXPECT_EQ(sql[0],
            "CREATE TABLE \"SCOTT\".\"CTC\" (\"ID\" NUMBER NOT NULL,\"NOM\" VARCHAR2(30),\"DT\" "
            "DATE,\"ACTIF\" NUMBER(1,0) DEFAULT 0,\"NOTE\" VARCHAR2(4000)) PCTFREE 10 STORAGE ( "
            "INITIAL 64K MAXEXTENTS 100) TABLESPACE \"USERS\"");
  EXPECT_EQ(sql[2], "CREATE INDEX \"SCOTT\".\"DTNOM\" ON \"SCOTT\".\"CTC\" (\"DT\" DESC, \"NOM\")");

  // A next value holding a semicolon and further words makes ddlCreeTable throw RunError instead
  // of building statements.
  stockage.next = "1M; DROP TABLE X";
  EXPECT_THROW(ddlCreeTable(dialecte::kOracle, *t, stockage), RunError);
}

TEST(DbTblTest, OnSqliteACounterThatIsTheWholeKeyCountsByItself) {
  auto t = tableLibre(true);
  // On Access, a counter that is by itself the primary key becomes INTEGER PRIMARY KEY
  // AUTOINCREMENT inside CREATE TABLE, and no separate key constraint is written. The unique index
  // NOM becomes [CTC.NOM].
  t->AddIdx("PK", "id", true, true);
  t->AddIdx("NOM", "nom", false, true);
  EXPECT_EQ(ddlCreeTable(dialecte::kAccess, *t),
            (std::vector<std::string>{"CREATE TABLE [CTC] ([ID] INTEGER PRIMARY KEY "
                                      "AUTOINCREMENT,[NOM] VARCHAR(30),[VILLE] VARCHAR(40))",
                                      "CREATE UNIQUE INDEX [CTC.NOM] ON [CTC] ([NOM])"}));
}

TEST(DbTblTest, AddFieldStatementOfEveryDialect) {
  auto t = tableLibre();
  // The owner is set after the fields. Only the Oracle statement prefixes it.
  t->owner("SCOTT");
  DbFld f;
  f.Init(nullptr, "Libtab", ado::adVarWChar, 40, 3);
  // MySql and Oracle put the new field in parentheses, Access adds COLUMN, and the field name is
  // upper-cased in every dialect.
  EXPECT_EQ(ddlAjoutChamp(dialecte::kSqlServer, *t, f),
            "ALTER TABLE [CTC] ADD [LIBTAB] NVARCHAR(40)");
  EXPECT_EQ(ddlAjoutChamp(dialecte::kMySql, *t, f), "ALTER TABLE `CTC` ADD (`LIBTAB` CHAR(40))");
  EXPECT_EQ(ddlAjoutChamp(dialecte::kOracle, *t, f),
            "ALTER TABLE \"SCOTT\".\"CTC\" ADD (\"LIBTAB\" VARCHAR2(40))");
  EXPECT_EQ(ddlAjoutChamp(dialecte::kAccess, *t, f),
            "ALTER TABLE [CTC] ADD COLUMN [LIBTAB] VARCHAR(40)");
}

TEST(DbTblTest, LiteralsDoubleTheirQuotes) {
  // litteral wraps the text in single quotes and doubles each quote inside, so the whole input
  // stays one literal.
  EXPECT_EQ(litteral("l'île"), "'l''île'");
  EXPECT_EQ(litteral("x' OR '1'='1"), "'x'' OR ''1''=''1'");
}

TEST(DbTblTest, DictionaryTablesAreDescribedWithTheirPrimaryIndexes) {
  struct Cas {
    std::string_view nom;
    const char* champs;
    const char* index;
    const char* cle;
  };
  // Each dictionary description lists its fields in this order and has exactly one primary index.
  // Its identifier after initIdts is that index's field list, and the table carries kHorsDico.
  const Cas cas[] = {
      {kTblOvan, "nom;mvt", "NOM", "nom"},
      {kFldOvan, "table;no;nom;ini;fmt;obligatoire;typ;lg;incremente;idt;special", "TBLNO",
       "table;no"},
      {kIdxOvan, "table;nom;champs;primaire;unique;obligatoire", "TBLNOM", "table;nom"},
  };
  for (const Cas& c : cas) {
    const auto t = descriptionDico(c.nom);
    std::string champs;
    for (int i = 0; i < t->NbFld(); ++i) {
      champs += (i > 0 ? ";" : "") + t->ListeFld(i)->nom();
    }
    EXPECT_EQ(champs, c.champs);
    ASSERT_EQ(t->NbIdx(), 1);
    EXPECT_EQ(t->ListeIdx(0)->nom(), c.index);
    EXPECT_TRUE(t->ListeIdx(0)->Primary());
    t->initIdts(true);
    EXPECT_EQ(t->idtS(";"), c.cle);
    EXPECT_NE(t->info() & infotbl::kHorsDico, 0);
  }
  const auto fld = descriptionDico(kFldOvan);
  EXPECT_EQ(fld->ListeFld("ini")->Lg(), 50);
  EXPECT_EQ(fld->ListeFld("typ")->typ(), ado::adInteger);
  EXPECT_EQ(fld->ListeFld("no")->typ(), ado::adSmallInt);
  // A name that is not one of the dictionary tables throws RunError.
  EXPECT_THROW(descriptionDico("CTC"), RunError);
}

}  // namespace
}  // namespace regen::db
