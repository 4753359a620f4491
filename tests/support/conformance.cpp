/*
 * Supplies the targets that the parameterized conformance tests run against: the SQLite provider
 * and SQLite through ODBC on a fresh file, and MariaDB natively and through ODBC on a shared test
 * server. Each target reports through absence() why it cannot run, and builds a BaseConformance
 * carrying a unique token, the connection string to open and one for a base that does not exist.
 * ConformanceTest::SetUp asks the target for its base; ouvre opens and records bases that TearDown
 * closes before the base itself is destroyed. lignes, valeur and compte read results as normalised
 * strings so that engines can be compared.
 */
#include "support/conformance.h"

#include "support/conformance_provider.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <utility>

#include "db/bases_ouvertes.h"
#include "db/provider.h"
#include "db/recordset.h"
#include "platform/texte.h"
#include "support/erreurs.h"
#include "support/pilotes_odbc.h"
#include "support/process.h"
#include "support/run_error.h"
#include "support/serveur_mariadb.h"

namespace regen::testing {

namespace {

// An empty path is absent; a filesystem error lands in ec instead of throwing and counts as absent
// too.
bool existe(const std::string& chemin) {
  std::error_code ec;
  return !chemin.empty() && std::filesystem::exists(chemin, ec);
}

using Serveur = ServeurMariaDb;

const std::string kSansServeur =
    "no MariaDB test server: start one with `export REGEN_MARIADB_ENV=$(tools/"
    "mariadb-test-server.sh start)`";

// A token unique among the processes and tests of a run: letters and digits.
std::string nouveauJeton() {
  static int compteur = 0;
  // Seeded once per process from the clock with the pid mixed in.
  static std::mt19937 alea(static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (getpid() << 8)));
  constexpr std::string_view kChiffres = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string jeton = "K";
  // Digits go out least significant first: pid 1 and counter 0 give n = 4096 = 3*36*36 + 5*36 +
  // 28, hence "KS53" before the two random characters.
  std::uint64_t n = static_cast<std::uint64_t>(getpid()) * 4096 + static_cast<unsigned>(compteur++);
  while (n > 0) {
    jeton += kChiffres[n % 36];
    n /= 36;
  }
  for (int i = 0; i < 2; ++i) jeton += kChiffres[alea() % 36];
  return jeton;
}

// Doubles any backquote inside the name, so a`b becomes `a``b`.
std::string citeMySql(std::string_view nom) { return "`" + text::replaceAll(nom, "`", "``") + "`"; }

// A base that also says how its provider reaches it directly.
class BaseAccessible : public BaseConformance {
 public:
  const AccesProvider& acces() const { return acces_; }

 protected:
  // Set by the derived constructors and read through accesProvider.
  AccesProvider acces_;
};

// A file base: a fresh base file in a temporary folder, made by a provider.
class BaseFichier : public BaseAccessible {
 public:
  BaseFichier() { jeton_ = nouveauJeton(); }
  std::string fichier() const { return dossier_ / "base.mdb"; }
  // Lies in a folder that is never made, giving a base that cannot be found.
  std::string fichierAbsent() const { return dossier_ / "absente/base.mdb"; }
  // Opening once with creer set makes the base file; the connection is closed at once and only the
  // parameters are kept.
  void cree(std::string_view provider, const db::ParamsConnexion& creation, std::string description,
            std::string descriptionAbsente) {
    description_ = std::move(description);
    descriptionAbsente_ = std::move(descriptionAbsente);
    auto c = db::creeConnexion(provider);
    c->ouvre(creation);
    c->ferme();
    acces_ = {std::string(provider), creation};
    // Later direct openings must use the file made here rather than make another.
    acces_.params.creer = false;
  }

