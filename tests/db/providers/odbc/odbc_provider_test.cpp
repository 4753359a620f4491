#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/provider.h"
#include "db/providers/odbc/chaine_connexion.h"
#include "db/providers/odbc/erreur.h"
#include "db/providers/odbc/factory.h"
#include "mvt/enregistrement_mvt.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/pilotes_odbc.h"
#include "support/run_error.h"
#include "support/sanitizer.h"
#include "support/serveur_mariadb.h"

namespace regen::testing {
namespace {

namespace ado = db::ado;
namespace odbc = db::odbc;
using db::Valeur;

constexpr std::int32_t kEchec = static_cast<std::int32_t>(0x80004005u);
constexpr std::int32_t kIntegrite = static_cast<std::int32_t>(0x80040E2Fu);

using regen::testing::erreurLevee;
using regen::testing::numeroLeve;

// A test that needs a driver or a server that is missing fails under CI and
// is skipped elsewhere.
#define EXIGE(condition, message)                               \
  if (!(condition)) {                                           \
    if (sousCI()) {                                             \
      GTEST_FAIL() << message;                                  \
    } else {                                                    \
      GTEST_SKIP() << message << " (under CI=true this fails)"; \
    }                                                           \
  }

TEST(OdbcChaineConnexion, KeywordsPassThroughAndTheAccountComesLast) {
  struct Cas {
    std::vector<std::pair<std::string, std::string>> motsCles;
    std::string utilisateur;
    std::string motDePasse;
    std::string attendu;
  };
  const Cas cas[] = {
      {{{"Driver", "/usr/lib/odbc/lib.so"}, {"Database", "/tmp/b.db"}},
       "",
       "",
       "Driver=/usr/lib/odbc/lib.so;Database=/tmp/b.db"},
      {{{"DSN", "Ventes"}}, "jean", "secret", "DSN=Ventes;UID=jean;PWD=secret"},
      // The middleware's keyword means nothing to a driver.
      {{{"Provider", "sqloledb"}, {"Driver", "FreeTDS"}}, "", "", "Driver=FreeTDS"},
      // Values that would end their field early are braced, "}" doubled.
      {{{"Driver", "FreeTDS"}, {"Database", "a;b"}}, "", "", "Driver=FreeTDS;Database={a;b}"},
      {{{"Driver", "x"}}, "ann;e", "p}w;{d", "Driver=x;UID={ann;e};PWD={p}}w;{d}"},
      {{{"Driver", "x"}}, "", " blanc ", "Driver=x;PWD={ blanc }"},
      {{{"Driver", "x"}, {"Database", "a;UID=root"}},
       "u",
       "",
       "Driver=x;Database={a;UID=root};UID=u"},
      // A value braced by the description's writer stays as it is.
      {{{"Driver", "{ODBC Driver 18 for SQL Server}"}},
       "",
       "",
       "Driver={ODBC Driver 18 for SQL Server}"},
      {{{"Driver", "x"}, {"Server", "{a}b}"}}, "", "", "Driver=x;Server={{a}}b}}}"},
      // The account of the parameters replaces the description's, any case...
      {{{"Driver", "x"}, {"uid", "autre"}, {"Pwd", "ancien"}}, "u", "p", "Driver=x;UID=u;PWD=p"},
      // ...and the description's stays when the parameters have none.
      {{{"Driver", "x"}, {"UID", "lecteur"}, {"PWD", "lu"}}, "", "", "Driver=x;UID=lecteur;PWD=lu"},
      {{{" Driver ", "x"}}, "", "", "Driver=x"},
  };
  for (const Cas& c : cas) {
    db::ParamsConnexion p;
    p.motsCles = c.motsCles;
    p.utilisateur = c.utilisateur;
    p.motDePasse = c.motDePasse;
    EXPECT_EQ(odbc::chaineConnexion(p).texte, c.attendu) << c.attendu;
  }
}

TEST(OdbcChaineConnexion, KeywordsOdbcCannotHoldAreRefused) {
  const std::vector<std::pair<std::string, std::string>> refuses[] = {
      {{"", "x"}},
      {{"Driver;DSN", "x"}},
      {{"Dri=ver", "x"}},
      {{"Driver", "x"}, {"{Server}", "y"}},
      {{"Driver", std::string("a\0b", 3)}},
  };
  for (const auto& motsCles : refuses) {
    db::ParamsConnexion p;
    p.motsCles = motsCles;
    EXPECT_EQ(numeroLeve([&] { odbc::chaineConnexion(p); }), 3001) << motsCles.back().first;
  }
  db::ParamsConnexion p;
  p.motsCles = {{"Driver", "x"}};
  p.motDePasse = std::string("a\0b", 3);
  EXPECT_EQ(numeroLeve([&] { odbc::chaineConnexion(p); }), 3001);
}

TEST(OdbcChaineConnexion, ThePasswordsAreTheSecrets) {
  db::ParamsConnexion p;
  p.motsCles = {{"Driver", "x"}, {"Password", "{a}}b}"}, {"Server", "s"}};
  p.motDePasse = "x;y";
  const std::vector<std::string> secrets = odbc::chaineConnexion(p).secrets;
  for (const char* secret : {"{a}}b}", "a}b", "x;y", "{x;y}"}) {
    EXPECT_NE(std::find(secrets.begin(), secrets.end(), secret), secrets.end()) << secret;
  }
  EXPECT_EQ(std::find(secrets.begin(), secrets.end(), "s"), secrets.end());
}

TEST(OdbcErreurs, DriverDiagnosticsReadAsTheNumbersCallersTest) {
  struct Cas {
    const char* etat;
    std::int32_t natif;
    const char* message;
    std::int32_t numero;
  };
  const Cas cas[] = {
      {"23000", 2627, "Violation of PRIMARY KEY constraint 'PK_T'.", 3022},
      {"23000", 2601, "Cannot insert duplicate key row in object 'dbo.T' with unique index", 3022},
      {"23000", 1, "ORA-00001: unique constraint (U.PK_T) violated", 3022},
      {"23000", 1062, "Duplicate entry '1' for key 'PRIMARY'", 3022},
      {"HY000", 19, "UNIQUE constraint failed: T.ID (19)", 3022},
      {"HY000", 19, "column ID is not unique (19)", 3022},
      {"23505", 7, "duplicate key value violates unique constraint", 3022},
      {"23000", 547, "The INSERT statement conflicted with the FOREIGN KEY constraint", kIntegrite},
      {"23000", 1048, "Column 'A' cannot be null", kIntegrite},
      {"HY000", 19, "NOT NULL constraint failed: T.A (19)", kIntegrite},
      // A native number alone says nothing outside its own server.
      {"HY000", 2627, "something else", kEchec},
      {"42000", 1062, "syntax error", static_cast<std::int32_t>(0x80040E14u)},
      {"42S02", 208, "Invalid object name 'T'.", 3078},
      {"42S01", 2714, "There is already an object named 'T'", 3010},
      {"42S22", 207, "Invalid column name 'X'.", 3061},
      {"HYT00", 0, "Timeout expired", static_cast<std::int32_t>(0x80040E31u)},
      {"28000", 1045, "Access denied for user", static_cast<std::int32_t>(0x80040E4Du)},
      {"08001", 2002, "Can't connect", kEchec},
      {"IM002", 0, "Data source name not found", kEchec},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(odbc::numeroErreur(c.etat, c.natif, c.message), c.numero)
        << c.etat << " " << c.natif << " " << c.message;
  }
}

TEST(OdbcErreurs, SecretsAreMaskedInWhatIsRaisedAndKept) {
  odbc::Diagnostic d;
  d.secrets = {"m0t;de}passe", "{m0t;de}}passe}"};
  const std::string description =
      erreurLevee([&] {
        odbc::leve(d, 3001, "Refus de PWD={m0t;de}}passe} et de m0t;de}passe", "28000");
      }).description();
  EXPECT_EQ(description, "Refus de PWD=**** et de ****");
  ASSERT_EQ(d.erreurs.size(), 1u);
  EXPECT_EQ(d.erreurs[0].description, description);
  EXPECT_EQ(d.erreurs[0].etat, "28000");
  EXPECT_EQ(d.erreurs[0].source, "ODBC");
}

// A base reached through one ODBC driver, and what differs between drivers.
struct Cible {
  const char* nom;
  bool serveur;
};

void PrintTo(const Cible& c, std::ostream* os) { *os << c.nom; }

const Cible kSqlite{"SqliteOdbc", false};
const Cible kMariaDb{"MariaDbOdbc", true};

class OdbcTest : public ::testing::TestWithParam<Cible> {
 protected:
  void SetUp() override {
    db::enregistreProvider("odbc", odbc::fabrique());
    db::enregistreProvider("odbc-une-instruction", odbc::fabrique({1}));
    db::enregistreProvider("odbc-types-sql", odbc::fabrique({0, false}));
    if (GetParam().serveur) {
      const std::string chemin = piloteOdbcMariaDb();
      EXIGE(!chemin.empty(), "MariaDB ODBC driver libmaodbc.so not found (Debian: odbc-mariadb)");
      const ServeurMariaDb& serveur = serveurMariaDb();
      EXIGE(!serveur.utilisateur.empty() && !serveur.base.empty(),
            "no MariaDB test server: export REGEN_MARIADB_ENV=$(tools/mariadb-test-server.sh "
            "start)");
      params_.motsCles.emplace_back("Driver", chemin);
      if (!serveur.socket.empty()) {
        params_.motsCles.emplace_back("Socket", serveur.socket);
      } else {
        params_.motsCles.emplace_back("Server", serveur.hote);
        params_.motsCles.emplace_back("Port", serveur.port);
      }
      params_.motsCles.emplace_back("Database", serveur.base);
      params_.utilisateur = serveur.utilisateur;
      params_.motDePasse = serveur.motDePasse;
    } else {
      const std::string chemin = piloteOdbcSqlite();
      EXIGE(!chemin.empty(),
            "SQLite ODBC driver libsqlite3odbc.so not found (Debian: libsqliteodbc)");
      // A lock waits 5 s, not the driver's 100 s.
      params_.motsCles = {
          {"Driver", chemin}, {"Database", dossier / "base.db"}, {"Timeout", "5000"}};
    }
    params_.delaiConnexion = 5;
    cnx = connecte();
    // As the program keeps its SQLite bases: a reader does not hold back a
    // writer of another connection.
    if (!GetParam().serveur) cnx->execute("PRAGMA journal_mode=WAL");
  }

