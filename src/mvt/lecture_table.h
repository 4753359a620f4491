// The reading of the rows that the statement of a table's selection picks,
// for the add-movement generation (generation.h): every row of the statement
// exactly once, in its order, at the same cost per row however long the
// table, with the memory and the base's write-ahead log bounded while the
// movements are written between two rows. doc/lecture-table.md tells how and
// why. Owned by the generation, for one table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/recordset.h"

namespace regen {

// A chunk of a base read by chunks holds at most this many rows (fewer when
// they are long).
inline constexpr std::int32_t kLignesParLot = 1000;

// Whether a long reading of this base must be cut into chunks: an SQLite
// reading left open keeps the write-ahead log from being reset while the
// movements are written, and a second connection would make every
// checkpoint rescan it. The other providers read on while the connection
// writes (a server cursor, a second connection).
bool lectureParLots(const db::DataBase& base);

// The key that a reading by chunks keeps for each row of `table`: its
// columns, as expressions for the select list of a statement over the table.
// None when the base is not read by chunks, or the table has no key that
// names one row whatever its columns hold (a view): such a table is read in
// one forward reading.
std::vector<std::string> cleLigne(db::DataBase& base, std::string_view table);

class LectureTable {
 public:
  // Reads `sql`, the statement of the selection of `table` (in identifier
  // order). When `cle` (cleLigne(table)) is not empty, `sqlCles` is the same
  // statement with the columns of `cle` as its only columns: the keys are
  // kept first, in that order, then the rows are read by chunks of those
  // keys; otherwise it is not used. Provider errors are raised.
  LectureTable(db::DataBase& base, std::string_view table, std::string sql,
               std::vector<std::string> cle, std::string_view sqlCles);
  ~LectureTable();
  LectureTable(const LectureTable&) = delete;
  LectureTable& operator=(const LectureTable&) = delete;

  // Stands on the next row, the first one at the first call; false when
  // every row has been read.
  bool suivante();
  // The current row, in a read-only record set: a chunk held whole when the
  // base is read by chunks, a forward-only reading otherwise.
  // REQUIRES: the last suivante() answered true.
  db::Recordset& ligne() { return *rs_; }

 private:
  void ouvreLot();

  db::DataBase& base_;
  std::string table_;
  std::string sql_;
  std::vector<std::string> cle_;
  bool parLots_ = false;
  std::unique_ptr<db::Recordset> rs_;
  std::int64_t nbCles_ = 0;     // keys kept, by chunks
  std::int64_t rangLu_ = 0;     // rank of the last key whose chunk was opened
  std::int64_t largeur_ = 0;    // keys of the last chunk
  std::uint64_t ligneMax_ = 0;  // bytes of the longest row met
};

}  // namespace regen
