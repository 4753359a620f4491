/*
 * Tests of the movement module. mvtInit reads the parameter file MVT.PRM from the parameter
 * folder, and the table list from OvTblMvt.Des or from the base's dictionary, to fill the state
 * that etatMvt exposes. mvtInsere then records movements in MVTS_OVAN, and mvtEcritFichier records
 * them in the movement file. Every test runs on the Mouvement fixture, which resets the module
 * before and after, so no state crosses tests. Within one test, init can be called again and
 * again: each call rereads the files and replaces the state, which the table-driven cases rely on.
 */
#include "mvt/mouvement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "db/dbtbl.h"
#include "db/operateurs.h"
#include "db/recordset.h"
#include "decodeur_mvt.h"
#include "octets.h"
#include "platform/terminal.h"
#include "platform/texte.h"
#include "support/db_fixture.h"
#include "support/erreurs.h"
#include "support/fic_seq.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"

namespace regen {
namespace {

namespace fs = std::filesystem;
using testing::hex;
using testing::octets;
using V = std::vector<std::string>;

// Same layout as the table the module inserts into. The UNIQUE key over name, identifier and
// operation is what turns a repeated movement into a duplicate, which mvtInsere must drop
// silently.
constexpr const char* kCreeMvts =
    "CREATE TABLE MVTS_OVAN (NOMTBL TEXT(8), IDDOUBLE DOUBLE, DT DATETIME, OP TEXT(1), "
    "UNIQUE (NOMTBL, IDDOUBLE, OP))";

// A volume in a temporary folder: its parameter folder, the program's folder
// and its base, the movement module reset around each test. No question is
// put to a terminal unless a test says so.
class Mouvement : public testing::DbTest {
 protected:
  // Error records and module state are cleared here, so that a test reading errCourante or
  // db::errMaj, or expecting an uninitialised module, sees only its own calls. The folders must
  // exist before mvtInit looks for MVT.PRM in rep.
  void SetUp() override {
    reglages().fichierIni = base.dossier() / "ovan.ini";
    reglages().cheminAppli = appli;
    reglages().modeSilence = 0;
    fs::create_directories(rep);
    fs::create_directories(appli);
    initOperateurs();
    errReinitialise();
    db::errMaj = ErrRec{};
    mvtReinitialise();
  }

  // Resetting after the test as well keeps a module that was initialised, or left half-done by a
  // throwing init, from reaching the next test.
  void TearDown() override { mvtReinitialise(); }

  // The base as the volume opens it, with the tables created so far.
  std::shared_ptr<db::DataBase> ouvreBase() {
    // Each call builds a new object and opens the file anew, so tables created by executeTout
    // since the last call are visible through it.
    auto db = std::make_shared<db::DataBase>();
    db->typ = db::dialecte::kInconnu;
    db->nom(base.fichier());
    db->resolve(true);
    db->Ouvre();
    return db;
  }

  // The text is converted to CP1252 first, so accented names in the cases (Modèle, été) reach the
  // module as single bytes.
  static void ecrit(const std::string& chemin, std::string_view texte) {
    testing::ecritFichier(chemin, text::toCp1252(texte));
  }

  void init(const std::shared_ptr<db::DataBase>& db) {
    // The warning checked in MissingDescriptionFileWarnsOnlyWhenMovementsAreEnabled shows that
    // OvTblMvt.Des is looked up in the program folder, reglages().cheminAppli. Every test passes
    // the same last argument.
    mvtInit(rep, db, "OvTblMvt.Des", "OvTblHst.Des", 1);
  }

  const std::string rep = base.dossier() / "param";
  const std::string appli = base.dossier() / "appli";
  std::istringstream pasDeReponse;
  std::ostringstream ecran;
  // The override is held in an optional so that a test can emplace its own streams; emplace
  // destroys the current override before building the new one.
  std::optional<terminal::ConsoleOverride> console{std::in_place, pasDeReponse, ecran, false};

