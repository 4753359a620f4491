// The user logged in to the product, as the lower layers read it: a base
// described without its own user and password connects with this user's
// name and password, and formulas read the user's name, identifier and
// level. The login fills it; until then nobody is logged in.
#pragma once

#include <cstdint>
#include <string>

namespace regen::db {

struct SessionUtilisateur {
  std::string nom;
  std::string motDePasse;
  bool connecte = false;
  double id = 0;            // 0: nobody; -1: to be looked up by name
  std::int16_t niveau = 0;  // the user's level on the opened volume
};

// The one record of the process.
inline SessionUtilisateur& sessionUtilisateur() {
  static SessionUtilisateur session;
  return session;
}

}  // namespace regen::db
