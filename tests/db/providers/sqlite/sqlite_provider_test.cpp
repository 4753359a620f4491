/*
 * Tests the SQLite connection end to end. It covers the case-insensitive provider registry, and
 * opening, creating or refusing a base file under the journal and synchronous settings. It also
 * covers the one-statement rule, stable error numbers next to SQLite's native codes, and how
 * declared types map to ado types. Further tests check typed values, catalogue listings,
 * case-folding comparisons of accented text and dates, lock waits, and memory while a cursor walks
 * a large result. Most tests share DbTest's base and cnx, while SqliteOuvertureTest opens files in
 * its own temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/provider.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/run_error.h"
#include "support/sanitizer.h"

namespace regen::testing {
namespace {

namespace ado = db::ado;
using db::Valeur;

using regen::testing::numeroLeve;

// Lookup ignores case. An unknown name raises 3706, and the description names the provider asked
// for.
TEST(ProviderRegistre, FindsProvidersByNameWithoutRegardToCase) {
  EXPECT_EQ(db::creeConnexion("sqlite")->nomProvider(), "SQLite");
  EXPECT_EQ(db::creeConnexion("SQLite")->nomProvider(), "SQLite");
  EXPECT_EQ(numeroLeve([] { db::creeConnexion("inconnu"); }), 3706);
  try {
    db::creeConnexion("inconnu");
  } catch (const RunError& e) {
    EXPECT_EQ(e.description(), "Provider introuvable : inconnu");
  }
}

// The registered factory is found under its name in any case. It builds a SQLite connection, so
// nomProvider reports SQLite.
TEST(ProviderRegistre, AnAddedProviderIsFoundByItsName) {
  db::enregistreProvider("essai-registre", [] { return db::creeConnexion("sqlite"); });
  EXPECT_EQ(db::creeConnexion("ESSAI-REGISTRE")->nomProvider(), "SQLite");
}

// Each test gets an empty temporary folder and an unopened connection. params places the file in
// that folder and leaves every other setting at its default, creer included.
class SqliteOuvertureTest : public ::testing::Test {
 protected:
  DossierTemp dossier;
  std::unique_ptr<db::Connexion> cnx = db::creeConnexion("sqlite");

  db::ParamsConnexion params(const std::string& nom) const {
    db::ParamsConnexion p;
    p.base = dossier / nom;
    return p;
  }
};

// Without creer, a missing file fails with 3024. The connection stays closed, no file is made, and
// exactly one error is recorded, with source SQLite and the path in its description. effaceErreurs
// empties the list.
TEST_F(SqliteOuvertureTest, AMissingFileIsAnErrorAndIsNotCreated) {
  const db::ParamsConnexion p = params("absente.mdb");
  EXPECT_EQ(numeroLeve([&] { cnx->ouvre(p); }), 3024);
  EXPECT_FALSE(cnx->estOuverte());
  EXPECT_FALSE(std::filesystem::exists(p.base));
  ASSERT_EQ(cnx->erreurs().size(), 1u);
  EXPECT_EQ(cnx->erreurs()[0].numero, 3024);
  EXPECT_EQ(cnx->erreurs()[0].source, "SQLite");
  EXPECT_NE(cnx->erreurs()[0].description.find(p.base), std::string::npos);
  cnx->effaceErreurs();
  EXPECT_TRUE(cnx->erreurs().empty());
}

// creer makes the file. After ferme, a second connection opened without creer sees the one table
// written by the first.
TEST_F(SqliteOuvertureTest, CreerMakesTheFileAndAnotherConnectionOpensIt) {
  db::ParamsConnexion p = params("nouvelle.mdb");
  p.creer = true;
  cnx->ouvre(p);
  EXPECT_TRUE(cnx->estOuverte());
  cnx->execute("CREATE TABLE T (A INTEGER)");
  cnx->ferme();
  EXPECT_FALSE(cnx->estOuverte());
  EXPECT_TRUE(std::filesystem::exists(p.base));

  p.creer = false;
  auto autre = db::creeConnexion("sqlite");
  autre->ouvre(p);
  EXPECT_EQ(autre->tables().size(), 1u);
}

// A file holding plain text is refused with 3343, and the connection stays closed.
TEST_F(SqliteOuvertureTest, AFileThatIsNotADatabaseIsRefused) {
  const db::ParamsConnexion p = params("texte.mdb");
  std::ofstream(p.base) << "Ceci n'est pas une base de données, mais un texte assez long.\n";
  EXPECT_EQ(numeroLeve([&] { cnx->ouvre(p); }), 3343);
  EXPECT_FALSE(cnx->estOuverte());
}

// A name shaped like a SQLite URI asking for memory must still name a file, which exists once the
// connection is closed.
TEST_F(SqliteOuvertureTest, ANameIsAFileNameAndNeverAnUri) {
  db::ParamsConnexion p = params("file:base.mdb?mode=memory");
  p.creer = true;
  cnx->ouvre(p);
  cnx->execute("CREATE TABLE T (A INTEGER)");
  cnx->ferme();
  EXPECT_TRUE(std::filesystem::exists(p.base));
}

struct CasJournal {
  const char* journal;
  const char* synchrone;
  Valeur modeLu;
  Valeur niveauLu;
};

// Settings are accepted in any case. journal_mode reads back in lower case and synchronous as a
// number (NORMAL 1, FULL 2, EXTRA 3). The counter n gives each case its own file, and the
// connection is closed before it is reused.
TEST_F(SqliteOuvertureTest, JournalModeAndSynchronousFollowTheSettings) {
  const CasJournal cas[] = {
      {"WAL", "NORMAL", "wal", 1},
      {"wal", "full", "wal", 2},
      {"DELETE", "FULL", "delete", 2},
      {"TRUNCATE", "EXTRA", "truncate", 3},
  };
  int n = 0;
  for (const CasJournal& c : cas) {
    db::ParamsConnexion p = params("journal" + std::to_string(n++) + ".mdb");
    p.creer = true;
    p.journalSqlite = c.journal;
    p.synchroneSqlite = c.synchrone;
    cnx->ouvre(p);
    auto mode = cnx->lit("PRAGMA journal_mode");
    ASSERT_TRUE(mode->suivant());
    EXPECT_EQ(mode->valeur(0), c.modeLu) << c.journal;
    auto niveau = cnx->lit("PRAGMA synchronous");
    ASSERT_TRUE(niveau->suivant());
    EXPECT_EQ(niveau->valeur(0), c.niveauLu) << c.synchrone;
    cnx->ferme();
  }
}

// Journal OFF or MEMORY, synchronous OFF, and a value carrying a further statement are each
// refused with 3001, leaving the connection closed. The file name is reused, since no open
// succeeds.
TEST_F(SqliteOuvertureTest, SettingsThatRiskTheBaseAreRefused) {
  const std::pair<const char*, const char*> cas[] = {
      {"OFF", "NORMAL"}, {"MEMORY", "NORMAL"}, {"WAL", "OFF"}, {"WAL; DROP TABLE T", "NORMAL"}};
  for (const auto& [journal, synchrone] : cas) {
    db::ParamsConnexion p = params("refus.mdb");
    p.creer = true;
    p.journalSqlite = journal;
    p.synchroneSqlite = synchrone;
    EXPECT_EQ(numeroLeve([&] { cnx->ouvre(p); }), 3001) << journal << " " << synchrone;
    EXPECT_FALSE(cnx->estOuverte());
  }
}

using SqliteTest = DbTest;

// A second statement after ';', or trailing text that is not one, gives 3142, and the count of 0
// shows nothing ran. A trailing ';', a comment, or empty statements after the only one are
// accepted. Text with no statement at all gives 3129.
TEST_F(SqliteTest, OneStatementOnly) {
  executeTout({"CREATE TABLE T (ID INTEGER)"});
  EXPECT_EQ(numeroLeve([&] { cnx->execute("INSERT INTO T VALUES (1); DROP TABLE T"); }), 3142);
  EXPECT_EQ(numeroLeve([&] { cnx->execute("INSERT INTO T VALUES (1);;DELETE FROM T"); }), 3142);
  EXPECT_EQ(numeroLeve([&] { cnx->lit("SELECT * FROM T; DELETE FROM T"); }), 3142);
  EXPECT_EQ(numeroLeve([&] { cnx->execute("INSERT INTO T VALUES (1); garbage"); }), 3142);
  // Nothing ran: the table is there and empty.
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM T"), Valeur(0));

  EXPECT_EQ(cnx->execute("INSERT INTO T VALUES (1); "), 1);
  EXPECT_EQ(cnx->execute("INSERT INTO T VALUES (2) -- fin"), 1);
  EXPECT_EQ(cnx->execute("INSERT INTO T VALUES (3); /* fin */ ;"), 1);
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM T;"), Valeur(3));
  EXPECT_EQ(numeroLeve([&] { cnx->execute("-- rien"); }), 3129);
}

