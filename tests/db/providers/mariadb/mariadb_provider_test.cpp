// Tests of the MariaDB provider against a real server, the one that
// tools/mariadb-test-server.sh starts: REGEN_MARIADB_ENV names its env file
// (or the REGEN_MARIADB_* variables are set directly). Without a reachable
// server the tests fail under CI (CI=true) and are skipped elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/provider.h"
#include "db/providers/mariadb/factory.h"
#include "support/db_fixture.h"
#include "support/ecoute_muette.h"
#include "support/erreur_levee.h"
#include "support/run_error.h"
#include "support/serveur_mariadb.h"

namespace regen::testing {
namespace {

namespace ado = db::ado;
using db::Valeur;
using Horloge = std::chrono::steady_clock;

// The number the provider raises when the command time-out cuts a statement short, as the command
// time-out test below expects. The unsigned literal is cast so that it compares with the signed
// numbers that RunError and the kept errors carry.
constexpr std::int32_t kDelaiDepasse = static_cast<std::int32_t>(0x80040E31u);

// Adds a reason for absence to the server's description, so one shared value tells each test both
// how to reach the server and whether it may run at all.
struct Serveur : ServeurMariaDb {
  std::string absent;  // why no server can be used; empty when one answers
};

const Serveur& serveur() {
  // A function-local static is built on the first call only, so the provider is registered and the
  // server looked up once per process. Every later call returns the same object.
  static const Serveur s = [] {
    db::enregistreProvider("mariadb", db::mariadb::fabrique());
    // Aggregate initialisation: the base part comes from serveurMariaDb() and `absent` from
    // absenceServeurMariaDb().
    Serveur r{serveurMariaDb(), absenceServeurMariaDb()};
    // A server that answers but gives no port is still treated as absent, because several tests
    // below put the host and port into their own keywords.
    if (r.absent.empty() && r.port.empty()) {
      r.absent = "The MariaDB test server gives no port: these tests reach it over TCP";
    }
    return r;
  }();
  return s;
}

using regen::testing::numeroLeve;

// A connection to the test server, and tables of this process's own names
// (tests of several processes share the database), dropped at the end.
class MariadbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Serveur& s = serveur();
    // Under CI a missing server is a failure, and elsewhere it is a skip. Both macros return from
    // SetUp before cnx is set, so cnx stays null and TearDown has to check it.
    if (!s.absent.empty()) {
      if (sousCI()) {
        FAIL() << s.absent;
      } else {
        GTEST_SKIP() << s.absent;
      }
    }
    cnx = connecte();
  }

  void TearDown() override {
    // The drops need a live connection: a test that leaves cnx closed also leaves its tables and
    // views behind.
    if (cnx && cnx->estOuverte()) {
      // Tables are dropped first, then views. IF EXISTS keeps a name that was recorded twice, or
      // whose object a test never created, from raising.
      for (const std::string& t : tables_) cnx->execute("DROP TABLE IF EXISTS " + t);
      for (const std::string& v : vues_) cnx->execute("DROP VIEW IF EXISTS " + v);
    }
  }

  // Each call opens a fresh session, separate from cnx, with the parameters of the shared server.
  std::unique_ptr<db::Connexion> connecte() const {
    auto c = db::creeConnexion("mariadb");
    c->ouvre(paramsMariaDb(serveur()));
    return c;
  }

  // A table name of this process ("CLIENTS" becomes "CLIENTS_1234"),
  // dropped by TearDown.
  std::string table(const std::string& nom) {
    // Calling this twice with one name records the name twice. TearDown's DROP TABLE IF EXISTS
    // makes the second drop a no-op.
    const std::string complet = nom + "_" + std::to_string(getpid());
    tables_.push_back(complet);
    return complet;
  }
  std::string vue(const std::string& nom) {
    // Named like table(), e.g. "VCLIENTS" in process 1234 becomes "VCLIENTS_1234". Views are
    // dropped after the tables in TearDown.
    const std::string complet = nom + "_" + std::to_string(getpid());
    vues_.push_back(complet);
    return complet;
  }

