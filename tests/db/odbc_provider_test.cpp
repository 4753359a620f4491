/*
 * Tests the ODBC provider in two layers: first the pure functions that build the connection
 * string, collect its secrets and turn driver diagnostics into error numbers, then live
 * connections through the SQLite and MariaDB ODBC drivers. The fixture OdbcTest registers two
 * provider factories, builds params_ from the located driver and either a file in its temporary
 * folder or the MariaDB test server, and opens cnx before each test body runs. Tests write table
 * names as "{NAME}" and pass SQL through q(), which appends the process id and records each name
 * in tables_ so that TearDown can drop them from the shared server. OdbcSqliteTest and
 * OdbcServeurTest hold the tests that apply to one driver only, and each is instantiated with that
 * single Cible.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/provider.h"
#include "db/providers/odbc/chaine_connexion.h"
#include "db/providers/odbc/erreur.h"
#include "db/providers/odbc/factory.h"
#include "main/run_error.h"
#include "platform/texte.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/sanitizer.h"
#include "support/serveur_mariadb.h"

namespace regen::testing {
namespace {

namespace ado = db::ado;
namespace odbc = db::odbc;
using db::Valeur;

// Error numbers the tests expect, written as unsigned hexadecimal and cast so the high bit becomes
// the sign of int32_t; the diagnostic table shows which cases map to each.
constexpr std::int32_t kEchec = static_cast<std::int32_t>(0x80004005u);
constexpr std::int32_t kIntegrite = static_cast<std::int32_t>(0x80040E2Fu);

using regen::testing::numeroLeve;

// Returns the description of the RunError that action raises, or an empty string when it raises
// none; any other exception propagates to the test.
template <typename Action>
std::string descriptionLevee(Action&& action) {
  std::string description;
  try {
    action();
  } catch (const RunError& e) {
    description = e.description();
  }
  return description;
}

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

// The driver library: from the environment variable, else where Debian's
// packages put it.
std::string pilote(const char* variable, const std::string& fichier) {
  // A variable that is set is used as it stands, even when it names no file; an unset or empty
  // variable leaves chemin empty and starts the directory search.
  const char* donne = std::getenv(variable);
  std::string chemin = donne != nullptr ? donne : "";
  std::error_code ec;
  // Directories are only tried while chemin is still empty, so the first one that holds the file
  // wins; ec keeps exists from throwing on an unreadable directory. An empty result means not
  // found, which EXIGE turns into a failure or a skip.
  for (const std::filesystem::path dossier :
       {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc",
        "/usr/lib64", "/usr/local/lib"}) {
    if (chemin.empty() && std::filesystem::exists(dossier / fichier, ec))
      chemin = dossier / fichier;
  }
  return chemin;
}

TEST(OdbcChaineConnexion, KeywordsPassThroughAndTheAccountComesLast) {
  struct Cas {
    std::vector<std::pair<std::string, std::string>> motsCles;
    std::string utilisateur;
    std::string motDePasse;
    std::string attendu;
  };
  // The expected strings show the rules: pairs are joined by ";" in their given order, "Provider"
  // is dropped, and UID then PWD are appended only when non-empty. Values holding ";" or edge
  // blanks, or braces that are not a whole braced value, are wrapped in braces with each "}"
  // doubled. A value already braced is kept, and keyword names are trimmed.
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
  // Each case starts from fresh ParamsConnexion; streaming attendu names the failing case in the
  // report.
  for (const Cas& c : cas) {
    db::ParamsConnexion p;
    p.motsCles = c.motsCles;
    p.utilisateur = c.utilisateur;
    p.motDePasse = c.motDePasse;
    EXPECT_EQ(odbc::chaineConnexion(p).texte, c.attendu) << c.attendu;
  }
}

TEST(OdbcChaineConnexion, KeywordsOdbcCannotHoldAreRefused) {
  // Each list ends with its offending pair: an empty name, a name holding ";", "=" or braces, or a
  // value holding a NUL byte. All of them must raise 3001.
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
    // back().first names the keyword under test, since the bad pair is always last.
    EXPECT_EQ(numeroLeve([&] { odbc::chaineConnexion(p); }), 3001) << motsCles.back().first;
  }
  db::ParamsConnexion p;
  p.motsCles = {{"Driver", "x"}};
  // A NUL byte in the password is refused in the same way as one in a keyword value.
  p.motDePasse = std::string("a\0b", 3);
  EXPECT_EQ(numeroLeve([&] { odbc::chaineConnexion(p); }), 3001);
}

TEST(OdbcChaineConnexion, ThePasswordsAreTheSecrets) {
  db::ParamsConnexion p;
  // The keyword "Password" and motDePasse both count as secrets, while Server's value does not.
  p.motsCles = {{"Driver", "x"}, {"Password", "{a}}b}"}, {"Server", "s"}};
  p.motDePasse = "x;y";
  const std::vector<std::string> secrets = odbc::chaineConnexion(p).secrets;
  // Each secret is expected in both its written and its braced or unbraced form. "{a}}b}" must
  // also yield "a}b", and "x;y" must also yield "{x;y}", the form it takes once braced in the
  // string.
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
  // The number depends on SQLSTATE, native code and message together. HY000 with 19 reads 3022 for
  // a uniqueness message and kIntegrite for a NOT NULL one. 23000 gives 3022 only for
  // duplicate-key messages, from several servers, and kIntegrite otherwise.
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
  // Each case is reported with its state, native code and message when it fails.
  for (const Cas& c : cas) {
    EXPECT_EQ(odbc::numeroErreur(c.etat, c.natif, c.message), c.numero)
        << c.etat << " " << c.natif << " " << c.message;
  }
}

TEST(OdbcErreurs, SecretsAreMaskedInWhatIsRaisedAndKept) {
  odbc::Diagnostic d;
  // Both forms of the password are listed. The braced one must be masked as a whole, so
  // "PWD={...}" reads "PWD=****" with no leftover braces.
  d.secrets = {"m0t;de}passe", "{m0t;de}}passe}"};
  const std::string description = descriptionLevee(
      [&] { odbc::leve(d, 3001, "Refus de PWD={m0t;de}}passe} et de m0t;de}passe", "28000"); });
  // Every occurrence is replaced by "****", and the same masked text is kept in d.erreurs along
  // with the state and the source "ODBC".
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
  std::int32_t natifDoublon;
  const char* etatDoublon;
};

// Lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const Cible& c, std::ostream* os) { *os << c.nom; }

// The codes match the SQLite rows of the diagnostic table (19, HY000), and the MariaDB ones match
// 1062, 23000.
const Cible kSqlite{"SqliteOdbc", false, 19, "HY000"};
const Cible kMariaDb{"MariaDbOdbc", true, 1062, "23000"};

class OdbcTest : public ::testing::TestWithParam<Cible> {
 protected:
  void SetUp() override {
    // Both names are registered again before each test. The second uses fabrique({1}), the variant
    // the tests below use for one statement per connection.
    db::enregistreProvider("odbc", odbc::fabrique());
    db::enregistreProvider("odbc-une-instruction", odbc::fabrique({1}));
    if (GetParam().serveur) {
      const std::string chemin = pilote("REGEN_MARIADB_ODBC_DRIVER", "libmaodbc.so");
      // A skip or failure raised in SetUp returns from it, and gtest then does not run the test
      // body.
      EXIGE(!chemin.empty(), "MariaDB ODBC driver libmaodbc.so not found (Debian: odbc-mariadb)");
      const ServeurMariaDb& serveur = serveurMariaDb();
      EXIGE(!serveur.utilisateur.empty() && !serveur.base.empty(),
            "no MariaDB test server: export REGEN_MARIADB_ENV=$(tools/mariadb-test-server.sh "
            "start)");
      params_.motsCles.emplace_back("Driver", chemin);
      // A socket, when the server gives one, replaces host and port.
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
      const std::string chemin = pilote("REGEN_SQLITE_ODBC_DRIVER", "libsqlite3odbc.so");
      EXIGE(!chemin.empty(),
            "SQLite ODBC driver libsqlite3odbc.so not found (Debian: libsqliteodbc)");
      // A lock waits 5 s, not the driver's 100 s.
      params_.motsCles = {
          {"Driver", chemin}, {"Database", dossier / "base.db"}, {"Timeout", "5000"}};
    }
    params_.delaiConnexion = 5;
    // Opened only once params_ is complete; connecte works on a copy, so later tests can vary
    // their own copy.
    cnx = connecte();
    // As the program keeps its SQLite bases: a reader does not hold back a
    // writer of another connection.
    if (!GetParam().serveur) cnx->execute("PRAGMA journal_mode=WAL");
  }

  // The tables of a server base are shared by every test run: each test
  // drops its own.
  void TearDown() override {
    // Only the server keeps tables between runs; tables_ is empty when a test used no "{NAME}".
    if (GetParam().serveur && !tables_.empty()) {
      // A fresh connection is used because a test may have closed cnx or reset it
      // (ACursorOutlivesItsConnection does).
      auto nettoyage = connecte();
      for (const std::string& t : tables_) {
        // tables_ does not record each name's kind, so both DROPs are tried. A failure is ignored
        // so that one name cannot stop the cleanup of the rest.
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
    // StepAPI is a SQLite driver keyword, so for the server enFlux changes nothing.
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
      // A "{" with no later "}" is copied as an ordinary character; any braced text is treated as
      // a table name, even inside a string literal. With pid 1234, "FROM {T}" becomes "FROM
      // T_p1234".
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
    // The pid suffix keeps runs in separate processes apart on the shared server. Each name is
    // recorded once, however often it is used.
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
    // Reads every row into memory, so it is only for small results.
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
    // Returns a null Valeur when the query yields no row.
    return curseur->suivant() ? curseur->valeur(0) : Valeur();
  }

  // As a member, dossier already exists when SetUp puts the SQLite file in it.
  DossierTemp dossier;
  db::ParamsConnexion params_;
  std::vector<std::string> tables_;
  std::unique_ptr<db::Connexion> cnx;
};

TEST_P(OdbcTest, OpensAndClosesThroughTheDriver) {
  // Once closed, each entry point must raise 3704; ouvre on the same object must then work again.
  EXPECT_TRUE(cnx->estOuverte());
  EXPECT_EQ(cnx->nomProvider(), "ODBC");
  cnx->ferme();
  EXPECT_FALSE(cnx->estOuverte());
  EXPECT_EQ(numeroLeve([&] { cnx->execute("SELECT 1"); }), 3704);
  EXPECT_EQ(numeroLeve([&] { cnx->lit("SELECT 1"); }), 3704);
  EXPECT_EQ(numeroLeve([&] { cnx->tables(); }), 3704);
  EXPECT_EQ(numeroLeve([&] { cnx->debutTransaction(); }), 3704);
  cnx->ouvre(params_);
  EXPECT_EQ(valeurDe(*cnx, "SELECT 1"), Valeur(1));
}

TEST_P(OdbcTest, AMissingDriverIsReportedWithoutThePassword) {
  db::ParamsConnexion p = params_;
  // The driver path lies in the temporary folder and does not exist, so opening fails in the
  // driver manager.
  p.motsCles = {{"Driver", dossier / "absent.so"}, {"Database", "x"}};
  p.motDePasse = "Tr3sS3cret!";
  auto autre = db::creeConnexion("odbc");
  const std::string description = descriptionLevee([&] { autre->ouvre(p); });
  EXPECT_FALSE(description.empty());
  EXPECT_FALSE(autre->estOuverte());
  ASSERT_FALSE(autre->erreurs().empty());
  // The raised description is also the first kept error, and its state has the five characters of
  // a SQLSTATE.
  EXPECT_EQ(autre->erreurs()[0].description, description);
  EXPECT_EQ(autre->erreurs()[0].etat.size(), 5u);
  for (const db::ErreurProvider& e : autre->erreurs())
    EXPECT_EQ(e.description.find("Tr3sS3cret"), std::string::npos) << e.description;
}

TEST_P(OdbcTest, AnUnusableKeywordIsRefusedAndKept) {
  db::ParamsConnexion p = params_;
  // params_ already holds a working setup, so the only fault is this keyword.
  p.motsCles.emplace_back("Data;Source", "x");
  auto autre = db::creeConnexion("odbc");
  EXPECT_EQ(numeroLeve([&] { autre->ouvre(p); }), 3001);
  EXPECT_FALSE(autre->estOuverte());
  // Exactly one entry: the refusal is recorded once.
  ASSERT_EQ(autre->erreurs().size(), 1u);
  EXPECT_EQ(autre->erreurs()[0].numero, 3001);
}

TEST_P(OdbcTest, ExecuteAnswersTheRowsItChanged) {
  // execute answers the affected row count; CREATE answers 0.
  EXPECT_EQ(cnx->execute(q("CREATE TABLE {T} (ID INTEGER, NOM VARCHAR(20))")), 0);
  EXPECT_EQ(cnx->execute(q("INSERT INTO {T} VALUES (1, 'a')")), 1);
  // T holds one row, so the SELECT gives one row plus the UNION's one, which makes 2.
  EXPECT_EQ(cnx->execute(q("INSERT INTO {T} SELECT ID + 1, NOM FROM {T} UNION ALL SELECT 3, 'c'")),
            2);
  EXPECT_EQ(cnx->execute(q("UPDATE {T} SET NOM = 'x' WHERE ID >= 2")), 2);
  EXPECT_EQ(cnx->execute(q("UPDATE {T} SET NOM = 'y' WHERE ID > 100")), 0);
  EXPECT_EQ(cnx->execute(q("DELETE FROM {T}")), 3);
  EXPECT_EQ(cnx->execute(q("DELETE FROM {T}")), 0);
  // A statement of only blanks and ";" and an empty one both raise 3129, through execute and lit
  // alike.
  EXPECT_EQ(numeroLeve([&] { cnx->execute("  ;\n"); }), 3129);
  EXPECT_EQ(numeroLeve([&] { cnx->lit(""); }), 3129);
}

// Each column's declaration, literal and expected value, with the ADO type expected from each
// driver.
struct CasType {
  const char* declare;
  const char* litteral;
  Valeur attendue;
  std::int32_t typeSqlite;
  std::int32_t typeMariaDb;
};

// The SQLite driver knows no exact decimal: it reads DECIMAL as text.
TEST_P(OdbcTest, ValuesComeBackTypedWithTheirAdoTypes) {
  const bool sqlite = !GetParam().serveur;
  // 9007199254740993 is 2^53 + 1, which no double holds exactly, so it checks that BIGINT comes
  // back as int64. BIT 1 reads -1, TIME has 1899-12-30 as its day part, and CHAR(3) 'ab' comes
  // back unpadded on both drivers.
  const CasType cas[] = {
      {"INTEGER", "-42", Valeur(-42), ado::adInteger, ado::adInteger},
      {"SMALLINT", "7", Valeur(7), ado::adSmallInt, ado::adSmallInt},
      {"BIGINT", "9007199254740993", Valeur(std::int64_t{9007199254740993}), ado::adBigInt,
       ado::adBigInt},
      {"DOUBLE", "2.5", Valeur(2.5), ado::adDouble, ado::adDouble},
      {"DECIMAL(10,2)", "12.25", sqlite ? Valeur("12.25") : Valeur(12.25), ado::adVarChar,
       ado::adNumeric},
      {"VARCHAR(20)", "'Élève ç à'", Valeur("Élève ç à"), ado::adVarChar, ado::adVarChar},
      {"CHAR(3)", "'ab'", Valeur("ab"), ado::adVarChar, ado::adChar},
      {"TEXT", "'long'", Valeur("long"), ado::adLongVarChar, ado::adLongVarChar},
      {"DATETIME", "'2024-12-25 10:11:12'", Valeur(db::dateDe(2024, 12, 25, 10, 11, 12)),
       ado::adDBTimeStamp, ado::adDBTimeStamp},
      {"DATE", "'2024-02-29'", Valeur(db::dateDe(2024, 2, 29)), ado::adDBDate, ado::adDBDate},
      {"TIME", "'13:14:15'", Valeur(db::dateDe(1899, 12, 30, 13, 14, 15)), ado::adDBTime,
       ado::adDBTime},
      {"BIT", "1", Valeur(-1), ado::adBoolean, ado::adBoolean},
      {"VARBINARY(10)", "X'00FF41'", Valeur(db::Binaire{std::string("\x00\xff\x41", 3)}),
       ado::adVarBinary, ado::adVarBinary},
  };
  std::string creation = "CREATE TABLE {T} (";
  std::string valeurs = "INSERT INTO {T} VALUES (";
  std::string nuls = "INSERT INTO {T} VALUES (";
  // Builds one column C0..Cn per case, one row of literals and one row of NULLs; executeTout
  // expands {T} in each.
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
    // The type is checked against the driver in use, from the case's two columns.
    EXPECT_EQ(champs[i].type, sqlite ? cas[i].typeSqlite : cas[i].typeMariaDb) << cas[i].declare;
  }
  ASSERT_TRUE(curseur->suivant());
  for (std::size_t i = 0; i < std::size(cas); ++i)
    EXPECT_EQ(curseur->valeur(i), cas[i].attendue) << cas[i].declare;
  // The second row must read null in every column, whatever the type.
  ASSERT_TRUE(curseur->suivant());
  for (std::size_t i = 0; i < std::size(cas); ++i)
    EXPECT_TRUE(curseur->valeur(i).estNull()) << cas[i].declare;
  EXPECT_FALSE(curseur->suivant());
}

// Behaviours that only one of the drivers has.
class OdbcSqliteTest : public OdbcTest {};
class OdbcServeurTest : public OdbcTest {};

TEST_P(OdbcServeurTest, UnsignedIntegersTakeAWiderType) {
  executeTout({"CREATE TABLE {T} (A TINYINT UNSIGNED, B INT UNSIGNED, C BIGINT UNSIGNED)",
               "INSERT INTO {T} VALUES (255, 4294967295, 18446744073709551615)"});
  auto curseur = cnx->lit(q("SELECT * FROM {T}"));
  EXPECT_EQ(curseur->champs()[0].type, ado::adUnsignedTinyInt);
  // INT UNSIGNED goes up to adBigInt, since 4294967295 does not fit in int32.
  EXPECT_EQ(curseur->champs()[1].type, ado::adBigInt);
  EXPECT_EQ(curseur->champs()[2].type, ado::adNumeric);
  ASSERT_TRUE(curseur->suivant());
  EXPECT_EQ(curseur->valeur(0), Valeur(255));
  EXPECT_EQ(curseur->valeur(1), Valeur(std::int64_t{4294967295}));
  // BIGINT UNSIGNED comes back as a double; 2^64 - 1 rounds to 2^64 there, as the expected literal
  // does.
  EXPECT_EQ(curseur->valeur(2), Valeur(18446744073709551615.0));
}

// Long values are read in pieces of a few kilobytes: a character cut
// between two pieces must come back whole.
TEST_P(OdbcTest, LongValuesComeBackWhole) {
  std::string texte;
  // Grows until at least 100000 bytes; every seventh step adds a two-byte "é", so some pieces are
  // bound to split one.
  for (int i = 0; texte.size() < 100000; ++i) texte += i % 7 == 0 ? "é" : "ab";
  std::string octets;
  std::string hexa;
  for (int i = 0; i < 70000; ++i) {
    // 31 is odd, so each run of 256 steps yields every byte value once.
    const auto octet = static_cast<unsigned char>(i * 31 % 256);
    octets += static_cast<char>(octet);
    constexpr char kChiffres[] = "0123456789ABCDEF";
    hexa += kChiffres[octet >> 4];
    hexa += kChiffres[octet & 15];
  }
  // LONGTEXT and LONGBLOB on MariaDB, where TEXT and BLOB hold only about 64 KB.
  executeTout({GetParam().serveur ? "CREATE TABLE {T} (TX LONGTEXT, BL LONGBLOB)"
                                  : "CREATE TABLE {T} (TX TEXT, BL BLOB)"});
  // texte holds no quote, so it can sit in a literal as it is; the blob goes as an X'' hexadecimal
  // literal.
  cnx->execute(q("INSERT INTO {T} VALUES ('" + texte + "', X'" + hexa + "')"));
  const auto l = lignes(*cnx, "SELECT TX, BL FROM {T}");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0][0], Valeur(texte));
  EXPECT_EQ(l[0][1], Valeur(db::Binaire{octets}));
}

TEST_P(OdbcTest, DuplicateKeysRead3022WithTheDriversCodeKept) {
  // The first duplicate below hits the primary key of T, the second the unique index of U.
  executeTout({"CREATE TABLE {T} (ID INTEGER PRIMARY KEY, X VARCHAR(5) NOT NULL)",
               "CREATE TABLE {U} (A INTEGER, B VARCHAR(5))", "CREATE UNIQUE INDEX {UX} ON {U} (B)",
               "INSERT INTO {T} VALUES (1, 'x')", "INSERT INTO {U} VALUES (1, 'b')"});
  for (const char* doublon :
       {"INSERT INTO {T} VALUES (1, 'y')", "INSERT INTO {U} VALUES (2, 'b')"}) {
    try {
      cnx->execute(q(doublon));
      ADD_FAILURE() << doublon << " should fail";
    } catch (const RunError& e) {
      EXPECT_EQ(e.numero(), 3022) << doublon << ": " << e.description();
      EXPECT_EQ(e.source(), "ODBC");
      // The first kept error mirrors the exception and keeps the driver's own native code and
      // state from Cible.
      ASSERT_FALSE(cnx->erreurs().empty());
      EXPECT_EQ(cnx->erreurs()[0].numero, 3022);
      EXPECT_EQ(cnx->erreurs()[0].natif, GetParam().natifDoublon);
      EXPECT_EQ(cnx->erreurs()[0].etat, GetParam().etatDoublon);
      EXPECT_EQ(cnx->erreurs()[0].description, e.description());
    }
  }
  // NULL into the NOT NULL column X must read kIntegrite, not 3022.
  EXPECT_EQ(numeroLeve([&] { cnx->execute(q("INSERT INTO {T} VALUES (2, NULL)")); }), kIntegrite);
  cnx->effaceErreurs();
  EXPECT_TRUE(cnx->erreurs().empty());
  // None of the failed INSERTs added a row, so T still holds only its first one.
  EXPECT_EQ(valeurDe(*cnx, "SELECT COUNT(*) FROM {T}"), Valeur(1));
}

TEST_P(OdbcTest, ACursorEndsOnceAndGuardsItsColumns) {
  executeTout({"CREATE TABLE {T} (A INTEGER)", "INSERT INTO {T} VALUES (1)"});
  auto curseur = cnx->lit(q("SELECT A FROM {T}"));
  // Before the first suivant and after the end, valeur reads null rather than raising.
  EXPECT_TRUE(curseur->valeur(0).estNull());
  ASSERT_TRUE(curseur->suivant());
  EXPECT_EQ(curseur->valeur(0), Valeur(1));
  // A column index past the last raises 3265.
  EXPECT_EQ(numeroLeve([&] { curseur->valeur(1); }), 3265);
  EXPECT_FALSE(curseur->suivant());
  // Once the end is reached, suivant keeps answering false.
  EXPECT_FALSE(curseur->suivant());
  EXPECT_TRUE(curseur->valeur(0).estNull());
  // A statement without result reads as an empty cursor.
  auto vide = cnx->lit(q("UPDATE {T} SET A = 2"));
  EXPECT_TRUE(vide->champs().empty());
  EXPECT_FALSE(vide->suivant());
  // The UPDATE run through lit has taken effect.
  EXPECT_EQ(valeurDe(*cnx, "SELECT A FROM {T}"), Valeur(2));
}

TEST_P(OdbcTest, ACursorOutlivesItsConnection) {
  executeTout(
      {"CREATE TABLE {T} (A INTEGER)", "INSERT INTO {T} VALUES (1)", "INSERT INTO {T} VALUES (2)"});
  auto curseur = cnx->lit(q("SELECT A FROM {T} ORDER BY A"));
  ASSERT_TRUE(curseur->suivant());
  // Destroys the connection while the cursor still has a row to read; the cursor must carry on
  // alone.
  cnx.reset();
  ASSERT_TRUE(curseur->suivant());
  EXPECT_EQ(curseur->valeur(0), Valeur(2));
  EXPECT_FALSE(curseur->suivant());
}

TEST_P(OdbcTest, CatalogListsTablesAndViewsOfTheBaseOnly) {
  executeTout({"CREATE TABLE {CLIENTS} (ID INTEGER)",
               "CREATE VIEW {V_CLIENTS} AS SELECT * FROM {CLIENTS}"});
  std::map<std::string, std::string> vues;
  // Names are compared in upper case because a driver may fold them; operator[] gives an empty
  // type for an absent name, so a missing table fails the check rather than the test.
  for (const db::InfoTable& t : cnx->tables()) vues[text::upper(t.nom)] = t.type;
  EXPECT_EQ(vues[text::upper(q("{CLIENTS}"))], "TABLE");
  EXPECT_EQ(vues[text::upper(q("{V_CLIENTS}"))], "VIEW");
  // Another database of the server is not part of this base.
  EXPECT_EQ(vues.count("TABLES"), 0u);
}

TEST_P(OdbcTest, CatalogColumnsFindTheTableByItsExactNameFirst) {
  const bool serveur = GetParam().serveur;
  // Auto-increment syntax differs between the two drivers; the columns are otherwise the same.
  executeTout({serveur ? "CREATE TABLE {A_B} (ID INTEGER AUTO_INCREMENT PRIMARY KEY, "
                         "NOM VARCHAR(30) NOT NULL, PRIX DECIMAL(12,3), NOTE TEXT)"
                       : "CREATE TABLE {A_B} (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "NOM VARCHAR(30) NOT NULL, PRIX DECIMAL(12,3), NOTE TEXT)",
               // "_" of a search pattern matches this one's "X" too.
               "CREATE TABLE {AXB} (AUTRE INTEGER)"});
  // The exact name and its lower-case form must both find A_B's four columns, and none of AXB's.
  for (const std::string& nom : {q("{A_B}"), text::lower(q("{A_B}"))}) {
    const std::vector<db::InfoChamp> champs = cnx->colonnes(nom);
    ASSERT_EQ(champs.size(), 4u) << nom;
    EXPECT_EQ(text::upper(champs[0].nom), "ID");
    EXPECT_TRUE(champs[0].autoIncrement);
    EXPECT_EQ(text::upper(champs[1].nom), "NOM");
    EXPECT_FALSE(champs[1].autoIncrement);
    EXPECT_FALSE(champs[1].nullable);
    EXPECT_EQ(champs[1].taille, 30);
    EXPECT_EQ(text::upper(champs[2].nom), "PRIX");
    EXPECT_TRUE(champs[2].nullable);
    EXPECT_EQ(text::upper(champs[3].nom), "NOTE");
  }
  // Precision and scale are checked on the server only, since the SQLite driver reads DECIMAL as
  // text.
  if (serveur) {
    const std::vector<db::InfoChamp> champs = cnx->colonnes(q("{A_B}"));
    EXPECT_EQ(champs[2].type, ado::adNumeric);
    EXPECT_EQ(champs[2].precision, 12);
    EXPECT_EQ(champs[2].echelle, 3);
  }
  // Looking up AXB must not pick up A_B either.
  EXPECT_EQ(cnx->colonnes(q("{AXB}")).size(), 1u);
  // A missing table raises 3078 from both catalog calls.
  EXPECT_EQ(numeroLeve([&] { cnx->colonnes(q("{ABSENTE}")); }), 3078);
  EXPECT_EQ(numeroLeve([&] { cnx->index(q("{ABSENTE}")); }), 3078);
}

TEST_P(OdbcTest, IndexesPutThePrimaryKeyFirstWithItsFieldsInKeyOrder) {
  executeTout(
      {"CREATE TABLE {A} (ID1 INTEGER NOT NULL, ID2 VARCHAR(5) NOT NULL, NOM "
       "VARCHAR(20), VILLE VARCHAR(20), PRIMARY KEY (ID2, ID1))",
       "CREATE UNIQUE INDEX {UX_NOM} ON {A} (NOM)",
       "CREATE INDEX {IX_VILLE_NOM} ON {A} (VILLE, NOM)",
       "CREATE TABLE {B} (ID INTEGER PRIMARY KEY, X VARCHAR(5))",
       "CREATE TABLE {C} (X VARCHAR(5))"});
  // The primary key comes first, then IX_VILLE_NOM before UX_NOM, as asserted below.
  const auto a = cnx->index(q("{A}"));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(a[0].primaire);
  EXPECT_TRUE(a[0].unique);
  EXPECT_FALSE(a[0].nom.empty());
  EXPECT_TRUE(text::equalsNoCase(a[0].table, q("{A}")));
  // Fields follow the key's order, ID2 then ID1, not the order the columns were declared in.
  EXPECT_EQ(text::upper(a[0].champs[0]), "ID2");
  EXPECT_EQ(text::upper(a[0].champs[1]), "ID1");
  EXPECT_TRUE(text::equalsNoCase(a[1].nom, q("{IX_VILLE_NOM}")));
  EXPECT_FALSE(a[1].unique);
  EXPECT_FALSE(a[1].primaire);
  ASSERT_EQ(a[1].champs.size(), 2u);
  EXPECT_EQ(text::upper(a[1].champs[0]), "VILLE");
  EXPECT_EQ(text::upper(a[1].champs[1]), "NOM");
  EXPECT_TRUE(text::equalsNoCase(a[2].nom, q("{UX_NOM}")));
  EXPECT_TRUE(a[2].unique);
  EXPECT_FALSE(a[2].primaire);

  const auto b = cnx->index(q("{B}"));
  ASSERT_EQ(b.size(), 1u);
  // B's INTEGER PRIMARY KEY must be listed as primary on both drivers.
  EXPECT_TRUE(b[0].primaire);
  ASSERT_EQ(b[0].champs.size(), 1u);
  EXPECT_EQ(text::upper(b[0].champs[0]), "ID");
  // A table without any index gives an empty list.
  EXPECT_TRUE(cnx->index(q("{C}")).empty());
}

TEST_P(OdbcTest, TransactionsCommitOrRollBack) {
  executeTout({"CREATE TABLE {T} (A INTEGER)"});
  // A second connection shows what is visible outside cnx's transaction.
  auto autre = connecte();
  cnx->debutTransaction();
  cnx->execute(q("INSERT INTO {T} VALUES (1)"));
  EXPECT_EQ(valeurDe(*cnx, "SELECT COUNT(*) FROM {T}"), Valeur(1));
  EXPECT_EQ(valeurDe(*autre, "SELECT COUNT(*) FROM {T}"), Valeur(0));
  // Beginning while a transaction is open raises kEchec.
  EXPECT_EQ(numeroLeve([&] { cnx->debutTransaction(); }), kEchec);
  cnx->annuleTransaction();
  EXPECT_EQ(valeurDe(*cnx, "SELECT COUNT(*) FROM {T}"), Valeur(0));

  cnx->debutTransaction();
  cnx->execute(q("INSERT INTO {T} VALUES (2)"));
  cnx->valideTransaction();
  EXPECT_EQ(valeurDe(*autre, "SELECT COUNT(*) FROM {T}"), Valeur(1));
  // With no transaction open, both commit and rollback raise kEchec.
  EXPECT_EQ(numeroLeve([&] { cnx->valideTransaction(); }), kEchec);
  EXPECT_EQ(numeroLeve([&] { cnx->annuleTransaction(); }), kEchec);

  // Back in autocommit: each statement is durable at once.
  cnx->execute(q("INSERT INTO {T} VALUES (3)"));
  EXPECT_EQ(valeurDe(*autre, "SELECT COUNT(*) FROM {T}"), Valeur(2));
}

// Each movement must be durable at once while the rows it comes from are
// still being read, whether the driver runs both statements on one
// connection or needs a second one.
TEST_P(OdbcTest, AStatementCommitsWhileACursorIsRead) {
  // Runs once per provider; each pass creates its tables and drops them at the end, because
  // nomTable gives the same names both times.
  for (const std::string provider : {"odbc", "odbc-une-instruction"}) {
    // In streaming mode the reader is still stepping through T while it executes the INSERTs.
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
      // Each INSERT must be visible from cnx before the next row is read.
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
  // Registered with fabrique({1}) in SetUp.
  auto seule = connecte("odbc-une-instruction");
  seule->debutTransaction();
  seule->execute(q("INSERT INTO {T} VALUES (3)"));
  {
    auto curseur = seule->lit(q("SELECT A FROM {T}"));
    ASSERT_TRUE(curseur->suivant());
    // The open cursor makes seule busy, so this INSERT is refused with kEchec.
    EXPECT_EQ(numeroLeve([&] { seule->execute(q("INSERT INTO {T} VALUES (4)")); }), kEchec);
  }
  // The cursor's scope has ended, so this INSERT runs inside the transaction again.
  seule->execute(q("INSERT INTO {T} VALUES (5)"));
  seule->annuleTransaction();
  // Only the two rows committed before the test remain: rows 3 and 5 are rolled back, and 4 never
  // ran.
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
  // Any nonzero number is enough; the test is about the state the connection is left in.
  EXPECT_NE(numeroLeve([&] { cnx->valideTransaction(); }), 0);
  EXPECT_FALSE(cnx->erreurs().empty());
  EXPECT_EQ(valeurDe(*autre, "SELECT COUNT(*) FROM {F}"), Valeur(0));
  // autre seeing this row at once shows that cnx is back in autocommit.
  cnx->execute(q("INSERT INTO {P} VALUES (1)"));
  EXPECT_EQ(valeurDe(*autre, "SELECT COUNT(*) FROM {P}"), Valeur(1));
}

std::size_t memoireResidente() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0, residente = 0;
  // statm gives the total size and then the resident size, both in pages; an unreadable file
  // leaves 0.
  statm >> total >> residente;
  return residente * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Half a million rows of about 100 bytes: a read that kept the rows would
// take more than 50 MB.
TEST_P(OdbcSqliteTest, ACursorWalksHalfAMillionRowsInBoundedMemory) {
  REGEN_SAUTE_SOUS_ASAN();
  auto lecteur = connecte("odbc", true);
  lecteur->execute(q("CREATE TABLE {T} (ID INTEGER, TXT VARCHAR(100))"));
  // The recursive CTE yields 1..500000, each with a 100-character zero-padded text.
  lecteur->execute(
      q("INSERT INTO {T} WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
        "WHERE I < 500000) SELECT I, printf('%0100d', I) FROM N"));
  // Measured after the insert, so only the read is counted.
  const std::size_t avant = memoireResidente();
  auto curseur = lecteur->lit(q("SELECT ID, TXT FROM {T}"));
  std::int64_t n = 0, somme = 0;
  while (curseur->suivant()) {
    ++n;
    somme += curseur->valeur(0).enEntier();
  }
  const std::size_t apres = memoireResidente();
  EXPECT_EQ(n, 500000);
  // The sum of 1..n is n(n+1)/2, here 125000250000: every row was read exactly once.
  EXPECT_EQ(somme, std::int64_t{500000} * 500001 / 2);
  // 16 MB of growth is allowed, well under the more than 50 MB that keeping the rows would take.
  EXPECT_LT(apres, avant + 16 * 1024 * 1024) << "avant " << avant << " apres " << apres;
}

TEST_P(OdbcServeurTest, AWrongPasswordIsRefusedWithoutShowingIt) {
  db::ParamsConnexion p = params_;
  // The password holds ";", "{" and "}", so it is braced in the connection string.
  p.motDePasse = "Fau;x{Mot}dePasse";
  auto autre = db::creeConnexion("odbc");
  const std::string description = descriptionLevee([&] { autre->ouvre(p); });
  EXPECT_FALSE(autre->estOuverte());
  ASSERT_FALSE(autre->erreurs().empty());
  EXPECT_EQ(autre->erreurs()[0].natif, 1045);
  // MariaDB's native 1045 maps to the number the diagnostic table gives for state 28000.
  EXPECT_EQ(autre->erreurs()[0].numero, static_cast<std::int32_t>(0x80040E4Du));
  EXPECT_EQ(description, autre->erreurs()[0].description);
  EXPECT_EQ(description.find("Fau"), std::string::npos) << description;
}

// Names each instantiation by its Cible, for example ".../SqliteOdbc".
std::string nomCible(const ::testing::TestParamInfo<Cible>& info) { return info.param.nom; }

// OdbcTest runs on both drivers; each of the other two suites runs on its single driver.
INSTANTIATE_TEST_SUITE_P(Pilotes, OdbcTest, ::testing::Values(kSqlite, kMariaDb), nomCible);
INSTANTIATE_TEST_SUITE_P(Pilotes, OdbcSqliteTest, ::testing::Values(kSqlite), nomCible);
INSTANTIATE_TEST_SUITE_P(Pilotes, OdbcServeurTest, ::testing::Values(kMariaDb), nomCible);

}  // namespace
}  // namespace regen::testing
