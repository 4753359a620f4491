// The movements of a table written by chunks of rows (`lot=N`): the records
// of a chunk are built in memory and appended to the movement file with one
// write under one lock, then its MVTS_OVAN rows are inserted in one
// transaction and committed. The file is written first and its lock released
// before the commit, so that after a crash the file holds the record of every
// committed row and at most one chunk of records more, and other writers of
// the file wait for one write at most. Owned by the generation, for one table.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/recordset.h"

namespace regen {

// `lot` given alone, and the largest chunk a command line may ask for.
inline constexpr std::int32_t kLotDefaut = 1000;
inline constexpr std::int32_t kLotMax = 100000;
// A chunk of long rows is written before it reaches its rows: memory stays
// bounded whatever the table holds.
inline constexpr std::size_t kOctetsParLot = std::size_t{8} * 1024 * 1024;

class LotMvt {
 public:
  // Called after each chunk's commit: every row given so far has its
  // movements (a resumed run starts after the last of them).
  using Validation = std::function<void()>;

  // REQUIRES: 1 <= taille.
  explicit LotMvt(std::int32_t taille, Validation apresValidation = {});
  LotMvt(const LotMvt&) = delete;
  LotMvt& operator=(const LotMvt&) = delete;

  // The movement of the current row of `rs`, for table `nom` (its
  // 8-character movement name): its record when the table is movementable,
  // its MVTS_OVAN row when the base has the table, as mvtLigneAjout writes
  // them. A full chunk is written at once. Raises, before anything of the row
  // is kept, what the record refuses.
  void ajoute(std::string_view nom, const db::Recordset& rs);

  // Writes the chunk in hand, if any; the caller calls it after the last row
  // and before it stops on an abandon. Raises the writers' errors; the chunk
  // is then dropped, its rows having no MVTS_OVAN row.
  void vide();

  // Rows kept and not written yet.
  std::size_t enAttente() const { return nbLignes_; }

 private:
  std::size_t taille_;
  Validation apresValidation_;
  std::string nom_;
  // Whether the table of that name is movementable, looked up once per name.
  std::optional<std::string> nomConnu_;
  bool mouvementable_ = false;
  std::string enregistrements_;
  std::int64_t nbEnregistrements_ = 0;
  std::vector<double> identifiants_;
  std::size_t nbLignes_ = 0;
};

}  // namespace regen