struct CasErreur {
  const char* sql;
  std::int32_t numero;
};

// Each failure gets its own number: 3022 for a unique violation, 3314 for NOT NULL, 3317 for
// CHECK, 3078 for a missing table, 3061 for a missing column, 3075 for a syntax error, 3085 for an
// unknown function, 3010 for a table that exists and 3284 for a taken index name. After each
// failed call, the error list holds exactly one entry with the same number and description and a
// non-zero native code.
TEST_F(SqliteTest, FailuresCarryStableNumbersAndTheNativeMessage) {
  executeTout({"CREATE TABLE T (ID INTEGER NOT NULL, NOM TEXT(20), CHECK (ID < 1000))",
               "CREATE UNIQUE INDEX UX ON T (NOM)", "INSERT INTO T VALUES (1, 'a')"});
  const CasErreur cas[] = {
      {"INSERT INTO T VALUES (2, 'a')", 3022},
      {"INSERT INTO T VALUES (NULL, 'b')", 3314},
      {"INSERT INTO T VALUES (5000, 'c')", 3317},
      {"SELECT * FROM ABSENTE", 3078},
      {"SELECT ABSENT FROM T", 3061},
      {"SELEKT * FROM T", 3075},
      {"SELECT FONCTION_ABSENTE(1)", 3085},
      {"CREATE TABLE T (A INTEGER)", 3010},
      {"CREATE INDEX UX ON T (ID)", 3284},
  };
  for (const CasErreur& c : cas) {
    try {
      cnx->execute(c.sql);
      ADD_FAILURE() << c.sql << " should fail";
    } catch (const RunError& e) {
      EXPECT_EQ(e.numero(), c.numero) << c.sql << ": " << e.description();
      EXPECT_EQ(e.source(), "SQLite");
      ASSERT_EQ(cnx->erreurs().size(), 1u) << c.sql;
      EXPECT_EQ(cnx->erreurs()[0].numero, c.numero);
      EXPECT_NE(cnx->erreurs()[0].natif, 0);
      EXPECT_EQ(cnx->erreurs()[0].description, e.description());
    }
  }
}