  // The tables of a server base are shared by every test run: each test
  // drops its own.
  void TearDown() override {
    if (GetParam().serveur && !tables_.empty()) {
      auto nettoyage = connecte();
      for (const std::string& t : tables_) {
        for (const char* genre : {"VIEW", "TABLE"}) {
          try {
            nettoyage->execute(std::string("DROP ") + genre + " IF EXISTS " + t);
          } catch (const RunError&) {
          }
        }
      }
    }
  }

  // `enFlux`: the SQLite driver steps the rows one by one (StepAPI), as a
  // server streams them, rather than loading the whole result when the
  // statement runs; it then types expressions as texts.
  std::unique_ptr<db::Connexion> connecte(const std::string& provider = "odbc",
                                          bool enFlux = false) const {
    db::ParamsConnexion p = params_;
    if (enFlux && !GetParam().serveur) p.motsCles.emplace_back("StepAPI", "1");
    auto c = db::creeConnexion(provider);
    c->ouvre(p);
    return c;
  }

  // The statement with each "{NAME}" replaced by this test's table NAME.
  std::string q(std::string_view sql) {
    std::string resultat;
    std::size_t i = 0;
    while (i < sql.size()) {
      const std::size_t fin = sql[i] == '{' ? sql.find('}', i) : std::string_view::npos;
      if (fin != std::string_view::npos) {
        const std::string nom = nomTable(sql.substr(i + 1, fin - i - 1));
        resultat += nom;
        i = fin + 1;
      } else {
        resultat += sql[i++];
      }
    }
    return resultat;
  }

