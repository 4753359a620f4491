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
//   plancher|ensemble --mariadb SERVEUR BASE FICHIER TABLE BAS HAUT   the same two
//       on the database BASE of a MariaDB server, described by the file
//       SERVEUR of NAME='value' lines (tools/mariadb-test-server.sh's).
//   supprime-base --mariadb SERVEUR BASE   drops the database BASE.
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
#include "installation/installation.h"
#include "mvt/enregistrement_mvt.h"
#include "platform/texte.h"
#include "platform/verrou.h"
#include "support/run_error.h"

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
    raiseError(errnum::kMessage, "Table " + table + " introuvable", "benchmark_plancher");
  }
  return "[" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(cols.get(), 0))) + "]";
}

template <typename Traite>
std::int64_t parcourt(sqlite3* db, const std::string& table, double bas, double haut,
                      Traite&& traite) {
  const std::string cle = colonneCle(db, table);
  // One lower bound only: with a second one (the range's own) SQLite would
  // seek to the range's start and rescan the chunks already read.
  Instruction lot =
      prepare(db, "SELECT * FROM [" + table + "] WHERE " + cle + " > ?1 AND " + cle +
                      " <= ?2 ORDER BY " + cle + " LIMIT " + std::to_string(kLignesParLot));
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
  // The range's first key is the first above the double just below it.
  double dernier = std::nextafter(bas, -std::numeric_limits<double>::infinity());
  bool encore = true;
  while (encore) {
    sqlite3_bind_double(lot.get(), 1, dernier);
    sqlite3_bind_double(lot.get(), 2, haut);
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
    raiseError(errnum::kErreurES, "Ecriture impossible dans " + f.path(), "benchmark_plancher");
  }
}