struct CasDoublon {
  const char* creation;
  const char* insertion;
  int natif;  // SQLite's extended code
};

// One declared-type case: the ado type and size expected, and whether the column counts as
// auto-increment.
struct CasType {
  const char* declare;
  std::int32_t type;
  std::int32_t taille;
  bool autoIncrement;
};

// Declared types of the Access engine and of SQL, as the catalog and a
// cursor both describe them.
TEST_F(SqliteTest, DeclaredTypesGiveAdoTypesAndSizes) {
  // A size in parentheses becomes the text or binary length. VARCHAR without a size is 255, while
  // bare TEXT, MEMO and LONGTEXT are long text. Only COUNTER is auto-increment. BIGINT, DECIMAL,
  // NUMERIC and unknown words such as STRANGE map to double, while VARBINARY without a size is
  // long binary.
  const CasType cas[] = {
      {"INTEGER", ado::adInteger, 0, false},
      {"LONG", ado::adInteger, 0, false},
      {"INT", ado::adInteger, 0, false},
      {"SMALLINT", ado::adSmallInt, 0, false},
      {"SHORT", ado::adSmallInt, 0, false},
      {"BYTE", ado::adUnsignedTinyInt, 0, false},
      {"TINYINT", ado::adUnsignedTinyInt, 0, false},
      {"BIGINT", ado::adDouble, 0, false},
      {"COUNTER", ado::adInteger, 0, true},
      {"REAL", ado::adDouble, 0, false},
      {"DOUBLE", ado::adDouble, 0, false},
      {"DOUBLE PRECISION", ado::adDouble, 0, false},
      {"FLOAT", ado::adDouble, 0, false},
      {"SINGLE", ado::adSingle, 0, false},
      {"CURRENCY", ado::adCurrency, 0, false},
      {"MONEY", ado::adCurrency, 0, false},
      {"DECIMAL(10,2)", ado::adDouble, 0, false},
      {"NUMERIC", ado::adDouble, 0, false},
      {"TEXT(50)", ado::adVarWChar, 50, false},
      {"VARCHAR(12)", ado::adVarWChar, 12, false},
      {"CHAR(3)", ado::adVarWChar, 3, false},
      {"text (8)", ado::adVarWChar, 8, false},
      {"VARCHAR", ado::adVarWChar, 255, false},
      {"TEXT", ado::adLongVarWChar, 0, false},
      {"MEMO", ado::adLongVarWChar, 0, false},
      {"LONGTEXT", ado::adLongVarWChar, 0, false},
      {"DATE", ado::adDate, 0, false},
      {"DATETIME", ado::adDate, 0, false},
      {"TIMESTAMP", ado::adDate, 0, false},
      {"BIT", ado::adBoolean, 0, false},
      {"BOOLEAN", ado::adBoolean, 0, false},
      {"YESNO", ado::adBoolean, 0, false},
      {"LOGICAL", ado::adBoolean, 0, false},
      {"BLOB", ado::adLongVarBinary, 0, false},
      {"LONGBINARY", ado::adLongVarBinary, 0, false},
      {"IMAGE", ado::adLongVarBinary, 0, false},
      {"UNSIGNED BIG INT", ado::adDouble, 0, false},
      {"MEDIUMINTEGER", ado::adInteger, 0, false},
      {"NATIVE CHARACTER(70)", ado::adVarWChar, 70, false},
      {"STRANGE", ado::adDouble, 0, false},
      {"BINARY(16)", ado::adBinary, 16, false},
      {"VARBINARY", ado::adLongVarBinary, 0, false},
  };
  // All cases go into one table as columns C0, C1, and so on, so column i matches case i.
  std::string creation = "CREATE TABLE T (";
  for (std::size_t i = 0; i < std::size(cas); ++i)
    creation += (i > 0 ? ", C" : "C") + std::to_string(i) + " " + cas[i].declare;
  cnx->execute(creation + ")");

  // The catalogue is asked for the table in lower case. It and the cursor's field list must
  // describe every column alike.
  const std::vector<db::InfoChamp> catalogue = cnx->colonnes("t");
  auto curseur = cnx->lit("SELECT * FROM T");
  const std::vector<db::InfoChamp>& lus = curseur->champs();
  ASSERT_EQ(catalogue.size(), std::size(cas));
  ASSERT_EQ(lus.size(), std::size(cas));
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    for (const db::InfoChamp* champ : {&catalogue[i], &lus[i]}) {
      EXPECT_EQ(champ->nom, "C" + std::to_string(i));
      EXPECT_EQ(champ->type, cas[i].type) << cas[i].declare;
      EXPECT_EQ(champ->taille, cas[i].taille) << cas[i].declare;
      EXPECT_EQ(champ->autoIncrement, cas[i].autoIncrement) << cas[i].declare;
    }
  }
  // Only the DECIMAL(10,2) column is expected to carry a precision, with scale 2.
  const auto decimal = std::find_if(catalogue.begin(), catalogue.end(),
                                    [](const db::InfoChamp& c) { return c.precision != 0; });
  ASSERT_NE(decimal, catalogue.end());
  EXPECT_EQ(decimal->precision, 10);
  EXPECT_EQ(decimal->echelle, 2);
}

