/*
 * Checks how a DataBase keeps its table descriptions: what is written to the three dictionary
 * tables when tables, fields and indexes are added, changed or dropped, and what is read back from
 * the dictionary and the catalog when the base is opened again. ListeTblTest opens a fixture base
 * through ouvreDb and builds descriptions with DbTbl's Init, AddFld and AddIdx before handing them
 * to AddTbl. resume turns a description into text so a whole table can be compared before and
 * after closing. TableListeTest works on a DataBase with no connection, pushing descriptions
 * straight into listeTbl to test lookups and product information.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/dbtbl.h"
#include "db/provider.h"
#include "db/recordset.h"
#include "support/db_fixture.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

// One line per description: what must survive closing and opening a base.
std::string resume(const DbTbl& t) {
  // idt joins the identifier fields with ";" and cpt is the position of the counter field, -1 when
  // the table has none, as the CTC and CPT summaries show.
  std::string s = t.nom() + " mvt=" + (t.AvecMvt() ? "1" : "0") + " idt=" + t.idtS(";") +
                  " cpt=" + std::to_string(t.noFldCpt()) + "\n";
  for (int i = 0; i < t.NbFld(); ++i) {
    const DbFld& f = *t.ListeFld(i);
    s += "  " + std::to_string(f.No()) + " " + f.nom() + " " + std::to_string(f.typ()) + "/" +
         std::to_string(f.Lg()) + (f.EstCpt() ? " cpt" : "") +
         " bits=" + std::to_string(f.info & infofld::kSauves) + "\n";
  }
  for (int i = 0; i < t.NbIdx(); ++i) {
    const DbIdx& x = *t.ListeIdx(i);
    // SFld gives the fields as written to AddIdx, a leading "-" marking a descending field.
    s += "  idx " + x.nom() + " (" + x.SFld() + ")" + (x.Primary() ? " primary" : "") +
         (x.Unique() ? " unique" : "") + "\n";
  }
  return s;
}

// A base of the test fixture opened through the registry, closed at the end.
class ListeTblTest : public ::testing::Test {
 protected:
  void SetUp() override { errReinitialise(); }
  void TearDown() override { fermeDb(db); }

  void ouvre(std::string_view description, std::int32_t typ = -1) {
    // db is emptied first, so a failed ouvreDb leaves no base from an earlier opening; an ASSERT
    // in this helper only returns from the helper, and the calling test goes on.
    db.reset();
    ASSERT_TRUE(ouvreDb(db, description, typ)) << errCourante.description;
  }
  void ouvre() { ouvre(base.fichier()); }
  // Closing and opening again makes the descriptions be rebuilt from the dictionary and the
  // catalog.
  void rouvre() {
    fermeDb(db);
    ouvre();
  }
  void execute(const std::string& sql) { db->ExecuteSQL(sql, 15); }
  Valeur valeur(const std::string& sql) {
    std::int32_t options = 15;
    auto rs = db->OpenRecordSet(sql, 0, options);
    // A missing recordset or one with no rows gives an empty Valeur, which compte then turns into
    // an integer.
    Valeur v = rs && !rs->Eof() ? rs->valeur(0) : Valeur();
    rsFerme(rs);
    return v;
  }
  std::int64_t compte(const std::string& sql) { return valeur(sql).enEntier(); }

  // CTC: a double identifier under a primary key, texts, a date, a flag and
  // a long text, a descending index and a unique one.
  DbTbl* ajouteCtc() {
    auto t = std::make_unique<DbTbl>();
    // Given as "ctc", the name comes back as CTC, and field names come back in lower case, as
    // resume shows.
    t->Init(nullptr, "ctc");
    t->AddFld("Id", ado::adDouble, 8, infofld::kIdtPossible);
    t->AddFld("Nom", ado::adVarWChar, 30);
    t->AddFld("Dt", ado::adDate, 8);
    t->AddFld("Actif", ado::adBoolean, 1);
    t->AddFld("Note", ado::adLongVarWChar, 0);
    // The two flags are primary then unique, as the summaries show: PK is both, DTNOM neither and
    // NOM only unique.
    t->AddIdx("PK", "id", true, true);
    t->AddIdx("DTNOM", "-dt;nom", false, false);
    t->AddIdx("NOM", "nom", false, true);
    return db->AddTbl(std::move(t));
  }
  // CPT: a counter that is its whole primary key.
  DbTbl* ajouteCpt() {
    auto t = std::make_unique<DbTbl>();
    t->Init(nullptr, "CPT");
    // kCompteur makes num the counter: its summary shows cpt=0 and marks the field cpt.
    t->AddFld("num", ado::adInteger, 4, infofld::kCompteur);
    t->AddFld("lib", ado::adVarWChar, 20);
    // The index given as "num" is listed as NUM.
    t->AddIdx("num", "num", true, true);
    return db->AddTbl(std::move(t));
  }

  testing::BaseDeTest base;
  std::shared_ptr<DataBase> db;
};

TEST_F(ListeTblTest, AFreshBaseGetsItsDictionaryTables) {
  ouvre();
  EXPECT_TRUE(db->dicoPresent());
  // Each dictionary table exists in the catalog and carries the kHorsDico flag in its description.
  for (const std::string_view nom : {kTblOvan, kFldOvan, kIdxOvan}) {
    EXPECT_TRUE(db->ExisteTbl(nom, true)) << nom;
    const DbTbl* t = db->trouveTbl(nom);
    ASSERT_NE(t, nullptr) << nom;
    EXPECT_NE(t->info() & infotbl::kHorsDico, 0);
  }
  // A new base describes only its three dictionary tables.
  EXPECT_EQ(db->nbTbl(), 3);
  EXPECT_EQ(db->trouveTbl("$FLDOVAN$")->idtS(";"), "table;no");
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$FLDOVAN$]"), 0) << "dictionary tables are not described";
}

TEST_F(ListeTblTest, DescriptionsAndIdentifiersSurviveClosingAndOpening) {
  ouvre();
  ajouteCtc();
  ajouteCpt();
  auto lien = std::make_unique<DbTbl>();
  // The third Init argument gives LIEN mvt=1 in its summary.
  lien->Init(nullptr, "LIEN", true);
  lien->AddFld("a", ado::adDouble, 8);
  lien->AddFld("b", ado::adVarWChar, 10);
  lien->AddFld("c", ado::adSmallInt, 2);
  // The key "a;-b" gives the identifier a;b: the descending sign is not part of idt.
  lien->AddIdx("CLE", "a;-b", true, true);
  db->AddTbl(std::move(lien));
  // A table made by another program: only the catalog describes it.
  execute("CREATE TABLE EXT (CODE VARCHAR(10) NOT NULL, QTE INT, PRIMARY KEY (CODE))");
  execute("CREATE INDEX [EXT.QTE] ON EXT (QTE)");

  std::vector<std::string> avant;
  for (const char* nom : {"CTC", "CPT", "LIEN"}) {
    avant.push_back(resume(*db->trouveTbl(nom)));
  }
  // Lengths stay as given for the double and text fields but read 0 for the date, flag and long
  // text; CTC has no counter field, so cpt=-1.
  EXPECT_EQ(avant[0],
            "CTC mvt=0 idt=id cpt=-1\n"
            "  0 id 5/8 bits=2050\n"
            "  1 nom 202/30 bits=0\n"
            "  2 dt 7/0 bits=0\n"
            "  3 actif 11/0 bits=0\n"
            "  4 note 203/0 bits=0\n"
            "  idx PK (id) primary unique\n"
            "  idx DTNOM (-dt;nom)\n"
            "  idx NOM (nom) unique\n");
  EXPECT_EQ(avant[1],
            "CPT mvt=0 idt=num cpt=0\n"
            "  0 num 3/0 cpt bits=2049\n"
            "  1 lib 202/20 bits=0\n"
            "  idx NUM (num) primary unique\n");
  EXPECT_EQ(avant[2],
            "LIEN mvt=1 idt=a;b cpt=-1\n"
            "  0 a 5/8 bits=2048\n"
            "  1 b 202/10 bits=2048\n"
            "  2 c 2/0 bits=0\n"
            "  idx CLE (a;-b) primary unique\n");

  // After reopening, the three tables must come back from the dictionary exactly as summarized
  // before.
  rouvre();
  std::vector<std::string> apres;
  for (const char* nom : {"CTC", "CPT", "LIEN"}) {
    ASSERT_NE(db->trouveTbl(nom), nullptr) << nom;
    apres.push_back(resume(*db->trouveTbl(nom)));
  }
  EXPECT_EQ(apres, avant);
  // EXT never went through AddTbl: it is found in the catalog, its primary key named PRIMARYKEY
  // and its identifier taken from that key.
  ASSERT_NE(db->trouveTbl("ext"), nullptr);
  EXPECT_EQ(resume(*db->trouveTbl("ext")),
            "EXT mvt=0 idt=code cpt=-1\n"
            "  0 code 202/10 bits=2048\n"
            "  1 qte 3/0 bits=0\n"
            "  idx PRIMARYKEY (code) primary unique\n"
            "  idx QTE (qte)\n");
  // Seven tables: the three dictionary tables, CTC, CPT, LIEN and EXT.
  EXPECT_EQ(db->nbTbl(), 7);
  // One dictionary row for each of CTC's five fields and three indexes.
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$FLDOVAN$] WHERE [TABLE]='CTC'"), 5);
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$IDXOVAN$] WHERE [TABLE]='CTC'"), 3);
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$FLDOVAN$] WHERE [TABLE]='EXT'"), 2)
      << "a table found with a new identifier is written to the dictionary";
}

TEST_F(ListeTblTest, FieldsComeFromTheCatalogWhenTheDictionaryHasNoRows) {
  ouvre();
  ajouteCtc();
  // Only CTC's field rows go; its table and index rows stay.
  execute("DELETE * FROM [$FLDOVAN$] WHERE [TABLE]='CTC'");
  rouvre();
  const DbTbl* t = db->trouveTbl("CTC");
  ASSERT_NE(t, nullptr);
  // Read from the catalog, id keeps its type, but its length reads 0 and its saved bits differ
  // from the first summary; the indexes are unchanged.
  EXPECT_EQ(resume(*t),
            "CTC mvt=0 idt=id cpt=-1\n"
            "  0 id 5/0 bits=2048\n"
            "  1 nom 202/30 bits=0\n"
            "  2 dt 7/0 bits=0\n"
            "  3 actif 11/0 bits=0\n"
            "  4 note 203/0 bits=0\n"
            "  idx PK (id) primary unique\n"
            "  idx DTNOM (-dt;nom)\n"
            "  idx NOM (nom) unique\n");
  // The fields found in the catalog are written back to the dictionary.
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$FLDOVAN$] WHERE [TABLE]='CTC'"), 5);
}

TEST_F(ListeTblTest, ACounterKeyIsFoundFromTheCatalogAlone) {
  ouvre();
  ajouteCpt();
  // With both field and index rows gone, the counter and the identifier can only come from the
  // catalog.
  execute("DELETE * FROM [$FLDOVAN$]");
  execute("DELETE * FROM [$IDXOVAN$]");
  rouvre();
  const DbTbl* t = db->trouveTbl("CPT");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->idtS(";"), "num");
  EXPECT_EQ(t->noFldCpt(), 0);
  EXPECT_TRUE(t->ListeFld(0)->EstCpt());
}

TEST_F(ListeTblTest, AnOldDictionaryIsCompletedWithItsLaterColumns) {
  {
    // The dictionary is made by hand in an older layout, and the block closes this connection
    // before ouvre opens the base.
    auto cnx = base.connecte();
    cnx->execute("CREATE TABLE [$TBLOVAN$] (NOM VARCHAR(30), MVT BIT)");
    cnx->execute(
        "CREATE TABLE [$FLDOVAN$] ([TABLE] VARCHAR(30), NO SMALLINT, NOM VARCHAR(30), INI "
        "VARCHAR(50), FMT VARCHAR(15), OBLIGATOIRE BIT, TYP INT, LG INT, INCREMENTE BIT)");
    cnx->execute(
        "CREATE TABLE [$IDXOVAN$] ([TABLE] VARCHAR(30), NOM VARCHAR(30), CHAMPS VARCHAR(50), "
        "PRIMAIRE BIT, [UNIQUE] BIT, OBLIGATOIRE BIT)");
    // One field row in the old layout describes table OLD.
    cnx->execute("INSERT INTO [$FLDOVAN$] VALUES ('OLD', 0, 'id', '', '', 0, 5, 8, 0)");
    cnx->execute("CREATE TABLE OLD (ID DOUBLE)");
  }
  ouvre();
  std::vector<std::string> colonnes;
  for (const InfoChamp& c : db->catalogue->colonnes("$FLDOVAN$")) {
    colonnes.push_back(c.nom);
  }
  // Opening adds the two missing columns at the end, so 9 columns become 11.
  EXPECT_EQ(colonnes.size(), 11U);
  EXPECT_EQ(colonnes[9], "IDT");
  EXPECT_EQ(colonnes[10], "SPECIAL");
  ASSERT_NE(db->trouveTbl("OLD"), nullptr);
  // The row written in the old layout is still read.
  EXPECT_EQ(db->trouveTbl("OLD")->ListeFld(0)->nom(), "id");
}

TEST_F(ListeTblTest, MovementFlagAndRequiredFlagAreWrittenWhenTheyChange) {
  ouvre();
  DbTbl* t = ajouteCtc();
  // A new table is written with MVT 0.
  EXPECT_EQ(compte("SELECT [MVT] FROM [$TBLOVAN$] WHERE [NOM]='CTC'"), 0);
  t->AvecMvt(true);
  // true reads back as -1.
  EXPECT_EQ(compte("SELECT [MVT] FROM [$TBLOVAN$] WHERE [NOM]='CTC'"), -1);

  // Setting the same value again runs no statement: the removed row stays away.
  execute("DELETE * FROM [$TBLOVAN$] WHERE [NOM]='CTC'");
  t->AvecMvt(true);
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$TBLOVAN$] WHERE [NOM]='CTC'"), 0);
  t->AvecMvt(false);
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$TBLOVAN$] WHERE [NOM]='CTC' AND [MVT]=0"), 1)
      << "a missing row is written";

  // Obg writes OBLIGATOIRE on the field's row in the same way.
  t->ListeFld("nom")->Obg(true);
  EXPECT_EQ(compte("SELECT [OBLIGATOIRE] FROM [$FLDOVAN$] WHERE [TABLE]='CTC' AND [NOM]='nom'"),
            -1);
  execute("DELETE * FROM [$FLDOVAN$] WHERE [TABLE]='CTC' AND [NOM]='dt'");
  t->ListeFld("dt")->Obg(true);
  // Looking the row up by NO=2 checks that the rewritten row carries the field's number, not only
  // its flag.
  EXPECT_EQ(compte("SELECT [OBLIGATOIRE] FROM [$FLDOVAN$] WHERE [TABLE]='CTC' AND [NO]=2"), -1)
      << "a missing row is written whole";
  rouvre();
  // All three changes survive reopening, including the rows written again after deletion.
  EXPECT_FALSE(db->trouveTbl("CTC")->AvecMvt());
  EXPECT_TRUE(db->trouveTbl("CTC")->ListeFld("nom")->Obg());
  EXPECT_TRUE(db->trouveTbl("CTC")->ListeFld("dt")->Obg());
}

TEST_F(ListeTblTest, AddingFieldsAndIndexesToATableOfTheBase) {
  ouvre();
  DbTbl* t = ajouteCtc();
  // pos goes in as -1 and comes back as the position the field took: 5, after CTC's five fields.
  int pos = -1;
  t->AddFld("Libtab", ado::adVarWChar, 40, pos, 0);
  EXPECT_EQ(pos, 5);
  t->ListeFld(5)->Ini("l'été");
  // SauveFld writes the initial value set by Ini; the quote and the accented letters come back
  // intact after reopening.
  t->SauveFld(*t->ListeFld(5));
  t->AddIdx("LIB", "libtab", false, false);
  // The insert shows the column exists in the table itself, not only in its description.
  execute("INSERT INTO [CTC] ([ID], [LIBTAB]) VALUES (1, 'x')");
  EXPECT_EQ(valeur("SELECT [LIBTAB] FROM [CTC]").enTexte(), "x");

  rouvre();
  t = db->trouveTbl("CTC");
  ASSERT_EQ(t->NbFld(), 6);
  EXPECT_EQ(t->ListeFld(5)->nom(), "libtab");
  EXPECT_EQ(t->ListeFld(5)->Lg(), 40);
  EXPECT_EQ(t->ListeFld(5)->Ini(), "l'été");
  EXPECT_TRUE(t->ExisteIdx("LIB"));

  // Names match without regard to case: "lib" removes LIB and "libtab" the field.
  t->SupIdx("lib");
  t->SupFld("libtab");
  rouvre();
  t = db->trouveTbl("CTC");
  EXPECT_EQ(t->NbFld(), 5);
  EXPECT_FALSE(t->ExisteIdx("LIB"));
  // The dropped field's row is gone from the dictionary, leaving CTC's five.
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$FLDOVAN$] WHERE [TABLE]='CTC'"), 5);
}

TEST_F(ListeTblTest, APrimaryKeyAddedLaterIsKeptByTheDictionary) {
  ouvre();
  auto d = std::make_unique<DbTbl>();
  d->Init(nullptr, "SANSCLE");
  d->AddFld("a", ado::adDouble, 8);
  db->AddTbl(std::move(d));
  // The primary key comes after AddTbl; the identifier changes at once and is kept by the
  // dictionary, as the reopening shows.
  db->trouveTbl("SANSCLE")->AddIdx("PK", "a", true, true);
  EXPECT_EQ(db->trouveTbl("SANSCLE")->idtS(";"), "a");
  rouvre();
  const DbTbl* t = db->trouveTbl("SANSCLE");
  ASSERT_EQ(t->NbIdx(), 1);
  EXPECT_TRUE(t->ListeIdx(0)->Primary());
  EXPECT_EQ(t->idtS(";"), "a");
  // The field gets the kIdtPrimaire bit when read back.
  EXPECT_NE(t->ListeFld(0)->info & infofld::kIdtPrimaire, 0);
}

TEST_F(ListeTblTest, ATableWhoseIndexFailsIsNotLeftBehind) {
  ouvre();
  auto d = std::make_unique<DbTbl>();
  d->Init(nullptr, "RATE");
  d->AddFld("a", ado::adDouble, 8);
  // The index names a field the table lacks.
  d->AddIdx("X", "absent", false, false);
  // AddTbl throws, and neither the catalog nor the list keeps RATE.
  EXPECT_THROW(db->AddTbl(std::move(d)), RunError);
  EXPECT_FALSE(db->ExisteTbl("RATE", true));
  EXPECT_EQ(db->trouveTbl("RATE"), nullptr);
}

TEST_F(ListeTblTest, AddingAnExistingTableIsRefused) {
  ouvre();
  ajouteCtc();
  auto d = std::make_unique<DbTbl>();
  d->Init(nullptr, "CTC");
  d->AddFld("a", ado::adDouble, 8);
  // The existing description is left as it was, with its five fields.
  EXPECT_THROW(db->AddTbl(std::move(d)), RunError);
  EXPECT_EQ(db->trouveTbl("CTC")->NbFld(), 5);
}

TEST_F(ListeTblTest, SupTblDropsTheTableItsDescriptionAndItsRows) {
  ouvre();
  ajouteCtc();
  // The lower-case name still finds CTC.
  db->SupTbl("ctc");
  EXPECT_FALSE(db->ExisteTbl("CTC", true));
  EXPECT_FALSE(db->ExisteTbl("CTC"));
  // CTC was the only described table, so all three dictionary tables end up empty.
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$FLDOVAN$]"), 0);
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$IDXOVAN$]"), 0);
  EXPECT_EQ(compte("SELECT COUNT(*) FROM [$TBLOVAN$]"), 0);
  // Dropping a table that is gone throws.
  EXPECT_THROW(db->SupTbl("ctc"), RunError);
}

TEST_F(ListeTblTest, ABrokenDictionaryRowEndsTheLoadWithTheLoadersMessage) {
  ouvre();
  ajouteCtc();
  // A TYP that is not a number breaks the reading of the field rows.
  execute("UPDATE [$FLDOVAN$] SET [TYP]='abc' WHERE [TABLE]='CTC' AND [NO]=1");
  fermeDb(db);
  EXPECT_FALSE(ouvreDb(db, base.fichier(), -1));
  EXPECT_EQ(db, nullptr);
  // rfind at position 0 checks that the description begins with the loader's message.
  EXPECT_EQ(errCourante.description.rfind("ChargeListeTbl Erreur inconnue", 0), 0U)
      << errCourante.description;
}

TEST_F(ListeTblTest, AMobileBaseIsReadButGetsNoTableFromTheProgram) {
  {
    auto cnx = base.connecte();
    // T is made before the opening, so only the catalog knows it.
    cnx->execute("CREATE TABLE T (A DOUBLE, PRIMARY KEY (A))");
  }
  // Provider=4 in the description makes the base kMobile.
  ouvre("Ovan Provider=4;Data Source=" + base.fichier());
  ASSERT_EQ(db->typ, dialecte::kMobile);
  EXPECT_FALSE(db->dicoPresent());
  EXPECT_FALSE(db->ExisteTbl(kFldOvan, true));
  ASSERT_NE(db->trouveTbl("T"), nullptr);
  // No dictionary is made, yet T is read from the catalog with its key a as identifier.
  EXPECT_EQ(db->trouveTbl("T")->idtS(";"), "a");
  try {
    db->trouveTbl("T")->AddFld("b", ado::adDouble, 8);
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), static_cast<std::int32_t>(0x80004001u));
    // The description of the error names the base type, 4.
    EXPECT_EQ(e.description(), "AddFld sur type 4");
  }
  auto d = std::make_unique<DbTbl>();
  d->Init(nullptr, "U");
  // AddTbl is refused as well.
  EXPECT_THROW(db->AddTbl(std::move(d)), RunError);
}

TEST_F(ListeTblTest, ExisteTblAsksTheCatalogOrTheDescriptions) {
  ouvre();
  execute("CREATE TABLE DEHORS (A INT)");
  // The catalog is refreshed so it sees the table made by SQL.
  db->catalogue->rafraichit();
  // With true the catalog is asked, the name trimmed and its case ignored; without it only
  // descriptions count, and DEHORS has none.
  EXPECT_TRUE(db->ExisteTbl(" dehors ", true));
  EXPECT_FALSE(db->ExisteTbl("dehors"));
  ajouteCtc();
  EXPECT_TRUE(db->ExisteTbl("Ctc"));
  EXPECT_TRUE(db->ExisteTbl("Ctc", true));
}

// Lookups and product information need no connection.
class TableListeTest : public ::testing::Test {
 protected:
  // Descriptions go straight into listeTbl with no connection; infoOvanChange sets the product
  // information and sousTables the sub-tables, separated by ";".
  DbTbl* ajoute(std::string_view nom, std::int32_t infoOvan, std::string_view sousTables = "") {
    auto t = std::make_unique<DbTbl>();
    t->Init(&db, nom);
    t->infoOvanChange(infoOvan, 0);
    t->sousTables(sousTables);
    db.listeTbl.push_back(std::move(t));
    return db.listeTbl.back().get();
  }
  DataBase db;
};

TEST_F(TableListeTest, TablesAreFoundByNameOrPosition) {
  DbTbl* ctc = ajoute("CTC", 0);
  DbTbl* psp = ajoute("PSP", 0);
  // Names are trimmed and case is ignored; positions start at 0, so 1 is PSP and 2 is past the
  // end.
  EXPECT_EQ(db.Tbl(" psp "), psp);
  EXPECT_EQ(db.Tbl("ctc"), ctc);
  EXPECT_EQ(db.Tbl("Ctc"), ctc);
  EXPECT_EQ(db.Tbl(1), psp);
  EXPECT_EQ(db.Tbl(2), nullptr);
  EXPECT_EQ(db.Tbl("XYZ"), nullptr);
  EXPECT_EQ(db.posTbl("psp"), 1);
  EXPECT_EQ(db.NbTbl(), 2);
  EXPECT_EQ(db.ListeTbl("PSP"), psp);
  try {
    // kLeveTbl turns a failed lookup into RunError 1 instead of nullptr.
    db.Tbl("xyz", DataBase::kLeveTbl);
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 1);
    EXPECT_EQ(e.description(), "La table <xyz> n'existe pas");
  }
}

TEST_F(TableListeTest, SubTablesAndProductInformationChooseTheTable) {
  // CTC lists ANX1 and a sub-table that does not exist.
  ajoute("CTC", 0x11, "ANX1;ABSENTE");
  DbTbl* anx = ajoute("ANX1", 0x18);
  struct Cas {
    std::string nom;
    std::int32_t options;
    int sousIndice;
    DbTbl* attendu;
    const char* erreur;
  };
  DbTbl* ctc = db.Tbl("CTC");
  // sousIndice picks from CTC's sub-table list, -1 meaning the table itself: 0 is ANX1, 1 names a
  // missing table and 2 is past the list. The last two cases show the options judged against ANX1
  // once it is chosen: 0x1 passes for CTC alone but fails with sub-table 0.
  const Cas cas[] = {
      {"CTC", 0, 0, anx, ""},
      {"CTC", 0, 1, nullptr, "gettbl::sousTable ABSENTE introuvable"},
      {"CTC", 0, 2, nullptr, "gettbl::sousIndice introuvable"},
      {"ANX1", 0, 0, nullptr, "gettbl::sousIndice introuvable"},
      {"CTC", 0x10, -1, ctc, ""},
      {"CTC", 0x11, -1, ctc, ""},
      {"CTC", 0x1, -1, ctc, ""},
      {"CTC", 0x2, -1, nullptr, "gettbl::complément différent"},
      {"CTC", 0x8, -1, nullptr, "gettbl::complément différent"},
      {"CTC", 0x1008, -1, nullptr, "gettbl::complément différent"},
      {"ANX1", 0x1008, -1, anx, ""},
      {"ANX1", 0x9, -1, nullptr, "gettbl::complément différent"},
      {"CTC", 0x10, 0, anx, ""},
      {"CTC", 0x1, 0, nullptr, "gettbl::complément différent"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(db.Tbl(c.nom, c.options, c.sousIndice), c.attendu)
        << c.nom << " options " << c.options << " sub-table " << c.sousIndice;
    if (c.attendu == nullptr) {
      try {
        // Each failing case is run again with kLeveTbl to check its message and its source.
        db.Tbl(c.nom, c.options | DataBase::kLeveTbl, c.sousIndice);
        ADD_FAILURE() << "no error for " << c.nom << " options " << c.options;
      } catch (const RunError& e) {
        EXPECT_EQ(e.description(), c.erreur);
        EXPECT_EQ(e.source(), "DataBase");
      }
    }
  }
}

TEST_F(TableListeTest, ProductInformationOfTheBase) {
  ajoute("CTC", 0x400 | 0x800 | 0x1);
  // The base reads 0xC01, the value set on its one table.
  EXPECT_EQ(db.ovanDbCharge(), 0xC01);
  db.putOvanDbCharge(8 | 32, 0);
  EXPECT_EQ(db.ovanDbCharge(), 0x29) << "8 clears 0x400 and 32 clears 0x800";
  // The second argument clears bits: 0x29 less 0x20 is 0x9, and adding 0x1000 gives 0x1009.
  db.putOvanDbCharge(0x1000, 0x20);
  // The mask does not change the value returned.
  EXPECT_EQ(db.ovanDbCharge(0x1001), 0x1009);
  EXPECT_EQ(db.ovanDbCharge(0x8), 0x1009);
  struct Cas {
    std::int32_t masque;
    bool charge;
  };
  // A mask passes when it shares a bit with 0x1009: 0x3 and 0x409 through 0x1, 0x18 through 0x8,
  // while 0x2, 0x10 and 0x12 share none.
  const Cas cas[] = {{0x1, true},  {0x2, false},  {0x3, true},    {0x10, false},
                     {0x18, true}, {0x12, false}, {0x1009, true}, {0x409, true}};
  for (const Cas& c : cas) {
    if (c.charge) {
      EXPECT_NO_THROW(db.ovanDbCharge(c.masque)) << c.masque;
    } else {
      try {
        db.ovanDbCharge(c.masque);
        ADD_FAILURE() << "no error for mask " << c.masque;
      } catch (const RunError& e) {
        EXPECT_EQ(e.numero(), 1);
        // The message carries the mask in decimal.
        EXPECT_EQ(e.description(),
                  "informations " + std::to_string(c.masque) + "\r\n non chargée sur ");
      }
    }
  }
}

}  // namespace
}  // namespace regen::db
