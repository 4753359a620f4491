// DbIdx: the description of one index of a table (DbTbl): its name, its
// primary and unique flags and its ordered fields with their sense. Owned by
// its table; the index DDL of every dialect lives here too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace regen::db {

class DbTbl;

// Flags of DbIdx::Init.
namespace optidx {
inline constexpr std::int32_t kSauteAbsent = 0x200;         // a missing field is left out
inline constexpr std::int32_t kVerifieChamps = 0x08000000;  // every field must exist
}  // namespace optidx

// Sense of an index field.
inline constexpr int kCroissant = 1;
inline constexpr int kDecroissant = 2;

class DbIdx {
 public:
  // `champs` is a ";"-separated list, a name prefixed by "-" descending, by
  // "+" or nothing ascending. With kVerifieChamps a field missing from the
  // table sets errCourante to 61701 "Le champ <name> n'existe pas" and
  // answers false (unless kSauteAbsent, which drops the field).
  bool Init(DbTbl* table, std::string_view nom, std::string_view champs, bool primary, bool unique,
            std::int32_t flags = 0);

  const std::string& nom() const { return nom_; }
  // Primary only when also unique.
  bool Primary() const { return primary_; }
  bool Unique() const { return unique_; }
  int NbFld() const { return static_cast<int>(champs_.size()); }
  // The i-th field name (lower case) and sense; "" and 0 out of range.
  std::string NomFld(int i) const;
  int SensFld(int i) const;
  // "a;-b": names separated by ";", a descending one prefixed by "-".
  std::string SFld() const;
  // Position of a field name (any case) or -1.
  int trouveFld(std::string_view nom) const;
  DbTbl* table() const { return table_; }

 private:
  struct Champ {
    std::string nom;
    int sens = kCroissant;
  };
  std::string nom_;
  bool primary_ = false;
  bool unique_ = false;
  std::vector<Champ> champs_;
  DbTbl* table_ = nullptr;
};

// The statement that creates the index on an existing table (SQL Server,
// Oracle and MySQL; on Access/Mobile, held in SQLite, a primary key is
// declared by CREATE TABLE and this gives a unique index). Names quoted with
// the dialect's quotes; `table` is the table name, `proprietaire` its Oracle
// owner ("" none).
std::string ddlCreeIndex(std::int32_t dialecte, std::string_view table,
                         std::string_view proprietaire, const DbIdx& idx);
// The name an index has in the base: on SQLite index names belong to the
// whole file, so they are made unique by the table name ("T.NOM"); elsewhere
// the index's own name.
std::string nomIdxPhysique(std::int32_t dialecte, std::string_view table, std::string_view nom);
// The description name of an index read from the base (the inverse).
std::string nomIdxDescription(std::int32_t dialecte, std::string_view table,
                              std::string_view nomPhysique);

}  // namespace regen::db
