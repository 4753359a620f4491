/*
 * Keeps a table's description, made of its fields and indexes owned through unique_ptr, and keeps
 * it in step with the base and with the dictionary tables kTblOvan, kFldOvan and kIdxOvan. Each
 * structural change (AddFld, AddIdx, SupIdx, SupFld) first runs its DDL when the table has a base,
 * then updates the in-memory lists, then writes the dictionary rows when ecritDico allows it,
 * using an UPDATE followed by an INSERT when no row exists. initIdts works out the identifier from
 * the counter and the indexes after each change. Change bits flow upward: from fields through
 * marqueSiChange and infoFldsChange to the table's infoChange, and from there into the base's
 * etat. ddlCreeTable and ddlAjoutChamp build the CREATE and ALTER statements for each dialect.
 */
#include "db/dbtbl.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "db/database.h"
#include "db/provider.h"
#include "platform/texte.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen::db {

namespace {

// The execution options passed to ExecuteSQL for the dictionary statements.
constexpr std::int32_t kOptionsCourantes = 15;
// DDL goes out as written: the names are already quoted for the dialect.
constexpr std::int32_t kOptionsDDL = 0;

bool estSqlite(std::int32_t dialecte) {
  return dialecte == dialecte::kAccess || dialecte == dialecte::kMobile;
}

std::string booleen(bool v) { return v ? "-1" : "0"; }

std::string nombre(std::int64_t n) { return std::to_string(n); }

// The field names of a ";" list, signs removed, lower-cased.
std::vector<std::string> nomsDeListe(std::string_view liste) {
  std::vector<std::string> noms;
  std::size_t debut = 0;
  const std::string s(liste);
  // The loop uses the same splitting as DbIdx::Init, so "a;-B;;+c" gives a, b and c, with the
  // signs dropped and the empty segments skipped.
  while (debut <= s.size()) {
    const std::size_t fin = std::min(s.find(';', debut), s.size());
    std::string nom = text::trim(std::string_view(s).substr(debut, fin - debut));
    if (!nom.empty() && (nom[0] == '-' || nom[0] == '+')) {
      nom = text::trim(std::string_view(nom).substr(1));
    }
    if (!nom.empty()) {
      noms.push_back(text::lower(nom));
    }
    debut = fin + 1;
  }
  return noms;
}

// A storage value of Oracle: a number, optionally with a unit K, M or G.
std::string valeurStockage(std::string_view valeur) {
  // Accepts digits followed by at most one unit letter. "64K" and "10" pass, while "K", "10MB" and
  // "1.5M" raise errnum::kMessage. The value is returned trimmed, with its letter in its original
  // case.
  std::string v = text::trim(valeur);
  std::size_t chiffres = 0;
  while (chiffres < v.size() && std::isdigit(static_cast<unsigned char>(v[chiffres])) != 0) {
    ++chiffres;
  }
  const bool unite = chiffres + 1 == v.size() &&
                     std::string_view("KkMmGg").find(v.back()) != std::string_view::npos;
  if (chiffres == 0 || (chiffres != v.size() && !unite)) {
    raiseError(errnum::kMessage, "Paramètre de stockage Oracle invalide : " + v, "DbTbl");
  }
  return v;
}

std::string clausesStockage(const DataBase::StockageOracle& s) {
  std::string clauses;
  // Empty or blank values add nothing, so a StockageOracle with no values gives an empty string.
  const auto ajoute = [](std::string& dest, std::string_view mot, const std::string& valeur) {
    if (!text::trim(valeur).empty()) {
      dest += std::string(mot) + valeurStockage(valeur);
    }
  };
  ajoute(clauses, " PCTFREE ", s.pctFree);
  ajoute(clauses, " PCTUSED ", s.pctUsed);
  std::string storage;
  ajoute(storage, " INITIAL ", s.initial);
  ajoute(storage, " NEXT ", s.next);
  ajoute(storage, " MINEXTENTS ", s.minExtents);
  ajoute(storage, " MAXEXTENTS ", s.maxExtents);
  ajoute(storage, " PCTINCREASE ", s.pctIncrease);
  // A STORAGE clause is written only when at least one of its five values is given.
  if (!storage.empty()) {
    clauses += " STORAGE (" + storage + ")";
  }
  if (!text::trim(s.tablespace).empty()) {
    clauses += " TABLESPACE " + nomDDL(dialecte::kOracle, text::upper(text::trim(s.tablespace)));
  }
  return clauses;
}

// The first primary index of a description, -1 when none.
int idxPrimaire(const DbTbl& tbl) {
  // Only the first primary index is returned, even when several indexes are primary.
  int trouve = -1;
  for (int i = 0; i < tbl.NbIdx() && trouve < 0; ++i) {
    if (tbl.ListeIdx(i)->Primary()) {
      trouve = i;
    }
  }
  return trouve;
}

// On SQLite only an INTEGER PRIMARY KEY counts by itself: a counter that is
// the whole primary key becomes that key. -1 when there is none.
int compteurSqlite(const DbTbl& tbl, int primaire) {
  // A null or multi-field primary index gives -1 (ListeIdx(-1) is null). The answer is the
  // counter's field number, which equals its position after renumerote.
  const DbIdx* idx = tbl.ListeIdx(primaire);
  const DbFld* fld = idx != nullptr && idx->NbFld() == 1 ? tbl.ListeFld(idx->NomFld(0)) : nullptr;
  return fld != nullptr && fld->EstCpt() ? fld->No() : -1;
}

// The drop statement depends on the dialect and on the kind of index. On SQLite every index,
// including a primary one, is dropped as an index by its physical name. On SQL Server a primary
// index is dropped as a named constraint, and on the other dialects as DROP PRIMARY KEY. On Oracle
// a plain index is qualified by its owner, and elsewhere it is named with ON table.
std::string instructionSupIdx(std::int32_t dialecte, const DbTbl& tbl, const DbIdx& idx) {
  const std::string table = nomTableDDL(dialecte, tbl.nom(), tbl.owner());
  std::string sql;
  if (estSqlite(dialecte)) {
    sql = "DROP INDEX " + nomDDL(dialecte, nomIdxPhysique(dialecte, tbl.nom(), idx.nom()));
  } else if (idx.Primary() && dialecte == dialecte::kSqlServer) {
    sql = "ALTER TABLE " + table + " DROP CONSTRAINT " + nomDDL(dialecte, idx.nom());
  } else if (idx.Primary()) {
    sql = "ALTER TABLE " + table + " DROP PRIMARY KEY";
  } else if (dialecte == dialecte::kOracle) {
    sql = "DROP INDEX " + (tbl.owner().empty() ? "" : nomDDL(dialecte, tbl.owner()) + ".") +
          nomDDL(dialecte, idx.nom());
  } else {
    sql = "DROP INDEX " + nomDDL(dialecte, idx.nom()) + " ON " + table;
  }
  return sql;
}

}  // namespace