  // Returns the first column of the first row, or a null Valeur when the statement yields no row.
  // The cursor is released when the function returns.
  Valeur valeurDe(db::Connexion& c, const std::string& sql) {
    auto curseur = c.lit(sql);
    return curseur->suivant() ? curseur->valeur(0) : Valeur();
  }

  std::int64_t compte(db::Connexion& c, const std::string& t) {
    // COUNT(*) always yields one row, so this never reads the null fallback of valeurDe.
    return valeurDe(c, "SELECT COUNT(*) FROM " + t).enEntier();
  }

  std::unique_ptr<db::Connexion> cnx;

 private:
  std::vector<std::string> tables_;
  std::vector<std::string> vues_;
};

// ---------------------------------------------------------------- connecting

TEST_F(MariadbTest, ConnectsOverTcpAndOverTheSocket) {
  EXPECT_EQ(cnx->nomProvider(), "MariaDB");
  EXPECT_TRUE(cnx->estOuverte());
  EXPECT_EQ(valeurDe(*cnx, "SELECT DATABASE()").enTexte(), serveur().base);

  // The socket check runs only when the server's description names a socket.
  if (!serveur().socket.empty()) {
    db::ParamsConnexion p = paramsMariaDb(serveur());
    p.motsCles = {{"socket", serveur().socket}, {"Database", serveur().base}};
    // With the base cleared, the database reaches the server only through the "Database" keyword,
    // so the SELECT DATABASE() check proves that the keyword is honoured.
    p.base.clear();
    auto parSocket = db::creeConnexion("mariadb");
    parSocket->ouvre(p);
    EXPECT_EQ(valeurDe(*parSocket, "SELECT DATABASE()").enTexte(), serveur().base);
    // A session opened over the socket also uses utf8mb4 as its client character set.
    EXPECT_EQ(valeurDe(*parSocket, "SELECT @@character_set_client").enTexte(), "utf8mb4");
  }
}

TEST_F(MariadbTest, ASessionAutocommitsAndReadsHouseStyleStrings) {
  EXPECT_EQ(valeurDe(*cnx, "SELECT @@autocommit").enEntier(), 1);
  // Double-quoted strings with quotes doubled inside; a backslash is a plain
  // character, so a value ending with one keeps its closing quote.
  const auto l = lignesDe(*cnx, R"(SELECT "a""b", "C:\dir\", 'x\n')");
  // Single quotes keep the backslash too: 'x\n' reads back as x, a backslash and n, three
  // characters with no newline.
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0][0], Valeur("a\"b"));
  EXPECT_EQ(l[0][1], Valeur("C:\\dir\\"));
  EXPECT_EQ(l[0][2], Valeur("x\\n"));
}

