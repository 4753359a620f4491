// A connection of the MariaDB provider to a database of a MariaDB or MySQL
// server. The provider keywords of the description name the server ("Server"
// or "Data Source", "Port", "Socket") and the database ("Database"). The
// session speaks utf8mb4, autocommits each statement, and takes SQL as the
// house style writes it: strings in double quotes, quotes doubled inside, no
// backslash escapes. Reading a statement's rows leaves the connection free
// for other statements (curseur.h), so that each movement written while a
// table is read is committed at once on the same connection. A wait for the
// server ends at the user's abandon (attente.h), which leaves the connection
// closed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"
#include "db/providers/mariadb/lien.h"

namespace regen::db::mariadb {

class CurseurMariadb;

class ConnexionMariadb final : public Connexion {
 public:
  ConnexionMariadb();

  std::string nomProvider() const override { return "MariaDB"; }
  void ouvre(const ParamsConnexion& p) override;
  void ferme() override { lien_.reset(); }
  bool estOuverte() const override { return lien_ != nullptr && !lien_->coupe; }

  std::int64_t execute(std::string_view sql) override;
  std::unique_ptr<Curseur> lit(std::string_view sql) override;
  std::unique_ptr<InstructionPreparee> prepare(std::string_view sql) override;

  void debutTransaction() override;
  void valideTransaction() override;
  void annuleTransaction() override;

  // The command time-out is the server's limit on each statement.
  void delaiCommande(std::int32_t secondes) override;

  std::vector<InfoTable> tables() override;
  std::vector<InfoChamp> colonnes(std::string_view table) override;
  std::vector<InfoIndex> index(std::string_view table) override;

  const std::vector<ErreurProvider>& erreurs() const override { return *erreurs_; }
  void effaceErreurs() override { erreurs_->clear(); }

 private:
  Lien& lien();
  // Prepares and runs one statement with its text parameters bound; its rows
  // are read from a cursor of the server, or into memory with `enMemoire`.
  std::unique_ptr<CurseurMariadb> ouvreCurseur(std::string_view sql,
                                               const std::vector<std::string>& parametres,
                                               bool enMemoire);
  // Every row of a catalog query.
  std::vector<std::vector<Valeur>> requete(std::string_view sql,
                                           const std::vector<std::string>& parametres);

  std::shared_ptr<std::vector<ErreurProvider>> erreurs_;
  std::shared_ptr<Lien> lien_;
  bool serveurMysql_ = false;  // a MySQL server rather than a MariaDB one
};

}  // namespace regen::db::mariadb