// Quotes text as an SQL string literal with its single quotes doubled: O'Brien gives 'O''Brien'.
std::string litteral(std::string_view texte) {
  return "'" + text::replaceAll(texte, "'", "''") + "'";
}

// The owner is added only on Oracle and only when it is not empty. Other dialects ignore it.
std::string nomTableDDL(std::int32_t dialecte, std::string_view table,
                        std::string_view proprietaire) {
  std::string nom = nomDDL(dialecte, table);
  if (dialecte == dialecte::kOracle && !proprietaire.empty()) {
    nom = nomDDL(dialecte, proprietaire) + "." + nom;
  }
  return nom;
}

DbTbl::~DbTbl() = default;

// The setter runs first, so the system and dictionary bits are set from the name. `info_` is ORed
// rather than reset, so bits from an earlier Init remain.
void DbTbl::Init(DataBase* db, std::string_view nom, bool avecMvt, std::string_view owner) {
  this->nom(nom);
  db_ = db;
  avecMvt_ = avecMvt;
  owner_ = owner;
  info_ |= infotbl::kInitialisee;
}

// The three dictionary tables are marked kHorsDico, so ecritDico is false for them and they never
// write their own rows. kLocOvan is marked as a system table but stays in the dictionary.
void DbTbl::nom(std::string_view nom) {
  nom_ = text::upper(text::trim(nom));
  if (nom_ == kTblOvan || nom_ == kFldOvan || nom_ == kIdxOvan) {
    info_ |= infotbl::kSysteme | infotbl::kHorsDico;
  } else if (nom_ == kLocOvan) {
    info_ |= infotbl::kSysteme;
  }
}

// The dictionary row is written only when the value actually changes.
void DbTbl::AvecMvt(bool avecMvt) {
  if (avecMvt == avecMvt_) {
    return;
  }
  avecMvt_ = avecMvt;
  SauveTbl();
}

// Only the bits being set are passed on to the base. Bits being cleared are not.
void DbTbl::infoOvanChange(std::int32_t aMettre, std::int32_t aOter) {
  infoOvan_ = (infoOvan_ | aMettre) & ~aOter;
  if (db_ != nullptr) {
    db_->putOvanDbCharge(aMettre, 0);
  }
}

// With mask 0 the answer is true when both low bits are clear. Otherwise every bit of the mask
// must be set.
bool DbTbl::estVLMModul(std::int32_t masque) const {
  return masque == 0 ? (infoOvan_ & 3) == 0 : (infoOvan_ & masque) == masque;
}

