// The open handle of an SQLite connection, shared by the connection and the
// cursors it opened, so that a cursor still being read keeps the handle alive
// after its connection is closed. Owned by the SQLite provider.
#pragma once

#include <memory>
#include <vector>

#include "db/provider.h"
#include "db/providers/sqlite/house_sql.h"

struct sqlite3;
struct sqlite3_stmt;

namespace regen::db::sqlite {

struct Lien {
  Lien(sqlite3* handle, std::shared_ptr<std::vector<ErreurProvider>> liste)
      : db(handle), erreurs(std::move(liste)) {}
  ~Lien();
  Lien(const Lien&) = delete;
  Lien& operator=(const Lien&) = delete;

  sqlite3* db;
  // The connection's error list; it outlives the handle.
  std::shared_ptr<std::vector<ErreurProvider>> erreurs;
  // Read by the house SQL functions registered on the handle.
  StyleMaison style;
  // The longest wait for a lock, read by the handle's busy handler.
  int attenteMaxMs = 0;
};

struct Finalise {
  void operator()(sqlite3_stmt* instruction) const;
};
using Instruction = std::unique_ptr<sqlite3_stmt, Finalise>;

}  // namespace regen::db::sqlite
