// DataBase: one base of the program. It holds the connection to the base
// through a provider (provider.h), its dialect and the dialect's literals
// (SsqlDialecte), the list of its table descriptions, and offers statements,
// record sets (recordset.h), transactions and the translation of provider
// errors. Bases are shared through the registry of open bases
// (bases_ouvertes.h). Owned by the database layer; the table descriptions
// block is written by the table-description module (liste_tbl.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/provider.h"
#include "db/ssql.h"
#include "support/cparams.h"
#include "support/erreurs.h"

namespace regen::db {

class DbTbl;
class Recordset;

// The last update error: written by ExecuteSQL with option 0x80, rewritten
// to 3022 for duplicate keys by traduitErrOnUpdate, read by the movement writer.
extern ErrRec errMaj;

// Bits of DataBase::etat.
namespace etatdb {
inline constexpr std::int32_t kDescChangee = 0x80;  // descriptions to save (updateListeTbl)
inline constexpr std::int32_t kVirtuelle = 0x100;   // the product's virtual base
}  // namespace etatdb

// Option bits of ExecuteSQL beyond the FormateSSQL bits (optssql).
namespace optexec {
inline constexpr std::int32_t kCourant = 15;           // ordinary statements
inline constexpr std::int32_t kSansRafraichir = 0x40;  // no catalog refresh after SELECT INTO
inline constexpr std::int32_t kErreurMaj = 0x80;       // trap into errMaj, errBase, errCourante
inline constexpr std::int32_t kLignes = 0x400;         // answer the rows affected
inline constexpr std::int32_t kErreurTolere = 0x1000;  // trap into errBase, errCourante
inline constexpr std::int64_t kEchec = -3;             // result of a trapped failure
}  // namespace optexec

// Option bits of the description strings (DataBase::nom(options)).
namespace optnom {
inline constexpr std::int32_t kAbsolu = 8;  // with kChaine|kConnexion: Access path absolute
inline constexpr std::int32_t kChaine = 0x20;
inline constexpr std::int32_t kStockable = 0x40;  // with kChaine: the form kept in the registry
inline constexpr std::int32_t kConnexion = 0x80;  // with kChaine: the provider's connection string
inline constexpr std::int32_t kNomBase = 0x100;
inline constexpr std::int32_t kAvecProvider = 0x200;  // with kChaine|kConnexion
}  // namespace optnom

// Cursor locations of a connection.
inline constexpr std::int32_t kCurseurServeur = 2;
inline constexpr std::int32_t kCurseurClient = 3;

// The provider name of a dialect code ("Microsoft.Jet.OLEDB.4.0", "sqloledb",
// ...); error 0x80004001 for a code outside 0 to 4.
std::string nomProvider(std::int32_t typ);

// The schema catalog bound to an open connection. The table collection is
// read once and kept until rafraichit(), as ADOX keeps it.
class Catalogue {
 public:
  explicit Catalogue(Connexion& connexion) : connexion_(&connexion) {}

  const std::vector<InfoTable>& tables();
  // The next reading of tables() asks the provider again.
  void rafraichit() { tables_.reset(); }
  std::vector<InfoChamp> colonnes(std::string_view table) const;
  std::vector<InfoIndex> index(std::string_view table) const;
  Connexion& connexion() const { return *connexion_; }

 private:
  Connexion* connexion_;
  std::optional<std::vector<InfoTable>> tables_;
};

class DataBase : public SsqlDialecte {
 public:
  DataBase();
  ~DataBase() override;
  DataBase(const DataBase&) = delete;
  DataBase& operator=(const DataBase&) = delete;

  // Public fields (typ, modeDesc, optionsDialecte, the literals and fmtDate
  // are those of SsqlDialecte).
  std::string cleNom;                    // parameter key naming the base itself
  std::string cleServeur;                // parameter key naming the server (SQL Server only)
  std::unique_ptr<Catalogue> catalogue;  // nullptr while closed
  std::string nomComplet;                // identity of the base in the registry of open bases
  std::int32_t etat = 0;                 // etatdb bits