  std::string nomTable(std::string_view nom) {
    const std::string unique = std::string(nom) + "_p" + std::to_string(getpid());
    if (std::find(tables_.begin(), tables_.end(), unique) == tables_.end())
      tables_.push_back(unique);
    return unique;
  }

  void executeTout(std::initializer_list<std::string_view> instructions) {
    for (const std::string_view sql : instructions) cnx->execute(q(sql));
  }

  std::vector<std::vector<Valeur>> lignes(db::Connexion& c, std::string_view sql) {
    std::vector<std::vector<Valeur>> resultat;
    auto curseur = c.lit(q(sql));
    while (curseur->suivant()) {
      std::vector<Valeur> ligne;
      for (std::size_t i = 0; i < curseur->champs().size(); ++i)
        ligne.push_back(curseur->valeur(i));
      resultat.push_back(std::move(ligne));
    }
    return resultat;
  }

  Valeur valeurDe(db::Connexion& c, std::string_view sql) {
    auto curseur = c.lit(q(sql));
    return curseur->suivant() ? curseur->valeur(0) : Valeur();
  }

  DossierTemp dossier;
  db::ParamsConnexion params_;
  std::vector<std::string> tables_;
  std::unique_ptr<db::Connexion> cnx;
};

TEST_P(OdbcTest, AMissingDriverIsReportedWithoutThePassword) {
  db::ParamsConnexion p = params_;
  p.motsCles = {{"Driver", dossier / "absent.so"}, {"Database", "x"}};
  p.motDePasse = "Tr3sS3cret!";
  auto autre = db::creeConnexion("odbc");
  const std::string description = erreurLevee([&] { autre->ouvre(p); }).description();
  EXPECT_FALSE(description.empty());
  EXPECT_FALSE(autre->estOuverte());
  ASSERT_FALSE(autre->erreurs().empty());
  EXPECT_EQ(autre->erreurs()[0].description, description);
  EXPECT_EQ(autre->erreurs()[0].etat.size(), 5u);
  for (const db::ErreurProvider& e : autre->erreurs())
    EXPECT_EQ(e.description.find("Tr3sS3cret"), std::string::npos) << e.description;
}

TEST_P(OdbcTest, AnUnusableKeywordIsRefusedAndKept) {
  db::ParamsConnexion p = params_;
  p.motsCles.emplace_back("Data;Source", "x");
  auto autre = db::creeConnexion("odbc");
  EXPECT_EQ(numeroLeve([&] { autre->ouvre(p); }), 3001);
  EXPECT_FALSE(autre->estOuverte());
  ASSERT_EQ(autre->erreurs().size(), 1u);
  EXPECT_EQ(autre->erreurs()[0].numero, 3001);
}

struct CasType {
  const char* declare;
  const char* litteral;
  Valeur attendue;
  std::int32_t typeSqlite;
  std::int32_t typeMariaDb;
};

// The codes the native provider of each engine gives the same columns:
// DATETIME is a date of the Access engine on SQLite, a timestamp on MariaDB.
TEST_P(OdbcTest, ValuesComeBackTypedWithTheirAdoTypes) {
  const bool sqlite = !GetParam().serveur;
  const CasType cas[] = {
      {"INTEGER", "-42", Valeur(-42), ado::adInteger, ado::adInteger},
      {"SMALLINT", "7", Valeur(7), ado::adSmallInt, ado::adSmallInt},
      {"BIGINT", "9007199254740993", Valeur(std::int64_t{9007199254740993}), ado::adDouble,
       ado::adDouble},
      {"DOUBLE", "2.5", Valeur(2.5), ado::adDouble, ado::adDouble},
      {"DECIMAL(10,2)", "-12.25", Valeur(-12.25), ado::adDouble, ado::adDouble},
      {"DECIMAL(9,0)", "-999999999", Valeur(-999999999.0), ado::adDouble, ado::adNumeric},
      {"VARCHAR(20)", "'Élève ç à'", Valeur("Élève ç à"), ado::adVarWChar, ado::adVarWChar},
      {"CHAR(3)", "'ab'", Valeur("ab"), ado::adVarWChar, ado::adWChar},
      {"TEXT", "'long'", Valeur("long"), ado::adLongVarWChar, ado::adLongVarWChar},
      {"DATETIME", "'2024-12-25 10:11:12'", Valeur(db::dateDe(2024, 12, 25, 10, 11, 12)),
       ado::adDate, ado::adDBTimeStamp},
      {"DATE", "'2024-02-29'", Valeur(db::dateDe(2024, 2, 29)), ado::adDate, ado::adDate},
      {"BIT", "1", Valeur(-1), ado::adBoolean, ado::adBoolean},
      {"VARBINARY(10)", "X'00FF41'", Valeur(db::Binaire{std::string("\x00\xff\x41", 3)}),
       ado::adBinary, ado::adBinary},
  };
  std::string creation = "CREATE TABLE {T} (";
  std::string valeurs = "INSERT INTO {T} VALUES (";
  std::string nuls = "INSERT INTO {T} VALUES (";
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    const std::string sep = i > 0 ? ", " : "";
    creation += sep + "C" + std::to_string(i) + " " + cas[i].declare;
    valeurs += sep + cas[i].litteral;
    nuls += sep + "NULL";
  }
  executeTout({creation + ")", valeurs + ")", nuls + ")"});

