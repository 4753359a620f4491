// One ODBC connection (its environment and connection handles), shared by the
// provider's connection and the cursors reading on it, so that a cursor still
// being read keeps its connection alive after the provider's connection is
// closed. Owned by the ODBC provider.
#pragma once

#include <sql.h>

#include <memory>

#include "db/providers/odbc/erreur.h"

namespace regen::db::odbc {

// The engine behind the driver where this program has a native provider for
// it: its columns are then typed as that provider types them, so that a
// table gives the same movements whichever way it is reached.
enum class Moteur { autre, sqlite, mariadb };

class Lien {
 public:
  explicit Lien(std::shared_ptr<Diagnostic> diagnostic);
  ~Lien();
  Lien(const Lien&) = delete;
  Lien& operator=(const Lien&) = delete;

  // REQUIRES: called once, before any other use of the link. Without
  // `typesDuMoteur` the engine is not looked for: it reads as another one.
  void connecte(std::string_view chaine, std::int32_t delaiConnexion, bool typesDuMoteur);

  SQLHDBC dbc() const { return dbc_; }
  Diagnostic& diagnostic() const { return *diagnostic_; }
  Moteur moteur() const { return moteur_; }

  // Cursors whose result is still open on this connection.
  int lecturesActives = 0;

 private:
  std::shared_ptr<Diagnostic> diagnostic_;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connecte_ = false;
  Moteur moteur_ = Moteur::autre;
};

struct LibereInstruction {
  void operator()(SQLHSTMT instruction) const;
};
using Instruction = std::unique_ptr<void, LibereInstruction>;

// A new statement handle on the link, with the command time-out (seconds,
// 0 = no limit).
Instruction nouvelleInstruction(Lien& lien, std::int32_t delaiCommande);

}  // namespace regen::db::odbc