 private:
  testing::ReglagesSauves reglagesSauves_;
};

// The cases show the rules. With no MVT.PRM, movements are off and the file name is Ovan.Mvt. A
// nonzero second field (1 or -1) turns them on, and the third field names the file, unless it is
// empty. If the first or second field is not a number in range (x, oui, 70000), the whole file is
// set aside and the defaults apply. Fields may be separated by line breaks, and quoted or padded
// module names are trimmed. Module names stop at the first empty or blank one: "1,1,f,x,M1,,M2"
// keeps only M1.
TEST_F(Mouvement, ParameterFile) {
  // The description file exists but is empty, so its absence never adds a warning to these cases.
  ecrit(appli + "/OvTblMvt.Des", "");
  const struct {
    std::optional<std::string> prm;  // nothing: no "MVT.PRM"
    bool actifs;
    const char* fichier;
    V modules;
  } cases[] = {
      {std::nullopt, false, "Ovan.Mvt", V{}},
      {"1,1,\"Mvt.Dat\",\"x\",\"CONTACT\",\"AGENT\"\r\n", true, "Mvt.Dat", V{"CONTACT", "AGENT"}},
      {"0\r\n-1\r\nAutre.Mvt\r\nquatre\r\n\"M1  \"\r\n  M2\r\n", true, "Autre.Mvt", V{"M1", "M2"}},
      {"1,0,f.mvt,x,M1", false, "f.mvt", V{"M1"}},
      {"1,1,f,x,M1,,M2", true, "f", V{"M1"}},
      {"1,1,f,x,M1\r\n\r\nM2\r\n", true, "f", V{"M1"}},
      {"1,1,f,x,M1,\"  \",M2", true, "f", V{"M1"}},
      {"x,1,f,x,M1", false, "Ovan.Mvt", V{}},
      {"1,oui,f,x,M1", false, "Ovan.Mvt", V{}},
      {"1,70000,f,x,M1", false, "Ovan.Mvt", V{}},
      {",1,f", true, "f", V{}},
      {"1,1", true, "Ovan.Mvt", V{}},
      {"1,1,\"\",x,M1", true, "Ovan.Mvt", V{"M1"}},
      {"1,1,\"Mvt, du jour.dat\",x,M1", true, "Mvt, du jour.dat", V{"M1"}},
      {"1,1,f,x,Modèle", true, "f", V{"Modèle"}},
  };
  auto db = ouvreBase();
  for (const auto& c : cases) {
    // The file is removed before every case, so a case without a file does not read the previous
    // case's file.
    fs::remove(rep + "/MVT.PRM");
    if (c.prm) ecrit(rep + "/MVT.PRM", *c.prm);
    init(db);
    const std::string cas = c.prm.value_or("(absent)");
    EXPECT_EQ(etatMvt().mvtActifs, c.actifs) << cas;
    EXPECT_EQ(etatMvt().nomFichier, c.fichier) << cas;
    EXPECT_EQ(etatMvt().modules, c.modules) << cas;
    // initialise holds even when the file is absent or set aside, because these cases fall back to
    // defaults rather than failing init.
    EXPECT_TRUE(etatMvt().initialise) << cas;
  }
}

// A lower-case mvt.prm is still found. A folder that does not exist resets the state to the
// inactive defaults rather than keeping the values of the previous init.
TEST_F(Mouvement, ParameterFileUnderAnotherCaseOrMissingFolder) {
  ecrit(appli + "/OvTblMvt.Des", "");
  ecrit(rep + "/mvt.prm", "1,1,f,x,M1");
  auto db = ouvreBase();
  init(db);
  EXPECT_TRUE(etatMvt().mvtActifs);
  EXPECT_EQ(etatMvt().modules, V{"M1"});
  mvtInit(rep + "/absent", db, "OvTblMvt.Des", "OvTblHst.Des", 1);
  EXPECT_FALSE(etatMvt().mvtActifs);
  EXPECT_EQ(etatMvt().nomFichier, "Ovan.Mvt");
  EXPECT_TRUE(etatMvt().modules.empty());
}

// Only sections named by a module of MVT.PRM count, matched trimmed and without case; the module
// name comes first, then its tables, trimmed and upper-cased. Lines before any section and lines
// starting with ' are skipped. A line may list several tables split by commas, unless they are
// quoted. A repeated name is kept once, and a reopened section adds to the list. The order follows
// the file: AGENT before CONTACT.
TEST_F(Mouvement, MovementableTablesFromTheDescriptionFile) {
  const struct {
    const char* modules;  // the module names of "MVT.PRM"
    const char* des;
    V tables;
  } cases[] = {
      {"CONTACT", "[CONTACT]\r\nctc\r\n psp \r\n[AGENT]\r\nagt\r\n", V{"CONTACT", "CTC", "PSP"}},
      {"CONTACT", "' commentaire\r\n[contact]\r\n'ctc\r\n\r\nadr,tel\r\n",
       V{"CONTACT", "ADR", "TEL"}},
      {"CONTACT", "ctc\r\n[CONTACT]\r\nadr", V{"CONTACT", "ADR"}},
      {"CONTACT", "[CONTACT]\r\na\r\n[X]\r\nb\r\n[CONTACT]\r\nc", V{"CONTACT", "A", "C"}},
      {"CONTACT", "[CONTACT]\r\nctc\r\nCTC\r\n ctc ", V{"CONTACT", "CTC"}},
      {"CONTACT", "[ CONTACT\r\nctc", V{"CONTACT", "CTC"}},
      {"\"contact  \"", "[Contact]\r\nctc", V{"CONTACT", "CTC"}},
      {"CONTACT,AGENT", "[AGENT]\nagt\n[CONTACT]\nctc\n", V{"AGENT", "AGT", "CONTACT", "CTC"}},
      {"CONTACT", "[CONTACT]\r\n\"a,b\"", V{"CONTACT", "A,B"}},
      {"CONTACT", "[CONTACT]\r\nété", V{"CONTACT", "ÉTÉ"}},
      {"CONTACT,doc_ovan", "", V{"DOC_OVAN"}},
      {"CONTACT,DOC_OVAN", "[DOC_OVAN]\r\ndoc", V{"DOC_OVAN", "DOC"}},
      {"AUTRE", "[CONTACT]\r\nctc", V{}},
  };
  auto db = ouvreBase();
  for (const auto& c : cases) {
    // Only the module list varies; the other fields stay fixed with movements on.
    ecrit(rep + "/MVT.PRM", "1,1,Ovan.Mvt,x," + std::string(c.modules));
    ecrit(appli + "/OvTblMvt.Des", c.des);
    init(db);
    // DOC_OVAN is listed even with an empty description file, while any other module without a
    // section, such as AUTRE, gives nothing at all.
    EXPECT_EQ(etatMvt().tblsMvt, c.tables) << c.modules << " / " << c.des;
  }
}

// With movements off (second field 0), nothing is printed. With them on, the missing file is
// reported under its full path together with "Mouvements impossibles", yet init still completes
// and DOC_OVAN is still listed.
TEST_F(Mouvement, MissingDescriptionFileWarnsOnlyWhenMovementsAreEnabled) {
  auto db = ouvreBase();
  std::istringstream entree("\n\n");
  std::ostringstream sortie;
  // The true flag, unlike the fixture's false, lets questions reach the terminal; the two empty
  // lines answer whatever is read, so the test never waits for input.
  console.emplace(entree, sortie, true);
  ecrit(rep + "/MVT.PRM", "1,0,Ovan.Mvt,x,CONTACT");
  init(db);
  EXPECT_TRUE(sortie.str().empty()) << sortie.str();
  ecrit(rep + "/MVT.PRM", "1,1,Ovan.Mvt,x,CONTACT,DOC_OVAN");
  init(db);
  EXPECT_NE(sortie.str().find("Le fichier descriptif des tables mouvementables (" + appli +
                              "/OvTblMvt.Des) n'existe pas"),
            std::string::npos)
      << sortie.str();
  EXPECT_NE(sortie.str().find("Mouvements impossibles"), std::string::npos);
  EXPECT_EQ(etatMvt().tblsMvt, V{"DOC_OVAN"});
  EXPECT_TRUE(etatMvt().initialise);
}

// With a journal open, the same warning is also written there as a CP1252 line ending in CR LF.
TEST_F(Mouvement, MissingDescriptionFileIsNotedInTheJournal) {
  auto db = ouvreBase();
  ecrit(rep + "/MVT.PRM", "1,1,Ovan.Mvt,x,CONTACT");
  journal = std::make_unique<cFicSeqW>();
  journal->Init(dossier::kNonDefini, base.dossier() / "Regenerator.jrn", true);
  init(db);
  const std::string lu = text::fromCp1252(testing::litFichier(journal->chemin()));
  // The journal object is destroyed once it has been read, so it does not outlive the test.
  journal.reset();
  EXPECT_NE(lu.find("Le fichier descriptif des tables mouvementables (" + appli +
                    "/OvTblMvt.Des) n'existe pas\r\n"),
            std::string::npos)
      << lu;
}

// With an empty description file, the tables come from the dictionary. A named base table with
// information 9 is listed with its sub-tables (SUB1;SUB2, each set to 16), and with 1 nothing is
// listed. AUTRE also has 9 but is not named in MVT.PRM, so it never appears.
TEST_F(Mouvement, MovementableTablesFromTheDictionary) {
  executeTout({"CREATE TABLE CTC (ID DOUBLE)", "CREATE TABLE SUB1 (ID DOUBLE)",
               "CREATE TABLE SUB2 (ID DOUBLE)", "CREATE TABLE AUTRE (ID DOUBLE)"});
  ecrit(rep + "/MVT.PRM", "1,1,Ovan.Mvt,x,ctc");
  ecrit(appli + "/OvTblMvt.Des", "");
  const struct {
    std::int32_t infoCtc;  // product information of CTC; its sub-tables carry 16
    V tables;
  } cases[] = {
      {9, V{"CTC", "SUB1", "SUB2"}},
      {1, V{}},  // information 8 not loaded: the dictionary is not read
  };
  for (const auto& c : cases) {
    auto db = ouvreBase();
    // These values are set on the very object handed to init, which reads them from it.
    db->Tbl("CTC")->infoOvanChange(c.infoCtc, 0);
    db->Tbl("CTC")->sousTables("SUB1;SUB2");
    db->Tbl("SUB1")->infoOvanChange(16, 0);
    db->Tbl("SUB2")->infoOvanChange(16, 0);
    db->Tbl("AUTRE")->infoOvanChange(9, 0);
    init(db);
    EXPECT_EQ(etatMvt().tblsMvt, c.tables) << c.infoCtc;
  }
}

// The lookup trims the name, including the padding to 8, and compares without case, accented
// letters too: "été" matches ÉTÉ. An empty name, or a prefix such as CT, does not match.
TEST_F(Mouvement, MovementableNamesCompareTrimmedWithoutCase) {
  ecrit(rep + "/MVT.PRM", "1,1,Ovan.Mvt,x,CONTACT");
  ecrit(appli + "/OvTblMvt.Des", "[CONTACT]\r\nctc\r\npsp\r\nété");
  init(ouvreBase());
  const struct {
    const char* nom;
    bool mouvementable;
  } cases[] = {
      {"CTC     ", true}, {"ctc", true},  {" psp", true}, {"ÉTÉ     ", true},
      {"été", true},      {"ADR", false}, {"", false},    {"CT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(estTblMouvementable(c.nom), c.mouvementable) << c.nom;
}

// The name is trimmed before it is added and compared with case: " CTC " repeats CTC, but ctc is
// added, and " PSP" goes in as PSP.
TEST_F(Mouvement, AddUniqueKeepsOneOfEachName) {
  V liste{"CTC"};
  ajouteUnique("CTC", liste);
  ajouteUnique(" CTC ", liste);
  ajouteUnique("ctc", liste);
  ajouteUnique(" PSP", liste);
  EXPECT_EQ(liste, (V{"CTC", "ctc", "PSP"}));
}

// Without MVTS_OVAN, init notes that the table is absent. With it, init checks the latest DT: a
// past date passes, while a future one makes init throw 61441 and leaves the module uninitialised,
// with mvtVerifHorloge false and the error kept in errCourante.
TEST_F(Mouvement, ClockCheck) {
  ecrit(appli + "/OvTblMvt.Des", "");
  {
    // Each block opens its own base, so the table created between blocks is seen.
    init(ouvreBase());
    EXPECT_FALSE(etatMvt().tblMvtsPresente);
  }
  executeTout(
      {kCreeMvts, "INSERT INTO MVTS_OVAN VALUES ('CTC     ', 1, '2001-02-03 04:05:06', 'T')"});
  {
    init(ouvreBase());
    EXPECT_TRUE(etatMvt().tblMvtsPresente);
    EXPECT_TRUE(etatMvt().initialise);
  }
  executeTout({"INSERT INTO MVTS_OVAN VALUES ('CTC     ', 2, '2999-01-01 00:00:00', 'T')"});
  try {
    init(ouvreBase());
    FAIL() << "mouvement daté du futur accepté";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 61441);
    EXPECT_EQ(e.description(),
              "Décalage entre l'heure de l'ordinateur et la derniere heure enregistrée dans "
              "MVTS_OVAN");
  }
  EXPECT_FALSE(etatMvt().initialise);
  EXPECT_FALSE(mvtVerifHorloge());
  EXPECT_EQ(errCourante.numero, 61441);
}

// Names are upper-cased and padded or cut to 8 characters: ctc gives "CTC     " and contacts_long
// gives "CONTACTS". A quote is stored as it is. DT is the current time, so it must fall between
// the readings taken before and after.
TEST_F(Mouvement, InsertWritesTheRowAndADuplicateIsIgnored) {
  executeTout({kCreeMvts});
  ecrit(appli + "/OvTblMvt.Des", "");
  init(ouvreBase());
  const std::string avant = db::texteIso(db::maintenant());
  mvtInsere("ctc     ", 1234, "T");
  mvtInsere("o'hara", 12345.5, "T");
  mvtInsere("contacts_long", 9999999999, "T");
  mvtInsere("ctc", -0.25, "x'");
  // Ordering by IDDOUBLE puts -0.25 first and 9999999999 last, which also checks that large
  // identifiers survive as doubles.
  auto rows = lignes("SELECT NOMTBL, IDDOUBLE, DT, OP FROM MVTS_OVAN ORDER BY IDDOUBLE");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0].enTexte(), "CTC     ");
  EXPECT_EQ(rows[0][1].enDouble(), -0.25);
  EXPECT_EQ(rows[0][3].enTexte(), "x'");
  EXPECT_EQ(rows[1][0].enTexte(), "CTC     ");
  EXPECT_EQ(rows[1][1].enDouble(), 1234);
  // ISO date texts sort in time order, so a text comparison is enough here.
  EXPECT_GE(rows[1][2].enTexte(), avant);
  EXPECT_LE(rows[1][2].enTexte(), db::texteIso(db::maintenant()));
  EXPECT_EQ(rows[1][3].enTexte(), "T");
  EXPECT_EQ(rows[2][0].enTexte(), "O'HARA  ");
  EXPECT_EQ(rows[2][1].enDouble(), 12345.5);
  EXPECT_EQ(rows[3][0].enTexte(), "CONTACTS");
  EXPECT_EQ(rows[3][1].enDouble(), 9999999999);