files::LockedFile verrouille(const std::string& chemin) {
  files::LockedFile f;
  if (f.open(chemin) != files::LockOutcome::Locked) {
    raiseError(errnum::kPermissionRefusee, "Verrouillage impossible de " + chemin,
               "benchmark_plancher");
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

void verifieLien(MYSQL* m, bool echec, std::string_view quoi) {
  if (echec) {
    raiseError(static_cast<std::int32_t>(mysql_errno(m)),
               std::string(quoi) + " : " + mysql_error(m), "benchmark_plancher");
  }
}

void verifieRequete(MYSQL_STMT* st, bool echec, std::string_view quoi) {
  if (echec) {
    raiseError(static_cast<std::int32_t>(mysql_stmt_errno(st)),
               std::string(quoi) + " : " + mysql_stmt_error(st), "benchmark_plancher");
  }
}

std::string cite(std::string_view nom) { return "`" + text::replaceAll(nom, "`", "``") + "`"; }

// `base` empty: no database chosen.
Lien connecteMariaDb(const std::string& fichierServeur, const std::string& base) {
  const installation::ServeurMariaDb s = installation::litServeurMariaDb(fichierServeur);
  Lien lien(mysql_init(nullptr));
  if (!lien) raiseError(errnum::kMemoire, "Mémoire insuffisante", "benchmark_plancher");
  MYSQL* m = lien.get();
  verifieLien(m, mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4") != 0, "utf8mb4");
  if (!s.socket.empty()) {
    const unsigned int protocole = MYSQL_PROTOCOL_SOCKET;
    verifieLien(m, mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocole) != 0, "socket");
  }
  const unsigned int port = s.port.empty() ? 0 : static_cast<unsigned int>(std::stoul(s.port));
  verifieLien(
      m,
      mysql_real_connect(m, s.socket.empty() ? s.hote.c_str() : "localhost", s.utilisateur.c_str(),
                         s.motDePasse.c_str(), base.empty() ? nullptr : base.c_str(), port,
                         s.socket.empty() ? nullptr : s.socket.c_str(), 0) == nullptr,
      "connexion au serveur");
  verifieLien(m, mysql_autocommit(m, 1) != 0, "autocommit");
  return lien;
}

Requete prepareMy(MYSQL* m, const std::string& sql) {
  Requete st(mysql_stmt_init(m));
  verifieLien(m, !st, sql);
  verifieRequete(st.get(), mysql_stmt_prepare(st.get(), sql.data(), sql.size()) != 0, sql);
  return st;
}

void executeMy(MYSQL* m, const std::string& sql) {
  verifieLien(m, mysql_real_query(m, sql.data(), sql.size()) != 0, sql);
}

MYSQL_BIND lienDouble(double& valeur) {
  MYSQL_BIND b{};
  b.buffer_type = MYSQL_TYPE_DOUBLE;
  b.buffer = &valeur;
  return b;
}

// One column of a chunk's result, received as the provider receives it.
struct ColonneLue {
  enum class Nature { entier, reel, date, texte };
  Nature nature = Nature::texte;
  std::int32_t typeAdo = ado::adVarWChar;
  bool nonSigne = false;
  long long entier = 0;
  double reel = 0;
  MYSQL_TIME temps{};
  std::vector<char> octets;
  unsigned long longueur = 0;
  my_bool nul = 0;
  my_bool tronque = 0;
};

// The nature and the ADO type the provider gives a column of the result; the
// floor takes only the kinds of the sample's tables.
ColonneLue colonneDe(const MYSQL_FIELD& f) {
  ColonneLue c;
  c.nonSigne = (f.flags & UNSIGNED_FLAG) != 0;
  switch (f.type) {
    case MYSQL_TYPE_TINY:
      c.nature = ColonneLue::Nature::entier;
      c.typeAdo = c.nonSigne ? ado::adUnsignedTinyInt : ado::adTinyInt;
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
      c.typeAdo = c.nonSigne ? ado::adBigInt : ado::adInteger;
      break;
    case MYSQL_TYPE_LONGLONG:
      c.nature = ColonneLue::Nature::entier;
      c.typeAdo = c.nonSigne ? ado::adNumeric : ado::adBigInt;
      break;
    case MYSQL_TYPE_DOUBLE:
      c.nature = ColonneLue::Nature::reel;
      c.typeAdo = ado::adDouble;
      break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      c.nature = ColonneLue::Nature::date;
      c.typeAdo = ado::adDBDate;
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
    default:
      raiseError(errnum::kTypeIncompatible,
                 "Type de la colonne " + std::string(f.name) + " non pris par le plancher",
                 "benchmark_plancher");
  }
  if (c.nature == ColonneLue::Nature::texte && f.charsetnr == 63) {
    raiseError(errnum::kTypeIncompatible,
               "Colonne binaire " + std::string(f.name) + " non prise par le plancher",
               "benchmark_plancher");
  }
  c.octets.resize(std::clamp<unsigned long>(f.length, 1, 4096));
  return c;
}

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
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = c.octets.data();
      b.buffer_length = c.octets.size();
      break;
  }
  return b;
}

