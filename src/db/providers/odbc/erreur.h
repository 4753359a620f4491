// Errors of the ODBC provider: the numbers callers test for a driver's
// diagnostics, and the one checking helper through which every ODBC call
// that can fail goes. A failure is kept in the connection's error list
// (replacing the errors of the previous failure), with every record of the
// driver, and raised as a RunError. No message ever holds a password.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"
#include "support/run_error.h"

namespace regen::db::odbc {

inline constexpr const char* kSource = "ODBC";

// The number callers test for one diagnostic record of a driver.
std::int32_t numeroErreur(std::string_view etat, std::int32_t natif, std::string_view message);

// What the links of one connection share for their failures: the error list
// and the secrets that are masked out of every message kept or raised, where
// they stand as a whole value (a password inside a word of the message, a
// short one above all, leaves the word as the driver wrote it).
struct Diagnostic {
  std::vector<ErreurProvider> erreurs;
  std::vector<std::string> secrets;

  std::string masque(std::string_view message) const;
};

// Keeps the error as the only one of the list and raises it.
[[noreturn]] void leve(Diagnostic& d, std::int32_t numero, std::string description,
                       std::string etat = "");

// Raises the diagnostics of `poignee` when `rc` is SQL_ERROR or
// SQL_INVALID_HANDLE, unless the first record's SQLSTATE is one of `toleres`
// (an optional feature the driver lacks); returns `rc` otherwise. The types
// are ODBC's SQLRETURN, SQLSMALLINT and SQLHANDLE, spelt out so that this
// header needs no ODBC header.
std::int16_t verifie(std::int16_t rc, std::int16_t typePoignee, void* poignee, Diagnostic& d,
                     std::span<const std::string_view> toleres = {});

}  // namespace regen::db::odbc
