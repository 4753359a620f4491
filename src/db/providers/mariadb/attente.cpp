#include "db/providers/mariadb/attente.h"

#include <mysql.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "db/providers/mariadb/erreur.h"
#include "support/progression.h"
#include "support/run_error.h"

namespace regen::db::mariadb {

namespace {

using Horloge = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks at the interrupt key.
constexpr milliseconds kPas{50};
// After the interrupt, the time left to a call before it is given up: a
// statement that waits for no lock answers well within it, so the row in
// progress still finishes.
constexpr milliseconds kGrace{250};
// A server that has not answered for this long is said to be waited for (a
// lock, most often): the user sees why the run stands still.
constexpr milliseconds kAttenteDite{1000};
constexpr milliseconds kRedite{500};

short evenementsPoll(int statut) {
  short e = 0;
  if ((statut & MYSQL_WAIT_READ) != 0) e |= POLLIN;
  if ((statut & MYSQL_WAIT_WRITE) != 0) e |= POLLOUT;
  if ((statut & MYSQL_WAIT_EXCEPT) != 0) e |= POLLPRI;
  return e;
}

int evenementsMysql(short revents, int statut) {
  // A closed or failed socket is handed to the library as what it waited
  // for: its read or write then fails with the connection's own error.
  if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
    return statut & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
  int e = 0;
  if ((revents & POLLIN) != 0) e |= MYSQL_WAIT_READ;
  if ((revents & POLLOUT) != 0) e |= MYSQL_WAIT_WRITE;
  if ((revents & POLLPRI) != 0) e |= MYSQL_WAIT_EXCEPT;
  return e;
}

[[noreturn]] void abandonne(Lien& lien) {
  mariadb_cancel(lien.db);
  lien.coupe = true;
  leve(lien, errnum::kAbandon, 0, "", "Abandon par l'utilisateur");
}

}  // namespace

void attend(Lien& lien, const std::function<int()>& debut, const std::function<int(int)>& suite) {
  if (lien.coupe)
    leve(lien, errnum::kObjetFerme, 0, "", "La connexion à la base est coupée depuis un abandon");
  std::optional<Horloge::time_point> abandon;
  const Horloge::time_point depart = Horloge::now();
  Horloge::time_point prochaineFois = depart + kAttenteDite;
  int statut = debut();
  while (statut != 0) {
    std::optional<Horloge::time_point> limite;
    if ((statut & MYSQL_WAIT_TIMEOUT) != 0)
      limite = Horloge::now() + milliseconds(mysql_get_timeout_value_ms(lien.db));
    pollfd p{static_cast<int>(mysql_get_socket(lien.db)), evenementsPoll(statut), 0};
    int prets = 0;
    while (prets == 0) {
      const Horloge::time_point maintenant = Horloge::now();
      if (!abandon && attenteInterrompue()) abandon = maintenant + kGrace;
      if (abandon && maintenant >= *abandon) abandonne(lien);
      if (maintenant >= prochaineFois) {
        prochaineFois = maintenant + kRedite;
        const char* hote = mysql_get_host_info(lien.db);
        signaleAttente(
            std::string("la réponse du serveur MariaDB ") + (hote != nullptr ? hote : ""),
            maintenant - depart);
      }
      if (limite && maintenant >= *limite) {
        prets = MYSQL_WAIT_TIMEOUT;
      } else {
        milliseconds pas = kPas;
        if (limite) pas = std::min(pas, std::chrono::ceil<milliseconds>(*limite - maintenant));
        const int n = ::poll(&p, 1, static_cast<int>(pas.count()));
        if (n > 0) {
          prets = evenementsMysql(p.revents, statut);
        } else if (n < 0 && errno != EINTR) {
          leve(lien, errnum::kEchecProvider, 0, "",
               std::string("Attente du serveur impossible : ") + std::strerror(errno));
        }
      }
    }
    statut = suite(prets);
  }
}

}  // namespace regen::db::mariadb
