// DbFld: the description of one field of a table (DbTbl): its name, its
// normalised ADO type and length, its counter and identifier bits, and the
// product's display and input attributes kept in "$FLDOVAN$". Owned by its
// table; the field-level DDL of every dialect lives here too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/types_ado.h"

namespace regen::db {

class DbTbl;

// Bits of DbFld::info.
namespace infofld {
inline constexpr std::int32_t kCompteur = 1;     // auto-increment counter
inline constexpr std::int32_t kIdtPossible = 2;  // numeric type fit for an identifier
inline constexpr std::int32_t kRevoitIdt =
    4;  // on field 0: the table works out its identifier again
inline constexpr std::int32_t kChange = 0x80;          // description to save
inline constexpr std::int32_t kIdtPrimaire = 0x800;    // member of a primary-key identifier
inline constexpr std::int32_t kIdentifiant = 0x10000;  // member of the table's identifier
// The bits kept in the dictionary ("IDT") whose change marks the description.
inline constexpr std::int32_t kSauves = kCompteur | kIdtPossible | kIdtPrimaire;
}  // namespace infofld

// The ADO type a field description stores for a type given at creation
// (`lg` decides between wide varchar and long text).
std::int32_t normaliseTyp(std::int32_t typ, std::int32_t lg);
// True for the types whose length a description keeps (5, 130, 202).
bool typAvecLongueur(std::int32_t typ);
// 2 when a field of this type and length may hold a row identifier in the
// dialect, otherwise 0.
std::int32_t isIdtSD(std::int32_t dialecte, std::int32_t typ, std::int32_t lg);

// A name between the dialect's quotes, a closing quote inside it doubled
// (Access, SQL Server and Mobile "[" "]", Oracle double quotes, MySQL
// backquotes).
std::string nomDDL(std::int32_t dialecte, std::string_view nom);

class DbFld {
 public:
  std::int32_t info = 0;  // infofld bits

  // A field of `table` (nullptr for a free description) at position `no`;
  // the type is normalised, the name trimmed and lower-cased, and `flags`
  // become the first `info` bits (kCompteur also makes it a counter).
  void Init(DbTbl* table, std::string_view nom, std::int32_t typ, std::int32_t lg, int no,
            std::int32_t flags = 0);

  const std::string& nom() const { return nom_; }
  void nom(std::string_view nom);
  std::int32_t typ() const { return typ_; }
  // Sets the type as given; the length is kept only for the types that hold one.
  void typ(std::int32_t typ, std::int32_t lg);
  std::int16_t Lg() const { return lg_; }
  void Lg(std::int32_t lg);
  bool EstCpt() const { return estCpt_; }
  void EstCpt(bool estCpt) { estCpt_ = estCpt; }
  DbTbl* table() const { return table_; }
  int No() const { return no_; }
  void No(int no) { no_ = static_cast<std::int16_t>(no); }
  const std::string& fmt() const { return fmt_; }
  void fmt(std::string_view fmt) { fmt_ = fmt; }
  const std::string& Ini() const { return ini_; }
  void Ini(std::string_view ini) { ini_ = ini; }
  bool Obg() const { return obg_; }
  // A change is written to "$FLDOVAN$" when the table belongs to a base.
  void Obg(bool obg);
  // Sets the value without writing it (loading from the dictionary).
  void initObg(bool obg) { obg_ = obg; }

  std::int32_t LgSais() const;
  std::int32_t LgAffMax() const;
  bool estNumerique() const { return ado::estNumerique(typ_); }
  bool estText() const { return ado::estTexte(typ_); }
  std::int32_t typPourVue() const;
  // 3 turns the field into a double of length 15 (the identifier form);
  // other values change nothing.
  void typToIdt(std::int32_t valeur);
  bool estIdentifiant() const { return (info & infofld::kIdentifiant) != 0; }

  // Sets and clears `info` bits; a change of the kSauves bits marks the field
  // (kChange) and answers 128, otherwise 0. Bit kRevoitIdt asked of the first
  // field of a table makes the table work out its identifier again.
  std::int32_t infoChange(std::int32_t aMettre, std::int32_t aOter);

 private:
  std::string nom_;
  std::int32_t typ_ = 0;
  std::int16_t lg_ = 0;
  bool estCpt_ = false;
  DbTbl* table_ = nullptr;
  std::int16_t no_ = 0;
  std::string fmt_;
  std::string ini_;
  bool obg_ = false;
};

// The type part of a field definition in a dialect (" SMALLINT",
// " NVARCHAR(30)", ...), with its leading blank. Raises error 1 with the
// dialect's message for a type it cannot create. SQL Server Mobile has none.
std::string typeSQL(std::int32_t dialecte, std::int32_t typ, std::int32_t lg,
                    std::string_view nomChamp);
// The quoted name and type of a field, " NOT NULL" added on SQL Server and
// Oracle for an identifier field. On Access (SQLite) a counter that is the
// table's whole key is written as the key itself (see DbTbl).
std::string definitionChamp(std::int32_t dialecte, const DbFld& fld);

}  // namespace regen::db
