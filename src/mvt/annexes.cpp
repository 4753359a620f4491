/*
 * Reads the annex-module description table (kTableAnxMod plus a suffix) into cAnxMod objects, each
 * with its list of tabs, kept in one list per process. anxVerifBase completes that table's columns
 * and makes sure each module's annex table and tab tables exist with their key columns and
 * indexes. Every row is read into memory before any table is created, so the base is never changed
 * under an open record set. cAnxMods::chargeListe reloads the whole list or a single module.
 */
#include "mvt/annexes.h"

#include <optional>
#include <span>
#include <utility>

#include "db/database.h"
#include "db/dbfld.h"
#include "db/dbtbl.h"
#include "db/provider.h"
#include "db/recordset.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {

namespace {

constexpr std::int32_t kOptionsLecture = 15;
// Product information bit asked of the dictionary when a base has no
// description table.
constexpr std::int32_t kInfoSansAnnexes = 1024;
// Length of every tab label column that verifieStructure adds.
constexpr std::int32_t kLgLibelleOnglet = 40;

// A key column: name, ADO type and length in bytes.
struct ChampCle {
  std::string_view nom;
  std::int32_t typ;
  std::int32_t lg;
};

// An index: its name and its columns separated by ';'.
struct IndexCle {
  std::string_view nom;
  std::string_view champs;
  bool primary;
  bool unique;
};

struct StructureCle {
  std::span<const ChampCle> champs;
  std::span<const IndexCle> index;
};

// An annex table: a unique primary key on _IdAnx_ and a non-unique index on _IdParent_.
constexpr ChampCle kChampsAnnexe[] = {
    {"_IdAnx_", db::ado::adDouble, 8},
    {"_IdParent_", db::ado::adDouble, 8},
};
constexpr IndexCle kIndexAnnexe[] = {
    {"_IdAnx_", "_IdAnx_", true, true},
    {"_IdParent_", "_IdParent_", false, false},
};
constexpr ChampCle kChampsOnglet[] = {
    {"_IdAnxTab_", db::ado::adDouble, 8},
    {"_IdParent_", db::ado::adDouble, 8},
    {"_NoLigne_", db::ado::adInteger, 4},
};
// A tab table: rows are keyed by _IdAnxTab_ and indexed by parent, then by row number.
constexpr IndexCle kIndexOnglet[] = {
    {"_IdAnxTab_", "_IdAnxTab_", true, true},
    {"_IdParent_", "_IdParent_;_NoLigne_", false, false},
};
constexpr StructureCle kAnnexe{kChampsAnnexe, kIndexAnnexe};
constexpr StructureCle kOnglet{kChampsOnglet, kIndexOnglet};

// Columns of tab n (from 1): "ANXTAB", "ANXTAB2"...; "LIBTAB", "LIBTAB2"...;
// "HtTab", "HtTab1"...
std::string colAnxTab(int n) { return n == 1 ? "ANXTAB" : "ANXTAB" + std::to_string(n); }
std::string colLibTab(int n) { return n == 1 ? "LIBTAB" : "LIBTAB" + std::to_string(n); }
// Height columns are numbered one behind their tab: tab 1 → "HtTab", tab 2 → "HtTab1", tab 3 →
// "HtTab2".
std::string colHtTab(int n) { return n == 1 ? "HtTab" : "HtTab" + std::to_string(n - 1); }

void creeTable(db::DataBase& base, std::string_view nom, const StructureCle& s) {
  auto t = std::make_unique<db::DbTbl>();
  t->Init(nullptr, nom);
  for (const ChampCle& c : s.champs) t->AddFld(c.nom, c.typ, c.lg);
  for (const IndexCle& i : s.index) t->AddIdx(i.nom, i.champs, i.primary, i.unique);
  // The base takes ownership of the new table.
  base.AddTbl(std::move(t));
}

// The table when missing; otherwise its missing key columns and indexes.
void garantitTable(db::DataBase& base, const std::string& nom, const StructureCle& s) {
  // ExisteTbl is checked first, so trouveTbl is only asked for a table that exists.
  db::DbTbl* t = base.ExisteTbl(nom) ? base.trouveTbl(nom) : nullptr;
  if (t == nullptr) {
    creeTable(base, nom, s);
  } else {
    // Only the columns that are absent are added; existing ones keep their type and length.
    for (const ChampCle& c : s.champs) {
      if (!t->ExisteFld(c.nom)) t->AddFld(c.nom, c.typ, c.lg);
    }
    for (const IndexCle& i : s.index) t->AddIdx(i.nom, i.champs, i.primary, i.unique);
  }
}

// The description table's index and the columns of its tabs.
void verifieStructure(db::DbTbl& d) {
  // Tab 1 is only given its label column; it never gets a height column here.
  d.AddIdx("Anx", "Anx", true, true);
  if (!d.ExisteFld(colLibTab(1))) d.AddFld(colLibTab(1), db::ado::adVarWChar, kLgLibelleOnglet);
  // The scan stops at the first missing ANXTAB n. For example, with ANXTAB2 and ANXTAB3 present
  // and no ANXTAB4, it adds HtTab1/LIBTAB2 and HtTab2/LIBTAB3 where they are missing.
  for (int n = 2; d.ExisteFld(colAnxTab(n)); ++n) {
    if (!d.ExisteFld(colHtTab(n))) d.AddFld(colHtTab(n), db::ado::adInteger, 4);
    if (!d.ExisteFld(colLibTab(n))) d.AddFld(colLibTab(n), db::ado::adVarWChar, kLgLibelleOnglet);
  }
}

// A column of the current row; null when the record set has no such column.
db::Valeur colonne(const db::Recordset& rs, std::string_view nom) {
  return db::rsExisteFld(rs, nom) ? rs.valeur(nom) : db::Valeur();
}

std::string texte(const db::Recordset& rs, std::string_view nom) {
  const db::Valeur v = colonne(rs, nom);
  // A null value and a missing column both give an empty text.
  return v.estNull() ? std::string() : v.enTexte();
}

// A number is true when it is non-zero. A text is trimmed and read as a number if it parses;
// otherwise it is true only for "Vrai" or "True" in any case. Any other kind of value is false.
// For example, " 0 " is false and "vrai" is true.
bool estVrai(const db::Valeur& v) {
  bool vrai = false;
  if (v.estNombre()) {
    vrai = v.enDouble() != 0;
  } else if (v.estTexte()) {
    const std::string t = text::trim(v.enTexte());
    const std::optional<double> n = text::parseNumber(t);
    vrai = n ? *n != 0 : text::equalsNoCase(t, "Vrai") || text::equalsNoCase(t, "True");
  }
  return vrai;
}

// The annex module of the record set's current row: a tabular module's tabs
// run up to the first empty or missing table column.
std::shared_ptr<cAnxMod> moduleDeLigne(const db::Recordset& rs) {
  auto m = std::make_shared<cAnxMod>();
  m->anx = text::trim(texte(rs, "Anx"));
  m->libelle = texte(rs, "Libelle");
  m->estTabulaire = estVrai(colonne(rs, "EstTabulR"));
  m->uniq = colonne(rs, "UNIQ");
  m->htEntete = colonne(rs, "HtEntete");
  // A module that is not tabular gets no tabs, even when its table columns are filled.
  bool suite = m->estTabulaire;
  for (int n = 1; suite; ++n) {
    const std::string table = text::trim(texte(rs, colAnxTab(n)));
    suite = !table.empty();
    if (suite) {
      const db::Valeur hauteur = colonne(rs, colHtTab(n));
      m->addTab(table, texte(rs, colLibTab(n)),
                hauteur.estNull() ? 0 : static_cast<std::int32_t>(hauteur.enEntier()));
    }
  }
  return m;
}

// Every row of the statement, read before the caller changes the base.
std::vector<std::shared_ptr<cAnxMod>> litModules(db::DataBase& base, const std::string& sql) {
  std::vector<std::shared_ptr<cAnxMod>> modules;
  std::int32_t options = kOptionsLecture;
  // The record set is forward-only. All its rows are collected, and then it is closed before
  // returning.
  std::unique_ptr<db::Recordset> rs = base.OpenRecordSet(sql, db::modeouv::kAvantSeul, options);
  for (; !rs->Eof(); rs->MoveNext()) modules.push_back(moduleDeLigne(*rs));
  db::rsFerme(rs);
  return modules;
}

}  // namespace

