// Annex modules: user-defined tables attached to a parent row of the module's
// base, each described by one row of the description table "ANXMOD" (+ the
// module's suffix). A tabular annex module also has tab tables of numbered
// lines. When a module opens, anxVerifBase makes sure that the description
// table, every annex table and every tab table carry their key columns and
// indexes, and cAnxMods::chargeListe loads the list of annex modules. The
// list of the opened module is process-wide (anxMods), released when the
// volume closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/valeur.h"

namespace regen::db {
class DataBase;
}

namespace regen {

inline constexpr std::string_view kTableAnxMod = "ANXMOD";

// The description table of a module's suffix ("" or "_PSP").
std::string anxTableDescription(std::string_view suffixe);

// One annex module, from one row of the description table.
class cAnxMod {
 public:
  std::string anx;  // the annex table
  std::string libelle;
  bool estTabulaire = false;
  db::Valeur uniq;      // "UNIQ" as stored
  db::Valeur htEntete;  // header height as stored

  void addTab(std::string_view table, std::string_view libelleOnglet, std::int32_t hauteur);
  int NbAnxTab() const { return static_cast<int>(onglets_.size()); }
  // Tab i, from 1 (error 9 outside 1..NbAnxTab): its table, label and height.
  const std::string& AnxTab(int i) const;
  void AnxTab(int i, std::string_view table);
  const std::string& LibTab(int i) const;
  void LibTab(int i, std::string_view libelleOnglet);
  std::int32_t HtTab(int i) const;
  void HtTab(int i, std::int32_t hauteur);
  std::shared_ptr<cAnxMod> clone() const;

 private:
  struct Onglet {
    std::string table;
    std::string libelle;
    std::int32_t hauteur = 0;
  };
  // The index of tab i; error 9 outside 1..NbAnxTab.
  std::size_t position(int i) const;

  std::vector<Onglet> onglets_;
};

// The list of annex modules of a module's base, sorted on their labels.
class cAnxMods {
 public:
  int nb() const { return static_cast<int>(modules_.size()); }
  // Module i, from 1; error 9 outside 1..nb.
  std::shared_ptr<cAnxMod> mdl(int i) const;
  // Position from 1 of the module of that annex table (any case), 0 when none.
  int No(std::string_view anx) const;
  void add(std::shared_ptr<cAnxMod> module);
  void libere() { modules_.clear(); }

  // Loads the modules of the description table of the base: all of them in
  // place of the list held, or, given `anx`, that one module in place of its
  // entry. A base without the description table gives an empty list.
  void chargeListe(db::DataBase& base, std::string_view tableDescription,
                   std::string_view anx = "");

 private:
  std::vector<std::shared_ptr<cAnxMod>> modules_;
};

// The annex modules of the opened module.
cAnxMods& anxMods();

// Verifies the annex structure of the module's base: the description table's
// index and columns (unless `sansStructure`), then, for every annex module,
// its table and, for a tabular one, its tab tables, each created when missing
// and given its key columns and indexes when they are missing. Last, the
// table "PSP" must have the column "idCtc".
void anxVerifBase(db::DataBase& base, std::string_view suffixe, bool sansStructure = false);
// Create an annex table / a tab table with their key columns and indexes.
void anxCreeTable(db::DataBase& base, std::string_view nom);
void anxCreeTableTab(db::DataBase& base, std::string_view nom);

}  // namespace regen