 private:
  DossierTemp dossier_;
};

// A base on the shared database of the test server. A named lock of the
// server, held by a connection of its own, keeps every other conformance
// test off the server while this one runs: they share the dictionary
// tables, which the first opening creates.
class BaseServeur : public BaseAccessible {
 public:
  // `description` holds "%1" where the database's name goes.
  BaseServeur(std::string_view provider, db::ParamsConnexion brut, std::string_view description)
      : cnx_(db::creeConnexion(provider)) {
    jeton_ = nouveauJeton();
    // "%1" becomes the base named by the parameters, or failing that their Database keyword.
    description_ =
        text::replaceAll(description, "%1", brut.base.empty() ? baseDe(brut) : brut.base);
    // The absent database's name carries the lowercased token, which is unique to this base.
    descriptionAbsente_ =
        text::replaceAll(description, "%1", "regen_absente_" + text::lower(jeton_));
    acces_ = {std::string(provider), brut};
    // The named lock belongs to this connection's session, so it lasts as long as cnx_ stays open.
    cnx_->ouvre(brut);
    {
      // GET_LOCK waits up to 600 seconds and returns 1 only when granted; a timeout or an error
      // raises here.
      auto verrou = cnx_->lit("SELECT GET_LOCK('regen_conformance', 600)");
      if (!verrou->suivant() || verrou->valeur(0).estNull() || verrou->valeur(0).enEntier() != 1)
        raiseError(errnum::kGeneral, "the server's conformance lock was not granted", "tests");
    }
    // Dictionary rows of tables gone (other tests, other suites) are left
    // behind by nobody's fault; a table of the same name must not meet them.
    nettoieDico(
        "UPPER(%1) NOT IN (SELECT UPPER(TABLE_NAME) FROM information_schema.TABLES"
        " WHERE TABLE_SCHEMA = DATABASE())");
  }

  // Drops every table and view whose name holds "_" plus the token, the suffix t() gives, then
  // their dictionary rows, and releases the lock last. A failure is reported as a test failure
  // rather than thrown out of the destructor.
  ~BaseServeur() override {
    try {
      for (const db::InfoTable& info : cnx_->tables()) {
        // The token is made of uppercase letters and digits, so searching the uppercased name
        // finds it whatever case the server returns.
        if (text::upper(info.nom).find("_" + jeton_) != std::string::npos) {
          cnx_->execute(std::string(info.type == "VIEW" ? "DROP VIEW " : "DROP TABLE ") +
                        citeMySql(info.nom));
        }
      }
      nettoieDico("INSTR(UPPER(%1), '_" + jeton_ + "') > 0");
      cnx_->execute("DO RELEASE_LOCK('regen_conformance')");
    } catch (const RunError& e) {
      ADD_FAILURE() << "cleaning the test's tables: " << e.description();
    }
  }

 private:
  // Deletes the rows of the dictionary tables whose table column meets the
  // condition ("%1" stands for that column).
  void nettoieDico(const std::string& condition) {
    // Each dictionary table with its column that names a table.
    const std::pair<const char*, const char*> dicos[] = {
        {"$TBLOVAN$", "NOM"}, {"$FLDOVAN$", "TABLE"}, {"$IDXOVAN$", "TABLE"}};
    // A dictionary table is cleaned only if it already exists, since the first opening of a base
    // is what creates them.
    const std::vector<db::InfoTable> tables = cnx_->tables();
    for (const auto& [table, colonne] : dicos) {
      bool existe = false;
      for (const db::InfoTable& info : tables)
        existe = existe || text::equalsNoCase(info.nom, table);
      if (existe) {
        cnx_->execute("DELETE FROM " + citeMySql(table) + " WHERE " +
                      text::replaceAll(condition, "%1", citeMySql(colonne)));
      }
    }
  }

  // Takes the last Database keyword, matched without case; empty when there is none.
  static std::string baseDe(const db::ParamsConnexion& p) {
    std::string base;
    for (const auto& [cle, valeur] : p.motsCles) {
      if (text::equalsNoCase(cle, "Database")) base = valeur;
    }
    return base;
  }

