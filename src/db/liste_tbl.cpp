// The table list of a DataBase: loading the descriptions from the catalog
// and the dictionary tables, looking tables up, creating and dropping them,
// saving changed descriptions, and the product information of the base.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "platform/texte.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen::db {

namespace {

// Reads and writes of the dictionary tables pass kOptionsCourantes; DDL statements pass
// kOptionsDDL, which sets no bit.
constexpr std::int32_t kOptionsCourantes = 15;
constexpr std::int32_t kOptionsDDL = 0;

// The three dictionary tables. creeDico creates them in this order, and chargeListeTbl requires
// all three for dicoPresent_.
constexpr std::string_view kDicos[] = {kTblOvan, kFldOvan, kIdxOvan};

// Groups of the product information asked of Tbl: each one, when not empty,
// must share a bit with the table's word.
constexpr std::int32_t kGroupeBas = 0x7;
constexpr std::int32_t kGroupeComplement = 0x1028;

// One row of the field dictionary, kept as read so that chargeListeTbl can build a DbFld from it.
struct LigneFld {
  std::string nom;
  std::int32_t typ = 0;
  std::int32_t lg = 0;
  int no = 0;
  bool incremente = false;
  std::int32_t idt = 0;
  std::string ini, fmt;
  bool obligatoire = false;
};

// One row of the index dictionary; champs is a ";" list whose names may carry a "-" or "+" sign.
struct LigneIdx {
  std::string nom;
  std::string champs;
  bool primaire = false;
  bool unique = false;
};

// The rows of the dictionary tables, by table name in capitals.
struct LectureDico {
  // The MVT flag of each table, later passed to DbTbl::Init.
  std::map<std::string, bool> mvt;
  std::map<std::string, std::vector<LigneFld>> flds;
  std::map<std::string, std::vector<LigneIdx>> idxs;
};

// Catalog entries of these kinds, compared ignoring case, are left out of the table list.
bool typeIgnore(std::string_view type) {
  constexpr std::string_view kIgnores[] = {"ACCESS TABLE", "SYSTEM TABLE", "SYSTEM VIEW", "VIEW",
                                           "SYNONYM"};
  for (const std::string_view t : kIgnores) {
    if (text::equalsNoCase(type, t)) {
      return true;
    }
  }
  return false;
}

const Valeur& valeurOuNull(const Recordset& rs, std::string_view champ) {
  // A column the recordset lacks reads as this shared null instead of failing.
  static const Valeur kNull;
  const int i = rs.indiceChamp(champ);
  return i >= 0 ? rs.valeur(i) : kNull;
}

std::string texteDe(const Recordset& rs, std::string_view champ) {
  return valeurOuNull(rs, champ).enTexte();
}

std::int64_t entierDe(const Recordset& rs, std::string_view champ) {
  const Valeur& v = valeurOuNull(rs, champ);
  // Null reads as 0, so a missing or null flag is false through booleenDe.
  return v.estNull() ? 0 : v.enEntier();
}

bool booleenDe(const Recordset& rs, std::string_view champ) { return entierDe(rs, champ) != 0; }

// Splits on ';' and trims each part. "a;;b" gives three parts, the middle one empty, and "a;"
// gives a last empty part. An empty or blank text gives no part at all.
std::vector<std::string> decoupe(std::string_view liste) {
  std::vector<std::string> parties;
  std::size_t debut = 0;
  const std::string s(liste);
  // The test is <= so that an empty part after a final ';' is kept.
  while (debut <= s.size()) {
    const std::size_t fin = std::min(s.find(';', debut), s.size());
    parties.push_back(text::trim(std::string_view(s).substr(debut, fin - debut)));
    debut = fin + 1;
  }
  if (parties.size() == 1 && parties[0].empty()) {
    parties.clear();
  }
  return parties;
}

// The field names of an index list, signs removed, in capitals.
std::string nomsSansSens(std::string_view champs) {
  std::string s;
  for (std::string nom : decoupe(champs)) {
    if (!nom.empty() && (nom[0] == '-' || nom[0] == '+')) {
      nom = text::trim(std::string_view(nom).substr(1));
    }
    s += (s.empty() ? "" : ";") + text::upper(nom);
  }
  return s;
}

std::unique_ptr<Recordset> ouvre(DataBase& db, const std::string& sql, std::int32_t options) {
  std::int32_t opts = options;
  return db.OpenRecordSet(sql, 0, opts);
}

// Reads the three dictionary tables in full and keys every row by its table name, trimmed and in
// capitals. Field rows come ordered by table, then NO, so each table's vector is in field order. A
// null recordset leaves its map empty.
LectureDico litDico(DataBase& db) {
  LectureDico dico;
  auto rs = ouvre(db, "SELECT * FROM [" + std::string(kTblOvan) + "]", kOptionsCourantes);
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    // If a name occurs twice, the later row's flag wins.
    dico.mvt[text::upper(text::trim(texteDe(*rs, "NOM")))] = booleenDe(*rs, "MVT");
  }
  rsFerme(rs);
  rs = ouvre(db, "SELECT * FROM [" + std::string(kFldOvan) + "] ORDER BY [TABLE], [NO]",
             kOptionsCourantes);
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    LigneFld l;
    l.nom = texteDe(*rs, "NOM");
    l.typ = static_cast<std::int32_t>(entierDe(*rs, "TYP"));
    l.lg = static_cast<std::int32_t>(entierDe(*rs, "LG"));
    l.no = static_cast<int>(entierDe(*rs, "NO"));
    l.incremente = booleenDe(*rs, "INCREMENTE");
    l.idt = static_cast<std::int32_t>(entierDe(*rs, "IDT"));
    l.ini = texteDe(*rs, "INI");
    l.fmt = texteDe(*rs, "FMT");
    l.obligatoire = booleenDe(*rs, "OBLIGATOIRE");
    dico.flds[text::upper(text::trim(texteDe(*rs, "TABLE")))].push_back(std::move(l));
  }
  rsFerme(rs);
  rs = ouvre(db, "SELECT * FROM [" + std::string(kIdxOvan) + "]", kOptionsCourantes);
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    LigneIdx l;
    l.nom = texteDe(*rs, "NOM");
    l.champs = texteDe(*rs, "CHAMPS");
    l.primaire = booleenDe(*rs, "PRIMAIRE");
    l.unique = booleenDe(*rs, "UNIQUE");
    dico.idxs[text::upper(text::trim(texteDe(*rs, "TABLE")))].push_back(std::move(l));
  }
  rsFerme(rs);
  return dico;
}