// A column without a declared type, and an INTEGER PRIMARY KEY, which is
// the row number without being a counter.
TEST_F(SqliteTest, CatalogColumnsTellUntypedColumnsAndRowNumberKeys) {
  // A column with no declared type is nullable and ado::adVariant. An INTEGER PRIMARY KEY without
  // AUTOINCREMENT is not auto-increment and is reported as not nullable.
  executeTout({"CREATE TABLE A (ID INTEGER PRIMARY KEY AUTOINCREMENT, X)",
               "CREATE TABLE B (ID INTEGER PRIMARY KEY, V DOUBLE)"});
  const auto a = cnx->colonnes("A");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_TRUE(a[1].nullable);
  EXPECT_EQ(a[1].type, ado::adVariant);
  const auto b = cnx->colonnes("b");
  EXPECT_FALSE(b[0].autoIncrement);
  EXPECT_FALSE(b[0].nullable);
}

// Values come back as their column's type. CURRENCY 12 is held as Monnaie{120000}, in
// ten-thousandths, and BIT gives -1 or 0. The hex literal gives Binaire bytes, NUMERIC 3 gives a
// double, and the untyped column keeps whatever was stored.
TEST_F(SqliteTest, ValuesComeBackTypedByTheirColumns) {
  executeTout(
      {"CREATE TABLE T (I INTEGER, D DOUBLE, M CURRENCY, S TEXT(10), L MEMO, DT DATETIME, "
       "B BIT, BIN LONGBINARY, N NUMERIC, SANS)",
       "INSERT INTO T VALUES (42, 2.5, 12, '007', 'long', CVDATE('25/12/2024'), TRUE, "
       "X'00FF41', 3, 'libre')",
       "INSERT INTO T VALUES (NULL, NULL, NULL, NULL, NULL, NULL, FALSE, NULL, NULL, 7)"});
  const auto l = lignes("SELECT * FROM T");
  ASSERT_EQ(l.size(), 2u);
  const std::vector<Valeur> premiere{
      Valeur(42),
      Valeur(2.5),
      Valeur(db::Monnaie{120000}),
      Valeur("007"),
      Valeur("long"),
      Valeur(db::dateDe(2024, 12, 25)),
      Valeur(-1),
      Valeur(db::Binaire{std::string("\x00\xff\x41", 3)}),
      Valeur(3.0),
      Valeur("libre"),
  };
  EXPECT_EQ(l[0], premiere);
  const std::vector<Valeur> seconde{Valeur(), Valeur(),  Valeur(), Valeur(), Valeur(),
                                    Valeur(), Valeur(0), Valeur(), Valeur(), Valeur(7)};
  EXPECT_EQ(l[1], seconde);
}

