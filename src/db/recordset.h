// Recordset: the rows of one statement opened on a base (DataBase::OpenRecordSet),
// with ADO's cursor types. A forward-only record set streams its rows from the
// provider and holds only the current one, so that a long walk keeps its memory
// bounded; keyset, dynamic and static record sets read their whole result when
// opened and keep it, so that they can move back and jump to bookmarks.
// Rows are edited through statements written for the record set's table and
// key. The helpers below the class (rsFerme, rsNb, rsTrouve, rsExisteFld) are
// the module operations of the record sets; the moves that depend on the
// dialect are DataBase members. Owned by the database layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"
#include "db/valeur.h"

namespace regen::db {

class DataBase;

// ADO cursor types.
namespace curseur {
inline constexpr std::int32_t kAvantSeul = 0;  // forward-only
inline constexpr std::int32_t kKeyset = 1;
inline constexpr std::int32_t kDynamique = 2;
inline constexpr std::int32_t kStatique = 3;
}  // namespace curseur

// ADO lock types.
namespace verrou {
inline constexpr std::int32_t kNonPrecise = -1;  // the provider's default: read-only
inline constexpr std::int32_t kLectureSeule = 1;
inline constexpr std::int32_t kPessimiste = 2;
inline constexpr std::int32_t kOptimiste = 3;
}  // namespace verrou

// ADO command options.
namespace commande {
inline constexpr std::int32_t kNonPrecise = -1;
inline constexpr std::int32_t kTexteAsynchrone = 33;
inline constexpr std::int32_t kTableDirecte = 512;
}  // namespace commande

// Open modes of OpenRecordSet and their option bits.
namespace modeouv {
inline constexpr std::int32_t kAvantSeul = 0;
inline constexpr std::int32_t kKeyset = 1;
inline constexpr std::int32_t kDynamique = 2;
inline constexpr std::int32_t kStatique = 3;
inline constexpr std::int32_t kTrouve = 256;  // Oracle: the table, dynamic; elsewhere keyset
inline constexpr std::int32_t kKeysetAsynchrone = 257;
inline constexpr std::int32_t kTableAvantSeul = 260;
inline constexpr std::int32_t kKeysetTable = 1025;
inline constexpr std::int32_t kLectureSeule = 0x10000000;  // added to a mode
}  // namespace modeouv

namespace optrs {
inline constexpr std::int32_t kVideEnNothing = 32;  // an empty result answers nullptr
}

// ADO support flags answered by Recordset::Supports.
namespace support {
inline constexpr std::int32_t kMovePrevious = 0x200;
inline constexpr std::int32_t kHoldRecords = 0x100;
inline constexpr std::int32_t kBookmark = 0x2000;
inline constexpr std::int32_t kFind = 0x80000;
inline constexpr std::int32_t kIndex = 0x100000;
inline constexpr std::int32_t kSeek = 0x400000;
inline constexpr std::int32_t kAddNew = 0x1000400;
inline constexpr std::int32_t kUpdate = 0x1008000;
}  // namespace support

// ADO edit modes.
enum class ModeEdition { Aucune, Edition, Ajout };

class Recordset {
 public:
  // A record set created and not opened (OpenRecordSet of an unknown mode).
  Recordset() = default;
  // Opens `sql` (already rewritten for the dialect) on the base's connection
  // and stands on its first row. Provider errors reach the caller.
  Recordset(DataBase& db, std::string sql, std::int32_t typeCurseur, std::int32_t typeVerrou,
            std::int32_t optionCommande);
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  bool estOuvert() const { return db_ != nullptr; }
  // Releases the rows and the provider's reading; a pending edit is dropped.
  void Close();
  const std::string& Source() const { return sql_; }
  DataBase* base() const { return db_; }
  Connexion* connexion() const;
  std::int32_t CursorType() const { return typeCurseur_; }
  std::int32_t LockType() const { return typeVerrou_; }
  bool Supports(std::int32_t options) const;

  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  // A move from a row being edited saves the edit first, as ADO does.
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  // Raises errnum::kRetourArriere on a forward-only record set.
  void MovePrevious();
  // Runs the statement again and stands on the first row.
  void Requery();
  // -1 when unknown (forward-only).
  std::int32_t RecordCount();
  // The rows of the statement, counted by running it again on a second
  // reading; the record set itself does not move.
  std::int32_t compteLignes() const;

