// The ODBC connection string of a base: the provider keywords of its
// description passed through in order, then UID and PWD from the user and
// the password. A value that could end its field early (";", braces,
// blanks at its ends) is braced, so that no value can add a keyword. Owned
// by the ODBC provider.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"

namespace regen::db::odbc {

struct ChaineConnexion {
  std::string texte;  // holds the password: never shown, logged or kept in an error
  // The password texts, as given and as written in `texte`, masked out of
  // the driver's messages.
  std::vector<std::string> secrets;
};

// Raises 3001 for a keyword ODBC cannot hold (empty, or with one of
// "[]{}(),;?*=!@") or a value holding a zero character. "Provider" (the
// middleware's keyword) is left out; so are UID and PWD, any case, when
// the parameters give the user or the password.
ChaineConnexion chaineConnexion(const ParamsConnexion& p);

// The value as written after "=": braced, with "}" doubled, when needed.
std::string valeurOdbc(std::string_view valeur);

}  // namespace regen::db::odbc