std::string anxTableDescription(std::string_view suffixe) {
  return std::string(kTableAnxMod) + std::string(suffixe);
}

void cAnxMod::addTab(std::string_view table, std::string_view libelleOnglet, std::int32_t hauteur) {
  onglets_.push_back({std::string(table), std::string(libelleOnglet), hauteur});
}

// Tabs are numbered from 1. An index outside 1..NbAnxTab() raises a kIndice error instead of
// reaching the vector.
std::size_t cAnxMod::position(int i) const {
  if (i < 1 || i > NbAnxTab()) {
    raiseError(errnum::kIndice,
               "L'indice n'appartient pas à la sélection (onglet " + std::to_string(i) + ")");
  }
  return static_cast<std::size_t>(i - 1);
}

const std::string& cAnxMod::AnxTab(int i) const { return onglets_[position(i)].table; }
void cAnxMod::AnxTab(int i, std::string_view table) { onglets_[position(i)].table = table; }
const std::string& cAnxMod::LibTab(int i) const { return onglets_[position(i)].libelle; }
void cAnxMod::LibTab(int i, std::string_view libelleOnglet) {
  onglets_[position(i)].libelle = libelleOnglet;
}
std::int32_t cAnxMod::HtTab(int i) const { return onglets_[position(i)].hauteur; }
void cAnxMod::HtTab(int i, std::int32_t hauteur) { onglets_[position(i)].hauteur = hauteur; }