  // Kept open from construction to destruction, it holds the lock and runs the cleanup.
  std::unique_ptr<db::Connexion> cnx_;
};

Particularites particularitesSqlite() { return {}; }

Particularites particularitesOdbcSqlite() {
  Particularites p;
  // Each particularity pairs its flag with the reason given for it.
  p.sansSqlMaison = {true,
                     "the SQLite ODBC driver runs plain SQLite: the house functions are those "
                     "the SQLite provider registers on its own connections"};
  return p;
}

Particularites particularitesMariaDb() {
  Particularites p;
  p.ddlHorsTransaction = {true, "MariaDB commits a transaction before any CREATE or DROP TABLE"};
  p.typeCatalogueTexte = db::ado::adWChar;
  p.raisonTypesCatalogue = "the MySQL DDL writes a wide varchar as CHAR(n)";
  p.nomsCatalogueMinuscules = {
      true, "the product's MySQL servers run with lower_case_table_names=1, as the test server"};
  p.nomClePrimaire = "PRIMARY";
  p.raisonNomClePrimaire =
      "MySQL names every primary key PRIMARY, and the indexes are read from SHOW KEYS";
  return p;
}

class CibleSqlite : public Cible {
 public:
  std::string nom() const override { return "Sqlite"; }
  std::int32_t dialecte() const override { return db::dialecte::kAccess; }
  const Particularites& particularites() const override { return particularites_; }
  // Always available, since it needs no external driver or server.
  std::string absence() const override { return {}; }
  std::unique_ptr<BaseConformance> nouvelleBase() const override {
    auto base = std::make_unique<BaseFichier>();
    db::ParamsConnexion p;
    p.base = base->fichier();
    p.creer = true;
    const std::string debut = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
    // The same prefix describes the absent file, so both strings differ only in the path.
    base->cree("sqlite", p, debut + base->fichier(), debut + base->fichierAbsent());
    return base;
  }

 private:
  Particularites particularites_ = particularitesSqlite();
};

class CibleOdbcSqlite : public Cible {
 public:
  std::string nom() const override { return "OdbcSqlite"; }
  std::int32_t dialecte() const override { return db::dialecte::kAccess; }
  const Particularites& particularites() const override { return particularites_; }
  // Available only when the driver file exists.
  std::string absence() const override {
    return existe(pilote_)
               ? ""
               : "SQLite ODBC driver libsqlite3odbc.so not found (Debian: libsqliteodbc; or "
                 "REGEN_SQLITE_ODBC_DRIVER)";
  }
  std::unique_ptr<BaseConformance> nouvelleBase() const override {
    auto base = std::make_unique<BaseFichier>();
    db::ParamsConnexion p;
    p.motsCles = {{"Driver", pilote_}, {"Database", base->fichier()}};
    const auto description = [&](const std::string& fichier) {
      return "Driver=" + pilote_ + ";Database=" + fichier + ";Ovan Provider=0";
    };
    base->cree("odbc", p, description(base->fichier()), description(base->fichierAbsent()));
    return base;
  }

 private:
  std::string pilote_ = piloteOdbcSqlite();
  Particularites particularites_ = particularitesOdbcSqlite();
};

class CibleMariaDb : public Cible {
 public:
  std::string nom() const override { return "MariaDb"; }
  std::int32_t dialecte() const override { return db::dialecte::kMySql; }
  const Particularites& particularites() const override { return particularites_; }
  std::string absence() const override {
    // Computed once, at the first call, then returned on every call; a trial opening tells a
    // silent server from a missing configuration.
    static const std::string absence = [this] {
      std::string pourquoi;
      if (serveur_.port.empty() || serveur_.base.empty()) {
        pourquoi = kSansServeur;
      } else {
        try {
          // The trial connection is destroyed at the end of the statement.
          db::creeConnexion("mariadb")->ouvre(brut());
        } catch (const RunError& e) {
          pourquoi = "the MariaDB test server does not answer: " + e.description();
        }
      }
      return pourquoi;
    }();
    return absence;
  }
  // Every base opens the server's configured database; BaseServeur fills "%1" in the string.
  std::unique_ptr<BaseConformance> nouvelleBase() const override {
    return std::make_unique<BaseServeur>(
        "mariadb", brut(),
        "Provider=MySQLProv;Server=" + serveur_.hote + ";Port=" + serveur_.port +
            ";Database=%1;Uid=" + serveur_.utilisateur + ";Pwd=" + serveur_.motDePasse);
  }

 private:
  db::ParamsConnexion brut() const {
    db::ParamsConnexion p;
    p.dialecte = db::dialecte::kMySql;
    p.base = serveur_.base;
    p.utilisateur = serveur_.utilisateur;
    p.motDePasse = serveur_.motDePasse;
    p.motsCles = {{"Server", serveur_.hote}, {"Port", serveur_.port}};
    // A delay of 5 bounds how long the trial opening waits for the server.
    p.delaiConnexion = 5;
    return p;
  }

