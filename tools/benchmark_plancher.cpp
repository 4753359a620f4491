// benchmark_plancher: the measuring side of tools/benchmark.sh.
//   mesure [--wal FICHIER] -- COMMANDE...   runs the command, polls the size of
//       FICHIER meanwhile, and prints its wall time, peak resident memory and
//       the peak size seen.
//   plancher BASE FICHIER TABLE BAS HAUT [SYNC]   the least a run can do per row: the
//       rows of TABLE whose identifier lies between BAS and HAUT, read by key
//       in chunks, each giving one autocommitted INSERT into MVTS_OVAN and one
//       open-lock-append-close of its movement record in FICHIER. SYNC is
//       the base's synchronous level, NORMAL unless FULL is given.
//   ensemble BASE FICHIER TABLE BAS HAUT [SYNC]   the same movements written at once:
//       one INSERT ... SELECT, then every record in one write.
// The two loops talk to libsqlite3 directly with the settings the SQLite
// provider uses (WAL, synchronous=NORMAL), so that nothing of the program's
// own layers is counted in them.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "db/provider.h"
#include "db/valeur.h"
#include "main/run_error.h"
#include "mvt/enregistrement_mvt.h"
#include "platform/texte.h"
#include "platform/verrou.h"

namespace regen {
namespace {

namespace ado = db::ado;

constexpr int kLignesParLot = 1000;
constexpr std::chrono::milliseconds kPasSondage{5};

struct FermeBase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinInstruction {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Base = std::unique_ptr<sqlite3, FermeBase>;
using Instruction = std::unique_ptr<sqlite3_stmt, FinInstruction>;

void verifie(sqlite3* db, int rc, std::string_view quoi) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
    raiseError(rc, std::string(quoi) + " : " + sqlite3_errmsg(db), "benchmark_plancher");
  }
}

void execute(sqlite3* db, const std::string& sql) {
  verifie(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql);
}

Base ouvreBase(const std::string& chemin, const std::string& synchrone) {
  sqlite3* brut = nullptr;
  const int rc = sqlite3_open_v2(chemin.c_str(), &brut, SQLITE_OPEN_READWRITE, nullptr);
  Base db(brut);
  verifie(db.get(), rc, "ouverture de " + chemin);
  verifie(db.get(), sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr),
          "journal_mode");
  execute(db.get(), "PRAGMA synchronous=" + synchrone);
  return db;
}

Instruction prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  verifie(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), sql);
  return Instruction(st);
}

// The ADO type the SQLite provider gives a declared column type.
std::int32_t typeAdo(std::string_view declare) {
  const std::string t = text::upper(declare);
  std::int32_t type = ado::adVarWChar;
  if (t.starts_with("DOUBLE") || t.starts_with("REAL") || t.starts_with("FLOAT")) {
    type = ado::adDouble;
  } else if (t.starts_with("SMALLINT")) {
    type = ado::adSmallInt;
  } else if (t.starts_with("INT")) {
    type = ado::adInteger;
  } else if (t.starts_with("DATE") || t.starts_with("TIMESTAMP")) {
    type = ado::adDate;
  }
  return type;
}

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
    case SQLITE_TEXT: {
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
    raiseError(61441, "Table " + table + " introuvable", "benchmark_plancher");
  }
  return "[" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(cols.get(), 0))) + "]";
}

template <typename Traite>
std::int64_t parcourt(sqlite3* db, const std::string& table, double bas, double haut,
                      Traite&& traite) {
  const std::string cle = colonneCle(db, table);
  Instruction lot = prepare(db, "SELECT * FROM [" + table + "] WHERE " + cle + " > ?1 AND " + cle +
                                    " BETWEEN ?2 AND ?3 ORDER BY " + cle + " LIMIT " +
                                    std::to_string(kLignesParLot));
  const int n = sqlite3_column_count(lot.get());
  std::vector<std::int32_t> types;
  for (int i = 0; i < n; ++i) {
    const char* d = sqlite3_column_decltype(lot.get(), i);
    types.push_back(typeAdo(d ? d : ""));
  }
  std::vector<db::Valeur> valeurs(static_cast<std::size_t>(n));
  std::vector<ColonneMvt> colonnes;
  for (int i = 0; i < n; ++i) colonnes.push_back({types[i], &valeurs[i]});

  // A chunk is read whole and its statement reset before any movement is
  // written: a read left open keeps the WAL from being reset.
  std::vector<std::pair<double, std::string>> chunk;
  std::int64_t lignes = 0;
  double dernier = -std::numeric_limits<double>::infinity();
  bool encore = true;
  while (encore) {
    sqlite3_bind_double(lot.get(), 1, dernier);
    sqlite3_bind_double(lot.get(), 2, bas);
    sqlite3_bind_double(lot.get(), 3, haut);
    chunk.clear();
    int rc = sqlite3_step(lot.get());
    while (rc == SQLITE_ROW) {
      for (int i = 0; i < n; ++i) valeurs[i] = valeurColonne(lot.get(), i, types[i]);
      dernier = valeurs[0].enDouble();
      chunk.emplace_back(dernier, enregistrementMvt(table, colonnes));
      rc = sqlite3_step(lot.get());
    }
    verifie(db, rc, "lecture de " + table);
    sqlite3_reset(lot.get());
    for (const auto& [id, enregistrement] : chunk) traite(id, enregistrement);
    lignes += static_cast<std::int64_t>(chunk.size());
    encore = chunk.size() == kLignesParLot;
  }
  return lignes;
}