// Expression columns are typed from their first value: COUNT an integer, 1.5 a double, 'x' text,
// MAX over a DATETIME column a date, and NULL a variant.
TEST_F(SqliteTest, ExpressionsAreTypedByTheirFirstValue) {
  executeTout({"CREATE TABLE T (DT DATETIME)", "INSERT INTO T VALUES ('2024-01-05 10:00:00')"});
  auto curseur = cnx->lit("SELECT COUNT(*), 1.5, 'x', MAX(DT), NULL FROM T");
  ASSERT_TRUE(curseur->suivant());
  const auto& champs = curseur->champs();
  EXPECT_EQ(champs[0].type, ado::adInteger);
  EXPECT_EQ(champs[1].type, ado::adDouble);
  EXPECT_EQ(champs[2].type, ado::adVarWChar);
  EXPECT_EQ(champs[3].type, ado::adDate);
  EXPECT_EQ(champs[4].type, ado::adVariant);
  EXPECT_EQ(curseur->valeur(3), Valeur(db::dateDe(2024, 1, 5, 10)));
}

// tables() lists main's tables and views in name order, leaving out SQLite's own table created by
// AUTOINCREMENT. Attached tables follow as LINK, but the attached CLIENTS is not listed again
// because main already has that name.
TEST_F(SqliteTest, CatalogTablesLeaveOutSqliteInternalsAndShowAttachedBases) {
  executeTout({"CREATE TABLE CLIENTS (ID INTEGER PRIMARY KEY AUTOINCREMENT)",
               "CREATE VIEW V_CLIENTS AS SELECT * FROM CLIENTS", "CREATE TABLE AUTRES (A)"});
  BaseDeTest volume;
  {
    // The block closes the volume's connection before the attachment.
    auto v = volume.connecte();
    v->execute("CREATE TABLE LIEE (A)");
    v->execute("CREATE TABLE CLIENTS (A)");
  }
  cnx->execute("ATTACH DATABASE '" + volume.fichier() + "' AS VOLUME");
  std::vector<std::pair<std::string, std::string>> vues;
  for (const db::InfoTable& t : cnx->tables()) vues.emplace_back(t.nom, t.type);
  const std::vector<std::pair<std::string, std::string>> attendu{
      {"AUTRES", "TABLE"}, {"CLIENTS", "TABLE"}, {"V_CLIENTS", "VIEW"}, {"LIEE", "LINK"}};
  EXPECT_EQ(vues, attendu);
  EXPECT_EQ(cnx->colonnes("liee").size(), 1u);
}

// An attached base reads back the same settings as main: WAL and NORMAL.
TEST_F(SqliteTest, AnAttachedBaseTakesTheJournalModeAndSynchronousLevelOfTheSettings) {
  BaseDeTest volume;
  volume.connecte();
  // A volume base reached through the virtual base would otherwise flush at
  // every commit (SQLite's default for an attached base is FULL).
  cnx->execute("attach database '" + volume.fichier() + "' AS VOLUME");
  EXPECT_EQ(valeurDe("PRAGMA VOLUME.synchronous").enEntier(), 1);  // NORMAL
  EXPECT_EQ(valeurDe("PRAGMA VOLUME.journal_mode").enTexte(), "wal");
  EXPECT_EQ(valeurDe("PRAGMA main.synchronous").enEntier(), 1);
}

