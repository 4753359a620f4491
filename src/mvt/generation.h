// The add-movement generation of a table: the rows that the saved selection
// picks, narrowed to the identifier ranges of the command line, each get one
// add movement (mouvement.h) in MVTS_OVAN and, for a movementable table, in
// the movement file. Called by the driver for each table of `tbls`; the
// selection, the record set and the progress window live for one table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/recordset.h"
#include "db/valeur.h"
#include "mvt/lot_mvt.h"
#include "mvt/mouvement.h"
#include "mvt/reprise.h"
#include "sel/selection.h"

namespace regen {

// The column whose value, when the selection produces it, says row by row
// whether the row is journaled.
inline constexpr std::string_view kColonneMouvement = "_Mouvement_";
// Options of chargeSelection: report nothing, a missing file is an error.
inline constexpr std::int32_t kOptionsSelection = 0x1004;

// Flags of an added condition row: what its `liaison` receives.
namespace flagsajout {
inline constexpr std::int32_t kFerme = 0x20;  // starts with ")"
inline constexpr std::int32_t kOu = 4;
inline constexpr std::int32_t kEt = 8;           // when kOu is absent
inline constexpr std::int32_t kOuvre = 0x10;     // ends with "("
inline constexpr std::int32_t kEfface = 0x8000;  // the work record is cleared after the row
}  // namespace flagsajout

// The command-line values that the generation reads.
struct ParametresGeneration {
  std::string sel;
  std::int16_t modul = 1;
  double idServeurMax = 0;  // 0: no upper bound for the other servers' rows
  bool sansMoi = false;     // the own range is not added
  // A trial: the rows are counted, nothing is read or written.
  bool essai = false;
  // The run's checkpoint: told of every row committed, and of the rows the
  // resumed run handled. None: no checkpoint is kept.
  Reprise* reprise = nullptr;
  // Rows whose movements are written together (lot_mvt.h); 0: each row's
  // movements are committed by themselves.
  std::int32_t lot = 0;
};

// The `liaison` of an added row: ")", the connector and "(" joined by one
// blank; the first row of a list takes only the "(".
std::string liaisonAjout(std::int32_t flags, bool premiereLigne);

// Appends to `conditions` the identifier-range rows on dictionary field
// `champ`: identifier < idServeurMax when it is above 0, OR identifier
// between idtMin - 1 and idtMax unless sansMoi, the whole ANDed with the
// selection's own conditions, which are then enclosed in parentheses.
void ajouteConditionsPlage(std::vector<SelCond>& conditions, int champ, double idServeurMax,
                           bool sansMoi, double idtMin, double idtMax);

// A value of the "_Mouvement_" column as the row's journal flag: null or
// empty is false, a number is true when not 0, a text when it is "Vrai" or
// "True" in any case; anything else is false.
bool drapeauMouvement(const db::Valeur& valeur);

// What one table gave, filled as the table goes, so that a table cut short
// by an error still tells what it did.
struct ResultatTable {
  std::string table;
  std::int32_t nbLignes = 0;         // rows of the selection handled by this run, journaled or not
  std::string sql;                   // the statement of the selection, sorted by identifier
  bool mouvementable = false;        // its rows get a record in the movement file
  bool faiteAvant = false;           // completed by the run resumed: not read again
  bool colonneMouvement = false;     // the selection has a "_Mouvement_" column
  std::int64_t lignesChoisies = 0;   // rows of the statement when they were counted
  std::int64_t lignesAvant = 0;      // rows handled by the run resumed
  std::int64_t enregistrements = 0;  // movement-file records appended
  std::int64_t inseres = 0;          // MVTS_OVAN rows inserted
  std::int64_t doublons = 0;         // MVTS_OVAN rows found already there
  std::int64_t sansMouvement = 0;    // rows whose "_Mouvement_" is not set
  std::int64_t echecsMiseAJour = 0;  // rows whose pending update failed: nothing written
  std::int64_t valeursChangees = 0;  // values the movement file carries changed (journaled)
  std::vector<ChangeeMvt> changees;  // the first of them (kChangeesGardees at most)
  std::optional<double> premierId;   // of the rows handled by this run
  std::optional<double> dernierId;
  double secondes = 0;
};

// What the per-row step did with a row.
enum class IssueLigne {
  Ecrite,         // its movements were written (or movements are disabled)
  SansMouvement,  // its "_Mouvement_" is not set
  EchecMiseAJour  // its pending update failed
};

// The per-row step: finishes a pending edit of the row (its last error in the
// last update error), then, when movements are enabled, that error is 0 and
// the row's journal flag is set, appends the movement-file record (for a
// movementable table) and inserts the MVTS_OVAN row. An empty `table` is
// taken from the record set's source and handed back. Errors of the writers
// are raised. With `lot`, the movements are handed to that chunk instead.
IssueLigne mvtLigneAjout(db::Recordset& rs, std::string& table, LotMvt* lot = nullptr);

// The per-table procedure on the volume's movement base. Raises 61441 "Table
// <name> introuvable sur la BDD", the loader's error for a selection that
// does not load, the query builder's error, the writers' errors, and 61593
// "Abandon par l'utilisateur" when the progress window was abandoned; the
// rows journaled before stay journaled. A selected row whose identifier is
// NULL raises 61441 naming the table, before any movement of the table is
// written. Every selected row goes through mvtLigneAjout once (lecture_table.h).
// On success the journal has the table's paragraph. With params.essai the
// rows are counted and the table's plan journaled; nothing is read or
// written. With params.reprise, the rows that the resumed run handled are
// passed over, every row handled is told to it once its movements are
// written, and it is told when the table is completed.
// `resultat` is filled as the table goes, also when an error is raised.
void genereAjoutsTable(std::string_view table, const ParametresGeneration& params,
                       ResultatTable& resultat);
ResultatTable genereAjoutsTable(std::string_view table, const ParametresGeneration& params);

}  // namespace regen
