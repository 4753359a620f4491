// The open handle of a MariaDB connection, shared by the connection and the
// cursors it opened, so that a cursor still being read keeps the handle alive
// after its connection is closed. Owned by the MariaDB provider.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/provider.h"

struct st_mysql;
struct st_mysql_stmt;

namespace regen::db::mariadb {

struct Lien {
  Lien(st_mysql* handle, std::shared_ptr<std::vector<ErreurProvider>> liste, std::string secret)
      : db(handle), erreurs(std::move(liste)), motDePasse(std::move(secret)) {}
  ~Lien();
  Lien(const Lien&) = delete;
  Lien& operator=(const Lien&) = delete;

  st_mysql* db;
  // The connection's error list; it outlives the handle.
  std::shared_ptr<std::vector<ErreurProvider>> erreurs;
  // Kept only to mask it where the server quotes it as a whole value.
  std::string motDePasse;
  // A call given up midway (the user's abandon) leaves the link cut: the
  // server may still be answering it, so nothing else may be sent.
  bool coupe = false;
};

struct FermeInstruction {
  void operator()(st_mysql_stmt* instruction) const;
};
using Instruction = std::unique_ptr<st_mysql_stmt, FermeInstruction>;

}  // namespace regen::db::mariadb
