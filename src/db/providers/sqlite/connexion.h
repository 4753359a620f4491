// A connection of the SQLite provider to a file base. It runs the house SQL
// (house_sql.h), opens a base in WAL mode with synchronous NORMAL unless the
// parameters ask otherwise, and refuses a text holding more than one
// statement. Names are found without regard to case over the letters of
// Windows-1252, as the Access engine finds them, though SQLite folds ASCII
// only; texts compare the same way (collation.h).
#pragma once

#include <map>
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
  void ferme() override {
    lien_.reset();
    signatureNoms_.clear();
  }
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
  std::string fichierDeTable(std::string_view table) override;
  std::vector<InfoChamp> colonnes(std::string_view table) override;
  std::vector<InfoIndex> index(std::string_view table) override;
  // The row's own number under a name that no column takes (rowid, _rowid_,
  // oid, or the INTEGER PRIMARY KEY that stands for it); the primary key of a
  // WITHOUT ROWID table. None for a view, a virtual table, or a table whose
  // columns take every name of its rowid and that has no alias for it.
  std::vector<std::string> cleLigne(std::string_view table) override;

  const std::vector<ErreurProvider>& erreurs() const override { return *erreurs_; }
  void effaceErreurs() override { erreurs_->clear(); }

 private:
  Lien& lien();
  // One statement of the house SQL, rewritten for SQLite.
  Instruction prepareMaison(std::string_view sql);
  // The names of the connection's bases that hold a character beyond ASCII
  // (tables, views, indexes, fields), by their upper-cased form, read at the
  // schemas' `signature`.
  void chargeNoms(std::string signature);
  // The schema version of every base of the connection: it changes with any
  // name, whoever changed it.
  std::string signatureSchemas();
  // "main", the attached bases, and "temp" when asked.
  std::vector<std::string> schemas(bool avecTemp);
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

  // Read when a statement first needs them, and again once the schemas have
  // changed; empty signature: not read.
  std::map<std::string, std::vector<NomConnu>, std::less<>> noms_;
  std::string signatureNoms_;
  std::shared_ptr<std::vector<ErreurProvider>> erreurs_;
  std::shared_ptr<Lien> lien_;
  std::string journal_;    // checked journal mode
  std::string synchrone_;  // checked synchronous level
};

}  // namespace regen::db::sqlite