DbFld* DbTbl::ListeFld(int i) const {
  return i >= 0 && i < NbFld() ? flds_[static_cast<std::size_t>(i)].get() : nullptr;
}

DbFld* DbTbl::ListeFld(std::string_view nom) const { return ListeFld(cherchePosFld(nom)); }

// Looks first at the position of the last match, dernierFld_. The range check inside `egal` makes
// a stale cached position harmless, and a successful scan updates the cache.
int DbTbl::cherchePosFld(std::string_view nom) const {
  const std::string cle = text::trim(nom);
  const auto egal = [&](int i) {
    return i >= 0 && i < NbFld() &&
           text::equalsNoCase(flds_[static_cast<std::size_t>(i)]->nom(), cle);
  };
  if (egal(dernierFld_)) {
    return dernierFld_;
  }
  for (int i = 0; i < NbFld(); ++i) {
    if (egal(i)) {
      dernierFld_ = static_cast<std::int16_t>(i);
      return i;
    }
  }
  return -1;
}

// Without kOptionsSignaleFld a missing name just answers -1. With it, errCourante is filled and
// handed to errPropage with the same options.
int DbTbl::GetNoFld(std::string_view nom, std::int32_t options) const {
  const int pos = cherchePosFld(nom);
  if (pos < 0 && (options & kOptionsSignaleFld) != 0) {
    errVide(errCourante);
    errCourante.numero = errnum::kChampAbsent;
    errCourante.source = "DbTbl";
    errCourante.description =
        "Le champ " + text::trim(nom) + " de la table " + nom_ + " n'existe pas";
    errPropage(options);
  }
  return pos;
}

// With options 0 the number is returned unchecked, even out of range. Otherwise an invalid number
// is looked up as a name, so 7 searches a field called "7", and the error names it that way.
int DbTbl::GetNoFld(int no, std::int32_t options) const {
  if (options == 0 || (no >= 0 && no < NbFld())) {
    return no;
  }
  return GetNoFld(std::to_string(no), options);
}

bool DbTbl::ExisteFld(std::string_view nom) const { return cherchePosFld(nom) >= 0; }

DbIdx* DbTbl::ListeIdx(int i) const {
  return i >= 0 && i < NbIdx() ? idxs_[static_cast<std::size_t>(i)].get() : nullptr;
}

DbIdx* DbTbl::ListeIdx(std::string_view nom) const {
  const std::string cle = text::trim(nom);
  for (const auto& idx : idxs_) {
    if (text::equalsNoCase(idx->nom(), cle)) {
      return idx.get();
    }
  }
  return nullptr;
}

bool DbTbl::ExisteIdx(std::string_view nom) const { return ListeIdx(nom) != nullptr; }

// Bit 1 of `criteres` requires a primary index and bit 2 a unique one. Names must match in count
// and order but not in case, and signs are ignored, so "a;-b" matches an index on a;b but not one
// on b;a.
int DbTbl::trouveIdx(std::string_view champs, std::int32_t criteres) const {
  const std::vector<std::string> noms = nomsDeListe(champs);
  for (int i = 0; i < NbIdx(); ++i) {
    const DbIdx& idx = *idxs_[static_cast<std::size_t>(i)];
    bool ok = idx.NbFld() == static_cast<int>(noms.size()) &&
              ((criteres & 1) == 0 || idx.Primary()) && ((criteres & 2) == 0 || idx.Unique());
    for (int k = 0; ok && k < idx.NbFld(); ++k) {
      ok = text::equalsNoCase(idx.NomFld(k), noms[static_cast<std::size_t>(k)]);
    }
    if (ok) {
      return i;
    }
  }
  return -1;
}

// With a counter identifier only its name is answered. Otherwise the identifier field names are
// joined by `sep`, and the result is empty when there is no identifier.
std::string DbTbl::idtS(std::string_view sep) const {
  if (noFldCpt_ >= 0) {
    return ListeFld(noFldCpt_)->nom();
  }
  std::string s;
  for (std::size_t i = 0; i < idts_.size(); ++i) {
    s += (i > 0 ? std::string(sep) : std::string()) +
         flds_[static_cast<std::size_t>(idts_[i])]->nom();
  }
  return s;
}

int DbTbl::idtSInd(int i) const {
  return i >= 0 && i < NbIdt() ? idts_[static_cast<std::size_t>(i)] : -1;
}

std::vector<std::string> DbTbl::idtNoms() const {
  std::vector<std::string> noms;
  for (const std::int16_t i : idts_) {
    noms.push_back(flds_[static_cast<std::size_t>(i)]->nom());
  }
  return noms;
}