db::Valeur valeurLue(const ColonneLue& c) {
  db::Valeur v;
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
        if (c.temps.year != 0 || c.temps.month != 0 || c.temps.day != 0) {
          const db::Date d =
              db::dateDe(static_cast<int>(c.temps.year), static_cast<int>(c.temps.month),
                         static_cast<int>(c.temps.day), static_cast<int>(c.temps.hour),
                         static_cast<int>(c.temps.minute), static_cast<int>(c.temps.second));
          v = db::Valeur(db::Date{d.jours + static_cast<double>(c.temps.second_part) / 86400e6});
        }
        break;
      case ColonneLue::Nature::texte:
        v = db::Valeur(
            std::string(c.octets.data(), std::min<std::size_t>(c.longueur, c.octets.size())));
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
  Requete lot = prepareMy(m, "SELECT * FROM " + cite(table) + " WHERE " + cle + " > ? AND " + cle +
                                 " BETWEEN ? AND ? ORDER BY " + cle + " LIMIT " +
                                 std::to_string(kLignesParLot));
  double dernier = -std::numeric_limits<double>::infinity();
  double basLu = bas;
  double hautLu = haut;
  MYSQL_BIND parametres[] = {lienDouble(dernier), lienDouble(basLu), lienDouble(hautLu)};
  verifieRequete(lot.get(), mysql_stmt_bind_param(lot.get(), parametres) != 0, "paramètres");
  std::vector<MYSQL_BIND> liens;
  const auto lie = [&] {
    liens.clear();
    for (ColonneLue& c : colonnes) liens.push_back(lienColonne(c));
    verifieRequete(lot.get(), mysql_stmt_bind_result(lot.get(), liens.data()) != 0, "résultat");
  };
  lie();
  std::vector<db::Valeur> valeurs(colonnes.size());
  std::vector<ColonneMvt> colonnesMvt;
  for (std::size_t i = 0; i < colonnes.size(); ++i) {
    colonnesMvt.push_back({colonnes[i].typeAdo, &valeurs[i]});
  }

  std::vector<std::pair<double, std::string>> chunk;
  std::int64_t lignes = 0;
  bool encore = true;
  while (encore) {
    MYSQL_STMT* st = lot.get();
    verifieRequete(st, mysql_stmt_execute(st) != 0, "lecture de " + table);
    verifieRequete(st, mysql_stmt_store_result(st) != 0, "lecture de " + table);
    chunk.clear();
    int rc = mysql_stmt_fetch(st);
    while (rc == 0 || rc == MYSQL_DATA_TRUNCATED) {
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
      chunk.emplace_back(valeurs[0].enDouble(), enregistrementMvt(table, colonnesMvt));
      rc = mysql_stmt_fetch(st);
    }
    verifieRequete(st, rc != MYSQL_NO_DATA, "lecture de " + table);
    verifieRequete(st, mysql_stmt_free_result(st) != 0, "lecture de " + table);
    if (!chunk.empty()) dernier = chunk.back().first;
    for (const auto& [id, enregistrement] : chunk) traite(id, enregistrement);
    lignes += static_cast<std::int64_t>(chunk.size());
    encore = chunk.size() == kLignesParLot;
  }
  return lignes;
}

std::int64_t plancherMariaDb(const std::string& serveur, const std::string& base,
                             const std::string& fichier, const std::string& table, double bas,
                             double haut) {
  Lien lien = connecteMariaDb(serveur, base);
  Requete insere = prepareMy(
      lien.get(), "INSERT INTO MVTS_OVAN(NOMTBL,IDDOUBLE,DT,OP) VALUES (?, ?, NOW(), 'T')");
  std::string nom = nomMvt(table);
  unsigned long longueurNom = nom.size();
  double id = 0;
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

void supprimeBaseMariaDb(const std::string& serveur, const std::string& base) {
  Lien lien = connecteMariaDb(serveur, "");
  executeMy(lien.get(), "DROP DATABASE IF EXISTS " + cite(base));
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
               " [NORMAL|FULL]\n"
               "        benchmark_plancher plancher|ensemble --mariadb SERVEUR BASE FICHIER_MVT"
               " TABLE BAS HAUT\n"
               "        benchmark_plancher supprime-base --mariadb SERVEUR BASE\n";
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
  } else if (args.size() == 8 && args[1] == "--mariadb" &&
             (args[0] == "plancher" || args[0] == "ensemble")) {
    const auto bas = text::parseNumber(args[6], '.');
    const auto haut = text::parseNumber(args[7], '.');
    if (bas && haut) {
      const std::string serveur(args[2]), base(args[3]), fichier(args[4]), table(args[5]);
      const std::int64_t n = args[0] == "plancher"
                                 ? plancherMariaDb(serveur, base, fichier, table, *bas, *haut)
                                 : ensembleMariaDb(serveur, base, fichier, table, *bas, *haut);
      std::cout << "lignes=" << n << "\n";
      statut = 0;
    } else {
      usage();
    }
  } else if (args.size() == 4 && args[0] == "supprime-base" && args[1] == "--mariadb") {
    supprimeBaseMariaDb(std::string(args[2]), std::string(args[3]));
    statut = 0;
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