void ajouteIdx(DbTbl& t, std::string_view nom, std::string_view champs, bool primaire,
               bool unique) {
  auto idx = std::make_unique<DbIdx>();
  idx->Init(&t, nom, champs, primaire, unique);
  t.ajouteIdx(std::move(idx));
}

// Indexes from the catalog. SQLite keeps neither the name of a primary key
// nor the primary role of an index created after its table: the dictionary
// row of the same index on the same fields gives them back.
void idxDuCatalogue(DataBase& db, DbTbl& t, const std::vector<LigneIdx>* lignes) {
  // The matching against dictionary rows below runs only for the kAccess and kMobile dialects.
  const bool sqlite = db.typ == dialecte::kAccess || db.typ == dialecte::kMobile;
  for (const InfoIndex& info : db.catalogue->index(t.nom())) {
    std::string nom = nomIdxDescription(db.typ, t.nom(), info.nom);
    std::string champs;
    for (std::size_t i = 0; i < info.champs.size(); ++i) {
      const bool descendant = i < info.descendants.size() && info.descendants[i];
      // The list is written in the dictionary's form, with "-" before a descending column. Fields
      // beyond the end of descendants count as ascending.
      champs += (champs.empty() ? "" : ";") + std::string(descendant ? "-" : "") + info.champs[i];
    }
    bool primaire = info.primaire;
    const bool unique = info.unique || info.primaire;
    const LigneIdx* ligne = nullptr;
    // The first matching dictionary row is the one used.
    for (std::size_t i = 0; sqlite && lignes != nullptr && i < lignes->size() && !ligne; ++i) {
      const LigneIdx& l = (*lignes)[i];
      // A primary key matches any primary row on the same fields, whatever its name. Any other
      // index must have the same name, ignoring case and spaces.
      const bool memeRole = info.primaire ? l.primaire : text::equalsNoCase(text::trim(l.nom), nom);
      if (memeRole && nomsSansSens(l.champs) == nomsSansSens(champs)) {
        ligne = &l;
      }
    }
    if (ligne != nullptr) {
      nom = ligne->nom;
      // The dictionary's name and field list replace the catalog's, keeping their signs and
      // spelling.
      champs = ligne->champs;
      // The dictionary can make an index primary only when the catalog reports it unique.
      primaire = primaire || (ligne->primaire && unique);
    }
    ajouteIdx(t, nom, champs, primaire, unique);
  }
}