// An index on an expression keeps only its plain columns.
TEST_F(SqliteTest, AnIndexOnAnExpressionListsItsColumnsOnly) {
  // The LOWER(X) expression is dropped from the column list, leaving X, and the index is not
  // primary.
  executeTout({"CREATE TABLE C (X TEXT)", "CREATE INDEX IX_EXPR ON C (LOWER(X), X)"});
  const auto c = cnx->index("C");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_FALSE(c[0].primaire);
  EXPECT_EQ(c[0].champs, std::vector<std::string>{"X"});
}

struct CasSelection {
  const char* condition;
  std::vector<std::int64_t> attendu;
};

// ids runs the query and returns each row's first column as an integer.
class SqliteComparaisonTest : public DbTest {
 protected:
  std::vector<std::int64_t> ids(const std::string& sql) {
    std::vector<std::int64_t> resultat;
    for (const auto& ligne : lignes(sql)) resultat.push_back(ligne[0].enEntier());
    return resultat;
  }
};

// Conditions as the query builder writes them and the dialect rewriting puts
// them in capitals; the rows were not chosen to suit the folding.
TEST_F(SqliteComparaisonTest, TextComparesWithoutRegardToCaseOverWindows1252Letters) {
  // Comparisons fold case across Œ/œ, ÿ/Ÿ, Ç and accented capitals but keep accents apart (É is
  // not E). NULL matches neither = nor <>, and LIKE folds the same way. In ordering, Emile and 'Ma
  // tin' fall below MARTIN while Émile and Ça do not.
  executeTout({"CREATE TABLE [PERS] ([ID] INTEGER, [NOM] TEXT(30))",
               "INSERT INTO [PERS] VALUES (1, 'Martin'), (2, 'MARTIN'), (3, 'martin'), "
               "(4, 'Émile'), (5, 'ÉMILE'), (6, 'émile'), (7, 'Emile'), (8, 'Œuvre'), "
               "(9, 'œuvre'), (10, 'ÿves'), (11, 'Ÿves'), (12, 'Ça'), (13, NULL), (14, 'Zoé'), "
               "(15, 'Ma tin')"});
  const CasSelection cas[] = {
      {"[NOM] = 'martin'", {1, 2, 3}},
      {"[PERS].[NOM] = 'ÉMILE'", {4, 5, 6}},
      {"'éMILE' = [NOM]", {4, 5, 6}},
      {"[NOM] <> 'martin'", {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15}},
      {"[NOM] IN ('ŒUVRE', 'ÿVES')", {8, 9, 10, 11}},
      {"[NOM] NOT IN ('ça', 'zoÉ', 'MARTIN', 'ma tin')", {4, 5, 6, 7, 8, 9, 10, 11}},
      {"[NOM] LIKE 'É*'", {4, 5, 6}},
      {"[NOM] LIKE '*E'", {4, 5, 6, 7, 8, 9}},
      {"[NOM] LIKE 'm_rtin'", {1, 2, 3}},
      {"[NOM] NOT LIKE 'M%'", {4, 5, 6, 7, 8, 9, 10, 11, 12, 14}},
      {"[NOM] < 'MARTIN'", {7, 15}},
      {"[NOM] >= 'martin' AND [NOM] < 'n'", {1, 2, 3}},
      {"[NOM] BETWEEN 'a' AND 'MARTIN'", {1, 2, 3, 7, 15}},
      {"UCASE([NOM]) = 'ÿves'", {10, 11}},
      {"[NOM] & '!' = 'ÇA!'", {12}},
  };
  for (const CasSelection& c : cas) {
    EXPECT_EQ(ids("SELECT [ID] FROM [PERS] WHERE " + std::string(c.condition) + " ORDER BY [ID]"),
              c.attendu)
        << c.condition;
  }
}

