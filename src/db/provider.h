// The provider interface: what the database layer needs of a database client
// library, in place of the OLE DB middleware. DataBase and the record sets
// talk only to these classes; each provider (src/db/providers/<name>/)
// implements them over one real client library and is found by name in the
// provider registry. No client library header is included outside its
// provider's folder. Every failure of a provider is raised as a RunError that
// carries the provider's native number and message, and is also kept in the
// connection's error list (erreurs()), as the middleware's Errors collection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/types_ado.h"
#include "db/valeur.h"

namespace regen::db {

// One error of the provider's error list.
struct ErreurProvider {
  std::int32_t numero = 0;  // the number callers test (a duplicate key already reads 3022)
  std::int32_t natif = 0;   // the client library's own code
  std::string etat;         // SQLSTATE where the library has one
  std::string source;       // provider name
  std::string description;  // the library's message; never holds a password
};

struct InfoChamp {
  std::string nom;
  std::int32_t type = ado::adVarWChar;  // ADO type code
  std::int32_t taille = 0;              // defined size in characters or bytes, 0 unknown
  std::int32_t precision = 0;
  std::int32_t echelle = 0;
  bool nullable = true;
  bool autoIncrement = false;
};

struct InfoTable {
  std::string nom;
  std::string type;  // "TABLE", "VIEW", "SYSTEM TABLE", "LINK"
  std::string proprietaire;
};

struct InfoIndex {
  std::string nom;
  std::string table;
  bool primaire = false;
  bool unique = false;
  std::vector<std::string> champs;  // in key order
  std::vector<bool> descendants{};  // per field of champs; a missing one is ascending
};

// A result being read, row after row, without holding the rows in memory.
class Curseur {
 public:
  virtual ~Curseur() = default;
  virtual const std::vector<InfoChamp>& champs() const = 0;
  // Advances to the next row; false at the end (then the values are gone).
  virtual bool suivant() = 0;
  virtual const Valeur& valeur(std::size_t colonne) const = 0;
};

// A statement prepared once and run many times, its "?" markers taking new
// values at each run. It keeps what it needs of its connection, but runs
// only while that connection is open.
class InstructionPreparee {
 public:
  virtual ~InstructionPreparee() = default;
  // Runs the statement, which returns no rows, with one value per marker, in
  // order; returns the rows affected. Committed when it returns outside a
  // transaction, as Connexion::execute.
  virtual std::int64_t execute(const std::vector<Valeur>& parametres) = 0;
};

// Connection parameters, already taken out of the description string by
// DataBase (the user and the password never stay in `motsCles`).
struct ParamsConnexion {
  std::int32_t dialecte = 0;  // dialect code of the base
  std::string base;           // file path, catalog, data source or schema
  std::string utilisateur;
  std::string motDePasse;
  // The provider's own keywords of the description, in order, names as written.
  std::vector<std::pair<std::string, std::string>> motsCles;
  std::int32_t delaiConnexion = 15;  // seconds
  std::int32_t delaiCommande = 30;   // seconds, 0 = no limit
  // Seconds, above 0: the longest wait for a lock held by another program or
  // for a server that stopped answering, even under a statement without limit.
  std::int32_t delaiAttente = 30;
  bool creer = false;  // file bases: create when missing (tests, samples)
  // SQLite file bases: the journal mode and the synchronous level, read from
  // section "DATABASE" under kCleJournalSqlite and kCleSynchroneSqlite. WAL
  // with NORMAL keeps each commit through a crash of the process; FULL also
  // through a power cut.
  std::string journalSqlite = "WAL";       // WAL, DELETE, TRUNCATE or PERSIST
  std::string synchroneSqlite = "NORMAL";  // NORMAL, FULL or EXTRA
  // The system's short date pattern (Windows form), with which the house SQL
  // writes the date texts of CVDATE and Cdate.
  std::string dateCourte = "dd/MM/yyyy";
  // The system's decimal separator, with which the house SQL's FORMAT writes
  // numbers.
  std::string sepDecimal = ",";
};

// Keys of section "DATABASE" for the SQLite settings of ParamsConnexion.
inline constexpr std::string_view kCleJournalSqlite = "SQLite journal_mode";
inline constexpr std::string_view kCleSynchroneSqlite = "SQLite synchronous";

class Connexion {
 public:
  virtual ~Connexion() = default;

  virtual std::string nomProvider() const = 0;
  // Raises when the base cannot be opened; a missing file base is an error
  // unless `creer` was asked.
  virtual void ouvre(const ParamsConnexion& p) = 0;
  virtual void ferme() = 0;
  virtual bool estOuverte() const = 0;

  // Runs one statement that returns no rows; returns the rows affected. Each
  // statement outside a transaction is committed when it returns, even while
  // a Curseur of the same connection is being read.
  virtual std::int64_t execute(std::string_view sql) = 0;
  // Opens a forward-only reading of a statement.
  virtual std::unique_ptr<Curseur> lit(std::string_view sql) = 0;
  // Prepares a statement that returns no rows, for InstructionPreparee::execute.
  virtual std::unique_ptr<InstructionPreparee> prepare(std::string_view sql) = 0;

  // Nested levels are counted by the caller; the provider opens one.
  virtual void debutTransaction() = 0;
  virtual void valideTransaction() = 0;
  virtual void annuleTransaction() = 0;

  virtual void delaiCommande(std::int32_t secondes) = 0;

  // Schema catalog.
  virtual std::vector<InfoTable> tables() = 0;
  virtual std::vector<InfoChamp> colonnes(std::string_view table) = 0;
  virtual std::vector<InfoIndex> index(std::string_view table) = 0;
  // The columns whose values name one row of `table` whatever else it holds:
  // never null, unique together, each reachable by its name in a statement.
  // None when the provider does not say, or the table has no such key.
  virtual std::vector<std::string> cleLigne(std::string_view table);

  // The file that holds `table`, for a base whose tables live in several
  // files (attached bases); empty when the base is one file or a server, or
  // when no file holds it.
  virtual std::string fichierDeTable(std::string_view /*table*/) { return {}; }

  // The provider's error list: errors of the last failed call.
  virtual const std::vector<ErreurProvider>& erreurs() const = 0;
  virtual void effaceErreurs() = 0;
};

// Whether the user asked to stop the run: a provider waiting for a lock
// gives up at once, and its caller reads the interrupt as an abandon.
bool attenteInterrompue();

// Providers register a factory under a name ("sqlite", "mariadb", "odbc").
using FabriqueConnexion = std::function<std::unique_ptr<Connexion>()>;
void enregistreProvider(std::string nom, FabriqueConnexion fabrique);
// Raises error 3706 "Provider introuvable : " + name when none is registered.
std::unique_ptr<Connexion> creeConnexion(std::string_view nom);

}  // namespace regen::db
