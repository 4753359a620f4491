// Reading of a statement's rows by the MariaDB provider, through a prepared
// statement: either from a read-only cursor that the server keeps, fetched by
// chunks, so that the connection stays free for other statements while the
// rows are read; or, for the catalog's small results, read into memory at
// once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "db/provider.h"
#include "db/providers/mariadb/lien.h"

namespace regen::db::mariadb {

class CurseurMariadb final : public Curseur {
 public:
  // Runs the prepared `instruction`. With `enMemoire` its rows are read at
  // once; otherwise it was set to open a read-only cursor of the server.
  CurseurMariadb(std::shared_ptr<Lien> lien, Instruction instruction, bool enMemoire);
  ~CurseurMariadb() override;

  const std::vector<InfoChamp>& champs() const override { return champs_; }
  bool suivant() override;
  const Valeur& valeur(std::size_t colonne) const override;

 private:
  struct Tampons;

  void lieColonnes();
  void completeTronquees();
  // Sets the rows of the next fetch of a server cursor for rows of that size.
  void ajusteLot(std::uint64_t octetsLigne);
  void litLigne();

  std::shared_ptr<Lien> lien_;
  Instruction instruction_;
  std::vector<InfoChamp> champs_;
  std::unique_ptr<Tampons> tampons_;
  std::vector<Valeur> ligne_;
  bool fini_ = false;
};

}  // namespace regen::db::mariadb