TEST_F(MariadbTest, RefusedConnectionsReportTheServersWordsQuicklyAndWithoutThePassword) {
  EcouteMuette muette;
  ASSERT_FALSE(muette.port().empty());
  const Serveur& s = serveur();
  struct Cas {
    std::string quoi;
    std::string hote, port, utilisateur, motDePasse;
    std::int32_t numero;
    std::vector<std::int32_t> natifs;  // the server answers an unknown user either way
  };
  // The password also serves as a user name, so that the server's message
  // names it and the provider has to blank it out.
  const std::string secret = "Secret-" + s.motDePasse.substr(0, 6);
  const std::vector<Cas> cas{
      {"wrong password", s.hote, s.port, s.utilisateur, secret, 3029, {1045}},
      {"password as user name", s.hote, s.port, secret, secret, 3029, {1045, 1698}},
      {"unknown host",
       "no-such-host.invalid",
       s.port,
       s.utilisateur,
       secret,
       static_cast<std::int32_t>(0x80004005u),
       {2005}},
      {"silent service",
       "127.0.0.1",
       muette.port(),
       s.utilisateur,
       secret,
       static_cast<std::int32_t>(0x80004005u),
       {2013}},
  };
  for (const Cas& c : cas) {
    db::ParamsConnexion p = paramsMariaDb(s);
    // The host goes in through the "Data Source" keyword and the port as text, so the silent
    // listener's port takes the same path as the server's.
    p.motsCles = {{"Data Source", c.hote}, {"Port", c.port}};
    p.utilisateur = c.utilisateur;
    p.motDePasse = c.motDePasse;
    // A 2 s connection time-out, set so that the silent service stays within the 8 s bound checked
    // below.
    p.delaiConnexion = 2;
    auto refusee = db::creeConnexion("mariadb");
    const auto debut = Horloge::now();
    std::optional<RunError> erreur;
    try {
      refusee->ouvre(p);
    } catch (const RunError& e) {
      erreur = e;
    }
    EXPECT_LT(Horloge::now() - debut, std::chrono::seconds(8)) << c.quoi;
    ASSERT_TRUE(erreur.has_value()) << c.quoi;
    EXPECT_EQ(erreur->numero(), c.numero) << c.quoi << ": " << erreur->description();
    EXPECT_EQ(erreur->source(), "MariaDB") << c.quoi;
    EXPECT_FALSE(erreur->description().empty()) << c.quoi;
    // The secret must be absent from the raised description. The kept error must carry the same
    // text, and so is checked the same way.
    EXPECT_EQ(erreur->description().find(secret), std::string::npos)
        << c.quoi << ": " << erreur->description();
    EXPECT_FALSE(refusee->estOuverte()) << c.quoi;
    // Each refusal keeps exactly one error, whose native number must be one of the case's accepted
    // numbers.
    ASSERT_EQ(refusee->erreurs().size(), 1u) << c.quoi;
    EXPECT_NE(std::find(c.natifs.begin(), c.natifs.end(), refusee->erreurs()[0].natif),
              c.natifs.end())
        << c.quoi << ": " << refusee->erreurs()[0].natif;
    EXPECT_EQ(refusee->erreurs()[0].description, erreur->description()) << c.quoi;
  }
}

TEST_F(MariadbTest, AStatementEchoingThePasswordIsReportedWithoutIt) {
  // The server quotes the faulty text of a statement back.
  std::string description;
  try {
    // "SELECT FROM x" is a syntax error, and the server quotes the text near the error, here the
    // password. The provider must replace that with "****".
    cnx->execute("SELECT FROM " + serveur().motDePasse);
  } catch (const RunError& e) {
    description = e.description();
  }
  ASSERT_FALSE(description.empty());
  EXPECT_EQ(description.find(serveur().motDePasse), std::string::npos) << description;
  EXPECT_NE(description.find("****"), std::string::npos) << description;
}

// The client library names the socket it could not reach: a password that a
// folder of that path holds is masked there, as a whole token.
TEST(MariadbSansServeur, ASocketPathHoldingThePasswordIsReportedWithoutIt) {
  const std::string secret = "zq7Secret";
  for (const std::string& chemin :
       {"/nulle-part/" + secret + "/mysqld.sock", "/nulle-part/" + secret + ".sock"}) {
    db::ParamsConnexion p;
    // The test has no server fixture, so these parameters are set by hand.
    p.dialecte = 3;
    p.base = "ovan";
    p.utilisateur = "regen";
    p.motDePasse = secret;
    p.motsCles = {{"Socket", chemin}};
    p.delaiConnexion = 2;
    auto c = db::creeConnexion("mariadb");
    std::string description;
    try {
      c->ouvre(p);
    } catch (const RunError& e) {
      description = e.description();
    }
    ASSERT_FALSE(description.empty()) << chemin;
    EXPECT_EQ(description.find(secret), std::string::npos) << description;
    EXPECT_NE(description.find("/nulle-part/****"), std::string::npos) << description;
  }
}

TEST_F(MariadbTest, ABadPortIsRefusedBeforeConnecting) {
  // A non-numeric port, zero, a port above 65535 and one with an embedded space are each refused
  // with 3001.
  for (const std::string port : {"abc", "0", "70000", "33 06"}) {
    db::ParamsConnexion p = paramsMariaDb(serveur());
    p.motsCles = {{"Server", serveur().hote}, {"Port", port}};
    auto c = db::creeConnexion("mariadb");
    EXPECT_EQ(numeroLeve([&] { c->ouvre(p); }), 3001) << port;
  }
}

