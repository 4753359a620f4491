// benchmark_plancher: the measuring side of tools/benchmark.sh.
//   mesure [--wal FICHIER] -- COMMANDE...   runs the command, polls the size of
//       FICHIER meanwhile, and prints its wall time, peak resident memory and
//       the peak size seen.
//   plancher BASE FICHIER TABLE BAS HAUT [SYNC]   the least a run can do per row: the
//       rows of TABLE whose identifier lies between BAS and HAUT, read by key
//       in chunks, each giving one autocommitted INSERT into MVTS_OVAN and one
//       open-lock-append-close of its movement record in FICHIER. SYNC is
//       the base's synchronous level, NORMAL unless FULL is given.
//   plancher-lot N BASE FICHIER TABLE BAS HAUT [SYNC]   the least a run by chunks
//       can do: the same rows, every N of them appended to FICHIER with one
//       locked write, then inserted into MVTS_OVAN in one transaction by
//       multi-row INSERTs.
//   ensemble BASE FICHIER TABLE BAS HAUT [SYNC]   the same movements written at once:
//       one INSERT ... SELECT, then every record in one write.
//   plancher|ensemble|plancher-lot N --mariadb SERVEUR BASE FICHIER TABLE BAS HAUT
//       the same on the database BASE of a MariaDB server, described by the
//       file SERVEUR of NAME='value' lines (tools/mariadb-test-server.sh's).
//   empreinte [--mariadb SERVEUR] BASE FICHIER   what a run wrote, for comparing
//       runs: the count and a digest of the MVTS_OVAN rows (table,
//       identifier, operation; not the date) and of the multiset of records
//       of FICHIER.
//   supprime-base --mariadb SERVEUR BASE   drops the database BASE.
//   installe-large RACINE N [--mariadb SERVEUR --mariadb-base BASE]   a sample
//       installation as installation_exemple's (user ADMIN, password
//       "benchmark", selection TOUS) whose volume holds the wide table LRG: N
//       rows of 30 columns of mixed types, a 2 KB text and a 40 KB blob each.
// BENCHMARK_CACHE_KO=N gives the SQLite loops a page cache of N KB.
// The loops talk to libsqlite3 and libmariadb directly, with the settings the
// providers use (SQLite: WAL, synchronous=NORMAL; MariaDB: autocommit), so
// that nothing of the program's own layers is counted in them.
#include <mysql.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "db/provider.h"
#include "db/types_moteurs.h"
#include "db/valeur.h"
#include "installation/installation.h"
#include "installation/selection_ecriture.h"
#include "mvt/enregistrement_mvt.h"
#include "mvt/lecture_mvt.h"
#include "platform/texte.h"
#include "platform/verrou.h"
#include "support/run_error.h"

namespace regen {
namespace {

namespace ado = db::ado;

// A chunk of rows read holds at most this many rows and, after its first
// row, about this many bytes, as the program reads a table.
constexpr int kLignesParLot = 1000;
// Byte budget of a chunk: 4 MiB, divided by the longest record met to size the next chunk.
constexpr std::size_t kOctetsParLot = 4 * 1024 * 1024;

// The rows of the next chunk once the longest row met is known.
int lignesDuLot(std::size_t ligneMax) {
  // Example: a longest record of 43,000 bytes gives 4,194,304 / 43,000 = 97 rows. A longest record
  // of 0, before any row is read, is taken as 1 and gives 4,194,304, clamped to 1000 rows.
  return static_cast<int>(std::clamp<std::size_t>(
      kOctetsParLot / std::max<std::size_t>(ligneMax, 1), 1, kLignesParLot));
}
// The mesure loop samples the WAL size at this pace, so the peak it prints is the largest size
// seen at these instants.
constexpr std::chrono::milliseconds kPasSondage{5};

// Deleters let unique_ptr close the base and finalize statements on every path, including a
// RunError raised partway through.
struct FermeBase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinInstruction {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Base = std::unique_ptr<sqlite3, FermeBase>;
using Instruction = std::unique_ptr<sqlite3_stmt, FinInstruction>;

// The three codes accepted are those that a successful call or step returns. Anything else raises
// a RunError carrying SQLite's message for this connection, which stops the whole run.
void verifie(sqlite3* db, int rc, std::string_view quoi) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
    raiseError(rc, std::string(quoi) + " : " + sqlite3_errmsg(db), "benchmark_plancher");
  }
}

// No callback: any rows the statement returns are dropped.
void execute(sqlite3* db, const std::string& sql) {
  verifie(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql);
}

// Opened read-write without create, so the base file must already exist. WAL is set before the
// synchronous level.
Base ouvreBase(const std::string& chemin, const std::string& synchrone) {
  sqlite3* brut = nullptr;
  const int rc = sqlite3_open_v2(chemin.c_str(), &brut, SQLITE_OPEN_READWRITE, nullptr);
  Base db(brut);
  verifie(db.get(), rc, "ouverture de " + chemin);
  verifie(db.get(), sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr),
          "journal_mode");
  execute(db.get(), "PRAGMA synchronous=" + synchrone);
  // For measuring what a larger page cache would bring; SQLite's default
  // otherwise, as the provider leaves it.
  if (const char* cache = std::getenv("BENCHMARK_CACHE_KO"); cache != nullptr) {
    // A negative cache_size is read by SQLite as KiB rather than pages, which is why the value is
    // written with a minus sign.
    execute(db.get(), "PRAGMA cache_size=-" + std::to_string(std::strtol(cache, nullptr, 10)));
  }
  return db;
}

// A length of -1 reads the SQL up to its terminating NUL. On failure verifie raises before the
// Instruction is built.
Instruction prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  verifie(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), sql);
  return Instruction(st);
}

// The ADO type the SQLite provider gives a declared column type.
std::int32_t typeAdo(std::string_view declare) { return db::champDeclareSqlite("", declare).type; }

// The branch follows the storage class of the value in this row. The ADO type only refines two
// cases: an integer in a column typed adDouble becomes a double, and text in an adDate column
// whose date part parses becomes a date. Example: "2021-03-04" scans three fields, so hour, minute
// and second stay 0. NULL falls to default and leaves an empty Valeur.
db::Valeur valeurColonne(sqlite3_stmt* st, int i, std::int32_t type) {
  db::Valeur v;
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      v = type == ado::adDouble
              ? db::Valeur(static_cast<double>(sqlite3_column_int64(st, i)))
              : db::Valeur(static_cast<std::int64_t>(sqlite3_column_int64(st, i)));
      break;
    case SQLITE_FLOAT:
      v = db::Valeur(sqlite3_column_double(st, i));
      break;
    case SQLITE_BLOB: {
      const auto* octets = static_cast<const char*>(sqlite3_column_blob(st, i));
      v = db::Valeur(db::Binaire{std::string(octets, octets + sqlite3_column_bytes(st, i))});
      break;
    }
    case SQLITE_TEXT: {
      // The length comes from sqlite3_column_bytes, so the text is copied whole even if it holds a
      // NUL.
      const std::string t(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                          static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
      int a = 0, mo = 0, j = 0, h = 0, mi = 0, s = 0;
      if (type == ado::adDate &&
          std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d", &a, &mo, &j, &h, &mi, &s) >= 3) {
        v = db::Valeur(db::dateDe(a, mo, j, h, mi, s));
      } else {
        v = db::Valeur(t);
      }
      break;
    }
    default:
      break;
  }
  return v;
}

