/*
 * Resolves the MariaDB test server once per process and tells tests whether it can be used.
 * serveurMariaDb reads the env file named by REGEN_MARIADB_ENV into a function-local static.
 * absenceServeurMariaDb builds its reason once on top of that, trying a real connection only when
 * the parameters are complete. paramsMariaDb and baseMariaDbNeuve derive connection parameters and
 * a separate database from the same shared values.
 */
#include "support/serveur_mariadb.h"

#include <cstdlib>

#include "db/provider.h"
#include "db/ssql.h"
#include "support/run_error.h"

namespace regen::testing {

// Only the exact text "true" counts; "1" or "TRUE" leave sousCI false.
bool sousCI() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

const ServeurMariaDb& serveurMariaDb() {
  // The static is built on first use only. A RunError while reading leaves every field empty,
  // which absenceServeurMariaDb then reads as "no server". An unset variable passes the empty
  // path.
  static const ServeurMariaDb serveur = [] {
    const char* fichier = std::getenv("REGEN_MARIADB_ENV");
    ServeurMariaDb s;
    try {
      s = installation::litServeurMariaDb(fichier != nullptr ? fichier : "");
    } catch (const RunError&) {
      // A missing env file is told by absenceServeurMariaDb.
    }
    return s;
  }();
  return serveur;
}

const std::string& absenceServeurMariaDb() {
  static const std::string absence = [] {
    const ServeurMariaDb& s = serveurMariaDb();
    const char* fichier = std::getenv("REGEN_MARIADB_ENV");
    std::string pourquoi;
    // A usable server needs a user, a database and a way to reach it (port or socket); only then
    // is one connection tried, and its error text becomes the reason.
    if (s.utilisateur.empty() || s.base.empty() || (s.port.empty() && s.socket.empty())) {
      pourquoi =
          "no MariaDB test server: start one with `export REGEN_MARIADB_ENV=$(tools/"
          "mariadb-test-server.sh start)`";
      if (fichier != nullptr && *fichier != '\0') {
        pourquoi += " (" + std::string(fichier) + " gives no port, socket, user or database)";
      }
    } else {
      try {
        db::creeConnexion("mariadb")->ouvre(paramsMariaDb(s));
      } catch (const RunError& e) {
        pourquoi = "the MariaDB test server does not answer: " + e.description();
      }
    }
    return pourquoi;
  }();
  return absence;
}

db::ParamsConnexion paramsMariaDb(const ServeurMariaDb& s) {
  db::ParamsConnexion p;
  p.dialecte = db::dialecte::kMySql;
  p.base = s.base;
  p.utilisateur = s.utilisateur;
  p.motDePasse = s.motDePasse;
  // When both are given, the port wins and the socket is ignored.
  if (!s.port.empty()) {
    p.motsCles = {{"Server", s.hote}, {"Port", s.port}};
  } else {
    p.motsCles = {{"Socket", s.socket}};
  }
  p.delaiConnexion = 5;
  return p;
}

// A copy of the shared parameters: only the database name and the create and drop flags change, so
// each call gives another database on the same server.
ServeurMariaDb baseMariaDbNeuve() {
  ServeurMariaDb s = serveurMariaDb();
  s.base = installation::nomBaseUnique("regen_t");
  s.creeBase = true;
  s.supprimeALaFin = true;
  return s;
}

}  // namespace regen::testing