// The copy is built with the copy constructor, so it carries its own list of tabs.
std::shared_ptr<cAnxMod> cAnxMod::clone() const { return std::make_shared<cAnxMod>(*this); }

std::shared_ptr<cAnxMod> cAnxMods::mdl(int i) const {
  if (i < 1 || i > nb()) {
    raiseError(errnum::kIndice, "L'indice n'appartient pas à la sélection (module annexe " +
                                    std::to_string(i) + ")");
  }
  return modules_[static_cast<std::size_t>(i - 1)];
}

// Gives the 1-based position of the first module whose key matches the trimmed text, ignoring
// case, or 0 when none matches. Keys are already trimmed when they are loaded.
int cAnxMods::No(std::string_view anx) const {
  const std::string cle = text::trim(anx);
  int no = 0;
  for (std::size_t i = 0; no == 0 && i < modules_.size(); ++i) {
    if (text::equalsNoCase(modules_[i]->anx, cle)) no = static_cast<int>(i) + 1;
  }
  return no;
}

// An empty pointer raises kObjetNonDefini and the list is left unchanged.
void cAnxMods::add(std::shared_ptr<cAnxMod> module) {
  if (!module)
    raiseError(errnum::kObjetNonDefini, "Variable objet ou variable de bloc With non définie");
  modules_.push_back(std::move(module));
}

// With an empty key, the whole list is replaced and becomes empty if the table is missing. With a
// key, the first module with that key is removed and the rows read are inserted at its place, or
// at the end when it was not listed. If no row is found, the module is simply removed.
void cAnxMods::chargeListe(db::DataBase& base, std::string_view tableDescription,
                           std::string_view anx) {
  const std::string nom = text::trim(anx);
  std::vector<std::shared_ptr<cAnxMod>> lus;
  if (base.ExisteTbl(tableDescription)) {
    std::string sql = "SELECT * FROM " + base.nomSSQL(tableDescription);
    if (!nom.empty()) sql += " WHERE [Anx] = " + db::litteral(nom);
    sql += " ORDER BY [Libelle]";
    lus = litModules(base, sql);
  }
  if (nom.empty()) {
    modules_ = std::move(lus);
  } else {
    const int no = No(nom);
    if (no > 0) modules_.erase(modules_.begin() + (no - 1));
    for (std::shared_ptr<cAnxMod>& m : lus) {
      modules_.insert(no > 0 ? modules_.begin() + (no - 1) : modules_.end(), std::move(m));
    }
  }
}

// A function-local static: it is built on the first call and shared by every caller.
cAnxMods& anxMods() {
  static cAnxMods liste;
  return liste;
}

void anxVerifBase(db::DataBase& base, std::string_view suffixe, bool sansStructure) {
  const std::string table = anxTableDescription(suffixe);
  if (!base.ExisteTbl(table)) {
    // Without a description table, the dictionary is only given the product information bit; no
    // key tables are checked.
    base.putOvanDbCharge(kInfoSansAnnexes, 0);
  } else {
    // sansStructure skips only the description table's own columns; the key tables of the modules
    // are still ensured.
    if (!sansStructure) verifieStructure(*base.trouveTbl(table));
    // litModules returns every row before garantitTable starts changing the base.
    for (const std::shared_ptr<cAnxMod>& m : litModules(base, "SELECT * FROM [" + table + "]")) {
      if (!m->anx.empty()) garantitTable(base, m->anx, kAnnexe);
      for (int n = 1; n <= m->NbAnxTab(); ++n) garantitTable(base, m->AnxTab(n), kOnglet);
    }
  }
  // The PSP check runs in every case, including when there is no description table, and raises a
  // kMessage error that tells the user to run the leveller.
  const db::DbTbl* psp = base.trouveTbl("PSP");
  if (psp == nullptr || !psp->ExisteFld("idCtc")) {
    raiseError(errnum::kMessage, "Champ idCtc inexistant sur la table PSP\r\n lancer niveleur");
  }
}

// Unlike garantitTable, this creates the table without checking whether it already exists.
void anxCreeTable(db::DataBase& base, std::string_view nom) { creeTable(base, nom, kAnnexe); }

void anxCreeTableTab(db::DataBase& base, std::string_view nom) { creeTable(base, nom, kOnglet); }

}  // namespace regen
