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

namespace regen::db::mariadb {

inline constexpr const char* kSource = "MariaDB";

// Numbers of the provider's own failures, in the Access engine's numbering.
namespace errmariadb {
inline constexpr std::int32_t kMemoire = 7;
inline constexpr std::int32_t kArgumentInvalide = 3001;
inline constexpr std::int32_t kConnexionFermee = 3704;
inline constexpr std::int32_t kElementIntrouvable = 3265;
inline constexpr std::int32_t kTableIntrouvable = 3078;
inline constexpr std::int32_t kEchecProvider = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t kDelaiDepasse = static_cast<std::int32_t>(0x80040E31u);
}  // namespace errmariadb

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