// The field bits are taken before any change so that marqueSiChange can tell which fields moved.
void DbTbl::initIdts(bool reset) {
  std::vector<std::int32_t> avant;
  for (const auto& f : flds_) {
    avant.push_back(f->info);
  }
  if (reset) {
    noFldCpt_ = -1;
    noIdxIdt_ = -1;
    idts_.clear();
    // The primary bit goes with the identifier: it is given again below.
    for (const auto& f : flds_) {
      f->info &= ~(infofld::kIdentifiant | infofld::kIdtPrimaire);
    }
  }
  // Without reset, an identifier already worked out is kept, and the marking below is skipped.
  if (noFldCpt_ >= 0 || noIdxIdt_ >= 0) {
    return;
  }
  // A counter in field 0 wins only when some index, of any kind, has exactly that one field.
  const int idxCompteur =
      NbFld() > 0 && (flds_[0]->info & infofld::kCompteur) != 0 ? trouveIdx(flds_[0]->nom()) : -1;
  if (idxCompteur >= 0) {
    noFldCpt_ = 0;
    noIdxIdt_ = static_cast<std::int16_t>(idxCompteur);
    idts_.push_back(0);
    // The counter is marked as a primary identifier even when its index is not primary.
    flds_[0]->info |= infofld::kIdentifiant | infofld::kIdtPrimaire;
  } else {
    int choisi = -1;
    for (int i = 0; i < NbIdx() && choisi < 0; ++i) {
      if (idxs_[static_cast<std::size_t>(i)]->Primary()) {
        choisi = i;
      }
    }
    for (int i = 0; i < NbIdx() && choisi < 0; ++i) {
      if (idxs_[static_cast<std::size_t>(i)]->Unique()) {
        choisi = i;
      }
    }
    // Index fields missing from the table are skipped. Only a primary index sets kIdentifiant and
    // kIdtPrimaire, so a unique-index identifier fills idts_ but marks no field.
    if (choisi >= 0) {
      noIdxIdt_ = static_cast<std::int16_t>(choisi);
      const DbIdx& idx = *idxs_[static_cast<std::size_t>(choisi)];
      for (int k = 0; k < idx.NbFld(); ++k) {
        const int pos = cherchePosFld(idx.NomFld(k));
        if (pos >= 0) {
          idts_.push_back(static_cast<std::int16_t>(pos));
          if (idx.Primary()) {
            flds_[static_cast<std::size_t>(pos)]->info |=
                infofld::kIdentifiant | infofld::kIdtPrimaire;
          }
        }
      }
    }
  }
  marqueSiChange(avant);
  rassembleInfo();
}

// Fields are compared only up to the shorter of the two lists, and only on kSauves bits. Any
// difference marks the field and the table.
void DbTbl::marqueSiChange(const std::vector<std::int32_t>& avant) {
  bool change = false;
  for (std::size_t i = 0; i < flds_.size() && i < avant.size(); ++i) {
    if (((avant[i] ^ flds_[i]->info) & infofld::kSauves) != 0) {
      flds_[i]->info |= infofld::kChange;
      change = true;
    }
  }
  if (change) {
    infoChange(infotbl::kChange, 0);
  }
}

// The table holds the union of its fields' kSauves bits, in the same bit positions, and its other
// bits are kept.
void DbTbl::rassembleInfo() {
  std::int32_t bits = 0;
  for (const auto& f : flds_) {
    bits |= f->info & infofld::kSauves;
  }
  info_ = (info_ & ~infofld::kSauves) | bits;
}

void DbTbl::infoChange(std::int32_t aMettre, std::int32_t aOter) {
  const std::int32_t avant = info_;
  info_ = (info_ | aMettre) & ~aOter;
  // Setting the change bit itself also marks the base; clearing it does not.
  if (((avant ^ info_) & infofld::kSauves) != 0 || (aMettre & infotbl::kChange) != 0) {
    info_ |= infotbl::kChange;
    if (db_ != nullptr) {
      db_->etat |= etatdb::kDescChangee;
    }
  }
}

// Every field gets the same change. The table is marked when at least one field reports a change
// of its kSauves bits.
void DbTbl::infoFldsChange(std::int32_t aMettre, std::int32_t aOter) {
  std::int32_t marque = 0;
  for (const auto& f : flds_) {
    marque |= f->infoChange(aMettre, aOter);
  }
  if (marque != 0) {
    infoChange(infotbl::kChange, 0);
  }
}

void DbTbl::AddFld(std::string_view nom, std::int32_t typ, std::int32_t lg, std::int32_t flags) {
  int position = -1;
  AddFld(nom, typ, lg, position, flags);
}