// MySQL: one row of "SHOW KEYS" per indexed column, in key order.
void idxDeMySql(DataBase& db, DbTbl& t) {
  struct Cle {
    std::string nom, champs;
    bool unique = false;
  };
  std::vector<Cle> cles;
  auto rs = ouvre(db, "SHOW KEYS FROM " + nomDDL(dialecte::kMySql, t.nom()), 0);
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    const std::string nom = texteDe(*rs, "Key_name");
    // Rows come grouped by key. A key's first row creates its entry and sets uniqueness from
    // Non_unique; its later rows only append columns.
    auto it = std::find_if(cles.begin(), cles.end(), [&](const Cle& c) { return c.nom == nom; });
    if (it == cles.end()) {
      cles.push_back(Cle{nom, "", entierDe(*rs, "Non_unique") == 0});
      it = cles.end() - 1;
    }
    // Collation "D" marks a descending column, written with a leading "-".
    const std::string sens = text::equalsNoCase(texteDe(*rs, "Collation"), "D") ? "-" : "";
    it->champs += (it->champs.empty() ? "" : ";") + sens + texteDe(*rs, "Column_Name");
  }
  rsFerme(rs);
  for (const Cle& c : cles) {
    const bool primaire = c.nom == "PRIMARY";
    ajouteIdx(t, c.nom, c.champs, primaire, c.unique || primaire);
  }
}

// Whether the base holds the table now, asked of the provider rather than of
// the catalog read before.
bool tableExiste(Connexion& connexion, std::string_view nom) {
  const std::vector<InfoTable> tables = connexion.tables();
  return std::any_of(tables.begin(), tables.end(),
                     [&](const InfoTable& t) { return text::equalsNoCase(t.nom, nom); });
}

}  // namespace

int DataBase::nbTbl() const { return static_cast<int>(listeTbl.size()); }

DbTbl* DataBase::tbl(int i) const {
  // An index out of range gives null, so the -1 of a failed posTbl turns into null here.
  return i >= 0 && i < nbTbl() ? listeTbl[static_cast<std::size_t>(i)].get() : nullptr;
}

// Looks a table up by its name, trimmed and in capitals, compared with nom() exactly, so only a
// table whose nom() is in capitals can match. The position found last is tried first.
int DataBase::posTbl(std::string_view nom, bool leve) const {
  const std::string cle = text::upper(text::trim(nom));
  const auto egal = [&](int i) { return tbl(i) != nullptr && tbl(i)->nom() == cle; };
  // egal goes through tbl, so a cache of -1 or a stale position simply falls through to the full
  // scan.
  int pos = egal(dernierTbl_) ? dernierTbl_ : -1;
  for (int i = 0; i < nbTbl() && pos < 0; ++i) {
    if (egal(i)) {
      pos = i;
    }
  }
  if (pos >= 0) {
    dernierTbl_ = pos;
  } else if (leve) {
    // When leve is false, a missing name returns -1 instead.
    raiseError(errnum::kGeneral, "La table <" + std::string(nom) + "> n'existe pas", "DataBase");
  }
  return pos;
}

