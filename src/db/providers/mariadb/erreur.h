// Errors of the MariaDB provider: the numbers callers test for the server's
// and the client library's error codes, and the one checking helper through
// which every library call that can fail goes. A failure is kept in the
// connection's error list (replacing the errors of the previous failure) and
// raised as a RunError; the connection's password, where the server quotes it
// as a whole value, is masked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/providers/mariadb/lien.h"
#include "support/run_error.h"

namespace regen::db::mariadb {

inline constexpr const char* kSource = "MariaDB";

// The number callers test for a server or client error code.
std::int32_t numeroErreur(unsigned int natif);

// Keeps the error as the only one of the connection's list and raises it.
[[noreturn]] void leve(const Lien& lien, std::int32_t numero, unsigned int natif, std::string etat,
                       std::string description);

// Where a failed call leaves its error: the connection, or one of its
// prepared statements.
struct Origine {
  st_mysql* db = nullptr;
  st_mysql_stmt* instruction = nullptr;
};

// Raises the error that `origine` holds when `echec` is true.
void verifie(bool echec, Origine origine, const Lien& lien);

}  // namespace regen::db::mariadb