// An existing name only answers its position: the type, length and flags given are not compared.
void DbTbl::AddFld(std::string_view nom, std::int32_t typ, std::int32_t lg, int& position,
                   std::int32_t flags) {
  const int existant = cherchePosFld(nom);
  if (existant >= 0) {
    position = existant;
    return;
  }
  // The identifier flag is dropped for an unfit type, judged by isIdtSD for the base's dialect or,
  // without a base, by a fixed list of numeric types.
  if ((flags & infofld::kIdtPossible) != 0) {
    const bool convient =
        db_ != nullptr ? isIdtSD(db_->typ, typ, lg) == infofld::kIdtPossible
                       : typ == ado::adNumeric || typ == ado::adVarNumeric || typ == ado::adDouble;
    if (!convient) {
      flags &= ~infofld::kIdtPossible;
    }
  }
  auto fld = std::make_unique<DbFld>();
  fld->Init(this, nom, typ, lg, NbFld(), flags);
  // The table takes the new field's counter and identifier bits directly. A change of them marks
  // the table.
  infoChange(flags & (infofld::kCompteur | infofld::kIdtPossible), 0);
  if (db_ != nullptr) {
    // On Mobile the error is raised before any DDL or list change, so nothing is added.
    if (db_->typ == dialecte::kMobile) {
      raiseError(errnum::kNonImplemente, "AddFld sur type " + std::to_string(db_->typ), "DbTbl");
    }
    // On MySQL a counter is created in the identifier form, so typeMySql writes DECIMAL(15,0).
    if (db_->typ == dialecte::kMySql && fld->EstCpt()) {
      fld->typToIdt(3);
    }
    // The DDL runs before the field joins the list.
    db_->ExecuteSQL(ddlAjoutChamp(db_->typ, *this, *fld), kOptionsDDL);
    if (db_->catalogue) {
      db_->catalogue->rafraichit();
    }
  }
  // Read before the push, so it is the new field's index.
  position = NbFld();
  DbFld& ajoute = ajouteFld(std::move(fld));
  if (ecritDico()) {
    SauveFld(ajoute);
  }
  // The flag is set directly, not through infoChange, so the identifier is not recomputed here.
  ajoute.info |= infofld::kRevoitIdt;
}

void DbTbl::AddIdx(std::string_view nom, std::string_view champs, bool primary, bool unique,
                   std::int32_t flags) {
  // An existing index name is left as it is, whatever its fields.
  if (ExisteIdx(nom)) {
    return;
  }
  auto idx = std::make_unique<DbIdx>();
  // A failed Init hands errCourante to errPropage with kLeve.
  if (!idx->Init(this, nom, champs, primary, unique, flags)) {
    errPropage(action::kLeve);
  }
  if (db_ != nullptr) {
    if (db_->typ == dialecte::kMobile) {
      raiseError(errnum::kNonImplemente, "AddIdx sur type " + std::to_string(db_->typ), "DbTbl");
    }
    db_->ExecuteSQL(ddlCreeIndex(db_->typ, nom_, owner_, *idx), kOptionsDDL);
  }
  const DbIdx& ajoute = ajouteIdx(std::move(idx));
  if (ecritDico()) {
    SauveIdx(ajoute);
  }
  // The new index may change the identifier. When that marks the table, the whole description is
  // written again.
  initIdts(true);
  if (ecritDico() && (info_ & infotbl::kChange) != 0) {
    sauveDescription();
  }
}

void DbTbl::SupIdx(std::string_view nom) {
  DbIdx* idx = ListeIdx(nom);
  if (idx == nullptr) {
    return;
  }
  if (db_ != nullptr) {
    if (db_->typ == dialecte::kMobile) {
      raiseError(errnum::kNonImplemente, "SupIdx sur type " + std::to_string(db_->typ), "DbTbl");
    }
    db_->ExecuteSQL(instructionSupIdx(db_->typ, *this, *idx), kOptionsDDL);
  }
  // ecritDico implies db_ is set. The row is removed by table and index name, after the base's
  // delete prefix.
  if (ecritDico()) {
    db_->ExecuteSQL(db_->sDelete + " FROM [" + std::string(kIdxOvan) +
                        "] WHERE [TABLE]=" + litteral(nom_) + " AND [NOM]=" + litteral(idx->nom()),
                    kOptionsCourantes);
  }
  // The pointer read above stays valid until this erase, which finds the entry by address.
  idxs_.erase(std::find_if(idxs_.begin(), idxs_.end(),
                           [idx](const std::unique_ptr<DbIdx>& p) { return p.get() == idx; }));
  initIdts(true);
  if (ecritDico() && (info_ & infotbl::kChange) != 0) {
    sauveDescription();
  }
}