DbTbl* DataBase::trouveTbl(std::string_view nom) const { return tbl(posTbl(nom)); }

DbTbl* DataBase::Tbl(std::string_view nom, std::int32_t options, int sousIndice) {
  // The kLeveTbl bit decides both whether a missing name raises here and whether the checks of the
  // other overload raise.
  return Tbl(posTbl(nom, (options & kLeveTbl) != 0), options, sousIndice);
}

DbTbl* DataBase::Tbl(int position, std::int32_t options, int sousIndice) {
  const bool leve = (options & kLeveTbl) != 0;
  DbTbl* t = tbl(position);
  // A sousIndice of 0 or more takes that entry of the table's ";" list of sub-tables and replaces
  // the table by it. A negative sousIndice keeps the table itself.
  if (t != nullptr && sousIndice >= 0) {
    const std::vector<std::string> sousTables = decoupe(t->sousTables());
    if (static_cast<std::size_t>(sousIndice) >= sousTables.size()) {
      if (leve) {
        raiseError(errnum::kGeneral, "gettbl::sousIndice introuvable", "DataBase");
      }
      return nullptr;
    }
    const std::string& nomSous = sousTables[static_cast<std::size_t>(sousIndice)];
    t = trouveTbl(nomSous);
    if (t == nullptr) {
      if (leve) {
        raiseError(errnum::kGeneral, "gettbl::sousTable " + nomSous + " introuvable", "DataBase");
      }
      return nullptr;
    }
  }
  // The other bits ask for product information. Example: demande 0x9 against mot 0x1 passes the
  // low group (0x1), but the upper group and the complement group are both 0x8, which shares no
  // bit with 0x1, so the call fails. An empty group never fails.
  const std::int32_t demande = options & ~kLeveTbl;
  if (t != nullptr && demande != 0) {
    const std::int32_t mot = t->infoOvan();
    const auto manque = [mot](std::int32_t groupe) { return groupe != 0 && (groupe & mot) == 0; };
    if (manque(demande & ~kGroupeBas) || manque(demande & kGroupeBas) ||
        manque(demande & kGroupeComplement)) {
      if (leve) {
        raiseError(errnum::kGeneral, "gettbl::complément différent", "DataBase");
      }
      return nullptr;
    }
  }
  return t;
}

bool DataBase::ExisteTbl(std::string_view nom, bool physique) {
  if (!physique) {
    // Without physique, only the loaded list is asked, and a table counts only once its
    // description is initialised.
    const DbTbl* t = trouveTbl(nom);
    return t != nullptr && (t->info() & infotbl::kInitialisee) != 0;
  }
  bool existe = false;
  // With physique, the catalog is scanned. A RunError while reading it, or a missing catalog,
  // gives false.
  try {
    if (catalogue) {
      const std::string cle = text::trim(nom);
      for (const InfoTable& t : catalogue->tables()) {
        existe = existe || text::equalsNoCase(t.nom, cle);
      }
    }
  } catch (const RunError&) {
    existe = false;
  }
  return existe;
}

void DataBase::videListeTbl() {
  listeTbl.clear();
  dernierTbl_ = -1;
  // Also forgets which base information was loaded.
  infoOvanDb_ = 0;
}

