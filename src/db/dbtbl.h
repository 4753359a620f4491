// DbTbl: the description of one table of a base: its ordered fields (DbFld),
// its indexes (DbIdx), the identifier that a movement records for a row, its
// movement flag and the product information bits. Descriptions belong to the
// table list of their DataBase (liste_tbl.cpp), which loads them from the
// catalog and the dictionary tables "$TBLOVAN$", "$FLDOVAN$", "$IDXOVAN$" and
// writes them back; a free description (no base) is built by a caller before
// DataBase::AddTbl creates the table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/dbfld.h"
#include "db/dbidx.h"

namespace regen::db {

// Bits of DbTbl::info().
namespace infotbl {
inline constexpr std::int32_t kCompteur = 1;
inline constexpr std::int32_t kIdtPossible = 2;
inline constexpr std::int32_t kInitialisee = 4;
inline constexpr std::int32_t kHorsDico = 0x10;  // description not kept in the dictionary
inline constexpr std::int32_t kSysteme = 0x40;   // product system table
inline constexpr std::int32_t kChange = 0x80;
inline constexpr std::int32_t kIdtPrimaire = 0x800;
}  // namespace infotbl

// The dictionary tables of every base.
inline constexpr std::string_view kTblOvan = "$TBLOVAN$";
inline constexpr std::string_view kFldOvan = "$FLDOVAN$";
inline constexpr std::string_view kIdxOvan = "$IDXOVAN$";
inline constexpr std::string_view kLocOvan = "$LOCOVAN$";

// Options of GetNoFld that report a missing field through the error module.
inline constexpr std::int32_t kOptionsSignaleFld = 0x25001E3;

class DbTbl {
 public:
  DbTbl() = default;
  DbTbl(const DbTbl&) = delete;
  DbTbl& operator=(const DbTbl&) = delete;
  ~DbTbl();

  // Names the table, attaches it to `db` (nullptr: a free description) and
  // marks the description initialised.
  void Init(DataBase* db, std::string_view nom, bool avecMvt = false, std::string_view owner = "");

  std::int32_t info() const { return info_; }
  const std::string& nom() const { return nom_; }
  // Trimmed and upper-cased; the dictionary tables are marked as such.
  void nom(std::string_view nom);
  DataBase* db() const { return db_; }
  const std::string& owner() const { return owner_; }
  void owner(std::string_view owner) { owner_ = owner; }

  bool AvecMvt() const { return avecMvt_; }
  // A change is written to "$TBLOVAN$" when the table belongs to a base.
  void AvecMvt(bool avecMvt);
  void initAvecMvt(bool avecMvt) { avecMvt_ = avecMvt; }

  // Product information.
  std::int32_t infoOvan() const { return infoOvan_; }
  void infoOvanChange(std::int32_t aMettre, std::int32_t aOter);
  bool estVLMModul(std::int32_t masque) const;
  const std::string& sousTables() const { return sousTables_; }
  void sousTables(std::string_view liste) { sousTables_ = liste; }

  int NbFld() const { return static_cast<int>(flds_.size()); }
  DbFld* ListeFld(int i) const;
  DbFld* ListeFld(std::string_view nom) const;
  // Position of a field by name (trimmed, any case) or -1; with options that
  // hold kOptionsSignaleFld bits a missing field sets errCourante to 61701
  // and goes through errPropage with those options.
  int GetNoFld(std::string_view nom, std::int32_t options = 0) const;
  // A position is answered as is when the options are 0 or it is in range.
  int GetNoFld(int no, std::int32_t options = 0) const;
  bool ExisteFld(std::string_view nom) const;

  int NbIdx() const { return static_cast<int>(idxs_.size()); }
  DbIdx* ListeIdx(int i) const;
  DbIdx* ListeIdx(std::string_view nom) const;
  bool ExisteIdx(std::string_view nom) const;
  // Position of the first index on exactly the fields of `champs` (";"
  // list, any case, senses ignored), or -1. Criteria: 1 primary, 2 unique.
  int trouveIdx(std::string_view champs, std::int32_t criteres = 0) const;