  auto curseur = cnx->lit(q("SELECT * FROM {T}"));
  const std::vector<db::InfoChamp>& champs = curseur->champs();
  ASSERT_EQ(champs.size(), std::size(cas));
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    EXPECT_EQ(champs[i].nom, "C" + std::to_string(i));
    EXPECT_EQ(champs[i].type, sqlite ? cas[i].typeSqlite : cas[i].typeMariaDb) << cas[i].declare;
  }
  ASSERT_TRUE(curseur->suivant());
  for (std::size_t i = 0; i < std::size(cas); ++i)
    EXPECT_EQ(curseur->valeur(i), cas[i].attendue) << cas[i].declare;
  ASSERT_TRUE(curseur->suivant());
  for (std::size_t i = 0; i < std::size(cas); ++i)
    EXPECT_TRUE(curseur->valeur(i).estNull()) << cas[i].declare;
  EXPECT_FALSE(curseur->suivant());
}

// Behaviours that only one of the drivers has.
class OdbcSqliteTest : public OdbcTest {};
class OdbcServeurTest : public OdbcTest {};

// A signed tiny integer would not come back from the item's unsigned byte,
// a 32-bit item would not hold an unsigned INT, and a BIGINT UNSIGNED beyond
// the signed range keeps its digits, which the movement writer refuses
// rather than write them rounded.
TEST_P(OdbcServeurTest, UnsignedIntegersTakeAWiderType) {
  executeTout(
      {"CREATE TABLE {T} (A TINYINT UNSIGNED, B INT UNSIGNED, C BIGINT UNSIGNED, "
       "D TINYINT, E SMALLINT UNSIGNED, F MEDIUMINT UNSIGNED)",
       "INSERT INTO {T} VALUES (255, 4294967295, 18446744073709551615, -128, 65535, "
       "16777215)",
       "INSERT INTO {T} VALUES (0, 0, 9223372036854775807, 127, 0, 0)"});
  auto curseur = cnx->lit(q("SELECT * FROM {T}"));
  const std::int32_t types[] = {ado::adUnsignedTinyInt, ado::adDouble,  ado::adDouble,
                                ado::adSmallInt,        ado::adInteger, ado::adInteger};
  for (std::size_t i = 0; i < std::size(types); ++i)
    EXPECT_EQ(curseur->champs()[i].type, types[i]) << i;
  ASSERT_TRUE(curseur->suivant());
  EXPECT_EQ(curseur->valeur(0), Valeur(255));
  EXPECT_EQ(curseur->valeur(1), Valeur(std::int64_t{4294967295}));
  EXPECT_EQ(curseur->valeur(2), Valeur("18446744073709551615"));
  EXPECT_EQ(curseur->valeur(3), Valeur(-128));
  EXPECT_EQ(curseur->valeur(4), Valeur(65535));
  EXPECT_EQ(curseur->valeur(5), Valeur(16777215));
  ASSERT_TRUE(curseur->suivant());
  EXPECT_EQ(curseur->valeur(2), Valeur(std::int64_t{9223372036854775807}));
}

// A column of the comparison with the native provider: its declaration and
// the literal of each row that has one (the others hold NULL); `typeOdbc`,
// when not 0, is the code the driver's description leaves it.
struct ColonneComparee {
  const char* declare;
  std::vector<const char*> litteraux;
  std::int32_t typeOdbc = 0;
};

// Every column type of SQLite as the product's files and other tools declare
// them. The SQLite driver hands doubles over with 15 significant digits: no
// value here needs more.
const std::vector<ColonneComparee> kColonnesSqlite{
    {"INTEGER", {"-2147483648", "2147483647", "2147483648", "0"}},
    {"LONG", {"8"}},
    {"COUNTER", {"7"}},
    {"BIGINT", {"-9007199254740992", "9007199254740993", "1"}},
    {"INT8", {"12"}},
    {"SMALLINT", {"-32768", "32767", "40000"}},
    {"TINYINT", {"0", "255", "-1"}},
    {"BYTE", {"200"}},
    {"DOUBLE", {"0.1", "-1.5e300", "2"}},
    {"REAL", {"1e-300"}},
    {"FLOAT", {"-2.5"}},
    {"SINGLE", {"1.5", "3.4e38", "1e39"}},
    {"DECIMAL(10,2)", {"-99999999.99", "0.01", "'abc'"}},
    {"NUMERIC(19,4)", {"12345678901.2345", "-7"}},
    {"CURRENCY", {"12345678901.2345", "-0.0001", "'12.34567'", "'pas un montant'"}},
    {"MONEY", {"-922337203685477", "0"}},
    {"TEXT(50)", {"'Émile O''Hara  '", "''", "42"}},
    {"VARCHAR(20)", {"'abc'", "'Zoë'"}},
    {"VARCHAR", {"'sans taille'"}},
    {"CHAR(3)", {"'ab'"}},
    {"NVARCHAR(10)", {"'ÇA'"}},
    {"MEMO", {"'Zoë €'"}},
    {"TEXT", {"'long'", "printf('%.40000c', 'x')"}},
    {"CLOB", {"'y'"}},
    {"BLOB", {"X'00FF41'", "X''", "'texte'"}},
    {"VARBINARY(8)", {"X'0A0B'"}},
    {"BINARY(4)", {"X'01020304'"}},
    {"BINARY", {"X'05'"}},
    {"BIT", {"1", "0", "-1"}},
    {"BOOLEAN", {"0"}},
    {"YESNO", {"1"}},
    {"DATETIME", {"'1899-12-29 06:00:00'", "'2024-02-29'", "45351.5", "'pas une date'"}},
    {"DATE", {"'2024-02-29'", "'9999-12-31 23:59:59'"}},
    {"TIME", {"'13:14:15'"}},
    {"TIMESTAMP", {"'2024-02-29 12:00:00.5'"}},
    {"GUID", {"'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'"}},
    {"UNIQUEIDENTIFIER", {"'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'"}},
};