// --------------------------------------------------------- values and types

TEST_F(MariadbTest, ValuesAndFieldTypesRoundTrip) {
  struct Cas {
    std::string declaration;
    std::string litteral;
    std::int32_t type;
    // 0 means the cursor field's size is not checked. The catalog's size must still match it
    // exactly, including 0.
    std::int32_t taille;
    Valeur attendu;
  };
  // Column types that are wider than their values show here. INT UNSIGNED and BIGINT are typed
  // adDouble, yet their values keep their integers. The BIGINT UNSIGNED maximum is beyond int64
  // and comes back as digits in a text. A DATE of 1899-12-30 is Date{0}, TIME 06:00 is a quarter
  // day, and BIT(1) set reads as -1.
  const std::vector<Cas> cas{
      {"INT", "-2147483648", ado::adInteger, 0, Valeur(std::int64_t{-2147483648})},
      {"SMALLINT", "-32768", ado::adSmallInt, 0, Valeur(-32768)},
      {"TINYINT", "-5", ado::adSmallInt, 0, Valeur(-5)},
      {"TINYINT UNSIGNED", "255", ado::adUnsignedTinyInt, 0, Valeur(255)},
      {"INT UNSIGNED", "4294967295", ado::adDouble, 0, Valeur(std::int64_t{4294967295})},
      {"BIGINT", "9007199254740993", ado::adDouble, 0, Valeur(std::int64_t{9007199254740993})},
      {"BIGINT UNSIGNED", "18446744073709551615", ado::adDouble, 0, Valeur("18446744073709551615")},
      {"DOUBLE", "1234.5", ado::adDouble, 0, Valeur(1234.5)},
      {"FLOAT", "1.1", ado::adSingle, 0, Valeur(1.1)},
      {"DECIMAL(15,0)", "9999999999", ado::adDouble, 15, Valeur(9999999999.0)},
      {"DECIMAL(10,2)", "-12.25", ado::adDouble, 0, Valeur(-12.25)},
      {"DECIMAL(20,0)", "12345678901234567890", ado::adDouble, 20, Valeur("12345678901234567890")},
      {"NUMERIC(1)", "-1", ado::adNumeric, 0, Valeur(-1.0)},
      {"DATETIME", "\"2024-02-29 13:45:10\"", ado::adDBTimeStamp, 0,
       Valeur(db::dateDe(2024, 2, 29, 13, 45, 10))},
      {"DATE", "\"1899-12-30\"", ado::adDate, 0, Valeur(db::Date{0})},
      {"TIME", "\"06:00:00\"", ado::adDate, 0, Valeur(db::Date{0.25})},
      {"CHAR(10)", "\"ab\"", ado::adWChar, 10, Valeur("ab")},
      {"VARCHAR(50)", "\"Réglé 10 € ✓ 😀\"", ado::adVarWChar, 50, Valeur("Réglé 10 € ✓ 😀")},
      {"MEDIUMTEXT", "\"long\"", ado::adLongVarWChar, 0, Valeur("long")},
      {"VARBINARY(8)", "X'00FF10'", ado::adBinary, 8, Valeur(db::Binaire{{'\0', '\xff', '\x10'}})},
      {"LONGBLOB", "X'0102'", ado::adLongVarBinary, 0, Valeur(db::Binaire{"\x01\x02"})},
      {"BIT(1)", "1", ado::adBoolean, 0, Valeur(-1)},
      {"VARCHAR(5)", "NULL", ado::adVarWChar, 5, Valeur()},
  };
  const std::string t = table("TYPES");
  std::string creation = "CREATE TABLE " + t + " (";
  std::string valeurs;
  // Builds "C0 INT, C1 SMALLINT, ..." and the literals in the same order, so column i holds case i
  // in a single row.
  for (std::size_t i = 0; i < cas.size(); ++i) {
    creation += (i ? ", C" : "C") + std::to_string(i) + " " + cas[i].declaration;
    valeurs += (i ? ", " : "") + cas[i].litteral;
  }
  cnx->execute(creation + ")");
  EXPECT_EQ(cnx->execute("INSERT INTO " + t + " VALUES (" + valeurs + ")"), 1);

  auto curseur = cnx->lit("SELECT * FROM " + t);
  ASSERT_EQ(curseur->champs().size(), cas.size());
  ASSERT_TRUE(curseur->suivant());
  const std::vector<db::InfoChamp> catalogue = cnx->colonnes(t);
  ASSERT_EQ(catalogue.size(), cas.size());
  for (std::size_t i = 0; i < cas.size(); ++i) {
    const db::InfoChamp& f = curseur->champs()[i];
    EXPECT_EQ(f.nom, "C" + std::to_string(i));
    EXPECT_EQ(f.type, cas[i].type) << cas[i].declaration;
    EXPECT_EQ(catalogue[i].type, cas[i].type) << cas[i].declaration << " (catalog)";
    EXPECT_EQ(catalogue[i].taille, cas[i].taille) << cas[i].declaration << " (catalog)";
    if (cas[i].taille > 0) {
      EXPECT_EQ(f.taille, cas[i].taille) << cas[i].declaration;
    }
    EXPECT_EQ(curseur->valeur(i), cas[i].attendu) << cas[i].declaration;
  }
  // Once the rows are exhausted, a column reads as null. An index one past the last column raises
  // 3265.
  EXPECT_FALSE(curseur->suivant());
  EXPECT_TRUE(curseur->valeur(0).estNull());
  EXPECT_EQ(numeroLeve([&] { curseur->valeur(cas.size()); }), 3265);
}