// One stored form for dates, "YYYY-MM-DD HH:MM:SS", midnight included; a date
// stored alone by another program still compares as that day at midnight.
TEST_F(SqliteComparaisonTest, DatesHaveOneStoredFormAndDatesStoredAloneStillCompare) {
  // Dates bound through a prepared statement are stored in the full 19-character form even at
  // midnight, while rows 2 and 4 hold a bare day. Under the collation, '2024-03-05' equals that
  // day at midnight, so rows 1 and 2 match together and row 5, one second later, does not.
  executeTout({"CREATE TABLE [EV] ([ID] INTEGER, [DT] DATETIME)"});
  auto insere = cnx->prepare("INSERT INTO [EV] ([ID], [DT]) VALUES (?, ?)");
  insere->execute({Valeur(1), Valeur(db::dateDe(2024, 3, 5))});
  insere->execute({Valeur(5), Valeur(db::dateDe(2024, 3, 5, 0, 0, 1))});
  executeTout(
      {"INSERT INTO [EV] VALUES (2, '2024-03-05'), (3, '2024-03-05 10:00:00'), "
       "(4, '2024-03-04'), (6, NULL)"});
  EXPECT_EQ(valeurDe("SELECT LENGTH([DT]) FROM [EV] WHERE [ID] = 1"), Valeur(19));
  const CasSelection cas[] = {
      {"[DT] = CVDATE('05/03/2024')", {1, 2}},
      {"[DT] <> CVDATE('05/03/2024')", {3, 4, 5}},
      {"[DT] < CVDATE('05/03/2024')", {4}},
      {"[DT] > CVDATE('05/03/2024')", {3, 5}},
      {"[DT] >= #03/05/2024#", {1, 2, 3, 5}},
      {"[DT] <= '2024-03-05 00:00:00'", {1, 2, 4}},
      {"[DT] BETWEEN CVDATE('04/03/2024') AND CDATE('05/03/2024 00:00:00')", {1, 2, 4}},
      {"[DT] IN ('2024-03-04 00:00:00', '2024-03-05')", {1, 2, 4}},
      {"CVDATE([DT]) = CVDATE('05/03/2024')", {1, 2}},
  };
  for (const CasSelection& c : cas) {
    EXPECT_EQ(ids("SELECT [ID] FROM [EV] WHERE " + std::string(c.condition) + " ORDER BY [ID]"),
              c.attendu)
        << c.condition;
  }
}

// The collation costs the use of an index only where the case of a letter,
// or a date stored alone, could change the answer.
TEST_F(SqliteComparaisonTest, NumberComparisonsKeepTheirIndex) {
  // plan joins the last column of the EXPLAIN QUERY PLAN rows. Numeric conditions must show index
  // IID, while text comparisons, which carry the collation, must not use ICODE.
  executeTout({"CREATE TABLE [CLI] ([ID] DOUBLE, [CODE] TEXT(10), [NOM] TEXT(30))",
               "CREATE INDEX [IID] ON [CLI] ([ID])", "CREATE INDEX [ICODE] ON [CLI] ([CODE])"});
  const auto plan = [&](const std::string& condition) {
    std::string texte;
    for (const auto& ligne : lignes("EXPLAIN QUERY PLAN SELECT * FROM [CLI] WHERE " + condition))
      texte += ligne.back().enTexte() + "\n";
    return texte;
  };
  EXPECT_NE(plan("[ID] >= 1000 AND [ID] < 2000").find("INDEX IID"), std::string::npos);
  EXPECT_NE(plan("[ID] IN (1, 2, 3)").find("INDEX IID"), std::string::npos);
  // A text, even of digits, takes the collation: "0123 " is '0123'.
  EXPECT_EQ(plan("[CODE] = '0123'").find("INDEX ICODE"), std::string::npos);
  EXPECT_EQ(plan("[CODE] = 'AB'").find("INDEX ICODE"), std::string::npos);
}

