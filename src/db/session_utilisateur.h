// The user logged in to the product, as the connection layer reads it: a
// base described without its own user and password connects with this user's
// name and password. The login fills it; until then nobody is logged in.
#pragma once

#include <string>

namespace regen::db {

struct SessionUtilisateur {
  std::string nom;
  std::string motDePasse;
  bool connecte = false;
};

// The one record of the process.
inline SessionUtilisateur& sessionUtilisateur() {
  static SessionUtilisateur session;
  return session;
}

}  // namespace regen::db