  // This becomes "CTC     ", 1234, "T", the same key as an earlier row, so it is dropped: no error
  // number is set and the count stays at 4.
  mvtInsere("ctc", 1234, "T");
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 4);
}

// The CHECK constraint makes the insertion fail for a reason other than a duplicate. The RunError
// then carries the base's message and a nonzero number other than kDoublon, errCourante takes
// db::errMaj's number, and no row is left.
TEST_F(Mouvement, OtherInsertErrorsAreRaisedWithTheBaseMessage) {
  executeTout(
      {"CREATE TABLE MVTS_OVAN (NOMTBL TEXT(8), IDDOUBLE DOUBLE, DT DATETIME, "
       "OP TEXT(1) CHECK (OP IN ('T', 'A')))"});
  ecrit(appli + "/OvTblMvt.Des", "");
  init(ouvreBase());
  try {
    mvtInsere("ctc", 1, "Z");
    FAIL() << "insertion refusée non signalée";
  } catch (const RunError& e) {
    EXPECT_NE(e.numero(), 0);
    EXPECT_NE(e.numero(), errnum::kDoublon);
    EXPECT_NE(text::findNoCase(e.description(), "CHECK"), std::string::npos) << e.description();
  }
  EXPECT_EQ(errCourante.numero, db::errMaj.numero);
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 0);
}