// Rejects a null description, a name already listed and the kMobile dialect, then creates the
// table in the base. The first statement runs outside the try, so its failure leaves nothing to
// drop. A failure of a later statement drops the table, tolerating errors, and refreshes the
// catalog before rethrowing. Only after success is the description marked initialised, moved into
// listeTbl and saved.
DbTbl* DataBase::AddTbl(std::unique_ptr<DbTbl> t) {
  if (!t) {
    raiseError(errnum::kGeneral, "AddTbl sans description", "DataBase");
  }
  if (trouveTbl(t->nom()) != nullptr) {
    raiseError(errnum::kMessage, "La table <" + t->nom() + "> existe déjà", "DataBase");
  }
  if (typ == dialecte::kMobile) {
    raiseError(errnum::kNonImplemente, "AddTbl sur type " + std::to_string(typ), "DataBase");
  }
  t->attache(this);
  t->initIdts(true);
  const std::vector<std::string> sql = ddlCreeTable(typ, *t, stockageOracle);
  ExecuteSQL(sql.front(), kOptionsDDL);
  try {
    for (std::size_t i = 1; i < sql.size(); ++i) {
      ExecuteSQL(sql[i], kOptionsDDL);
    }
  } catch (const RunError&) {
    // A table whose indexes could not be made is not left behind.
    ExecuteSQL("DROP TABLE " + nomTableDDL(typ, t->nom(), t->owner()),
               kOptionsDDL | optexec::kErreurTolere);
    if (catalogue) {
      catalogue->rafraichit();
    }
    throw;
  }
  if (catalogue) {
    catalogue->rafraichit();
  }
  t->infoChange(infotbl::kInitialisee, 0);
  // Carries the table's kChange bit into the base's state.
  etat |= t->info() & infotbl::kChange;
  listeTbl.push_back(std::move(t));
  DbTbl* ajoutee = listeTbl.back().get();
  ajoutee->sauveDescription();
  return ajoutee;
}

// Raises when the table is unknown. Drops the table in the base first, then deletes its rows from
// the three dictionary tables when it writes the dictionary.
void DataBase::SupTbl(std::string_view nom) {
  const int pos = posTbl(nom, true);
  DbTbl& t = *listeTbl[static_cast<std::size_t>(pos)];
  ExecuteSQL("DROP TABLE " + nomTableDDL(typ, t.nom(), t.owner()), kOptionsDDL);
  if (t.ecritDico()) {
    ExecuteSQL(sDelete + " FROM [" + std::string(kTblOvan) + "] WHERE [NOM]=" + litteral(t.nom()),
               kOptionsCourantes);
    ExecuteSQL(sDelete + " FROM [" + std::string(kFldOvan) + "] WHERE [TABLE]=" + litteral(t.nom()),
               kOptionsCourantes);
    ExecuteSQL(sDelete + " FROM [" + std::string(kIdxOvan) + "] WHERE [TABLE]=" + litteral(t.nom()),
               kOptionsCourantes);
  }
  listeTbl.erase(listeTbl.begin() + pos);
  // Positions after pos have shifted, so the cached position is cleared.
  dernierTbl_ = -1;
  if (catalogue) {
    catalogue->rafraichit();
  }
}

// Splits the mask like the first two groups of Tbl. Raises when a group that is not empty shares
// no bit with the loaded word; otherwise returns the whole word.
std::int32_t DataBase::ovanDbCharge(std::int32_t masque) const {
  const std::int32_t haut = masque & ~kGroupeBas;
  const std::int32_t bas = masque & kGroupeBas;
  if ((haut != 0 && (haut & infoOvanDb_) == 0) || (bas != 0 && (bas & infoOvanDb_) == 0)) {
    raiseError(errnum::kGeneral,
               "informations " + std::to_string(masque) + "\r\n non chargée sur " + nomSeul(),
               "DataBase");
  }
  return infoOvanDb_;
}