TEST_F(MariadbTest, NumericPrecisionAndScaleReachTheCatalogAndTheFields) {
  const std::string t = table("NUMS");
  cnx->execute("CREATE TABLE " + t + " (ID DECIMAL(15,0), M DECIMAL(10,2) UNSIGNED)");
  const auto catalogue = cnx->colonnes(t);
  auto curseur = cnx->lit("SELECT ID, M FROM " + t);
  // The same precision and scale checks run over the catalog's list and over the cursor's fields,
  // which are read before any row is fetched.
  for (const auto* champs : {&catalogue, &curseur->champs()}) {
    ASSERT_EQ(champs->size(), 2u);
    EXPECT_EQ((*champs)[0].precision, 15);
    EXPECT_EQ((*champs)[0].echelle, 0);
    EXPECT_EQ((*champs)[1].precision, 10);
    EXPECT_EQ((*champs)[1].echelle, 2);
  }
}

TEST_F(MariadbTest, FieldsNameTheirAliasesAndTellNullsAndCounters) {
  const std::string t = table("CPT");
  cnx->execute("CREATE TABLE " + t +
               " (N INT AUTO_INCREMENT PRIMARY KEY, NOM VARCHAR(20) NOT NULL, Z DATE)");
  // A backquoted alias with an accent comes back as the field's name. The NOW() expression, which
  // has no table column, is typed as a timestamp.
  auto curseur = cnx->lit("SELECT N, NOM AS `Libellé`, Z, NOW() AS MAINTENANT FROM " + t);
  const auto& f = curseur->champs();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_TRUE(f[0].autoIncrement);
  EXPECT_FALSE(f[0].nullable);
  EXPECT_EQ(f[1].nom, "Libellé");
  EXPECT_FALSE(f[1].nullable);
  EXPECT_TRUE(f[2].nullable);
  EXPECT_EQ(f[3].type, ado::adDBTimeStamp);
  EXPECT_FALSE(curseur->suivant());
}

// -------------------------------------------------------------------- errors

