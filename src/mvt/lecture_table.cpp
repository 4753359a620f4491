#include "mvt/lecture_table.h"

#include <algorithm>
#include <utility>

#include "support/run_error.h"

namespace regen {

namespace {

// The keys of the rows being read, in the statement's order: a temporary
// table of the SQLite connection, whose own rowid is the row's rank from 1.
// It lives in SQLite's temporary file, out of the bases and of their logs.
constexpr std::string_view kTableCles = "temp.REGEN_CLES_LECTURE";
constexpr std::string_view kProviderParLots = "SQLite";
constexpr std::int32_t kOptionsExecution = db::optexec::kCourant | db::optexec::kSansRafraichir;
// A chunk is held in memory: its rows weigh at most about this much, going by
// the longest row met. The first chunk is short, the rows' length unknown.
constexpr std::uint64_t kOctetsParLot = 8u << 20;
constexpr std::int64_t kPremierLot = 16;
// What a value costs beside its bytes.
constexpr std::uint64_t kOctetsValeur = 16;

std::uint64_t octetsLigne(const db::Recordset& rs) {
  std::uint64_t octets = 0;
  for (int i = 0; i < rs.nbChamps(); ++i) {
    const db::Valeur& v = rs.valeur(i);
    octets += kOctetsValeur;
    if (v.estTexte()) octets += std::get<std::string>(v.brut()).size();
    if (v.estBinaire()) octets += std::get<db::Binaire>(v.brut()).octets.size();
  }
  return octets;
}

std::unique_ptr<db::Recordset> ouvre(db::DataBase& base, const std::string& sql,
                                     std::int32_t mode) {
  std::int32_t options = db::optexec::kCourant;
  return base.OpenRecordSet(sql, mode | db::modeouv::kLectureSeule, options);
}

}  // namespace

bool lectureParLots(const db::DataBase& base) {
  const db::Connexion* connexion = base.Connection();
  return connexion != nullptr && connexion->nomProvider() == kProviderParLots;
}

std::vector<std::string> cleLigne(db::DataBase& base, std::string_view table) {
  std::vector<std::string> cle;
  db::Connexion* connexion = base.Connection();
  if (lectureParLots(base)) {
    for (const std::string& colonne : connexion->cleLigne(table))
      cle.push_back(base.nomSSQL(table, colonne));
  }
  return cle;
}

LectureTable::LectureTable(db::DataBase& base, std::string_view table, std::string sql,
                           std::vector<std::string> cle, std::string_view sqlCles)
    : base_(base),
      table_(table),
      sql_(std::move(sql)),
      cle_(std::move(cle)),
      parLots_(!cle_.empty()) {
  if (parLots_) {
    // Columns without a type keep each key as the table holds it.
    std::string colonnes;
    for (std::size_t i = 0; i < cle_.size(); ++i)
      colonnes += (i > 0 ? ", C" : "C") + std::to_string(i);
    base_.ExecuteSQL("DROP TABLE IF EXISTS " + std::string(kTableCles), kOptionsExecution);
    base_.ExecuteSQL("CREATE TABLE " + std::string(kTableCles) + " (" + colonnes + ")",
                     kOptionsExecution);
    // One statement, read to its end before any movement is written.
    nbCles_ = base_.ExecuteSQL(
        "INSERT INTO " + std::string(kTableCles) + " (" + colonnes + ") " + std::string(sqlCles),
        kOptionsExecution | db::optexec::kLignes);
    // Doubled at the first chunk.
    largeur_ = kPremierLot / 2;
  }
}

LectureTable::~LectureTable() {
  db::rsFerme(rs_);
  if (parLots_) {
    try {
      base_.ExecuteSQL("DROP TABLE IF EXISTS " + std::string(kTableCles), kOptionsExecution);
    } catch (const RunError&) {
      // The table goes with the connection anyway; the error being handled,
      // if any, stays the one reported.
    }
  }
}

void LectureTable::ouvreLot() {
  db::rsFerme(rs_);
  // As many rows as kOctetsParLot holds of the longest row met, at most
  // kLignesParLot, at most twice the last chunk's.
  const std::int64_t selonOctets =
      static_cast<std::int64_t>(kOctetsParLot / std::max<std::uint64_t>(ligneMax_, 1));
  largeur_ = std::clamp<std::int64_t>(std::min(largeur_ * 2, selonOctets), 1, kLignesParLot);
  const std::string debut = std::to_string(rangLu_);
  rangLu_ += largeur_;
  // The table's own comparison of its key: the key read from a row finds
  // that row and no other.
  std::string jointure;
  for (std::size_t i = 0; i < cle_.size(); ++i)
    jointure += (i > 0 ? " AND " : "") + cle_[i] + " = K.C" + std::to_string(i);
  // The chunk seeks its first key by rank and each row by its rowid: its
  // cost does not grow with the rows read before it. It is read whole when
  // opened: a reading left open while a movement is written would fail as
  // soon as another program has written to the base since it began.
  rs_ = ouvre(base_,
              "SELECT " + base_.nomSSQL(table_, "*") + " FROM " + std::string(kTableCles) +
                  " AS K CROSS JOIN " + base_.nomSSQL(table_) + " ON " + jointure +
                  " WHERE K.ROWID > " + debut + " AND K.ROWID <= " + std::to_string(rangLu_) +
                  " ORDER BY K.ROWID",
              db::modeouv::kStatique);
}

bool LectureTable::suivante() {
  if (rs_) {
    if (!rs_->Eof()) rs_->MoveNext();
  } else if (!parLots_) {
    rs_ = ouvre(base_, sql_, db::modeouv::kAvantSeul);
  }
  // A chunk whose rows were all deleted since their keys were read is empty.
  while (parLots_ && (!rs_ || rs_->Eof()) && rangLu_ < nbCles_) ouvreLot();
  const bool ligne = rs_ && !rs_->Eof();
  if (ligne && parLots_) ligneMax_ = std::max(ligneMax_, octetsLigne(*rs_));
  return ligne;
}

}  // namespace regen
