// A connection of the ODBC provider to a server base, through the driver
// that its connection string names. Statements outside a transaction are
// committed by the driver as they end (autocommit). Where the driver runs
// only a limited number of statements at once on a connection (SQL Server
// drivers: one), a statement that finds the connection busy with a cursor
// runs on another connection of the same base, as the middleware did;
// inside a transaction that would escape the transaction and is refused.
#pragma once

#include <sql.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"
#include "db/providers/odbc/factory.h"
#include "db/providers/odbc/lien.h"

namespace regen::db::odbc {

class ConnexionOdbc final : public Connexion {
 public:
  explicit ConnexionOdbc(OptionsOdbc options);

  std::string nomProvider() const override { return kSource; }
  void ouvre(const ParamsConnexion& p) override;
  void ferme() override;
  bool estOuverte() const override { return principal_ != nullptr; }

  std::int64_t execute(std::string_view sql) override;
  std::unique_ptr<Curseur> lit(std::string_view sql) override;
  std::unique_ptr<InstructionPreparee> prepare(std::string_view sql) override;

  void debutTransaction() override;
  void valideTransaction() override;
  void annuleTransaction() override;

  void delaiCommande(std::int32_t secondes) override;

  std::vector<InfoTable> tables() override;
  std::vector<InfoChamp> colonnes(std::string_view table) override;
  std::vector<InfoIndex> index(std::string_view table) override;

  const std::vector<ErreurProvider>& erreurs() const override { return diagnostic_->erreurs; }
  void effaceErreurs() override { diagnostic_->erreurs.clear(); }

 private:
  friend class InstructionPrepareeOdbc;

  struct NomTable {
    std::string catalogue;
    std::string schema;
    std::string nom;
    std::string type;
  };

  Lien& principal();
  // A connection that can take one more statement.
  std::shared_ptr<Lien> lienLibre();
  std::shared_ptr<Lien> nouveauLien(std::string_view chaine);
  struct Execution {
    std::shared_ptr<Lien> lien;
    Instruction instruction;
    SQLRETURN rc;
  };
  // Runs the statement on a free connection.
  Execution lance(std::string_view sql);
  void termineTransaction(SQLSMALLINT fin);
  // The catalog's tables whose name matches the search pattern (every table
  // when it is empty).
  std::vector<NomTable> listeTables(std::string_view motif);
  // The table of that name: its exact name first, else without regard to
  // case, also as "schema.name"; raises 3078 when there is none.
  NomTable trouveTable(std::string_view table);
  std::string nomCite(const NomTable& t) const;

  OptionsOdbc options_;
  std::shared_ptr<Diagnostic> diagnostic_;
  std::string chaine_;  // holds the password: never shown
  std::int32_t delaiConnexion_ = 15;
  std::int32_t delaiCommande_ = 30;
  std::shared_ptr<Lien> principal_;
  // Further connections for statements that find the main one busy; they
  // stay for reuse until the connection closes.
  std::vector<std::shared_ptr<Lien>> annexes_;
  std::int32_t instructionsMax_ = 0;  // 0: no limit
  bool enTransaction_ = false;
  std::string guillemet_;  // the driver's identifier quote, empty when it has none
};

}  // namespace regen::db::odbc
