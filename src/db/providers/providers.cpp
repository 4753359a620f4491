// The providers built into the program. Each registers under the name that
// descriptions give ("Provider=sqlite"...) when the program starts; the
// build keeps this file in every program that links the database layer's
// providers, although nothing calls into it.
#include "db/provider.h"
#include "db/providers/mariadb/factory.h"
#include "db/providers/odbc/factory.h"
#include "db/providers/sqlite/factory.h"

namespace regen::db {

namespace {

[[maybe_unused]] const bool kProvidersEnregistres = [] {
  enregistreProvider("sqlite", sqlite::fabrique());
  enregistreProvider("mariadb", mariadb::fabrique());
  enregistreProvider("odbc", odbc::fabrique());
  return true;
}();

}  // namespace

}  // namespace regen::db