  // Replaces the connection parameters by the decoded description string.
  void nom(std::string_view description);
  // A serialised copy of the parameters chosen by optnom bits; never the
  // clear password except in the full provider string (kChaine alone).
  std::string nom(std::int32_t options) const;

  // Works out typ, UID, nomBase, cleNom, nomComplet and serveur from the
  // parameters. With `propage` false, an error ends it with false.
  bool resolve(bool propage);
  bool Ouvre(std::int32_t inutilise = 0);
  void reouvre();
  void ferme();
  void fermeMomently();

  // Runs one statement; the rows affected with optexec::kLignes, otherwise 0;
  // optexec::kEchec when a trapped statement failed.
  std::int64_t ExecuteSQL(std::string_view sql, std::int32_t options);
  // The same for a statement that is run again and again with other values:
  // it is formatted and prepared once per connection, its "?" markers taking
  // `parametres` at each run. Values never become SQL text.
  std::int64_t ExecuteSQL(std::string_view sql, const std::vector<Valeur>& parametres,
                          std::int32_t options);

  bool BeginTrans();
  void CommitTrans();
  void RollBack(std::int32_t options = 0);
  bool inTransaction() const { return niveauTrans_ >= 1; }
  std::int16_t niveauTrans() const { return niveauTrans_; }

  // Reads the provider's last error into errMaj and rewrites its number to
  // 3022 for a duplicate key. `rs` may be nullptr.
  bool traduitErrOnUpdate(const Recordset* rs, std::string_view table);
  bool PrivilegeOK(std::string_view privilege);

  std::string UID() const { return uid_; }
  std::string Pwd() const;
  std::string Provider() const;
  // The provider string in use, without user or password (fit for display).
  std::string ConnectionString() const;
  Connexion* Connection() const { return connexion_.get(); }
  std::string VERSION() const;
  std::string nomSeul() const { return nomBase_; }
  const std::string& serveur() const { return serveur_; }
  std::int32_t cursorLocation() const;
  void cursorLocation(std::int32_t emplacement);
  bool AvecMvt() const { return avecMvt_; }
  void AvecMvt(bool avecMvt) { avecMvt_ = avecMvt; }
  bool SupporteTable() const { return false; }

  // Time-outs in use, in seconds (0: no limit), and the lock limit read for
  // Access bases.
  std::int32_t ConnectionTimeout() const { return delaiConnexion_; }
  std::int32_t CommandTimeout() const { return delaiCommandeReglage_; }
  std::int32_t maxLocksParFichier() const { return maxLocks_; }
  // Record sets open on the connection.
  int nbRecordsets() const { return static_cast<int>(recordsets_.size()); }

  // Record sets (recordset.cpp). Nothing (nullptr) with option 32 and no row.
  std::unique_ptr<Recordset> OpenRecordSet(std::string_view sql, std::int32_t mode,
                                           std::int32_t& options);
  bool rsMovePrem(Recordset& rs);
  bool rsMoveDern(Recordset& rs);
  bool rsMovePrevOuPrem(Recordset& rs);
  bool rsMoveNextOuDern(Recordset& rs);
  void rsGetFirstEtLast(Recordset& rs, bool& estPremier, bool& estDernier);
  std::int32_t GetCptSuiv(std::string_view table, std::string_view champ);
  double GetCptSuivDbl(std::string_view table, std::string_view champ);