void DbTbl::SupFld(std::string_view nom) {
  const int pos = cherchePosFld(nom);
  if (pos < 0) {
    return;
  }
  const std::string nomChamp = flds_[static_cast<std::size_t>(pos)]->nom();
  // The names are collected first because SupIdx erases from idxs_, which would break a loop over
  // it.
  std::vector<std::string> aSupprimer;
  for (const auto& idx : idxs_) {
    if (idx->trouveFld(nomChamp) >= 0) {
      aSupprimer.push_back(idx->nom());
    }
  }
  for (const std::string& n : aSupprimer) {
    SupIdx(n);
  }
  if (db_ != nullptr) {
    if (db_->typ == dialecte::kMobile) {
      raiseError(errnum::kNonImplemente, "SupFld sur type " + std::to_string(db_->typ), "DbTbl");
    }
    db_->ExecuteSQL("ALTER TABLE " + nomTableDDL(db_->typ, nom_, owner_) + " DROP COLUMN " +
                        nomDDL(db_->typ, text::upper(nomChamp)),
                    kOptionsDDL);
    if (db_->catalogue) {
      db_->catalogue->rafraichit();
    }
  }
  // The number is read before erase destroys the field.
  const int noSupprime = flds_[static_cast<std::size_t>(pos)]->No();
  flds_.erase(flds_.begin() + pos);
  // The positions after `pos` shift, so the cached lookup position is dropped.
  dernierFld_ = -1;
  renumerote();
  initIdts(true);
  // For example, with fields 0 to 4 and field 2 dropped, the rows numbered 2 and above are
  // deleted. sauveDescription then updates rows 0 and 1 and inserts the old fields 3 and 4 as 2
  // and 3.
  if (ecritDico()) {
    // The rows from the dropped one on are renumbered: written again.
    db_->ExecuteSQL(db_->sDelete + " FROM [" + std::string(kFldOvan) + "] WHERE [TABLE]=" +
                        litteral(nom_) + " AND [NO]>=" + nombre(std::min(noSupprime, pos)),
                    kOptionsCourantes);
    sauveDescription();
  }
}

void DbTbl::renumerote() {
  for (std::size_t i = 0; i < flds_.size(); ++i) {
    flds_[i]->No(static_cast<int>(i));
  }
}

// Works only on a free description, with no base. `vers` is the final position: moving 0 to 2 in
// [a,b,c] gives [b,c,a]. The error names the first bad position.
void DbTbl::bougeFld(int de, int vers) {
  if (db_ != nullptr) {
    raiseError(errnum::kMessage, "Impossible de bouger un champ sur une table existante", "DbTbl");
  }
  if (de < 0 || de >= NbFld() || vers < 0 || vers >= NbFld()) {
    raiseError(errnum::kMessage,
               "bougeFld : position " + std::to_string(de < 0 || de >= NbFld() ? de : vers) +
                   " hors de la table " + nom_,
               "DbTbl");
  }
  auto fld = std::move(flds_[static_cast<std::size_t>(de)]);
  flds_.erase(flds_.begin() + de);
  flds_.insert(flds_.begin() + vers, std::move(fld));
  dernierFld_ = -1;
  renumerote();
  initIdts(true);
}

// All three must hold: a base, a dictionary in it, and a table that is not kHorsDico.
bool DbTbl::ecritDico() const {
  return db_ != nullptr && db_->dicoPresent() && (info_ & infotbl::kHorsDico) == 0;
}

// Relies on the row count from kLignes. An UPDATE that touches no row leads to the INSERT.
void DbTbl::metsAJourLigne(const std::string& update, const std::string& insert) {
  const std::int64_t lignes = db_->ExecuteSQL(update, kOptionsCourantes | optexec::kLignes);
  if (lignes != 0) {
    return;
  }
  try {
    db_->ExecuteSQL(insert, kOptionsCourantes);
  } catch (const RunError& e) {
    // Another program describing the same base at the same time inserted the
    // row first: write our values over it.
    if (e.numero() != errnum::kDoublon) {
      // Any error other than a duplicate goes on to the caller.
      throw;
    }
    db_->ExecuteSQL(update, kOptionsCourantes);
  }
}

void DbTbl::SauveTbl() {
  if (!ecritDico()) {
    return;
  }
  const std::string mvt = booleen(avecMvt_);
  // MVT is written as -1 or 0, as booleen gives.
  metsAJourLigne("UPDATE [" + std::string(kTblOvan) + "]" + " SET [MVT]=" + mvt +
                     " WHERE [NOM]=" + litteral(nom_),
                 "INSERT INTO [" + std::string(kTblOvan) + "] ([NOM], [MVT]) VALUES (" +
                     litteral(nom_) + ", " + mvt + ")");
}