// Reads the rows of a table by key, in the order of the key, one chunk at a
// time, handing each row's movement record to `traite`.
// The identifier column of a table, its first one, in brackets.
std::string colonneCle(sqlite3* db, const std::string& table) {
  Instruction cols = prepare(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid LIMIT 1");
  sqlite3_bind_text(cols.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(cols.get()) != SQLITE_ROW) {
    raiseError(errnum::kMessage, "Table " + table + " introuvable", "benchmark_plancher");
  }
  return "[" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(cols.get(), 0))) + "]";
}

// Keyset paging: each chunk asks for keys above the last one read and at most haut, in key order.
// The limit starts at 1 and then follows lignesDuLot, so the first chunk measures one row before
// the size is chosen. Returns the count of rows handed to traite.
template <typename Traite>
std::int64_t parcourt(sqlite3* db, const std::string& table, double bas, double haut,
                      Traite&& traite) {
  const std::string cle = colonneCle(db, table);
  // One lower bound only: with a second one (the range's own) SQLite would
  // seek to the range's start and rescan the chunks already read.
  Instruction lot = prepare(db, "SELECT * FROM [" + table + "] WHERE " + cle + " > ?1 AND " + cle +
                                    " <= ?2 ORDER BY " + cle + " LIMIT ?3");
  // The column count and declared types come from the prepared, not yet stepped statement, and
  // stay fixed for the whole scan. A column with no declared type gets the type of the empty
  // declaration.
  const int n = sqlite3_column_count(lot.get());
  std::vector<std::int32_t> types;
  for (int i = 0; i < n; ++i) {
    const char* d = sqlite3_column_decltype(lot.get(), i);
    types.push_back(typeAdo(d ? d : ""));
  }
  // valeurs is sized once and never resized, so the pointers that colonnes keeps into it stay
  // valid. Each row overwrites the values in place before enregistrementMvt reads them through
  // those pointers.
  std::vector<db::Valeur> valeurs(static_cast<std::size_t>(n));
  std::vector<ColonneMvt> colonnes;
  for (int i = 0; i < n; ++i) colonnes.push_back({types[i], &valeurs[i]});

  // A chunk is read whole and its statement reset before any movement is
  // written: a read left open keeps the WAL from being reset.
  std::vector<std::pair<double, std::string>> chunk;
  std::int64_t lignes = 0;
  // The range's first key is the first above the double just below it.
  double dernier = std::nextafter(bas, -std::numeric_limits<double>::infinity());
  bool encore = true;
  int limite = 1;
  std::size_t ligneMax = 0;
  while (encore) {
    sqlite3_bind_double(lot.get(), 1, dernier);
    sqlite3_bind_double(lot.get(), 2, haut);
    sqlite3_bind_int(lot.get(), 3, limite);
    chunk.clear();
    int rc = sqlite3_step(lot.get());
    while (rc == SQLITE_ROW) {
      for (int i = 0; i < n; ++i) valeurs[i] = valeurColonne(lot.get(), i, types[i]);
      // The key is the first column; its value as a double becomes the lower bound of the next
      // chunk.
      dernier = valeurs[0].enDouble();
      // The floor tells nothing: it measures the cost of the record alone.
      std::vector<ValeurChangee> changees;
      chunk.emplace_back(dernier, enregistrementMvt(table, colonnes, changees));
      // ligneMax is the longest record over the whole scan so far, not just this chunk, so chunks
      // can only shrink as larger rows appear.
      ligneMax = std::max(ligneMax, chunk.back().second.size());
      rc = sqlite3_step(lot.get());
    }
    // A read error raises here, before any movement of the chunk is written.
    verifie(db, rc, "lecture de " + table);
    sqlite3_reset(lot.get());
    for (const auto& [id, enregistrement] : chunk) traite(id, enregistrement);
    lignes += static_cast<std::int64_t>(chunk.size());
    // A chunk shorter than its limit means the range is used up. An exactly full chunk costs one
    // more query, which may return nothing and end the loop. The limit changes only after this
    // test, which compares against the limit the chunk was read with.
    encore = chunk.size() == static_cast<std::size_t>(limite);
    limite = lignesDuLot(ligneMax);
  }
  return lignes;
}

// The date comes from SQLite's local time, evaluated in each statement; every movement has
// operation 'T'.
const char* const kInsertion =
    "INSERT INTO MVTS_OVAN(NOMTBL,IDDOUBLE,DT,OP) VALUES (?1, ?2, "
    "datetime('now','localtime'), 'T')";

// The write goes at the size read just before, under the lock that verrouille took. A negative
// size or a failed write raises.
void ajouteAuFichier(files::LockedFile& f, std::string_view octets) {
  const std::int64_t fin = f.size();
  std::size_t ecrits = 0;
  if (fin < 0 || !f.writeAt(octets, fin, ecrits)) {
    raiseError(errnum::kErreurES, "Ecriture impossible dans " + f.path(), "benchmark_plancher");
  }
}

// Any open outcome other than Locked raises. The lock lasts as long as the returned object.
files::LockedFile verrouille(const std::string& chemin) {
  files::LockedFile f;
  if (f.open(chemin) != files::LockOutcome::Locked) {
    raiseError(errnum::kPermissionRefusee, "Verrouillage impossible de " + chemin,
               "benchmark_plancher");
  }
  return f;
}

