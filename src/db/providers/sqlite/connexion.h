// A connection of the SQLite provider to a file base. It runs the house SQL
// (house_sql.h), opens a base in WAL mode with synchronous NORMAL unless the
// parameters ask otherwise, and refuses a text holding more than one
// statement.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"
#include "db/providers/sqlite/lien.h"

namespace regen::db::sqlite {

class ConnexionSqlite final : public Connexion {
 public:
  ConnexionSqlite();

  std::string nomProvider() const override { return "SQLite"; }
  void ouvre(const ParamsConnexion& p) override;
  void ferme() override { lien_.reset(); }
  bool estOuverte() const override { return lien_ != nullptr; }

  std::int64_t execute(std::string_view sql) override;
  std::unique_ptr<Curseur> lit(std::string_view sql) override;
  std::unique_ptr<InstructionPreparee> prepare(std::string_view sql) override;

  void debutTransaction() override;
  void valideTransaction() override;
  void annuleTransaction() override;

  // Without an open base it does nothing: the opening takes its own time-out.
  void delaiCommande(std::int32_t secondes) override;

  std::vector<InfoTable> tables() override;
  std::vector<InfoChamp> colonnes(std::string_view table) override;
  std::vector<InfoIndex> index(std::string_view table) override;

  const std::vector<ErreurProvider>& erreurs() const override { return *erreurs_; }
  void effaceErreurs() override { erreurs_->clear(); }

 private:
  Lien& lien();
  // One statement of the house SQL, rewritten for SQLite.
  Instruction prepareMaison(std::string_view sql);
  // One statement written for SQLite itself, with its text parameters bound.
  Instruction prepareInterne(std::string_view sql, const std::vector<std::string>& parametres);
  void executeInterne(std::string_view sql);
  // The schema ("main" or an attached base) that holds the table; raises
  // when none does.
  std::string schemaDe(std::string_view table, std::string& nomExact);
  // Gives every base of the connection, attached ones included, the journal
  // mode and synchronous level of the settings (an attached base would
  // otherwise flush at every commit, SQLite's default).
  void appliqueModes();

  std::shared_ptr<std::vector<ErreurProvider>> erreurs_;
  std::shared_ptr<Lien> lien_;
  std::string journal_;    // checked journal mode
  std::string synchrone_;  // checked synchronous level
};

}  // namespace regen::db::sqlite