// The row is keyed by table and field number, so a renamed field overwrites its row, and SPECIAL
// is set to 0 only when the row is inserted. IDT keeps only the kSauves bits.
void DbTbl::SauveFld(DbFld& fld) {
  if (!ecritDico()) {
    return;
  }
  const std::string no = nombre(fld.No());
  const std::string obg = booleen(fld.Obg());
  const std::string typ = nombre(fld.typ());
  const std::string lg = nombre(fld.Lg());
  const std::string cpt = booleen(fld.EstCpt());
  const std::string idt = nombre(fld.info & infofld::kSauves);
  metsAJourLigne(
      "UPDATE [" + std::string(kFldOvan) + "] SET [NOM]=" + litteral(fld.nom()) +
          ", [INI]=" + litteral(fld.Ini()) + ", [FMT]=" + litteral(fld.fmt()) +
          ", [OBLIGATOIRE]=" + obg + ", [TYP]=" + typ + ", [LG]=" + lg + ", [INCREMENTE]=" + cpt +
          ", [IDT]=" + idt + " WHERE [TABLE]=" + litteral(nom_) + " AND [NO]=" + no,
      "INSERT INTO [" + std::string(kFldOvan) +
          "] ([TABLE], [NO], [NOM], [INI], [FMT], [OBLIGATOIRE], [TYP], [LG], [INCREMENTE], "
          "[IDT], [SPECIAL]) VALUES (" +
          litteral(nom_) + ", " + no + ", " + litteral(fld.nom()) + ", " + litteral(fld.Ini()) +
          ", " + litteral(fld.fmt()) + ", " + obg + ", " + typ + ", " + lg + ", " + cpt + ", " +
          idt + ", 0)");
  // Saving clears the field's change mark.
  fld.info &= ~infofld::kChange;
}

// Keyed by table and index name. OBLIGATOIRE is written only on insert, as 0.
void DbTbl::SauveIdx(const DbIdx& idx) {
  if (!ecritDico()) {
    return;
  }
  const std::string primaire = booleen(idx.Primary());
  const std::string unique = booleen(idx.Unique());
  metsAJourLigne("UPDATE [" + std::string(kIdxOvan) + "] SET [CHAMPS]=" + litteral(idx.SFld()) +
                     ", [PRIMAIRE]=" + primaire + ", [UNIQUE]=" + unique +
                     " WHERE [TABLE]=" + litteral(nom_) + " AND [NOM]=" + litteral(idx.nom()),
                 "INSERT INTO [" + std::string(kIdxOvan) +
                     "] ([TABLE], [NOM], [CHAMPS], [PRIMAIRE], [UNIQUE], [OBLIGATOIRE]) VALUES (" +
                     litteral(nom_) + ", " + litteral(idx.nom()) + ", " + litteral(idx.SFld()) +
                     ", " + primaire + ", " + unique + ", 0)");
}

// Writes the table row, then every field and every index, and only then clears the table's change
// mark.
void DbTbl::sauveDescription() {
  if (!ecritDico()) {
    return;
  }
  SauveTbl();
  for (const auto& f : flds_) {
    SauveFld(*f);
  }
  for (const auto& idx : idxs_) {
    SauveIdx(*idx);
  }
  info_ &= ~infotbl::kChange;
}

// A free description has no base and always answers true.
bool DbTbl::PrivilegeOK(std::string_view privilege) const {
  return db_ == nullptr || db_->PrivilegeOK(privilege);
}

// The DbFld stays at the same address while the vector grows, so the reference stays valid until
// the field is erased.
DbFld& DbTbl::ajouteFld(std::unique_ptr<DbFld> fld) {
  flds_.push_back(std::move(fld));
  return *flds_.back();
}

DbIdx& DbTbl::ajouteIdx(std::unique_ptr<DbIdx> idx) {
  idxs_.push_back(std::move(idx));
  return *idxs_.back();
}

// The identifier state refers to index positions, so it is cleared with the indexes. The fields'
// info bits are left as they are.
void DbTbl::videIdx() {
  idxs_.clear();
  noIdxIdt_ = -1;
  noFldCpt_ = -1;
  idts_.clear();
}