// Accented, mixed-case names are reached in upper or lower case by the catalogue, queries, INSERT,
// UPDATE, DELETE * and DROP INDEX. The catalogue returns the spelling used at creation.
TEST_F(SqliteTest, AccentedNamesAreReachedWhateverTheirCase) {
  executeTout(
      {"CREATE TABLE [Société] ([Réf] INTEGER PRIMARY KEY, [Nom_é] TEXT(20), "
       "[Ville Ça] TEXT(20))",
       "CREATE INDEX [Idx_Ville_Ça] ON [Société] ([Ville Ça])",
       "INSERT INTO [Société] VALUES (1, 'Élodie', 'Nîmes')"});
  // Names as the program writes them: upper-cased by the dialect rewriting,
  // lower-cased in the field descriptions.
  EXPECT_EQ(cnx->colonnes("SOCIÉTÉ").size(), 3u);
  EXPECT_EQ(cnx->colonnes("société")[1].nom, "Nom_é");
  ASSERT_EQ(cnx->index("SOCIÉTÉ").size(), 2u);
  EXPECT_EQ(valeurDe("SELECT [NOM_É] FROM [SOCIÉTÉ] WHERE [VILLE ÇA] = 'NÎMES'"), Valeur("Élodie"));
  EXPECT_EQ(valeurDe("SELECT société.[ville ça] FROM société WHERE RÉF = 1"), Valeur("Nîmes"));
  EXPECT_EQ(cnx->execute("INSERT INTO [SOCIÉTÉ] ([RÉF], [NOM_É]) VALUES (2, 'x')"), 1);
  EXPECT_EQ(cnx->execute("UPDATE [SOCIÉTÉ] SET [NOM_É] = 'y' WHERE [RÉF] = 2"), 1);
  EXPECT_EQ(cnx->execute("DELETE * FROM [société] WHERE [NOM_É] = 'Y'"), 1);
  cnx->execute("DROP INDEX [IDX_VILLE_ÇA]");
  EXPECT_EQ(cnx->index("Société").size(), 1u);
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM [SOCIÉTÉ]"), Valeur(1));

  // Another program makes the table again under another spelling: the names
  // are read again.
  {
    // A second connection drops the table and recreates it under another spelling. Back on cnx,
    // the new spelling is found with no error recorded.
    auto autre = base.connecte();
    autre->execute("DROP TABLE [Société]");
    autre->execute("CREATE TABLE [SOCIÉTÉ] ([nom_É] TEXT(20))");
    autre->execute("INSERT INTO [SOCIÉTÉ] VALUES ('Élodie')");
  }
  EXPECT_EQ(valeurDe("SELECT [NOM_É] FROM [société]"), Valeur("Élodie"));
  EXPECT_TRUE(cnx->erreurs().empty());

  // A table of an attached base, as the virtual base reaches the volume's.
  BaseDeTest volume;
  volume.connecte()->execute("CREATE TABLE [élève] ([Prénom] TEXT(20))");
  cnx->execute("ATTACH DATABASE '" + volume.fichier() + "' AS VOLUME");
  EXPECT_EQ(cnx->execute("INSERT INTO [ÉLÈVE] ([PRÉNOM]) VALUES ('Zoé')"), 1);
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM [ÉLÈVE] WHERE [PRÉNOM] = 'zoé'"), Valeur(1));
  EXPECT_EQ(cnx->colonnes("ÉLÈVE")[0].nom, "Prénom");

  // Accents are not ignored: SOCIETE does not reach Société and gives 3078.
  EXPECT_EQ(numeroLeve([&] { cnx->colonnes("SOCIETE"); }), 3078);
}

// While another connection holds a write transaction, the insert waits out the one-second command
// delay, then fails with 3260. Once the other connection commits, the same insert succeeds.
TEST_F(SqliteTest, AWriterWaitsForTheCommandTimeOutThenGivesUp) {
  executeTout({"CREATE TABLE T (A INTEGER)"});
  auto autre = base.connecte();
  autre->debutTransaction();
  autre->execute("INSERT INTO T VALUES (1)");
  cnx->delaiCommande(1);
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_EQ(numeroLeve([&] { cnx->execute("INSERT INTO T VALUES (2)"); }), 3260);
  const auto attente = std::chrono::steady_clock::now() - debut;
  EXPECT_GE(attente, std::chrono::milliseconds(900));
  autre->valideTransaction();
  EXPECT_EQ(cnx->execute("INSERT INTO T VALUES (2)"), 1);
}

// A million rows of about 100 bytes each: a cursor that held the rows would
// take more than 100 MB.
TEST_F(SqliteTest, ACursorWalksAMillionRowsInBoundedMemory) {
  REGEN_SAUTE_SOUS_ASAN();
  // The recursive query inserts IDs 1 to 1,000,000, each with a 100-digit zero-padded text.
  executeTout({"CREATE TABLE T (ID INTEGER, TXT TEXT(100))",
               "INSERT INTO T WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
               "WHERE I < 1000000) SELECT I, printf('%0100d', I) FROM N"});
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM T"), Valeur(1000000));

  auto curseur = cnx->lit("SELECT ID, TXT FROM T");
  std::int64_t n = 0, somme = 0;
  // The first 1000 rows are read before measuring, so start-up costs fall outside the measure. The
  // remaining rows must add less than 16 MB of resident memory, and the IDs must sum to n(n+1)/2 =
  // 500000500000.
  while (n < 1000 && curseur->suivant()) {
    ++n;
    somme += curseur->valeur(0).enEntier();
  }
  const std::size_t avant = memoireResidente();
  while (curseur->suivant()) {
    ++n;
    somme += curseur->valeur(0).enEntier();
  }
  const std::size_t apres = memoireResidente();
  EXPECT_EQ(n, 1000000);
  EXPECT_EQ(somme, 500000500000);
  EXPECT_LT(apres, avant + 16 * 1024 * 1024) << "avant " << avant << " apres " << apres;
}

}  // namespace
}  // namespace regen::testing