const char* const kInsertion =
    "INSERT INTO MVTS_OVAN(NOMTBL,IDDOUBLE,DT,OP) VALUES (?1, ?2, "
    "datetime('now','localtime'), 'T')";

void ajouteAuFichier(files::LockedFile& f, std::string_view octets) {
  const std::int64_t fin = f.size();
  std::size_t ecrits = 0;
  if (fin < 0 || !f.writeAt(octets, fin, ecrits)) {
    raiseError(57, "Ecriture impossible dans " + f.path(), "benchmark_plancher");
  }
}

files::LockedFile verrouille(const std::string& chemin) {
  files::LockedFile f;
  if (f.open(chemin) != files::LockOutcome::Locked) {
    raiseError(70, "Verrouillage impossible de " + chemin, "benchmark_plancher");
  }
  return f;
}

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

std::int64_t tailleFichier(const std::string& chemin) {
  struct stat st {};
  return chemin.empty() || stat(chemin.c_str(), &st) != 0 ? 0
                                                          : static_cast<std::int64_t>(st.st_size);
}

int mesure(const std::string& wal, const std::vector<char*>& commande) {
  const auto debut = std::chrono::steady_clock::now();
  const pid_t pid = fork();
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
  while (fini == 0) {
    walMax = std::max(walMax, tailleFichier(wal));
    fini = wait4(pid, &statut, WNOHANG, &usage);
    if (fini == 0) std::this_thread::sleep_for(kPasSondage);
  }
  const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
  const int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
  std::cout << "secondes=" << duree.count() << " memoire_ko=" << usage.ru_maxrss
            << " wal_max_octets=" << walMax << " statut=" << code << "\n";
  return code;
}

void usage() {
  std::cerr << "Usage : benchmark_plancher mesure [--wal FICHIER] -- COMMANDE...\n"
               "        benchmark_plancher plancher|ensemble BASE FICHIER_MVT TABLE BAS HAUT"
               " [NORMAL|FULL]\n";
}

int lance(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  int statut = 2;
  if (!args.empty() && args[0] == "mesure") {
    std::string wal;
    std::size_t i = 1;
    if (i + 1 < args.size() && args[i] == "--wal") {
      wal = std::string(args[i + 1]);
      i += 2;
    }
    if (i < args.size() && args[i] == "--" && i + 1 < args.size()) {
      statut = mesure(wal, std::vector<char*>(argv + 1 + i + 1, argv + argc));
    } else {
      usage();
    }
  } else if ((args.size() == 6 || args.size() == 7) &&
             (args[0] == "plancher" || args[0] == "ensemble")) {
    const auto bas = text::parseNumber(args[4], '.');
    const auto haut = text::parseNumber(args[5], '.');
    const std::string synchrone = text::upper(args.size() == 7 ? args[6] : "NORMAL");
    if (bas && haut && (synchrone == "NORMAL" || synchrone == "FULL")) {
      const std::string base(args[1]), fichier(args[2]), table(args[3]);
      const std::int64_t n = args[0] == "plancher"
                                 ? plancher(base, fichier, table, *bas, *haut, synchrone)
                                 : ensemble(base, fichier, table, *bas, *haut, synchrone);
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
  int statut = 1;
  try {
    statut = regen::lance(argc, argv);
  } catch (const regen::RunError& e) {
    std::cerr << "benchmark_plancher: " << e.description() << "\n";
  }
  return statut;
}