// Every column type of MariaDB, the product's own DDL among them
// (DECIMAL(15,0) for an identifier double, NUMERIC(1) for a Boolean).
const std::vector<ColonneComparee> kColonnesMariaDb{
    {"INT", {"-2147483648", "2147483647"}},
    {"INT UNSIGNED", {"4294967295", "0"}},
    {"BIGINT", {"-9007199254740992", "9223372036854775807", "-9223372036854775808"}},
    {"BIGINT UNSIGNED", {"9007199254740992", "18446744073709551615"}},
    {"MEDIUMINT", {"-8388608"}},
    {"MEDIUMINT UNSIGNED", {"16777215"}},
    {"SMALLINT", {"-32768"}},
    {"SMALLINT UNSIGNED", {"65535"}},
    {"TINYINT", {"-128", "127"}},
    {"TINYINT UNSIGNED", {"255"}},
    {"YEAR", {"2024", "1901"}},
    {"DOUBLE", {"0.30000000000000004", "-1.7976931348623157e308", "5e-324"}},
    {"FLOAT", {"1.1", "-3.4e38"}},
    {"DECIMAL(15,0)", {"999999999999999", "-1"}},
    {"DECIMAL(10,2)", {"-12345678.91", "0.10", "-0.01"}},
    {"DECIMAL(19,4)", {"123456789012.3456", "-0.0001"}},
    {"DECIMAL(9,0)", {"-999999999", "0"}},
    {"DECIMAL(30,10)", {"-12345678901234567890.0123456789", "1.5"}},
    {"DECIMAL(65,30)", {"0.000000000000000000000000000001"}},
    {"DECIMAL(10,0) UNSIGNED", {"9999999999"}},
    {"NUMERIC(1)", {"-1", "0"}},
    {"DATETIME", {"'2024-02-29 12:00:00'", "'2024-02-29'", "'0000-00-00 00:00:00'"}},
    {"DATETIME(6)", {"'1899-12-29 06:00:00.250000'", "'9999-12-31 23:59:59.999999'"}},
    {"TIMESTAMP", {"'2024-02-29 12:00:00'"}},
    {"DATE", {"'2024-02-29'", "'1000-01-01'", "'0000-00-00'"}},
    {"TIME", {"'-06:00:00'", "'00:00:00'"}},
    {"TIME(3)", {"'838:59:59.5'"}},
    {"CHAR(10)", {"'ab  '", "''"}},
    {"VARCHAR(50)", {"'Émile O''Hara'"}},
    {"TEXT", {"'Zoë €'", "REPEAT('x', 40000)"}},
    {"TINYTEXT", {"'t'"}},
    {"LONGTEXT", {"'x'"}},
    {"JSON", {"JSON_OBJECT('a', 1)"}},
    {"UUID", {"'6f9619ff-8b86-d011-b42d-00c04fc964ff'"}},
    {"INET6", {"'::1'"}},
    // The driver describes enumerations and sets as fixed texts, flags
    // dropped: their items carry the same text under the fixed text's code.
    {"ENUM('a','é')", {"'é'"}, ado::adWChar},
    {"SET('a','b')", {"'a,b'"}, ado::adWChar},
    {"POINT", {"POINT(1, 2)"}},
    {"BLOB", {"UNHEX('00FF41')", "''"}},
    {"LONGBLOB", {"UNHEX('0A')"}},
    {"BINARY(4)", {"UNHEX('01020304')"}},
    {"VARBINARY(8)", {"UNHEX('0A0B')"}},
    {"BIT(1)", {"1", "0"}},
    {"BIT(8)", {"165"}},
    {"BIT(64)", {"18446744073709551615"}},
};

// The native provider of the driver's engine, on the same base.
std::unique_ptr<db::Connexion> connexionNative(const Cible& cible, const DossierTemp& dossier) {
  db::ParamsConnexion p;
  std::unique_ptr<db::Connexion> c;
  if (cible.serveur) {
    const ServeurMariaDb& serveur = serveurMariaDb();
    p.dialecte = 3;
    p.base = serveur.base;
    p.utilisateur = serveur.utilisateur;
    p.motDePasse = serveur.motDePasse;
    if (!serveur.socket.empty()) {
      p.motsCles = {{"Socket", serveur.socket}};
    } else {
      p.motsCles = {{"Server", serveur.hote}, {"Port", serveur.port}};
    }
    c = db::creeConnexion("mariadb");
  } else {
    p.base = dossier / "base.db";
    c = db::creeConnexion("sqlite");
  }
  c->ouvre(p);
  return c;
}