// Two rows of a table covering every column type, the second with only ID set, are written from a
// forward-only recordset. The bytes are compared in hexadecimal so that a mismatch shows where it
// lies. The decoder must then split the same content into two records, the second of 19 bytes.
TEST_F(Mouvement, FileRecordsOfRowsReadFromTheBase) {
  executeTout(
      {"CREATE TABLE T (ID INTEGER PRIMARY KEY, S SMALLINT, N NUMERIC, F SINGLE, "
       "D DOUBLE, DT DATETIME, C CURRENCY, B BIT, TI TINYINT, X TEXT(50), M MEMO, "
       "BL BLOB, G GUID, BI BIGINT)",
       "INSERT INTO T VALUES (1, -2, 2.5, 1.5, 1.5, '1900-01-01 12:00:00', 1.2345, -1, "
       "200, 'abc  ', 'été', X'0102', '{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 5)",
       "INSERT INTO T (ID) VALUES (2)"});
  ecrit(rep + "/MVT.PRM", "1,1,Journal.Mvt,x,CONTACT");
  ecrit(appli + "/OvTblMvt.Des", "[CONTACT]\r\nt");
  auto db = ouvreBase();
  init(db);
  std::int32_t options = db::optexec::kCourant;
  auto rs = db->OpenRecordSet("SELECT * FROM T ORDER BY ID", db::modeouv::kAvantSeul, options);
  ASSERT_TRUE(rs);
  // mvtEcritFichier writes the row the recordset is on, so it is called before each MoveNext.
  for (; !rs->Eof(); rs->MoveNext()) mvtEcritFichier("t       ", *rs);
  db::rsFerme(rs);

  const std::string nom = "54 20 20 20 20 20 20 20";
  const std::string attendu = octets("41 02" + nom + "000000000000F03F" +
                                     "02 0100 FEFF"
                                     "05 0200 0000000000000440"
                                     "04 0300 0000C03F"
                                     "05 0400 000000000000F83F"
                                     "07 0500 0000000000000440"
                                     "06 0600 3930000000000000"
                                     "0B 0700 01"
                                     "11 0800 C8"
                                     "CA 0900 0300 616263"
                                     "CB 0A00 0300 E974E9"
                                     "CD 0B00 0200 0102 0000"
                                     "48 0C00"
                                     "05 0D00 0000000000001440"
                                     "FF") +
                              octets("41 02" + nom + "0000000000000040 FF");
  const std::string contenu = testing::litFichier(rep + "/Journal.Mvt");
  EXPECT_EQ(hex(contenu), hex(attendu));
  const auto lus = testing::DecodeurMvt(contenu).tout();
  ASSERT_EQ(lus.size(), 2u);
  EXPECT_EQ(lus[1].taille, 19u);
}