  // Table descriptions (src/db/liste_tbl.cpp)
  void chargeListeTbl();
  void updateListeTbl();
  void videListeTbl();
  // nullptr when absent; names compared without regard to case.
  DbTbl* trouveTbl(std::string_view nom) const;
  int nbTbl() const;
  DbTbl* tbl(int i) const;
  std::vector<std::unique_ptr<DbTbl>> listeTbl;
  // The table by name (trimmed, any case) or position, or with `sousIndice`
  // 0 or more the entry of its ";" list of sub-tables; with options other
  // than kLeveTbl the table must carry the asked product information.
  // nullptr when absent, unless the options hold kLeveTbl (error 1).
  static constexpr std::int32_t kLeveTbl = 0x200;
  DbTbl* Tbl(std::string_view nom, std::int32_t options = 0, int sousIndice = -1);
  DbTbl* Tbl(int position, std::int32_t options = 0, int sousIndice = -1);
  DbTbl* ListeTbl(std::string_view nom) const { return trouveTbl(nom); }
  int NbTbl() const { return nbTbl(); }
  // Position in the list or -1; with `leve`, error 1 "La table <nom> n'existe pas".
  int posTbl(std::string_view nom, bool leve = false) const;
  // `physique`: asks the catalog; otherwise an initialised description.
  bool ExisteTbl(std::string_view nom, bool physique = false);
  // Creates the described table in the base and adds it to the list (and
  // to the dictionary unless it is kept out of it). Returns the description.
  DbTbl* AddTbl(std::unique_ptr<DbTbl> tbl);
  // Drops the table, its description and its dictionary rows.
  void SupTbl(std::string_view nom);
  // The product information loaded for the base; with a mask, error 1 when
  // the mask's groups (low three bits, other bits) are not loaded.
  std::int32_t ovanDbCharge(std::int32_t masque = 0) const;
  void putOvanDbCharge(std::int32_t aMettre, std::int32_t aOter);
  // Whether the three dictionary tables exist in the base.
  bool dicoPresent() const { return dicoPresent_; }
  // Storage clauses of the tables created on Oracle; an empty value is left out.
  struct StockageOracle {
    std::string pctFree, pctUsed, initial, next, minExtents, maxExtents, pctIncrease, tablespace;
  };
  StockageOracle stockageOracle;

 private:
  void creeDico();
  std::int32_t infoOvanDb_ = 0;
  bool dicoPresent_ = false;
  mutable int dernierTbl_ = -1;

 public:
  // End of table descriptions

 protected:
  std::string proprietaireTable(std::string_view table) const override;
  std::int32_t typeChampTable(std::string_view table, std::string_view champ) const override;
  std::vector<std::string> identifiantTable(std::string_view table) const override;
  std::vector<std::pair<std::string, std::string>> tablesAvecProprietaire() const override;

 private:
  friend class Recordset;

  void connecte();
  void nouveauCatalogue();
  void sondeDateMySql();
  // The open connection, with the command time-out of the settings in force;
  // error 3709 when the base is closed.
  Connexion& connexionOuverte() const;
  // The same with another time-out in force. The provider is told only when
  // the time-out changes, so that a run of statements without a limit costs
  // nothing more than the statements.
  Connexion& connexionAvecDelai(std::int32_t secondes) const;
  // Drops the prepared statements before their connection goes.
  void oubliePreparees() { preparees_.clear(); }
  // The statement of a nested transaction level ("SAVEPOINT", "ROLLBACK",
  // "RELEASE"); "" where the dialect has none.
  std::string instructionPointReprise(std::string_view ordre, int niveau) const;
  // The parameters of a connection string: a copy without the product's
  // user and password keys, the Access base made absolute.
  cparams copieSansCompte(bool accesAbsolu) const;
  std::string valeurParam(std::string_view cle) const;
  std::string providerChoisi() const;

  cparams params_;
  std::string serveur_;
  std::string nomBase_;
  std::string uid_;
  bool avecMvt_ = false;
  std::unique_ptr<Connexion> connexion_;
  std::int16_t niveauTrans_ = 0;
  std::int32_t delaiConnexion_ = 15;
  std::int32_t delaiCommandeReglage_ = 30;
  mutable std::int32_t delaiApplique_ = 30;  // what the provider was last told
  std::int32_t maxLocks_ = 12000;
  std::int32_t cursorLocation_ = kCurseurServeur;
  // Record sets open on the connection: closed with it, as ADO closes them.
  std::vector<Recordset*> recordsets_;
  // Statements of ExecuteSQL with parameters, by options and text; declared
  // after the connection so that they go first.
  struct Preparee {
    std::unique_ptr<InstructionPreparee> instruction;
    bool rafraichitCatalogue = false;
  };
  std::unordered_map<std::string, Preparee> preparees_;
};

}  // namespace regen::db