TEST_F(MariadbTest, ServerErrorsReadAsTheNumbersCallersTest) {
  const std::string t = table("ERR");
  // Each case below breaks one rule of this table: N is the primary key, U is unique and at most 5
  // characters, O is NOT NULL.
  cnx->execute("CREATE TABLE " + t + " (N INT PRIMARY KEY, U VARCHAR(5) UNIQUE, O INT NOT NULL)");
  cnx->execute("INSERT INTO " + t + " VALUES (1, 'a', 0)");
  struct Cas {
    std::string sql;
    std::int32_t numero;
    std::int32_t natif;
  };
  // The native server number maps to the number that callers test. For example, a duplicate on the
  // primary key and one on the unique index both give native 1062 and number 3022. The empty
  // statement is the last case.
  const std::vector<Cas> cas{
      {"INSERT INTO " + t + " VALUES (1, 'b', 0)", 3022, 1062},
      {"INSERT INTO " + t + " VALUES (2, 'a', 0)", 3022, 1062},
      {"UPDATE " + t + " SET O = NULL", 3314, 1048},
      {"INSERT INTO " + t + " VALUES (3, 'trop long', 0)", 3163, 1406},
      {"SELECT * FROM ABSENTE_" + std::to_string(getpid()), 3078, 1146},
      {"SELECT INCONNU FROM " + t, 3061, 1054},
      {"SELEC 1", 3075, 1064},
      {"CREATE TABLE " + t + " (A INT)", 3010, 1050},
      {"", 3129, 1065},
  };
  for (const Cas& c : cas) {
    std::optional<RunError> erreur;
    try {
      cnx->execute(c.sql);
    } catch (const RunError& e) {
      erreur = e;
    }
    ASSERT_TRUE(erreur.has_value()) << c.sql;
    EXPECT_EQ(erreur->numero(), c.numero) << c.sql << ": " << erreur->description();
    // Each failure replaces the kept errors instead of adding to them, so exactly one remains
    // after each statement.
    ASSERT_EQ(cnx->erreurs().size(), 1u) << c.sql;
    EXPECT_EQ(cnx->erreurs()[0].numero, c.numero) << c.sql;
    EXPECT_EQ(cnx->erreurs()[0].natif, c.natif) << c.sql;
    EXPECT_EQ(cnx->erreurs()[0].source, "MariaDB") << c.sql;
    EXPECT_EQ(cnx->erreurs()[0].description, erreur->description()) << c.sql;
  }
  // After the loop the kept error is the last case's, the empty statement, and its SQL state is
  // "42000".
  EXPECT_EQ(cnx->erreurs()[0].etat, "42000");
  cnx->effaceErreurs();
  EXPECT_TRUE(cnx->erreurs().empty());
  // Only the row inserted before the cases remains: no failing statement changed the table.
  EXPECT_EQ(compte(*cnx, t), 1);
}

TEST_F(MariadbTest, ADuplicateReadThroughACursorIsADuplicateToo) {
  const std::string t = table("DOUBLE");
  cnx->execute("CREATE TABLE " + t + " (N INT PRIMARY KEY)");
  cnx->execute("INSERT INTO " + t + " VALUES (1)");
  // An INSERT passed to lit still runs, and its duplicate is mapped like the one from execute:
  // 3022, state "23000".
  EXPECT_EQ(numeroLeve([&] { cnx->lit("INSERT INTO " + t + " VALUES (1)"); }), 3022);
  EXPECT_EQ(cnx->erreurs()[0].etat, "23000");
}

TEST_F(MariadbTest, ASecondStatementInOneTextIsRefusedAndNothingRuns) {
  const std::string t = table("UNE");
  cnx->execute("CREATE TABLE " + t + " (N INT)");
  // The text holds two statements and is refused with 3075, the number the syntax error case
  // gives. A count of 0 shows that the insert did not run, and the successful count shows that the
  // table was not dropped.
  EXPECT_EQ(numeroLeve([&] { cnx->execute("INSERT INTO " + t + " VALUES (1); DROP TABLE " + t); }),
            3075);
  EXPECT_EQ(numeroLeve([&] { cnx->lit("SELECT 1; DROP TABLE " + t); }), 3075);
  EXPECT_EQ(compte(*cnx, t), 0);
}