  // The identifier: the counter field's name, or the identifier fields'
  // names joined by `sep`; "" when the table has none.
  std::string idtS(std::string_view sep) const;
  int NbIdt() const { return static_cast<int>(idts_.size()); }
  // Position of the i-th identifier field, -1 out of range.
  int idtSInd(int i) const;
  std::vector<std::string> idtNoms() const;
  int noFldCpt() const { return noFldCpt_; }
  int noIdxIdt() const { return noIdxIdt_; }
  DbIdx* idxIdt() const { return ListeIdx(noIdxIdt_); }
  void initIdts(bool reset);

  // Sets and clears info bits; a change of the bits 1, 2 or 0x800, or setting
  // 0x80, marks the table and its base changed.
  void infoChange(std::int32_t aMettre, std::int32_t aOter);
  // Applies a change to every field and marks the table when one changed.
  void infoFldsChange(std::int32_t aMettre, std::int32_t aOter);

  // Adds a field (nothing when one of that name exists; `position` then
  // receives its position). On a table of a base the column is created and
  // its "$FLDOVAN$" row written.
  void AddFld(std::string_view nom, std::int32_t typ, std::int32_t lg, int& position,
              std::int32_t flags);
  void AddFld(std::string_view nom, std::int32_t typ, std::int32_t lg, std::int32_t flags = 0);
  // Adds an index (nothing when one of that name exists). On a table of a
  // base the index is created and its "$IDXOVAN$" row written; the identifier
  // is worked out again.
  void AddIdx(std::string_view nom, std::string_view champs, bool primary, bool unique,
              std::int32_t flags = 0);
  // Drops a field (and the indexes built on it) or an index.
  void SupFld(std::string_view nom);
  void SupIdx(std::string_view nom);
  // Moves a field of a free description to another position.
  void bougeFld(int de, int vers);

  // Write the dictionary rows of the description (updated, or inserted when
  // missing) when the table belongs to a base that has the dictionary and is
  // kept in it; the written field loses its change mark.
  void SauveTbl();
  void SauveFld(DbFld& fld);
  void SauveIdx(const DbIdx& idx);
  // The table's row, every field row and every index row; the change marks
  // of the table and its fields are cleared.
  void sauveDescription();
  // Whether the dictionary rows of this table are kept and can be written.
  bool ecritDico() const;

  bool PrivilegeOK(std::string_view privilege) const;

  // Used by the table list while loading and creating descriptions.
  void attache(DataBase* db) { db_ = db; }
  DbFld& ajouteFld(std::unique_ptr<DbFld> fld);
  DbIdx& ajouteIdx(std::unique_ptr<DbIdx> idx);
  void videIdx();
  // Sets the table's bits 1, 2 and 0x800 from its fields without marking it.
  void rassembleInfo();

 private:
  int cherchePosFld(std::string_view nom) const;
  void metsAJourLigne(const std::string& update, const std::string& insert);
  void marqueSiChange(const std::vector<std::int32_t>& avant);
  void renumerote();

  std::int32_t info_ = 0;
  std::int32_t infoOvan_ = 0;
  std::string sousTables_;
  std::string nom_;
  DataBase* db_ = nullptr;
  bool avecMvt_ = false;
  std::string owner_;
  std::vector<std::unique_ptr<DbFld>> flds_;
  std::vector<std::unique_ptr<DbIdx>> idxs_;
  std::int16_t noFldCpt_ = -1;
  std::int16_t noIdxIdt_ = -1;
  std::vector<std::int16_t> idts_;
  mutable std::int16_t dernierFld_ = -1;
};

// The statements that create a described table in a dialect: CREATE TABLE
// (with, on Access/Mobile held in SQLite, its primary key), then one
// statement per other index (per index on SQL Server, Oracle and MySQL).
// The identifier must be worked out before (NOT NULL of identifier fields).
std::vector<std::string> ddlCreeTable(std::int32_t dialecte, const DbTbl& tbl,
                                      const DataBase::StockageOracle& stockage = {});
// The statement that adds a field to an existing table.
std::string ddlAjoutChamp(std::int32_t dialecte, const DbTbl& tbl, const DbFld& fld);
// The table's name quoted for DDL, qualified by its owner on Oracle.
std::string nomTableDDL(std::int32_t dialecte, std::string_view table,
                        std::string_view proprietaire);
// A text literal: single quotes around, single quotes inside doubled.
std::string litteral(std::string_view texte);

// A free description of one of the dictionary tables (by name), with its
// fields and primary index, ready for DataBase::AddTbl.
std::unique_ptr<DbTbl> descriptionDico(std::string_view nom);

}  // namespace regen::db