// The per-row floor: one autocommitted INSERT per row, its statement rebound and reset each time,
// then the movement file locked, appended and released when f leaves the lambda. SQLITE_STATIC is
// valid for nom because nom outlives every step.
std::int64_t plancher(const std::string& base, const std::string& fichier, const std::string& table,
                      double bas, double haut, const std::string& synchrone) {
  Base db = ouvreBase(base, synchrone);
  Instruction insere = prepare(db.get(), kInsertion);
  const std::string nom = nomMvt(table);
  return parcourt(db.get(), table, bas, haut, [&](double id, const std::string& enregistrement) {
    sqlite3_bind_text(insere.get(), 1, nom.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_double(insere.get(), 2, id);
    verifie(db.get(), sqlite3_step(insere.get()), "insertion dans MVTS_OVAN");
    sqlite3_reset(insere.get());
    files::LockedFile f = verrouille(fichier);
    ajouteAuFichier(f, enregistrement);
  });
}

// Rows of a chunk that one INSERT takes: within SQLite's and MariaDB's
// limits on the markers of a statement.
constexpr std::size_t kLignesParInstruction = 500;

// The multi-row INSERT of `n` movements, `date` being the engine's current date.
std::string insertionLignes(std::size_t n, std::string_view marqueur1, std::string_view marqueur2,
                            std::string_view date) {
  // One VALUES group per row, with the markers and the date expression as given. With "?1"
  // repeated, SQLite binds every group's name to parameter 1 and numbers each bare "?" from 2 up,
  // which is why plancherLot binds ids at i + 2. Example: n 2 gives VALUES (?1, ?, d, 'T'),(?1, ?,
  // d, 'T').
  std::string sql = "INSERT INTO MVTS_OVAN(NOMTBL,IDDOUBLE,DT,OP) VALUES ";
  for (std::size_t i = 0; i < n; ++i) {
    sql += (i > 0 ? ",(" : "(") + std::string(marqueur1) + ", " + std::string(marqueur2) + ", " +
           std::string(date) + ", 'T')";
  }
  return sql;
}

// Gathers the movements of `taille` rows, then writes them with `ecrit`:
// every record in one write, every MVTS_OVAN row in one transaction.
class Lots {
 public:
  // taille is the number of rows that triggers a write; ecrit receives the batch's ids and their
  // records joined end to end.
  Lots(std::size_t taille,
       std::function<void(const std::vector<double>&, const std::string&)> ecrit)
      : taille_(taille), ecrit_(std::move(ecrit)) {}
  void ajoute(double id, const std::string& enregistrement) {
    ids_.push_back(id);
    tampon_ += enregistrement;
    // With taille 1, every row is written as soon as it arrives.
    if (ids_.size() >= taille_) vide();
  }
  // An empty batch calls nothing, so the final flush after a scan that ended on a full batch does
  // no work.
  void vide() {
    if (!ids_.empty()) ecrit_(ids_, tampon_);
    ids_.clear();
    tampon_.clear();
  }

 private:
  std::size_t taille_;
  std::function<void(const std::vector<double>&, const std::string&)> ecrit_;
  std::vector<double> ids_;
  std::string tampon_;
};

std::int64_t plancherLot(const std::string& base, const std::string& fichier,
                         const std::string& table, double bas, double haut,
                         const std::string& synchrone, std::size_t taille) {
  Base db = ouvreBase(base, synchrone);
  const std::string nom = nomMvt(table);
  // Statements are cached by their row count, so a shape is prepared once per distinct count met:
  // 500 for full statements, plus one per remainder size. The map is declared after db, so its
  // statements are finalized before the base closes.
  std::map<std::size_t, Instruction> insertions;
  Lots lots(taille, [&](const std::vector<double>& ids, const std::string& enregistrements) {
    {
      // The file is appended first, and the lock is released by the inner block before the
      // transaction begins.
      files::LockedFile f = verrouille(fichier);
      ajouteAuFichier(f, enregistrements);
    }
    // IMMEDIATE takes the write lock when the transaction begins rather than at the first INSERT.
    execute(db.get(), "BEGIN IMMEDIATE");
    for (std::size_t debut = 0; debut < ids.size(); debut += kLignesParInstruction) {
      const std::size_t n = std::min(kLignesParInstruction, ids.size() - debut);
      auto it = insertions.find(n);
      if (it == insertions.end()) {
        it = insertions
                 .emplace(n, prepare(db.get(),
                                     insertionLignes(n, "?1", "?", "datetime('now','localtime')")))
                 .first;
      }
      sqlite3_stmt* st = it->second.get();
      sqlite3_bind_text(st, 1, nom.c_str(), -1, SQLITE_STATIC);
      for (std::size_t i = 0; i < n; ++i) {
        // Parameter 1 holds the table name, so the ids start at 2.
        sqlite3_bind_double(st, static_cast<int>(i + 2), ids[debut + i]);
      }
      verifie(db.get(), sqlite3_step(st), "insertion dans MVTS_OVAN");
      sqlite3_reset(st);
    }
    execute(db.get(), "COMMIT");
  });
  // parcourt resets its read statement before calling traite, so these transactions run with no
  // read open on the connection.
  const std::int64_t lignes = parcourt(
      db.get(), table, bas, haut, [&](double id, const std::string& e) { lots.ajoute(id, e); });
  // Writes the last, partial batch.
  lots.vide();
  return lignes;
}

// The set-based baseline. One INSERT ... SELECT writes every MVTS_OVAN row, with BETWEEN inclusive
// at both ends like parcourt's bounds, and is committed. The table is then read again to build the
// records, which are gathered whole in memory and appended with one locked write.
std::int64_t ensemble(const std::string& base, const std::string& fichier, const std::string& table,
                      double bas, double haut, const std::string& synchrone) {
  Base db = ouvreBase(base, synchrone);
  execute(db.get(), "BEGIN");
  const std::string cle = colonneCle(db.get(), table);
  Instruction insere =
      prepare(db.get(), "INSERT INTO MVTS_OVAN(NOMTBL,IDDOUBLE,DT,OP) SELECT ?1, " + cle +
                            ", datetime('now','localtime'), 'T' FROM [" + table + "] WHERE " + cle +
                            " BETWEEN ?2 AND ?3");
  const std::string nom = nomMvt(table);
  sqlite3_bind_text(insere.get(), 1, nom.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_double(insere.get(), 2, bas);
  sqlite3_bind_double(insere.get(), 3, haut);
  verifie(db.get(), sqlite3_step(insere.get()), "insertion dans MVTS_OVAN");
  // The statement is finalized before COMMIT, so nothing of this connection is still stepping when
  // the transaction ends.
  insere.reset();
  execute(db.get(), "COMMIT");
  std::string tampon;
  const std::int64_t lignes =
      parcourt(db.get(), table, bas, haut,
               [&tampon](double, const std::string& enregistrement) { tampon += enregistrement; });
  files::LockedFile f = verrouille(fichier);
  ajouteAuFichier(f, tampon);
  return lignes;
}

// The MariaDB floor: libmariadb's prepared statements, one connection in
// autocommit, the rows of a chunk stored on the client before any movement is
// written, as the provider reads them.
struct FermeLien {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
struct FermeRequete {
  void operator()(MYSQL_STMT* st) const { mysql_stmt_close(st); }
};
using Lien = std::unique_ptr<MYSQL, FermeLien>;
using Requete = std::unique_ptr<MYSQL_STMT, FermeRequete>;

// Raises with the connection's MariaDB error number and message.
void verifieLien(MYSQL* m, bool echec, std::string_view quoi) {
  if (echec) {
    raiseError(static_cast<std::int32_t>(mysql_errno(m)),
               std::string(quoi) + " : " + mysql_error(m), "benchmark_plancher");
  }
}

// Raises with the statement's own error number and message, which can differ from the
// connection's.
void verifieRequete(MYSQL_STMT* st, bool echec, std::string_view quoi) {
  if (echec) {
    raiseError(static_cast<std::int32_t>(mysql_stmt_errno(st)),
               std::string(quoi) + " : " + mysql_stmt_error(st), "benchmark_plancher");
  }
}

// Backtick quoting with inner backticks doubled: a`b becomes `a``b`.
std::string cite(std::string_view nom) { return "`" + text::replaceAll(nom, "`", "``") + "`"; }

// `base` empty: no database chosen.
Lien connecteMariaDb(const std::string& fichierServeur, const std::string& base) {
  // Reads the server file; on any later raise the handle is closed by Lien.
  const installation::ServeurMariaDb s = installation::litServeurMariaDb(fichierServeur);
  Lien lien(mysql_init(nullptr));
  if (!lien) raiseError(errnum::kMemoire, "Mémoire insuffisante", "benchmark_plancher");
  MYSQL* m = lien.get();
  // The character set must be set before connecting.
  verifieLien(m, mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4") != 0, "utf8mb4");
  if (!s.socket.empty()) {
    const unsigned int protocole = MYSQL_PROTOCOL_SOCKET;
    verifieLien(m, mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocole) != 0, "socket");
  }
  // An empty port gives 0, which lets the library use its default.
  const unsigned int port = s.port.empty() ? 0 : static_cast<unsigned int>(std::stoul(s.port));
  // With a socket, the host passed is "localhost" and the socket path is given; otherwise the host
  // and port are used. An empty base connects with no default database.
  verifieLien(
      m,
      mysql_real_connect(m, s.socket.empty() ? s.hote.c_str() : "localhost", s.utilisateur.c_str(),
                         s.motDePasse.c_str(), base.empty() ? nullptr : base.c_str(), port,
                         s.socket.empty() ? nullptr : s.socket.c_str(), 0) == nullptr,
      "connexion au serveur");
  // Autocommit is turned on explicitly, so each statement outside START TRANSACTION commits alone.
  verifieLien(m, mysql_autocommit(m, 1) != 0, "autocommit");
  return lien;
}

// A failed init raises with the connection's error, a failed prepare with the statement's.
Requete prepareMy(MYSQL* m, const std::string& sql) {
  Requete st(mysql_stmt_init(m));
  verifieLien(m, !st, sql);
  verifieRequete(st.get(), mysql_stmt_prepare(st.get(), sql.data(), sql.size()) != 0, sql);
  return st;
}

void executeMy(MYSQL* m, const std::string& sql) {
  verifieLien(m, mysql_real_query(m, sql.data(), sql.size()) != 0, sql);
}

// Binds a double by its address: the variable must outlive every execution, and each execute reads
// its value at that moment. The zeroed struct leaves is_null and length unset.
MYSQL_BIND lienDouble(double& valeur) {
  MYSQL_BIND b{};
  b.buffer_type = MYSQL_TYPE_DOUBLE;
  b.buffer = &valeur;
  return b;
}

// One column of a chunk's result, received as the provider receives it.
struct ColonneLue {
  // The nature picks the buffer type that lienColonne binds.
  enum class Nature { entier, reel, date, texte, octets };
  Nature nature = Nature::texte;
  std::int32_t typeAdo = ado::adVarWChar;
  bool nonSigne = false;
  long long entier = 0;
  double reel = 0;
  MYSQL_TIME temps{};
  // Receives text and bytes; it is grown to the reported length when a value is truncated.
  std::vector<char> octets;
  // The full length the library reports for the value, which may exceed the buffer's size.
  unsigned long longueur = 0;
  // Both flags are rewritten by the library at each fetch of a row.
  my_bool nul = 0;
  my_bool tronque = 0;
};

// The nature and the ADO type the provider gives a column of the result; the
// floor takes only the kinds of the sample's tables.
ColonneLue colonneDe(const MYSQL_FIELD& f) {
  ColonneLue c;
  // The unsigned flag changes the ADO type for TINY (adUnsignedTinyInt), SHORT (adInteger) and
  // LONG (adDouble). LONGLONG is always adDouble. Text and blob types keep the texte nature set by
  // default.
  c.nonSigne = (f.flags & UNSIGNED_FLAG) != 0;
  switch (f.type) {
    case MYSQL_TYPE_TINY:
      c.nature = ColonneLue::Nature::entier;
      c.typeAdo = c.nonSigne ? ado::adUnsignedTinyInt : ado::adSmallInt;
      break;
    case MYSQL_TYPE_SHORT:
      c.nature = ColonneLue::Nature::entier;
      c.typeAdo = c.nonSigne ? ado::adInteger : ado::adSmallInt;
      break;
    case MYSQL_TYPE_INT24:
      c.nature = ColonneLue::Nature::entier;
      c.typeAdo = ado::adInteger;
      break;
    case MYSQL_TYPE_LONG:
      c.nature = ColonneLue::Nature::entier;
      c.typeAdo = c.nonSigne ? ado::adDouble : ado::adInteger;
      break;
    case MYSQL_TYPE_LONGLONG:
      c.nature = ColonneLue::Nature::entier;
      c.typeAdo = ado::adDouble;
      break;
    case MYSQL_TYPE_DOUBLE:
      c.nature = ColonneLue::Nature::reel;
      c.typeAdo = ado::adDouble;
      break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      c.nature = ColonneLue::Nature::date;
      c.typeAdo = ado::adDate;
      break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
      c.nature = ColonneLue::Nature::date;
      c.typeAdo = ado::adDBTimeStamp;
      break;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
      c.typeAdo = ado::adVarWChar;
      break;
    case MYSQL_TYPE_STRING:
      c.typeAdo = ado::adWChar;
      break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
      c.typeAdo = ado::adLongVarWChar;
      break;
    default:
      // Any type not listed above stops the run.
      raiseError(errnum::kTypeIncompatible,
                 "Type de la colonne " + std::string(f.name) + " non pris par le plancher",
                 "benchmark_plancher");
  }
  // The binary character set: bytes rather than characters.
  if (c.nature == ColonneLue::Nature::texte && f.charsetnr == 63) {
    c.nature = ColonneLue::Nature::octets;
    // A blob type becomes adLongVarBinary, any other binary column adBinary.
    c.typeAdo = c.typeAdo == ado::adLongVarWChar ? ado::adLongVarBinary : ado::adBinary;
  }
  // The first buffer is the declared length clamped to 1 to 4,096 bytes. Example: a BLOB declared
  // 65,535 long starts with 4,096 bytes; a longer value is fetched again after truncation.
  c.octets.resize(std::clamp<unsigned long>(f.length, 1, 4096));
  return c;
}

// The bind keeps pointers into c, so c must not move while bound; the colonnes vector is never
// resized after it is filled. Every integer is fetched as LONGLONG with the column's sign, every
// date as DATETIME into a MYSQL_TIME, and text and bytes as STRING into octets.
MYSQL_BIND lienColonne(ColonneLue& c) {
  MYSQL_BIND b{};
  b.is_null = &c.nul;
  b.error = &c.tronque;
  b.length = &c.longueur;
  b.is_unsigned = c.nonSigne ? 1 : 0;
  switch (c.nature) {
    case ColonneLue::Nature::entier:
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = &c.entier;
      break;
    case ColonneLue::Nature::reel:
      b.buffer_type = MYSQL_TYPE_DOUBLE;
      b.buffer = &c.reel;
      break;
    case ColonneLue::Nature::date:
      b.buffer_type = MYSQL_TYPE_DATETIME;
      b.buffer = &c.temps;
      break;
    case ColonneLue::Nature::texte:
    case ColonneLue::Nature::octets:
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = c.octets.data();
      b.buffer_length = c.octets.size();
      break;
  }
  return b;
}

db::Valeur valeurLue(const ColonneLue& c) {
  db::Valeur v;
  // A null value leaves an empty Valeur.
  if (c.nul == 0) {
    switch (c.nature) {
      case ColonneLue::Nature::entier:
        v = c.typeAdo == ado::adNumeric
                ? db::Valeur(static_cast<double>(static_cast<unsigned long long>(c.entier)))
                : db::Valeur(static_cast<std::int64_t>(c.entier));
        break;
      case ColonneLue::Nature::reel:
        v = db::Valeur(c.reel);
        break;
      case ColonneLue::Nature::date:
        // An all-zero date also stays an empty Valeur.
        if (c.temps.year != 0 || c.temps.month != 0 || c.temps.day != 0) {
          const db::Date d =
              db::dateDe(static_cast<int>(c.temps.year), static_cast<int>(c.temps.month),
                         static_cast<int>(c.temps.day), static_cast<int>(c.temps.hour),
                         static_cast<int>(c.temps.minute), static_cast<int>(c.temps.second));
          // second_part is in microseconds and a day has 86,400e6 of them. Example: 500,000 adds
          // about 5.8e-6 of a day.
          v = db::Valeur(db::Date{d.jours + static_cast<double>(c.temps.second_part) / 86400e6});
        }
        break;
      case ColonneLue::Nature::texte:
        // The copy is bounded by both the reported length and the buffer size.
        v = db::Valeur(
            std::string(c.octets.data(), std::min<std::size_t>(c.longueur, c.octets.size())));
        break;
      case ColonneLue::Nature::octets:
        v = db::Valeur(db::Binaire{
            std::string(c.octets.data(), std::min<std::size_t>(c.longueur, c.octets.size()))});
        break;
    }
  }
  return v;
}

// Reads the rows of a table by key, in the order of the key, one chunk at a
// time, handing each row's movement record to `traite`.
template <typename Traite>
std::int64_t parcourtMariaDb(MYSQL* m, const std::string& table, double bas, double haut,
                             Traite&& traite) {
  // Column kinds and the key's name come from the metadata of a LIMIT 0 statement, which returns
  // no rows; the first column is taken as the key.
  std::vector<ColonneLue> colonnes;
  std::string cle;
  {
    Requete modele = prepareMy(m, "SELECT * FROM " + cite(table) + " LIMIT 0");
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> meta(
        mysql_stmt_result_metadata(modele.get()), mysql_free_result);
    verifieRequete(modele.get(), !meta, "colonnes de " + table);
    const unsigned int n = mysql_num_fields(meta.get());
    const MYSQL_FIELD* champs = mysql_fetch_fields(meta.get());
    for (unsigned int i = 0; i < n; ++i) colonnes.push_back(colonneDe(champs[i]));
    cle = cite(champs[0].name);
  }
  // A row must lie above the last key read and between bas and haut inclusive. dernier starts at
  // minus infinity, so the first chunk starts at bas.
  Requete lot = prepareMy(m, "SELECT * FROM " + cite(table) + " WHERE " + cle + " > ? AND " + cle +
                                 " BETWEEN ? AND ? ORDER BY " + cle + " LIMIT ?");
  double dernier = -std::numeric_limits<double>::infinity();
  double basLu = bas;
  double hautLu = haut;
  int limite = 1;
  // Parameters are bound once, by address: the loop only assigns dernier and limite, and each
  // execute reads their current values. The limit is bound as MYSQL_TYPE_LONG over an int.
  MYSQL_BIND parametres[] = {lienDouble(dernier), lienDouble(basLu), lienDouble(hautLu), {}};
  parametres[3].buffer_type = MYSQL_TYPE_LONG;
  parametres[3].buffer = &limite;
  verifieRequete(lot.get(), mysql_stmt_bind_param(lot.get(), parametres) != 0, "paramètres");
  std::vector<MYSQL_BIND> liens;
  // Binding again is needed after a buffer grows, since octets.data() may then point elsewhere.
  const auto lie = [&] {
    liens.clear();
    for (ColonneLue& c : colonnes) liens.push_back(lienColonne(c));
    verifieRequete(lot.get(), mysql_stmt_bind_result(lot.get(), liens.data()) != 0, "résultat");
  };
  lie();
  // Sized once, so the pointers in colonnesMvt stay valid.
  std::vector<db::Valeur> valeurs(colonnes.size());
  std::vector<ColonneMvt> colonnesMvt;
  for (std::size_t i = 0; i < colonnes.size(); ++i) {
    colonnesMvt.push_back({colonnes[i].typeAdo, &valeurs[i]});
  }

  std::vector<std::pair<double, std::string>> chunk;
  std::int64_t lignes = 0;
  std::size_t ligneMax = 0;
  bool encore = true;
  while (encore) {
    MYSQL_STMT* st = lot.get();
    verifieRequete(st, mysql_stmt_execute(st) != 0, "lecture de " + table);
    // Storing the result copies the whole chunk to the client, so no read is pending on the
    // connection while traite runs its own statements.
    verifieRequete(st, mysql_stmt_store_result(st) != 0, "lecture de " + table);
    chunk.clear();
    int rc = mysql_stmt_fetch(st);
    while (rc == 0 || rc == MYSQL_DATA_TRUNCATED) {
      // Each truncated column's buffer is grown to the reported length and that column is fetched
      // again from offset 0. Then all columns are bound again, so later rows use the larger
      // buffers. Example: a 40,960-byte blob read into 4,096 bytes grows to 40,960.
      if (rc == MYSQL_DATA_TRUNCATED) {
        for (std::size_t i = 0; i < colonnes.size(); ++i) {
          ColonneLue& c = colonnes[i];
          if (c.tronque != 0 && c.longueur > c.octets.size()) {
            c.octets.resize(c.longueur);
            MYSQL_BIND b = lienColonne(c);
            verifieRequete(st,
                           mysql_stmt_fetch_column(st, &b, static_cast<unsigned int>(i), 0) != 0,
                           "lecture de " + table);
          }
        }
        lie();
      }
      for (std::size_t i = 0; i < colonnes.size(); ++i) valeurs[i] = valeurLue(colonnes[i]);
      std::vector<ValeurChangee> changees;
      chunk.emplace_back(valeurs[0].enDouble(), enregistrementMvt(table, colonnesMvt, changees));
      ligneMax = std::max(ligneMax, chunk.back().second.size());
      rc = mysql_stmt_fetch(st);
    }
    // The fetch loop must end on MYSQL_NO_DATA; any other code is an error.
    verifieRequete(st, rc != MYSQL_NO_DATA, "lecture de " + table);
    verifieRequete(st, mysql_stmt_free_result(st) != 0, "lecture de " + table);
    // The bound dernier takes the last key of the chunk, and the next execute reads it.
    if (!chunk.empty()) dernier = chunk.back().first;
    for (const auto& [id, enregistrement] : chunk) traite(id, enregistrement);
    lignes += static_cast<std::int64_t>(chunk.size());
    // Same stopping rule as the SQLite scan.
    encore = chunk.size() == static_cast<std::size_t>(limite);
    limite = lignesDuLot(ligneMax);
  }
  return lignes;
}

// The MariaDB per-row floor: one autocommitted INSERT dated NOW() per row, then one lock, append
// and release of the movement file.
std::int64_t plancherMariaDb(const std::string& serveur, const std::string& base,
                             const std::string& fichier, const std::string& table, double bas,
                             double haut) {
  Lien lien = connecteMariaDb(serveur, base);
  Requete insere = prepareMy(
      lien.get(), "INSERT INTO MVTS_OVAN(NOMTBL,IDDOUBLE,DT,OP) VALUES (?, ?, NOW(), 'T')");
  std::string nom = nomMvt(table);
  unsigned long longueurNom = nom.size();
  double id = 0;
  // The name is bound as a string through its length; the id is bound by address and assigned
  // before each execute.
  MYSQL_BIND parametres[2] = {};
  parametres[0].buffer_type = MYSQL_TYPE_STRING;
  parametres[0].buffer = nom.data();
  parametres[0].buffer_length = nom.size();
  parametres[0].length = &longueurNom;
  parametres[1] = lienDouble(id);
  verifieRequete(insere.get(), mysql_stmt_bind_param(insere.get(), parametres) != 0,
                 "paramètres de l'insertion");
  return parcourtMariaDb(lien.get(), table, bas, haut,
                         [&](double idLigne, const std::string& enregistrement) {
                           id = idLigne;
                           verifieRequete(insere.get(), mysql_stmt_execute(insere.get()) != 0,
                                          "insertion dans MVTS_OVAN");
                           files::LockedFile f = verrouille(fichier);
                           ajouteAuFichier(f, enregistrement);
                         });
}

// The MariaDB set-based baseline: the bounds are written into the SQL with formatNumber, one
// INSERT ... SELECT runs inside its own transaction, then the records are gathered and appended in
// one write.
std::int64_t ensembleMariaDb(const std::string& serveur, const std::string& base,
                             const std::string& fichier, const std::string& table, double bas,
                             double haut) {
  Lien lien = connecteMariaDb(serveur, base);
  MYSQL* m = lien.get();
  std::string cle;
  {
    Requete modele = prepareMy(m, "SELECT * FROM " + cite(table) + " LIMIT 0");
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> meta(
        mysql_stmt_result_metadata(modele.get()), mysql_free_result);
    verifieRequete(modele.get(), !meta, "colonnes de " + table);
    cle = cite(mysql_fetch_fields(meta.get())[0].name);
  }
  executeMy(m, "START TRANSACTION");
  executeMy(m, "INSERT INTO MVTS_OVAN(NOMTBL,IDDOUBLE,DT,OP) SELECT '" + nomMvt(table) + "', " +
                   cle + ", NOW(), 'T' FROM " + cite(table) + " WHERE " + cle + " BETWEEN " +
                   text::formatNumber(bas) + " AND " + text::formatNumber(haut));
  executeMy(m, "COMMIT");
  std::string tampon;
  const std::int64_t lignes = parcourtMariaDb(
      m, table, bas, haut,
      [&tampon](double, const std::string& enregistrement) { tampon += enregistrement; });
  files::LockedFile f = verrouille(fichier);
  ajouteAuFichier(f, tampon);
  return lignes;
}

std::int64_t plancherLotMariaDb(const std::string& serveur, const std::string& base,
                                const std::string& fichier, const std::string& table, double bas,
                                double haut, std::size_t taille) {
  Lien lien = connecteMariaDb(serveur, base);
  MYSQL* m = lien.get();
  const std::string nom = nomMvt(table);
  std::map<std::size_t, Requete> insertions;
  // 500 double slots are bound. A statement with n markers reads only the first n, and binding
  // before every execute is needed because the statement can change between calls.
  std::vector<double> valeurs(kLignesParInstruction);
  std::vector<MYSQL_BIND> parametres;
  for (double& v : valeurs) parametres.push_back(lienDouble(v));
  Lots lots(taille, [&](const std::vector<double>& ids, const std::string& enregistrements) {
    {
      files::LockedFile f = verrouille(fichier);
      ajouteAuFichier(f, enregistrements);
    }
    executeMy(m, "START TRANSACTION");
    for (std::size_t debut = 0; debut < ids.size(); debut += kLignesParInstruction) {
      const std::size_t n = std::min(kLignesParInstruction, ids.size() - debut);
      auto it = insertions.find(n);
      if (it == insertions.end()) {
        // The name is given once: a named marker does not exist here, so it
        // is repeated through a user variable.
        it = insertions.emplace(n, prepareMy(m, insertionLignes(n, "@nom", "?", "NOW()"))).first;
      }
      MYSQL_STMT* st = it->second.get();
      for (std::size_t i = 0; i < n; ++i) valeurs[i] = ids[debut + i];
      verifieRequete(st, mysql_stmt_bind_param(st, parametres.data()) != 0, "paramètres");
      verifieRequete(st, mysql_stmt_execute(st) != 0, "insertion dans MVTS_OVAN");
    }
    executeMy(m, "COMMIT");
  });
  // The user variable is set once on the connection before the scan, so every batched INSERT reads
  // it.
  executeMy(m, "SET @nom = '" + nom + "'");
  const std::int64_t lignes = parcourtMariaDb(
      m, table, bas, haut, [&](double id, const std::string& e) { lots.ajoute(id, e); });
  lots.vide();
  return lignes;
}

void supprimeBaseMariaDb(const std::string& serveur, const std::string& base) {
  // Connects with no database chosen, so the drop does not depend on the database existing; IF
  // EXISTS makes a missing one no error.
  Lien lien = connecteMariaDb(serveur, "");
  executeMy(lien.get(), "DROP DATABASE IF EXISTS " + cite(base));
}

// FNV-1a, 64 bits: a digest that does not depend on the order of calls
// being the same between two processes.
std::uint64_t fnv(std::string_view octets, std::uint64_t h = 14695981039346656037ull) {
  // Byte-wise FNV-1a: each byte is XORed in, then the state is multiplied by the prime.
  for (const char c : octets) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Sorting makes the digest independent of order, so two runs that wrote the same multiset print
// the same digest, while the count of each duplicate still changes it. Each 8-byte digest is
// folded in the machine's byte order.
std::uint64_t empreinteTriee(std::vector<std::uint64_t>& empreintes) {
  std::sort(empreintes.begin(), empreintes.end());
  std::uint64_t h = fnv("");
  for (const std::uint64_t e : empreintes) {
    h = fnv(std::string_view(reinterpret_cast<const char*>(&e), sizeof e), h);
  }
  return h;
}

std::string ligneMvts(std::string_view nom, double id, std::string_view op) {
  char identifiant[32];
  // %.17g writes a double with enough digits to read back the same value: 2 gives "2", 0.1 gives
  // "0.10000000000000001".
  std::snprintf(identifiant, sizeof identifiant, "%.17g", id);
  return std::string(nom) + "|" + identifiant + "|" + std::string(op);
}

// The MVTS_OVAN rows as digests of their table, identifier and operation.
std::vector<std::uint64_t> lignesMvtsSqlite(const std::string& base) {
  sqlite3* brut = nullptr;
  const int rc = sqlite3_open_v2(base.c_str(), &brut, SQLITE_OPEN_READONLY, nullptr);
  Base db(brut);
  verifie(db.get(), rc, "ouverture de " + base);
  Instruction st = prepare(db.get(), "SELECT NOMTBL, IDDOUBLE, OP FROM MVTS_OVAN");
  std::vector<std::uint64_t> lignes;
  int r = sqlite3_step(st.get());
  for (; r == SQLITE_ROW; r = sqlite3_step(st.get())) {
    const auto texte = [&](int i) {
      const auto* t = sqlite3_column_text(st.get(), i);
      // A null text is taken as the empty string.
      return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    lignes.push_back(fnv(ligneMvts(texte(0), sqlite3_column_double(st.get(), 1), texte(2))));
  }
  verifie(db.get(), r, "lecture de MVTS_OVAN");
  return lignes;
}

std::vector<std::uint64_t> lignesMvtsMariaDb(const std::string& serveur, const std::string& base) {
  Lien lien = connecteMariaDb(serveur, base);
  MYSQL* m = lien.get();
  executeMy(m, "SELECT NOMTBL, IDDOUBLE, OP FROM MVTS_OVAN");
  // Rows are streamed from the server; an error partway through shows in mysql_errno after the
  // loop.
  const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> res(mysql_use_result(m),
                                                             mysql_free_result);
  verifieLien(m, !res, "lecture de MVTS_OVAN");
  std::vector<std::uint64_t> lignes;
  for (MYSQL_ROW r = mysql_fetch_row(res.get()); r != nullptr; r = mysql_fetch_row(res.get())) {
    lignes.push_back(
        fnv(ligneMvts(r[0] ? r[0] : "", r[1] ? std::strtod(r[1], nullptr) : 0, r[2] ? r[2] : "")));
  }
  verifieLien(m, mysql_errno(m) != 0, "lecture de MVTS_OVAN");
  return lignes;
}

// Prints the counts and digests of what a run left: MVTS_OVAN rows and the
// records of the movement file, each as a multiset.
void empreinte(std::vector<std::uint64_t> lignes, const std::string& fichier) {
  // Two streams on the same file: the first feeds LecteurMvt, which gives each record's start and
  // size, and the second seeks there and reads the exact bytes to digest. A short read raises.
  std::vector<std::uint64_t> enregistrements;
  std::ifstream bornes = ouvreLectureMvt(fichier);
  std::ifstream octets = ouvreLectureMvt(fichier);
  LecteurMvt lecteur(bornes);
  std::string tampon;
  while (const auto e = lecteur.suivant()) {
    tampon.resize(e->taille);
    octets.seekg(static_cast<std::streamoff>(e->debut));
    octets.read(tampon.data(), static_cast<std::streamsize>(tampon.size()));
    if (!octets) raiseError(errnum::kErreurES, "Lecture impossible de " + fichier, "empreinte");
    enregistrements.push_back(fnv(tampon));
  }
  // Counts are printed in decimal and digests in hex, with std::dec restored after each digest.
  std::cout << "mvts=" << lignes.size() << " mvts_empreinte=" << std::hex << empreinteTriee(lignes)
            << std::dec << " enregistrements=" << enregistrements.size()
            << " enregistrements_empreinte=" << std::hex << empreinteTriee(enregistrements)
            << std::dec << "\n";
}

// The wide table: the identifier, a 2 KB text, a 40 KB blob and 27 columns
// of the usual kinds, a few of them null in each row.
installation::TableInstallation tableLarge(int n, bool mysql) {
  // C0 to C26 cycle through these six kinds by c % 6, so INTEGER, SMALLINT and DOUBLE appear 5
  // times each and the other three 4 times each.
  const char* const types[] = {"INTEGER",  "SMALLINT",    "DOUBLE",
                               "DATETIME", "VARCHAR(40)", "CHAR(10)"};
  installation::TableInstallation t;
  t.nom = "LRG";
  t.mouvementable = true;
  t.colonnes = {{"IdLrg", "DOUBLE"}, {"Texte", "TEXT"}, {"Donnees", "BLOB"}};
  for (int c = 0; c < 27; ++c) t.colonnes.push_back({"C" + std::to_string(c), types[c % 6]});
  t.lignes.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const std::string id = std::to_string(i);
    // Each row is a list of SQL literals. The text is the id, "é", then 2,040 characters: zeros
    // from hex(zeroblob(1020)) on SQLite, 'x' on MariaDB. The blob holds 40,960 bytes, zeros on
    // SQLite and CHAR(i % 256) repeated on MariaDB.
    std::string ligne =
        id + ", " +
        (mysql ? "CONCAT('" + id + "é', REPEAT('x', 2040))"
               : "'" + id + "é' || substr(hex(zeroblob(1020)), 1, 2040)") +
        ", " + (mysql ? "REPEAT(CHAR(" + std::to_string(i % 256) + "), 40960)" : "zeroblob(40960)");
    for (int c = 0; c < 27; ++c) {
      std::string v;
      // Example: for row 1, columns C6, C13 and C20 are null, since 1 + c is then a multiple of 7.
      if ((i + c) % 7 == 0) {
        v = "NULL";
      } else {
        switch (c % 6) {
          case 0:
            // Example: i 1, c 0 gives 7919 % 2,000,000 - 1,000,000 = -992,081.
            v = std::to_string((i * 7919 + c) % 2000000 - 1000000);
            break;
          case 1:
            v = std::to_string((i + c) % 30000 - 15000);
            break;
          case 2:
            v = text::formatNumber(i / 7.0 + c);
            break;
          case 3: {
            char date[32];
            // Example: i 1, c 3 gives '2011-02-05 01:03:01'.
            std::snprintf(date, sizeof date, "'20%02d-%02d-%02d %02d:%02d:%02d'", 10 + i % 15,
                          1 + i % 12, 1 + (i + c) % 28, i % 24, c % 60, i % 60);
            v = date;
            break;
          }
          case 4:
            v = "'Société " + id + " n°" + std::to_string(c) + "'";
            break;
          default:
            v = "'C" + std::to_string((i * c) % 100000) + "'";
            break;
        }
      }
      ligne += ", " + v;
    }
    t.lignes.push_back(std::move(ligne));
  }
  return t;
}

void installeLarge(const std::string& racine, int n, const std::string& serveur,
                   const std::string& base) {
  std::filesystem::create_directories(racine);
  installation::OptionsInstallation o;
  // One user, ADMIN, with password "benchmark". The MariaDB parameters come from the server file,
  // with the database renamed and created, only when a server file is given.
  o.utilisateurs = {{1, "ADMIN", "benchmark", {1}, 1}};
  o.idtMin = 1;
  o.idtMax = 999999;
  if (!serveur.empty()) {
    installation::ServeurMariaDb s = installation::litServeurMariaDb(serveur);
    s.base = base;
    s.creeBase = true;
    o.mariadb = s;
  }
  o.tables = {installation::tablePsp({"1, 'Prospect un'"}), tableLarge(n, !serveur.empty())};
  // The installation is built from these options under racine; TOUS.Sel is then written into its
  // parameter folder, a version 5 file holding only its label.
  const installation::Installation inst(racine, o);
  installation::FichierSel tous;
  tous.libelle = "Toutes les lignes";
  tous.version = 5;
  installation::ecritSel(inst.dossierParam() + "/TOUS.Sel", tous);
}

std::int64_t tailleFichier(const std::string& chemin) {
  struct stat st {};
  // An empty path or a file that does not exist yet reads as 0, so polling starts before the WAL
  // appears.
  return chemin.empty() || stat(chemin.c_str(), &st) != 0 ? 0
                                                          : static_cast<std::int64_t>(st.st_size);
}

int mesure(const std::string& wal, const std::vector<char*>& commande) {
  const auto debut = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  // In the child, execvp replaces the process. If it fails, the error is printed and _exit(127)
  // leaves without flushing buffers inherited from the parent.
  if (pid == 0) {
    std::vector<char*> argv = commande;
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  std::int64_t walMax = 0;
  int statut = 0;
  rusage usage{};
  pid_t fini = 0;
  // Each turn samples the WAL size, then asks without blocking whether the child has ended. wait4
  // fills usage with the child's resources, whose ru_maxrss is what the line prints as memoire_ko.
  while (fini == 0) {
    walMax = std::max(walMax, tailleFichier(wal));
    fini = wait4(pid, &statut, WNOHANG, &usage);
    if (fini == 0) std::this_thread::sleep_for(kPasSondage);
  }
  const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
  // The child's exit code, or 128 plus the signal number when it was killed: SIGKILL gives 137.
  const int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
  std::cout << "secondes=" << duree.count() << " memoire_ko=" << usage.ru_maxrss
            << " wal_max_octets=" << walMax << " statut=" << code << "\n";
  return code;
}

void usage() {
  std::cerr << "Usage : benchmark_plancher mesure [--wal FICHIER] -- COMMANDE...\n"
               "        benchmark_plancher plancher|ensemble|plancher-lot N BASE FICHIER_MVT TABLE"
               " BAS HAUT [NORMAL|FULL]\n"
               "        benchmark_plancher plancher|ensemble|plancher-lot N --mariadb SERVEUR BASE"
               " FICHIER_MVT TABLE BAS HAUT\n"
               "        benchmark_plancher empreinte [--mariadb SERVEUR] BASE FICHIER_MVT\n"
               "        benchmark_plancher installe-large RACINE N [--mariadb SERVEUR"
               " --mariadb-base BASE]\n"
               "        benchmark_plancher supprime-base --mariadb SERVEUR BASE\n";
}

// A chunk size of the command line, 1 to 1,000,000.
std::optional<std::size_t> taille(std::string_view texte) {
  // Accepts an integer value from 1 to 1,000,000: "2.5" and "0" give nothing.
  const auto n = text::parseNumber(texte, '.');
  std::optional<std::size_t> t;
  if (n && *n >= 1 && *n <= 1e6 && *n == std::floor(*n)) t = static_cast<std::size_t>(*n);
  return t;
}

int lance(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Status 2 stands for a usage error; the branches set 0 on success, and mesure passes on the
  // child's code.
  int statut = 2;
  // "plancher-lot N ..." is read as "plancher-lot ..." with its size aside.
  std::optional<std::size_t> lot;
  if (args.size() > 1 && args[0] == "plancher-lot") {
    lot = taille(args[1]);
    args.erase(args.begin() + 1);
    // An invalid size empties the arguments, so the command falls through to usage.
    if (!lot) args.clear();
  }
  const bool ecriture = !args.empty() && (args[0] == "plancher" || args[0] == "ensemble" ||
                                          args[0] == "plancher-lot");
  if (!args.empty() && args[0] == "mesure") {
    std::string wal;
    std::size_t i = 1;
    if (i + 1 < args.size() && args[i] == "--wal") {
      wal = std::string(args[i + 1]);
      i += 2;
    }
    if (i < args.size() && args[i] == "--" && i + 1 < args.size()) {
      // args[i] is argv[i + 1], so the command after "--" starts at argv[i + 2]. Example: "mesure
      // -- ls" has i 1 and runs argv[3].
      statut = mesure(wal, std::vector<char*>(argv + 1 + i + 1, argv + argc));
    } else {
      usage();
    }
  } else if (args.size() == 8 && args[1] == "--mariadb" && ecriture) {
    const auto bas = text::parseNumber(args[6], '.');
    const auto haut = text::parseNumber(args[7], '.');
    if (bas && haut) {
      const std::string serveur(args[2]), base(args[3]), fichier(args[4]), table(args[5]);
      std::int64_t n = 0;
      if (args[0] == "plancher") {
        n = plancherMariaDb(serveur, base, fichier, table, *bas, *haut);
      } else if (args[0] == "ensemble") {
        n = ensembleMariaDb(serveur, base, fichier, table, *bas, *haut);
      } else {
        n = plancherLotMariaDb(serveur, base, fichier, table, *bas, *haut, *lot);
      }
      std::cout << "lignes=" << n << "\n";
      statut = 0;
    } else {
      usage();
    }
  } else if ((args.size() == 3 ||
              (args.size() == 7 && args[3] == "--mariadb" && args[5] == "--mariadb-base")) &&
             args[0] == "installe-large") {
    const std::optional<std::size_t> n = taille(args[2]);
    if (n) {
      installeLarge(std::string(args[1]), static_cast<int>(*n),
                    args.size() == 7 ? std::string(args[4]) : "",
                    args.size() == 7 ? std::string(args[6]) : "");
      statut = 0;
    } else {
      usage();
    }
  } else if (args.size() == 4 && args[0] == "supprime-base" && args[1] == "--mariadb") {
    supprimeBaseMariaDb(std::string(args[2]), std::string(args[3]));
    statut = 0;
  } else if (args.size() == 5 && args[0] == "empreinte" && args[1] == "--mariadb") {
    empreinte(lignesMvtsMariaDb(std::string(args[2]), std::string(args[3])), std::string(args[4]));
    statut = 0;
  } else if (args.size() == 3 && args[0] == "empreinte") {
    empreinte(lignesMvtsSqlite(std::string(args[1])), std::string(args[2]));
    statut = 0;
  } else if ((args.size() == 6 || args.size() == 7) && ecriture) {
    const auto bas = text::parseNumber(args[4], '.');
    const auto haut = text::parseNumber(args[5], '.');
    const std::string synchrone = text::upper(args.size() == 7 ? args[6] : "NORMAL");
    if (bas && haut && (synchrone == "NORMAL" || synchrone == "FULL")) {
      const std::string base(args[1]), fichier(args[2]), table(args[3]);
      std::int64_t n = 0;
      if (args[0] == "plancher") {
        n = plancher(base, fichier, table, *bas, *haut, synchrone);
      } else if (args[0] == "ensemble") {
        n = ensemble(base, fichier, table, *bas, *haut, synchrone);
      } else {
        n = plancherLot(base, fichier, table, *bas, *haut, synchrone, *lot);
      }
      std::cout << "lignes=" << n << "\n";
      statut = 0;
    } else {
      usage();
    }
  } else {
    usage();
  }
  return statut;
}

}  // namespace
}  // namespace regen

int main(int argc, char** argv) {
  // A RunError prints its description and leaves status 1.
  int statut = 1;
  try {
    statut = regen::lance(argc, argv);
  } catch (const regen::RunError& e) {
    std::cerr << "benchmark_plancher: " << e.description() << "\n";
  }
  return statut;
}