// aOter is applied last, so it wins over aMettre. Example: putOvanDbCharge(8, 8) leaves both 8 and
// 0x400 clear.
void DataBase::putOvanDbCharge(std::int32_t aMettre, std::int32_t aOter) {
  infoOvanDb_ |= aMettre;
  if ((aMettre & 8) != 0) {
    infoOvanDb_ &= ~0x400;
  }
  if ((aMettre & 32) != 0) {
    infoOvanDb_ &= ~0x800;
  }
  infoOvanDb_ &= ~aOter;
}

void DataBase::creeDico() {
  for (const std::string_view nom : kDicos) {
    if (ExisteTbl(nom, true)) continue;
    try {
      AddTbl(descriptionDico(nom));
    } catch (const RunError&) {
      // Another program of the installation opening the same base at the
      // same time may have created it first.
      catalogue->rafraichit();
      if (!ExisteTbl(nom, true)) throw;
    }
  }
}

// Saves the descriptions that changed, for tables that write the dictionary. kDescChangee is then
// cleared on the base, even when a changed table was not saved.
void DataBase::updateListeTbl() {
  for (const auto& t : listeTbl) {
    if ((t->info() & infotbl::kChange) != 0 && t->ecritDico()) {
      t->sauveDescription();
    }
  }
  etat &= ~etatdb::kDescChangee;
}

