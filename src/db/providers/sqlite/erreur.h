// Errors of the SQLite provider: the numbers callers test for SQLite's result
// codes, and the one checking helper through which every library call that
// can fail goes. A failure is kept in the connection's error list (replacing
// the errors of the previous failure) and raised as a RunError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"
#include "support/run_error.h"

struct sqlite3;

namespace regen::db::sqlite {

inline constexpr const char* kSource = "SQLite";

// The number callers test for an (extended) SQLite result code and its message.
std::int32_t numeroErreur(int codeEtendu, std::string_view message);

// Keeps the error as the only one of `erreurs` and raises it.
[[noreturn]] void leve(std::vector<ErreurProvider>& erreurs, std::int32_t numero, int natif,
                       std::string description);

// Raises the connection's error when `rc` is a failure (anything but
// SQLITE_OK, SQLITE_ROW and SQLITE_DONE); returns `rc` otherwise. `db` may
// be null when no handle exists yet.
int verifie(sqlite3* db, int rc, std::vector<ErreurProvider>& erreurs);

}  // namespace regen::db::sqlite
