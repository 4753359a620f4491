// Reading of a statement's rows by the SQLite provider: one row at a time with
// sqlite3_step, the values typed from the columns' declared types.
#pragma once

#include <memory>
#include <vector>

#include "db/provider.h"
#include "db/providers/sqlite/lien.h"

namespace regen::db::sqlite {

class CurseurSqlite final : public Curseur {
 public:
  CurseurSqlite(std::shared_ptr<Lien> lien, Instruction instruction);

  const std::vector<InfoChamp>& champs() const override { return champs_; }
  bool suivant() override;
  const Valeur& valeur(std::size_t colonne) const override;

 private:
  void litLigne();

  std::shared_ptr<Lien> lien_;
  Instruction instruction_;
  std::vector<InfoChamp> champs_;
  // Columns without declared type: each value is typed by its storage class,
  // and the field takes the type of the first non-null one.
  std::vector<bool> typeLibre_;
  std::vector<Valeur> ligne_;
  bool fini_ = false;
};

}  // namespace regen::db::sqlite