struct Lecture {
  std::vector<db::InfoChamp> champs;
  std::vector<std::vector<Valeur>> lignes;
};

Lecture litTout(db::Connexion& c, const std::string& sql) {
  Lecture l;
  auto curseur = c.lit(sql);
  while (curseur->suivant()) {
    std::vector<Valeur> ligne;
    for (std::size_t i = 0; i < curseur->champs().size(); ++i) ligne.push_back(curseur->valeur(i));
    l.lignes.push_back(std::move(ligne));
  }
  // A column without declared type takes the type of its first value.
  l.champs = curseur->champs();
  return l;
}

// The movement item of column `i` of a row, or the error that refuses it.
std::string itemOuErreur(const Lecture& l, std::size_t ligne, std::size_t i) {
  const std::vector<Valeur>& v = l.lignes[ligne];
  const ColonneMvt colonnes[] = {{l.champs[0].type, &v[0], l.champs[0].nom},
                                 {l.champs[i].type, &v[i], l.champs[i].nom}};
  try {
    std::vector<ValeurChangee> changees;
    return enregistrementMvt("T", colonnes, changees);
  } catch (const RunError& e) {
    return "erreur " + std::to_string(e.numero()) + " " + e.description();
  }
}

// The same table read through the driver and through the native provider of
// its engine: the same type codes, the same kinds of values, and the same
// movement item for each value, or the same error naming the column and the
// row for a value the item cannot carry.
TEST_P(OdbcTest, EveryColumnTypeReadsAsTheNativeProviderReadsIt) {
  const std::vector<ColonneComparee>& colonnes =
      GetParam().serveur ? kColonnesMariaDb : kColonnesSqlite;
  std::size_t nbLignes = 0;
  std::string creation = "CREATE TABLE {T} (ID INTEGER";
  for (std::size_t i = 0; i < colonnes.size(); ++i) {
    creation += ", C" + std::to_string(i) + " " + colonnes[i].declare;
    nbLignes = std::max(nbLignes, colonnes[i].litteraux.size());
  }
  executeTout({creation + ")"});
  // One row more, whose values are all NULL.
  for (std::size_t r = 0; r <= nbLignes; ++r) {
    std::string valeurs = "INSERT INTO {T} VALUES (" + std::to_string(r + 1);
    for (const ColonneComparee& c : colonnes)
      valeurs += std::string(", ") + (r < c.litteraux.size() ? c.litteraux[r] : "NULL");
    executeTout({valeurs + ")"});
  }

  const std::string sql = q("SELECT * FROM {T} ORDER BY ID");
  const Lecture odbc = litTout(*cnx, sql);
  const Lecture native = litTout(*connexionNative(GetParam(), dossier), sql);
  ASSERT_EQ(odbc.champs.size(), colonnes.size() + 1);
  ASSERT_EQ(native.champs.size(), colonnes.size() + 1);
  ASSERT_EQ(odbc.lignes.size(), nbLignes + 1);
  ASSERT_EQ(native.lignes.size(), nbLignes + 1);
  for (std::size_t i = 1; i <= colonnes.size(); ++i) {
    const ColonneComparee& c = colonnes[i - 1];
    EXPECT_EQ(odbc.champs[i].type, c.typeOdbc != 0 ? c.typeOdbc : native.champs[i].type)
        << c.declare;
    for (std::size_t r = 0; r <= nbLignes; ++r) {
      const std::string ou = std::string(c.declare) + ", ligne " + std::to_string(r + 1);
      // The MariaDB ODBC driver hands a zero date as NULL: the native reader
      // gives its text, which the movement writer tells.
      const Valeur& n = native.lignes[r][i];
      if (odbc.lignes[r][i].estNull() && n.estTexte() &&
          std::get<std::string>(n.brut()).starts_with("0000-00-00")) {
        continue;
      }
      EXPECT_EQ(odbc.lignes[r][i], native.lignes[r][i]) << ou;
      if (c.typeOdbc == 0) {
        EXPECT_EQ(itemOuErreur(odbc, r, i), itemOuErreur(native, r, i)) << ou;
      }
    }
  }
}

struct CasRefuse {
  const char* declare;
  const char* litteral;
  const char* erreur;  // number and description of the refusal
};