  // A bookmark is the row's rank from 1; a forward-only record set reaches an
  // earlier bookmark by running its statement again.
  std::int64_t Bookmark() const;
  void Bookmark(std::int64_t signet);

  int nbChamps() const { return static_cast<int>(champs_.size()); }
  const InfoChamp& champ(int i) const;
  // The position of a field named without regard to case, -1 when absent.
  int indiceChamp(std::string_view nom) const;
  // The value of the current row (the edited value while editing).
  const Valeur& valeur(int i) const;
  const Valeur& valeur(std::string_view nom) const;
  // The value as read from the base (null for a row being added).
  const Valeur& valeurOrigine(int i) const;
  const Valeur& valeurOrigine(std::string_view nom) const;
  // Sets a field of the current row; starts an edit when none is in progress.
  void valeur(int i, Valeur v);
  void valeur(std::string_view nom, Valeur v);

  void AddNew();
  void Edit();
  // Writes the edit with a statement on the record set's table, the row being
  // found by its key (the described identifier, else the catalog's primary or
  // first unique index, else every original value).
  void Update();
  void CancelUpdate();
  ModeEdition EditMode() const { return modeEdition_; }

  // Searches from the current row, skipping `sauter` rows first, for the row
  // that meets a criterion "[field]=value", "[field]='text'" (a quote inside
  // doubled) or "[field]=#date#"; stands on it, or on EOF (BOF backwards)
  // when there is none. Texts compare without regard to case.
  void Find(std::string_view critere, std::int32_t sauter = 0, bool arriere = false);

 private:
  friend class DataBase;

  bool tientLignes() const { return typeCurseur_ != curseur::kAvantSeul; }
  bool lectureSeule() const;
  void exigeOuvert() const;
  void exigeLigne() const;
  void lance();
  // Makes row `rang` (from 0) available; false when the result has fewer rows.
  bool atteint(std::int64_t rang);
  void allerA(std::int64_t rang);
  const std::vector<Valeur>& ligneCourante() const;
  void sauveEditionAvantDeplacement();
  std::string tableEdition() const;
  std::vector<int> champsCle(std::string_view table) const;
  std::string conditionLigne(std::string_view table) const;
  void detache();

  DataBase* db_ = nullptr;
  std::string sql_;
  std::int32_t typeCurseur_ = curseur::kAvantSeul;
  std::int32_t typeVerrou_ = verrou::kNonPrecise;
  std::int32_t optionCommande_ = commande::kNonPrecise;

  std::unique_ptr<Curseur> lecture_;  // nullptr once the result is read to its end
  std::vector<InfoChamp> champs_;
  // The rows read and kept: every row for a scrollable record set, the
  // current one alone for a forward-only one, whose first kept row has the
  // rank premierRang_.
  std::vector<std::vector<Valeur>> lignes_;
  std::int64_t premierRang_ = 0;
  bool finLue_ = false;

  std::int64_t rang_ = -1;  // current row, from 0
  bool bof_ = true;
  bool eof_ = true;

  ModeEdition modeEdition_ = ModeEdition::Aucune;
  std::vector<Valeur> edition_;
  // A row added to a forward-only record set, shown until the next move.
  std::optional<std::vector<Valeur>> ajoutee_;
};

// Closes the record set and releases it (nullptr stays nullptr); an edit in
// progress is cancelled. The caller's pending error survives the closing.
void rsFerme(std::unique_ptr<Recordset>& rs);
// The number of rows: 0 at EOF; the known count; otherwise counted by running
// the statement again, the record set being left on its first row.
std::int32_t rsNb(Recordset& rs);
// Stands on the row whose field holds the value; false when there is none.
// `index` is ignored: no provider seeks on an index.
bool rsTrouve(Recordset& rs, std::string_view champ, const Valeur& valeur,
              std::string_view index = "");
bool rsExisteFld(const Recordset& rs, std::string_view nom);

}  // namespace regen::db
