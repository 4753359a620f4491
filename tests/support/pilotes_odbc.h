// The ODBC drivers of the end-to-end tests: the SQLite driver (Debian:
// libsqliteodbc) and the MariaDB driver (odbc-mariadb), found where Debian
// puts them or named by REGEN_SQLITE_ODBC_DRIVER and REGEN_MARIADB_ODBC_DRIVER.
#pragma once

#include <string>

namespace regen::testing {

// The driver library's path; empty when it is not installed.
std::string piloteOdbcSqlite();
std::string piloteOdbcMariaDb();

}  // namespace regen::testing