  Serveur serveur_ = serveurMariaDb();
  Particularites particularites_ = particularitesMariaDb();
};

class CibleOdbcMariaDb : public Cible {
 public:
  std::string nom() const override { return "OdbcMariaDb"; }
  std::int32_t dialecte() const override { return db::dialecte::kMySql; }
  const Particularites& particularites() const override { return particularites_; }
  std::string absence() const override {
    static const std::string absence = [this] {
      std::string pourquoi;
      if (!existe(pilote_)) {
        pourquoi =
            "MariaDB ODBC driver libmaodbc.so not found (Debian: odbc-mariadb; or "
            "REGEN_MARIADB_ODBC_DRIVER)";
      } else if (serveur_.base.empty() || (serveur_.socket.empty() && serveur_.port.empty())) {
        // Reached when the database is missing or neither socket nor port is set; the ODBC driver
        // can use a socket, so a port is needed only without one.
        pourquoi = kSansServeur;
      } else {
        try {
          db::creeConnexion("odbc")->ouvre(brut());
        } catch (const RunError& e) {
          pourquoi = "the MariaDB test server does not answer through ODBC: " + e.description();
        }
      }
      return pourquoi;
    }();
    return absence;
  }
  std::unique_ptr<BaseConformance> nouvelleBase() const override {
    std::string description = "Driver=" + pilote_;
    for (const auto& [cle, valeur] : adresse()) description += ";" + cle + "=" + valeur;
    // Option 2 (FOUND_ROWS): an UPDATE counts the rows it matched, as every
    // other engine does, and not only those whose values it changed.
    description += ";Option=2;Database=%1;Uid=" + serveur_.utilisateur +
                   ";Pwd=" + serveur_.motDePasse + ";Ovan Provider=3";
    return std::make_unique<BaseServeur>("odbc", brut(), description);
  }

 private:
  // A configured socket replaces host and port.
  std::vector<std::pair<std::string, std::string>> adresse() const {
    std::vector<std::pair<std::string, std::string>> a;
    if (!serveur_.socket.empty()) {
      a.emplace_back("Socket", serveur_.socket);
    } else {
      a.emplace_back("Server", serveur_.hote);
      a.emplace_back("Port", serveur_.port);
    }
    return a;
  }

  // Same keywords as the string nouvelleBase writes, except that user and password go in their own
  // fields.
  db::ParamsConnexion brut() const {
    db::ParamsConnexion p;
    p.dialecte = db::dialecte::kMySql;
    p.motsCles = {{"Driver", pilote_}};
    for (const auto& kv : adresse()) p.motsCles.push_back(kv);
    p.motsCles.emplace_back("Option", "2");
    p.motsCles.emplace_back("Database", serveur_.base);
    p.utilisateur = serveur_.utilisateur;
    p.motDePasse = serveur_.motDePasse;
    p.delaiConnexion = 5;
    return p;
  }

  std::string pilote_ = piloteOdbcMariaDb();
  Serveur serveur_ = serveurMariaDb();
  Particularites particularites_ = particularitesMariaDb();
};

}  // namespace

// Built on the first call, kept for the process and returned in a fixed order.
const std::vector<const Cible*>& cibles() {
  static const CibleSqlite sqlite;
  static const CibleMariaDb mariadb;
  static const CibleOdbcSqlite odbcSqlite;
  static const CibleOdbcMariaDb odbcMariaDb;
  static const std::vector<const Cible*> liste{&sqlite, &mariadb, &odbcSqlite, &odbcMariaDb};
  return liste;
}

// Lets GoogleTest print a target by its name in parameterized test output.
void PrintTo(const Cible* c, std::ostream* os) { *os << c->nom(); }

// Throws std::bad_cast for a base not derived from BaseAccessible; both bases made here derive
// from it.
const AccesProvider& accesProvider(const BaseConformance& base) {
  return dynamic_cast<const BaseAccessible&>(base).acces();
}