// Rebuilds the list from scratch. It may create or complete the dictionary, reads it, then builds
// one description per catalog table from the dictionary rows or from the catalog. Any failure
// leaves the list empty.
void DataBase::chargeListeTbl() {
  videListeTbl();
  if (!catalogue) {
    raiseError(errnum::kMessage, "ChargeListeTbl : la base " + nomSeul() + " n'est pas ouverte",
               "DataBase");
  }
  if (typ == dialecte::kAccess &&
      text::findNoCase(nomSeul(), "BVIRTUEL.MDB") != std::string::npos) {
    etat |= etatdb::kVirtuelle;
  }
  dicoPresent_ = true;
  for (const std::string_view nom : kDicos) {
    // The dictionary counts as present only when all three tables exist.
    dicoPresent_ = dicoPresent_ && ExisteTbl(nom, true);
  }
  // A Mobile base gets no table from the program: its dictionary is read
  // when present and otherwise the catalog alone describes it.
  const bool creeDicoSiAbsent = (modeDesc & 3) != 0 && typ != dialecte::kMobile;
  // This check runs before the try, so its error is not wrapped by the catch at the end.
  if (!dicoPresent_ && creeDicoSiAbsent &&
      (typ == dialecte::kSqlServer || typ == dialecte::kOracle) && !PrivilegeOK("CREATE TABLE")) {
    raiseError(errnum::kMessage, "Vous n'avez pas le privilède pour créer une table", "DataBase");
  }
  try {
    if (!dicoPresent_ && creeDicoSiAbsent) {
      creeDico();
      dicoPresent_ = true;
    }
    LectureDico dico;
    if (dicoPresent_) {
      for (const std::string_view nom : kDicos) {
        const std::unique_ptr<DbTbl> attendu = descriptionDico(nom);
        // A dictionary table that lacks a column of its expected description gets that column
        // added, except on kMobile, where the base is not altered.
        std::vector<InfoChamp> colonnes = catalogue->colonnes(nom);
        for (int i = 0; i < attendu->NbFld(); ++i) {
          const DbFld& f = *attendu->ListeFld(i);
          const bool present =
              std::any_of(colonnes.begin(), colonnes.end(),
                          [&](const InfoChamp& c) { return text::equalsNoCase(c.nom, f.nom()); });
          if (!present && typ != dialecte::kMobile) {
            ExecuteSQL(ddlAjoutChamp(typ, *attendu, f), kOptionsDDL);
          }
        }
      }
      dico = litDico(*this);
    }
    // The loop walks a copy of the catalog's list. A name already loaded is skipped, so a name
    // listed twice yields one description.
    for (const InfoTable& info : std::vector<InfoTable>(catalogue->tables())) {
      if (typeIgnore(info.type) || trouveTbl(info.nom) != nullptr) {
        continue;
      }
      // Saved so that a skipped table leaves the error records as they were.
      const ErrRec courante = errCourante;
      const ErrRec rt = errRT;
      try {
        auto t = std::make_unique<DbTbl>();
        const std::string cle = text::upper(text::trim(info.nom));
        const auto mvt = dico.mvt.find(cle);
        t->Init(this, info.nom, mvt != dico.mvt.end() && mvt->second,
                typ == dialecte::kOracle ? info.proprietaire : "");
        const auto lignes = dico.flds.find(cle);
        // When the dictionary has field rows for the table, they describe it. Otherwise the
        // catalog's columns are used in order: numeric types take their precision as length, the
        // others their size.
        if (lignes != dico.flds.end() && !lignes->second.empty()) {
          for (const LigneFld& l : lignes->second) {
            auto f = std::make_unique<DbFld>();
            // Only the kSauves bits of IDT are kept.
            f->Init(t.get(), l.nom, l.typ, l.lg, l.no, l.idt & infofld::kSauves);
            f->EstCpt(l.incremente);
            f->Ini(l.ini);
            f->fmt(l.fmt);
            f->initObg(l.obligatoire);
            t->ajouteFld(std::move(f));
          }
        } else {
          try {
            const std::vector<InfoChamp> colonnes = catalogue->colonnes(info.nom);
            for (std::size_t i = 0; i < colonnes.size(); ++i) {
              const InfoChamp& c = colonnes[i];
              const bool numerique = c.type == ado::adNumeric || c.type == ado::adVarNumeric;
              auto f = std::make_unique<DbFld>();
              f->Init(t.get(), c.nom, c.type, numerique ? c.precision : c.taille,
                      static_cast<int>(i), c.autoIncrement ? infofld::kCompteur : 0);
              t->ajouteFld(std::move(f));
            }
          } catch (const RunError& e) {
            // A failure reading the columns is recorded with the table's name, then propagated
            // with kLeve.
            errCapteLoc(errCourante, e, "initFlds sur " + t->nom());
            errPropage(action::kLeve);
          }
        }
        const auto idx = dico.idxs.find(cle);
        const std::vector<LigneIdx>* lignesIdx = idx != dico.idxs.end() ? &idx->second : nullptr;
        // Oracle takes its indexes from the dictionary when it has rows for the table, and MySQL
        // from SHOW KEYS. Every other case reads the catalog, matched against the dictionary rows
        // where there are any.
        if (typ == dialecte::kOracle && lignesIdx != nullptr && !lignesIdx->empty()) {
          for (const LigneIdx& l : *lignesIdx) {
            ajouteIdx(*t, l.nom, l.champs, l.primaire, l.unique);
          }
        } else if (typ == dialecte::kMySql) {
          idxDeMySql(*this, *t);
        } else {
          idxDuCatalogue(*this, *t, lignesIdx);
        }
        t->rassembleInfo();
        t->initIdts(true);
        listeTbl.push_back(std::move(t));
      } catch (const RunError&) {
        // A table dropped by another user of the base since the catalog was
        // read is left out; any other failure ends the load.
        if (tableExiste(connexionOuverte(), info.nom)) {
          throw;
        }
        errCourante = courante;
        errRT = rt;
      }
    }
    // Saves the descriptions marked as changed during the load.
    updateListeTbl();
  } catch (const RunError& e) {
    // No partial list survives a failure. A lock error gets its message prefixed with the base's
    // name; any other error gets the generic prefix.
    videListeTbl();
    errCapteLoc(errCourante, e, "ChargeListeTbl");
    errCourante.description =
        (errCourante.numero == errnum::kVerrou ? "Base verrouillée : " + nomSeul()
                                               : std::string("ChargeListeTbl Erreur inconnue")) +
        "\r\n" + errCourante.description;
    errPropage(action::kLeve);
  }
}

}  // namespace regen::db