TEST_F(MariadbTest, TheCommandTimeOutStopsALongStatementAndTheConnectionGoesOn) {
  // Time-out of 1 s. Both the execute path and the cursor path must end with kDelaiDepasse.
  cnx->delaiCommande(1);
  const auto debut = Horloge::now();
  EXPECT_EQ(numeroLeve([&] { cnx->execute("SELECT SLEEP(20)"); }), kDelaiDepasse);
  EXPECT_EQ(numeroLeve([&] { cnx->lit("SELECT SLEEP(20)")->suivant(); }), kDelaiDepasse);
  // The 10 s bound stays far below the two 20 s sleeps, so neither sleep ran to its end.
  EXPECT_LT(Horloge::now() - debut, std::chrono::seconds(10));
  cnx->delaiCommande(0);
  // Setting the time-out to 0 leaves the session's max_statement_time at 0, and the connection
  // still answers the next query.
  EXPECT_EQ(valeurDe(*cnx, "SELECT @@max_statement_time").enDouble(), 0.0);
  EXPECT_EQ(valeurDe(*cnx, "SELECT 41 + 1"), Valeur(42));
}

// ------------------------------------------------------------------ catalog

TEST_F(MariadbTest, TheCatalogTypesColumnsAsTheirFields) {
  const std::string t = table("CLIENTS");
  const std::string v = vue("VCLIENTS");
  cnx->execute("CREATE TABLE " + t +
               " (ID DECIMAL(15,0) NOT NULL PRIMARY KEY, NOM CHAR(40), NOTE MEDIUMTEXT,"
               " N INT AUTO_INCREMENT UNIQUE, CREE DATETIME)");
  // The view gives the catalog a second kind of object. Only its column count is checked.
  cnx->execute("CREATE VIEW " + v + " AS SELECT ID, NOM FROM " + t);
  const auto c = cnx->colonnes(t);
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].nom, "ID");
  EXPECT_EQ(c[0].type, ado::adDouble);
  EXPECT_EQ(c[0].precision, 15);
  EXPECT_EQ(c[1].type, ado::adWChar);
  EXPECT_EQ(c[1].taille, 40);
  EXPECT_TRUE(c[1].nullable);
  EXPECT_EQ(c[2].type, ado::adLongVarWChar);
  EXPECT_TRUE(c[3].autoIncrement);
  EXPECT_EQ(c[4].type, ado::adDBTimeStamp);
  EXPECT_EQ(cnx->colonnes(v).size(), 2u);
}

// ----------------------------------------------- writing while a read is open

TEST_F(MariadbTest, ACursorReadsTheRowsOfItsStartEvenWhenItsTableGrows) {
  // Rows with keys 101, 102 and 103 are inserted while the cursor is open. The cursor still yields
  // only the three rows it started with, and the table ends with six.
  const std::string t = table("CROIT");
  cnx->execute("CREATE TABLE " + t + " (N INT PRIMARY KEY)");
  cnx->execute("INSERT INTO " + t + " VALUES (1), (2), (3)");
  auto curseur = cnx->lit("SELECT N FROM " + t + " ORDER BY N");
  int n = 0;
  while (curseur->suivant()) {
    ++n;
    cnx->execute("INSERT INTO " + t + " VALUES (" + std::to_string(100 + n) + ")");
  }
  EXPECT_EQ(n, 3);
  EXPECT_EQ(compte(*cnx, t), 6);
}

// Two cursors of one connection advance in alternation. Ascending against descending order gives
// the pairs (1,3), (2,2), (3,1).
TEST_F(MariadbTest, SeveralCursorsOfOneConnectionAreReadInTurn) {
  const std::string t = table("DEUX");
  cnx->execute("CREATE TABLE " + t + " (N INT PRIMARY KEY)");
  cnx->execute("INSERT INTO " + t + " VALUES (1), (2), (3)");
  auto a = cnx->lit("SELECT N FROM " + t + " ORDER BY N");
  auto b = cnx->lit("SELECT N FROM " + t + " ORDER BY N DESC");
  std::vector<std::pair<std::int64_t, std::int64_t>> paires;
  while (a->suivant() && b->suivant())
    paires.emplace_back(a->valeur(0).enEntier(), b->valeur(0).enEntier());
  EXPECT_EQ(paires, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 3}, {2, 2}, {3, 1}}));
  // The catalog answers while both are open.
  EXPECT_EQ(cnx->colonnes(t).size(), 1u);
}

}  // namespace
}  // namespace regen::testing
