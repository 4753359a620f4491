// The add-movement generation of a table: the rows that the saved selection
// picks, narrowed to the identifier ranges of the command line, each get one
// add movement (mouvement.h) in MVTS_OVAN and, for a movementable table, in
// the movement file. Called by the driver for each table of `tbls`; the
// selection, the record set and the progress window live for one table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/recordset.h"
#include "db/valeur.h"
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

// What one table gave.
struct ResultatTable {
  std::int32_t nbLignes = 0;  // rows of the selection handled, journaled or not
  std::string sql;            // the statement of the selection, sorted by identifier
};

// The per-row step: finishes a pending edit of the row (its last error in the
// last update error), then, when movements are enabled, that error is 0 and
// the row's journal flag is set, appends the movement-file record (for a
// movementable table) and inserts the MVTS_OVAN row. An empty `table` is
// taken from the record set's source and handed back. Errors of the writers
// are raised.
void mvtLigneAjout(db::Recordset& rs, std::string& table);

// The per-table procedure on the volume's movement base. Raises 61441 "Table
// <name> introuvable sur la BDD", the loader's error for a selection that
// does not load, the query builder's error, the writers' errors, and 61593
// "Abandon par l'utilisateur" when the progress window was abandoned; the
// rows journaled before stay journaled. A selected row whose identifier is
// NULL raises 61441 naming the table, before any movement of the table is
// written. Every selected row goes through mvtLigneAjout once (lecture_table.h).
// On success the journal has the table's paragraph.
ResultatTable genereAjoutsTable(std::string_view table, const ParametresGeneration& params);

}  // namespace regen
