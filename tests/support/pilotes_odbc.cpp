/*
 * Finds the ODBC driver libraries for the end-to-end tests. A non-empty environment variable is
 * used first; otherwise a fixed list of library folders is searched in order.
 */
#include "support/pilotes_odbc.h"

#include <cstdlib>
#include <filesystem>

namespace regen::testing {

namespace {

std::string pilote(const char* variable, const char* fichier) {
  std::error_code ec;
  // A variable that is set but names no existing file gives an empty path; the folder search is
  // not tried.
  if (const char* v = std::getenv(variable); v != nullptr && *v != '\0') {
    return std::filesystem::exists(v, ec) ? v : "";
  }
  for (const std::filesystem::path dossier :
       {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc",
        "/usr/lib64", "/usr/local/lib"}) {
    // The error_code overload keeps exists() from throwing on an unreadable folder.
    if (std::filesystem::exists(dossier / fichier, ec)) return dossier / fichier;
  }
  return {};
}

}  // namespace

std::string piloteOdbcSqlite() { return pilote("REGEN_SQLITE_ODBC_DRIVER", "libsqlite3odbc.so"); }

std::string piloteOdbcMariaDb() { return pilote("REGEN_MARIADB_ODBC_DRIVER", "libmaodbc.so"); }

}  // namespace regen::testing