// A value that the movement item would change is refused, naming its column
// and its row, never written rounded or cut.
TEST_P(OdbcTest, AValueTheItemCannotCarryIsRefusedWithItsPlace) {
  const CasRefuse sqlite[] = {
      {"BIGINT", "9007199254740993", "6 Dépassement de capacité"},
      {"INTEGER", "2147483648", "6 Dépassement de capacité"},
      {"TINYINT", "-1", "6 Dépassement de capacité"},
      {"CURRENCY", "'douze'", "13 Type incompatible"},
      {"TEXT", "printf('%.32768c', 'é')",
       "61441 Texte de 32768 caractères trop long pour le fichier des mouvements (32767 au plus)"},
  };
  const CasRefuse mariadb[] = {
      {"BIGINT UNSIGNED", "18446744073709551615", "6 Dépassement de capacité"},
      {"BIGINT", "-9223372036854775807", "6 Dépassement de capacité"},
      {"DECIMAL(30,10)", "-12345678901234567890.0123456789", "6 Dépassement de capacité"},
      {"DECIMAL(19,4)", "999999999999999.9999", "6 Dépassement de capacité"},
      {"TINYINT UNSIGNED", "255", ""},
  };
  const std::span<const CasRefuse> cas =
      GetParam().serveur ? std::span(mariadb) : std::span(sqlite);
  std::string creation = "CREATE TABLE {T} (ID INTEGER";
  for (std::size_t i = 0; i < cas.size(); ++i)
    creation += ", C" + std::to_string(i) + " " + cas[i].declare;
  executeTout({creation + ")"});
  for (std::size_t i = 0; i < cas.size(); ++i) {
    std::string valeurs = "INSERT INTO {T} VALUES (" + std::to_string(i + 10);
    for (std::size_t k = 0; k < cas.size(); ++k)
      valeurs += k == i ? ", " + std::string(cas[k].litteral) : ", NULL";
    executeTout({valeurs + ")"});
  }
  const Lecture l = litTout(*cnx, q("SELECT * FROM {T} ORDER BY ID"));
  ASSERT_EQ(l.lignes.size(), cas.size());
  for (std::size_t i = 0; i < cas.size(); ++i) {
    const std::string attendu = *cas[i].erreur == '\0'
                                    ? ""
                                    : "erreur " + std::string(cas[i].erreur) + " (colonne C" +
                                          std::to_string(i) + " de la table T, identifiant " +
                                          std::to_string(i + 10) + ")";
    const std::string issue = itemOuErreur(l, i, i + 1);
    EXPECT_EQ(issue.starts_with("erreur") ? issue : "", attendu) << cas[i].declare;
  }
}

struct CasTypeSql {
  const char* declare;
  const char* litteral;
  std::int32_t type;
  Valeur attendue;
};

// A base without a provider of its own here (SQL Server, Oracle) is typed by
// its SQL types alone, each with the code whose item carries its values;
// seen here through the MariaDB driver with its engine ignored.
TEST_P(OdbcServeurTest, WithoutTheEnginesOwnTypesColumnsAreTypedByTheirSqlTypes) {
  const double quartDHeure = 0.25 / 86400;
  const CasTypeSql cas[] = {
      {"TINYINT", "-128", ado::adSmallInt, Valeur(-128)},
      {"TINYINT UNSIGNED", "255", ado::adUnsignedTinyInt, Valeur(255)},
      {"SMALLINT UNSIGNED", "65535", ado::adInteger, Valeur(65535)},
      {"INT UNSIGNED", "4294967295", ado::adDouble, Valeur(std::int64_t{4294967295})},
      {"BIGINT", "-9007199254740993", ado::adDouble, Valeur(std::int64_t{-9007199254740993})},
      {"BIGINT UNSIGNED", "18446744073709551615", ado::adDouble, Valeur("18446744073709551615")},
      {"FLOAT", "1.1", ado::adSingle, Valeur(1.1)},
      {"DOUBLE", "0.30000000000000004", ado::adDouble, Valeur(0.30000000000000004)},
      {"DECIMAL(9,0)", "-999999999", ado::adNumeric, Valeur(-999999999.0)},
      {"DECIMAL(10,2)", "-12345678.91", ado::adDouble, Valeur(-12345678.91)},
      {"DECIMAL(30,10)", "-12345678901234567890.0123456789", ado::adDouble,
       Valeur("-12345678901234567890.0123456789")},
      {"DATE", "'2024-02-29'", ado::adDate, Valeur(db::dateDe(2024, 2, 29))},
      {"DATETIME(6)", "'1899-12-29 06:00:00.250000'", ado::adDBTimeStamp,
       // Before 1899-12-30 the time runs away from 0: 06:00:00.25 is past -1.25.
       Valeur(db::Date{-1.25 - quartDHeure})},
      {"DATETIME", "'0000-00-00 00:00:00'", ado::adDBTimeStamp, Valeur()},
      {"TIME", "'-06:00:00'", ado::adDate, Valeur("-06:00:00")},
      {"TIME(3)", "'838:59:59.5'", ado::adDate, Valeur(db::Date{(838 * 3600 + 3599.5) / 86400})},
      {"BIT(1)", "1", ado::adBoolean, Valeur(-1)},
      {"CHAR(5)", "'ab'", ado::adChar, Valeur("ab")},
      {"VARBINARY(8)", "UNHEX('0A00')", ado::adBinary,
       Valeur(db::Binaire{std::string("\x0A\x00", 2)})},
      {"LONGBLOB", "UNHEX('FF')", ado::adLongVarBinary, Valeur(db::Binaire{"\xFF"})},
  };
  std::string creation = "CREATE TABLE {T} (";
  std::string valeurs = "INSERT INTO {T} VALUES (";
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    const std::string sep = i > 0 ? ", " : "";
    creation += sep + "C" + std::to_string(i) + " " + cas[i].declare;
    valeurs += sep + cas[i].litteral;
  }
  executeTout({creation + ")", valeurs + ")"});
  const Lecture l = litTout(*connecte("odbc-types-sql"), q("SELECT * FROM {T}"));
  ASSERT_EQ(l.lignes.size(), 1u);
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    EXPECT_EQ(l.champs[i].type, cas[i].type) << cas[i].declare;
    EXPECT_EQ(l.lignes[0][i], cas[i].attendue) << cas[i].declare;
  }
}