// Answers the CREATE TABLE first, then one statement for each index not already declared in it.
std::vector<std::string> ddlCreeTable(std::int32_t dialecte, const DbTbl& tbl,
                                      const DataBase::StockageOracle& stockage) {
  std::string nomTable;
  switch (dialecte) {
    case dialecte::kSqlServer:
      // SQL Server table names here are quoted with double quotes and carry no owner, unlike
      // nomDDL's brackets.
      nomTable = "\"" + text::replaceAll(tbl.nom(), "\"", "\"\"") + "\"";
      break;
    default:
      nomTable = nomTableDDL(dialecte, tbl.nom(), tbl.owner());
      break;
  }
  // SQLite takes its primary key with the table only.
  const int primaire = estSqlite(dialecte) ? idxPrimaire(tbl) : -1;
  // For example, on SQLite a table with counter ID as its whole primary key and an index NOM gives
  // "CREATE TABLE [T] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT,[NOM] VARCHAR(30))" followed by
  // "CREATE INDEX [T.NOM] ON [T] ([NOM])".
  const int compteur = compteurSqlite(tbl, primaire);
  std::string colonnes;
  for (int i = 0; i < tbl.NbFld(); ++i) {
    const DbFld& f = *tbl.ListeFld(i);
    if (i > 0) colonnes += ',';
    colonnes += f.No() == compteur && compteur >= 0
                    ? nomDDL(dialecte, text::upper(f.nom())) + " INTEGER PRIMARY KEY AUTOINCREMENT"
                    : definitionChamp(dialecte, f);
  }
  // A primary key that is not a lone counter is declared as a named table constraint.
  if (primaire >= 0 && compteur < 0) {
    const DbIdx& idx = *tbl.ListeIdx(primaire);
    colonnes += ",CONSTRAINT " + nomDDL(dialecte, idx.nom()) + " PRIMARY KEY (";
    for (int k = 0; k < idx.NbFld(); ++k) {
      if (k > 0) colonnes += ", ";
      colonnes += nomDDL(dialecte, text::upper(idx.NomFld(k)));
      if (idx.SensFld(k) == kDecroissant) colonnes += " DESC";
    }
    colonnes += ")";
  }
  std::string creation = "CREATE TABLE " + nomTable + " (" + colonnes + ")";
  if (dialecte == dialecte::kOracle) {
    creation += clausesStockage(stockage);
  }
  std::vector<std::string> sql{creation};
  for (int i = 0; i < tbl.NbIdx(); ++i) {
    // On dialects other than SQLite `primaire` is -1, so the primary index is added afterwards by
    // ddlCreeIndex as an ALTER TABLE.
    if (i != primaire) {
      sql.push_back(ddlCreeIndex(dialecte, tbl.nom(), tbl.owner(), *tbl.ListeIdx(i)));
    }
  }
  return sql;
}

// The same definitionChamp text as in CREATE TABLE, in each dialect's ADD syntax.
std::string ddlAjoutChamp(std::int32_t dialecte, const DbTbl& tbl, const DbFld& fld) {
  const std::string table = nomTableDDL(dialecte, tbl.nom(), tbl.owner());
  const std::string def = definitionChamp(dialecte, fld);
  std::string sql;
  switch (dialecte) {
    case dialecte::kSqlServer:
      sql = "ALTER TABLE " + table + " ADD " + def;
      break;
    case dialecte::kOracle:
    case dialecte::kMySql:
      sql = "ALTER TABLE " + table + " ADD (" + def + ")";
      break;
    default:
      sql = "ALTER TABLE " + table + " ADD COLUMN " + def;
      break;
  }
  return sql;
}

// The table has no base, and its name makes it kHorsDico, so AddFld and AddIdx only build the
// description in memory. Each table has a unique primary index, which initIdts takes as its
// identifier. An unknown name raises errnum::kGeneral.
std::unique_ptr<DbTbl> descriptionDico(std::string_view nom) {
  auto t = std::make_unique<DbTbl>();
  t->Init(nullptr, nom);
  if (t->nom() == kTblOvan) {
    t->AddFld("NOM", ado::adVarWChar, 30);
    t->AddFld("MVT", ado::adBoolean, 1);
    t->AddIdx("NOM", "NOM", true, true);
  } else if (t->nom() == kFldOvan) {
    t->AddFld("TABLE", ado::adVarWChar, 30);
    t->AddFld("NO", ado::adSmallInt, 2);
    t->AddFld("NOM", ado::adVarWChar, 30);
    t->AddFld("INI", ado::adVarWChar, 50);
    t->AddFld("FMT", ado::adVarWChar, 15);
    t->AddFld("OBLIGATOIRE", ado::adBoolean, 1);
    t->AddFld("TYP", ado::adInteger, 4);
    t->AddFld("LG", ado::adInteger, 4);
    t->AddFld("INCREMENTE", ado::adBoolean, 1);
    t->AddFld("IDT", ado::adSmallInt, 2);
    t->AddFld("SPECIAL", ado::adInteger, 4);
    t->AddIdx("TBLNO", "TABLE;NO", true, true);
  } else if (t->nom() == kIdxOvan) {
    t->AddFld("TABLE", ado::adVarWChar, 30);
    t->AddFld("NOM", ado::adVarWChar, 30);
    t->AddFld("CHAMPS", ado::adVarWChar, 50);
    t->AddFld("PRIMAIRE", ado::adBoolean, 1);
    t->AddFld("UNIQUE", ado::adBoolean, 1);
    t->AddFld("OBLIGATOIRE", ado::adBoolean, 1);
    t->AddIdx("TBLNOM", "TABLE;NOM", true, true);
  } else {
    raiseError(errnum::kGeneral, "Table de dictionnaire inconnue : " + t->nom(), "DbTbl");
  }
  return t;
}

}  // namespace regen::db