// Turns a value into text that compares the same across engines: null as "NULL", numbers through
// formatNumber, dates as ISO text.
std::string normalise(const db::Valeur& v) {
  std::string s;
  if (v.estNull()) {
    s = "NULL";
  } else if (v.estNombre()) {
    s = text::formatNumber(v.enDouble());
  } else if (v.estDate()) {
    s = db::texteIso(std::get<db::Date>(v.brut()));
  } else if (v.estTexte()) {
    const std::string& texte = std::get<std::string>(v.brut());
    // Text that reads as an ISO date is rewritten in the one ISO form, so an engine that returns
    // dates as text matches one that returns date values.
    const auto date = db::dateIso(texte);
    s = date ? db::texteIso(*date) : texte;
  } else {
    s = v.enTexte();
  }
  return s;
}

void ConformanceTest::SetUp() {
  // Clears the error state a previous test may have left.
  errReinitialise();
  const std::string absence = cible().absence();
  if (!absence.empty()) {
    // Under CI a missing target fails the test, elsewhere it skips it; both macros return from
    // SetUp, so no base is made.
    if (sousCI()) {
      GTEST_FAIL() << cible().nom() << ": " << absence;
    } else {
      GTEST_SKIP() << cible().nom() << ": " << absence << " (under CI=true this fails)";
    }
  }
  base_ = cible().nouvelleBase();
}

void ConformanceTest::TearDown() {
  // The bases opened through ouvre are closed before base_ is reset, whose destructor drops the
  // test's tables and, for a server base, releases the lock.
  for (std::shared_ptr<db::DataBase>& db : ouvertes_) db::fermeDb(db);
  ouvertes_.clear();
  base_.reset();
}

// Appends the base's token, so t("CLIENTS") gives "CLIENTS_" plus the token, the suffix the server
// base's destructor looks for when dropping tables.
std::string ConformanceTest::t(std::string_view nom) const {
  return std::string(nom) + "_" + base_->jeton();
}

std::shared_ptr<db::DataBase> ConformanceTest::ouvre() {
  std::shared_ptr<db::DataBase> db;
  // A failure raises again with the current error's number and text.
  if (!db::ouvreDb(db, base_->description(), db::dialecte::kInconnu)) {
    raiseError(errCourante.numero, "ouvreDb: " + errCourante.description, "tests");
  }
  // Recorded so that TearDown closes it.
  ouvertes_.push_back(db);
  return db;
}

// Closes the given base, then opens a fresh connection to the same description.
std::shared_ptr<db::DataBase> ConformanceTest::rouvre(std::shared_ptr<db::DataBase>& db) {
  db::fermeDb(db);
  return ouvre();
}

// A base opened outside ouvertes_, which the caller owns and TearDown does not close.
std::unique_ptr<db::DataBase> ConformanceTest::autreConnexion() {
  auto db = std::make_unique<db::DataBase>();
  db->typ = db::dialecte::kInconnu;
  db->nom(base_->description());
  db->resolve(true);
  db->Ouvre();
  return db;
}

std::vector<std::vector<std::string>> ConformanceTest::lignes(db::DataBase& db,
                                                              std::string_view sql,
                                                              std::int32_t options) {
  std::vector<std::vector<std::string>> resultat;
  std::int32_t opts = options;
  // Reads forward only; each field of each row passes through normalise, and a null recordset
  // gives no rows.
  auto rs = db.OpenRecordSet(sql, db::modeouv::kAvantSeul, opts);
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    std::vector<std::string> ligne;
    for (int i = 0; i < rs->nbChamps(); ++i) ligne.push_back(normalise(rs->valeur(i)));
    resultat.push_back(std::move(ligne));
  }
  db::rsFerme(rs);
  return resultat;
}

std::string ConformanceTest::valeur(db::DataBase& db, std::string_view sql, std::int32_t options) {
  const auto l = lignes(db, sql, options);
  // The first field of the first row, or "NULL" when there is none.
  return l.empty() || l.front().empty() ? "NULL" : l.front().front();
}

std::int64_t ConformanceTest::compte(db::DataBase& db, std::string_view table) {
  // Counts through valeur; the table name goes through the base's nomSSQL before it enters the
  // SQL.
  return static_cast<std::int64_t>(
      std::stoll(valeur(db, "SELECT COUNT(*) FROM " + db.nomSSQL(table))));
}

}  // namespace regen::testing