// Each movement must be durable at once while the rows it comes from are
// still being read, whether the driver runs both statements on one
// connection or needs a second one.
TEST_P(OdbcTest, AStatementCommitsWhileACursorIsRead) {
  for (const std::string provider : {"odbc", "odbc-une-instruction"}) {
    auto lecteur = connecte(provider, true);
    executeTout({"CREATE TABLE {T} (A INTEGER)", "CREATE TABLE {MVT} (A INTEGER)",
                 "INSERT INTO {T} VALUES (1)", "INSERT INTO {T} VALUES (2)",
                 "INSERT INTO {T} VALUES (3)"});
    auto curseur = lecteur->lit(q("SELECT A FROM {T} ORDER BY A"));
    int lus = 0;
    while (curseur->suivant()) {
      ++lus;
      lecteur->execute(
          q("INSERT INTO {MVT} VALUES (" + std::to_string(curseur->valeur(0).enEntier()) + ")"));
      EXPECT_EQ(valeurDe(*cnx, "SELECT COUNT(*) FROM {MVT}"), Valeur(lus)) << provider;
    }
    EXPECT_EQ(lus, 3) << provider;
    executeTout({"DROP TABLE {T}", "DROP TABLE {MVT}"});
  }
}

// With one statement per connection, a statement that finds the connection
// busy inside a transaction would run outside it: it is refused, and the
// transaction stays whole.
TEST_P(OdbcTest, ABusyConnectionRefusesAStatementOfItsTransaction) {
  executeTout(
      {"CREATE TABLE {T} (A INTEGER)", "INSERT INTO {T} VALUES (1)", "INSERT INTO {T} VALUES (2)"});
  auto seule = connecte("odbc-une-instruction");
  seule->debutTransaction();
  seule->execute(q("INSERT INTO {T} VALUES (3)"));
  {
    auto curseur = seule->lit(q("SELECT A FROM {T}"));
    ASSERT_TRUE(curseur->suivant());
    EXPECT_EQ(numeroLeve([&] { seule->execute(q("INSERT INTO {T} VALUES (4)")); }), kEchec);
  }
  seule->execute(q("INSERT INTO {T} VALUES (5)"));
  seule->annuleTransaction();
  EXPECT_EQ(valeurDe(*cnx, "SELECT COUNT(*) FROM {T}"), Valeur(2));
}

// A commit that fails must not leave the connection outside autocommit,
// where every later statement would silently stay uncommitted.
TEST_P(OdbcSqliteTest, AFailedCommitLeavesTheConnectionInAutocommit) {
  executeTout({"PRAGMA foreign_keys = ON", "CREATE TABLE {P} (ID INTEGER PRIMARY KEY)",
               "CREATE TABLE {F} (P INTEGER REFERENCES {P}(ID) DEFERRABLE INITIALLY DEFERRED)"});
  auto autre = connecte();
  cnx->debutTransaction();
  cnx->execute(q("INSERT INTO {F} VALUES (99)"));
  EXPECT_NE(numeroLeve([&] { cnx->valideTransaction(); }), 0);
  EXPECT_FALSE(cnx->erreurs().empty());
  EXPECT_EQ(valeurDe(*autre, "SELECT COUNT(*) FROM {F}"), Valeur(0));
  cnx->execute(q("INSERT INTO {P} VALUES (1)"));
  EXPECT_EQ(valeurDe(*autre, "SELECT COUNT(*) FROM {P}"), Valeur(1));
}

// Half a million rows of about 100 bytes: a read that kept the rows would
// take more than 50 MB.
TEST_P(OdbcSqliteTest, ACursorWalksHalfAMillionRowsInBoundedMemory) {
  REGEN_SAUTE_SOUS_ASAN();
  auto lecteur = connecte("odbc", true);
  lecteur->execute(q("CREATE TABLE {T} (ID INTEGER, TXT VARCHAR(100))"));
  lecteur->execute(
      q("INSERT INTO {T} WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
        "WHERE I < 500000) SELECT I, printf('%0100d', I) FROM N"));
  const std::size_t avant = memoireResidente();
  auto curseur = lecteur->lit(q("SELECT ID, TXT FROM {T}"));
  std::int64_t n = 0, somme = 0;
  while (curseur->suivant()) {
    ++n;
    somme += curseur->valeur(0).enEntier();
  }
  const std::size_t apres = memoireResidente();
  EXPECT_EQ(n, 500000);
  EXPECT_EQ(somme, std::int64_t{500000} * 500001 / 2);
  EXPECT_LT(apres, avant + 16 * 1024 * 1024) << "avant " << avant << " apres " << apres;
}

TEST_P(OdbcServeurTest, AWrongPasswordIsRefusedWithoutShowingIt) {
  db::ParamsConnexion p = params_;
  p.motDePasse = "Fau;x{Mot}dePasse";
  auto autre = db::creeConnexion("odbc");
  const std::string description = erreurLevee([&] { autre->ouvre(p); }).description();
  EXPECT_FALSE(autre->estOuverte());
  ASSERT_FALSE(autre->erreurs().empty());
  EXPECT_EQ(autre->erreurs()[0].natif, 1045);
  EXPECT_EQ(autre->erreurs()[0].numero, static_cast<std::int32_t>(0x80040E4Du));
  EXPECT_EQ(description, autre->erreurs()[0].description);
  EXPECT_EQ(description.find("Fau"), std::string::npos) << description;
}

std::string nomCible(const ::testing::TestParamInfo<Cible>& info) { return info.param.nom; }

INSTANTIATE_TEST_SUITE_P(Pilotes, OdbcTest, ::testing::Values(kSqlite, kMariaDb), nomCible);
INSTANTIATE_TEST_SUITE_P(Pilotes, OdbcSqliteTest, ::testing::Values(kSqlite), nomCible);
INSTANTIATE_TEST_SUITE_P(Pilotes, OdbcServeurTest, ::testing::Values(kMariaDb), nomCible);

}  // namespace
}  // namespace regen::testing