// The second row holds a MEMO of 40000 characters (a zeroblob turned into text, its zero bytes
// replaced by y), which the file cannot carry. The writer throws, and the file keeps exactly its
// earlier content. Writing goes to the existing OVAN.MVT, and no Ovan.Mvt is created beside it.
TEST_F(Mouvement, RowTheFileCannotCarryLeavesTheFileAsItWas) {
  executeTout({"CREATE TABLE T (ID INTEGER PRIMARY KEY, X MEMO)", "INSERT INTO T VALUES (1, 'a')",
               "INSERT INTO T VALUES (2, zeroblob(40000))",
               "UPDATE T SET X = replace(CAST(X AS TEXT), char(0), 'y') WHERE ID = 2"});
  ecrit(rep + "/MVT.PRM", "1,1,Ovan.Mvt,x,CONTACT");
  ecrit(appli + "/OvTblMvt.Des", "[CONTACT]\r\nt");
  // An existing file under another case is the one written to.
  testing::ecritFichier(rep + "/OVAN.MVT", "");
  auto db = ouvreBase();
  init(db);
  std::int32_t options = db::optexec::kCourant;
  auto rs = db->OpenRecordSet("SELECT * FROM T ORDER BY ID", db::modeouv::kAvantSeul, options);
  mvtEcritFichier("t", *rs);
  const std::string avant = testing::litFichier(rep + "/OVAN.MVT");
  EXPECT_EQ(avant.size(), 19u + 3 + 2 + 1);
  rs->MoveNext();
  EXPECT_THROW(mvtEcritFichier("t", *rs), RunError);
  db::rsFerme(rs);
  EXPECT_EQ(testing::litFichier(rep + "/OVAN.MVT"), avant);
  EXPECT_FALSE(fs::exists(rep + "/Ovan.Mvt"));
}

// No init is done in this test, and SetUp resets the module, so both writers throw RunError.
TEST_F(Mouvement, WritersNeedTheModuleInitialised) {
  EXPECT_THROW(mvtInsere("ctc", 1, "T"), RunError);
  EXPECT_THROW(mvtOuvreFichier(), RunError);
}

}  // namespace
}  // namespace regen
