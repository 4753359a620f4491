// The movement module (MVT): the replication journal of a volume. A movement
// is a row of MVTS_OVAN in the volume's base and, for the movementable
// tables, a record appended to the movement file of the volume's parameter
// folder (format_mvt.h). mvtInit fills the process-wide state when a volume's
// base is opened; the state then stays as it is for the run. The last update
// error read by the per-row step is the database layer's db::errMaj.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/recordset.h"
#include "mvt/enregistrement_mvt.h"
#include "platform/verrou.h"

namespace regen {

inline constexpr std::string_view kTblMvts = "MVTS_OVAN";
inline constexpr std::string_view kFichierMvtDefaut = "Ovan.Mvt";
inline constexpr std::string_view kPrmMvt = "MVT.PRM";

// A value that a movement-file record carries changed, with its row.
struct ChangeeMvt {
  std::string table;
  std::string identifiant;
  ValeurChangee valeur;
};

// The changed values kept for the report between two prendChangees; all of
// them are counted and journaled.
inline constexpr std::size_t kChangeesGardees = 1000;

struct EtatMvt {
  bool initialise = false;  // mvtInit has run
  std::string repParam;     // folder of "MVT.PRM" and of the movement file
  std::shared_ptr<db::DataBase> db;
  std::int32_t flagsDico = 0;
  std::string ficTblsHst;  // description file of history tables (kept, not read)
  bool mvtActifs = false;  // "MVT.PRM": movements enabled
  std::string nomFichier = std::string(kFichierMvtDefaut);
  std::string cheminFichier;         // the movement file's path once it has been opened
  std::string quatriemeValeur;       // "MVT.PRM": read and kept, not used here
  std::vector<std::string> modules;  // movement module names, in file order
  std::vector<std::string> tblsMvt;  // movementable tables, trimmed, upper-case
  bool tblMvtsPresente = false;      // MVTS_OVAN exists in the base
  // The base that holds MVTS_OVAN, which a lock on it names: one of the
  // files attached to the volume's virtual base, or the base itself.
  std::string baseMvts;
  // The description file searched for and not found while movements are
  // enabled: its tables get no movement-file records.
  std::string descriptifAbsent;
  // MVTS_OVAN rows written (or found already there) since mvtInit.
  std::int64_t nbInseres = 0;
  // Of those, the rows found already there (duplicate key 3022).
  std::int64_t nbDoublons = 0;
  // Movement-file records appended since mvtInit.
  std::int64_t nbEnregistrements = 0;
  // Values that records built since mvtInit carry changed, each told in the
  // journal; the first kChangeesGardees of them since the last
  // prendChangees, for the report.
  std::int64_t nbChangees = 0;
  std::vector<ChangeeMvt> changees;
  char finEnreg = '\xFF';
  std::string sqlInsertion;  // the INSERT of a movement for the base, made at the first one
};

const EtatMvt& etatMvt();
// Back to the state before any mvtInit (tests, closing of a volume).
void mvtReinitialise();

// Initialises the module for the base of a volume: reads "MVT.PRM" of
// `repParam`, builds the movementable tables from the description file of the
// program's folder and from the base's dictionary, and checks the clock.
// Raises error 61441 when a movement is dated later than the server's clock.
void mvtInit(std::string_view repParam, std::shared_ptr<db::DataBase> db,
             std::string_view ficTblsMvt, std::string_view ficTblsHst, std::int32_t flagsDico);

// Reads "MVT.PRM" of the parameter folder into the state (defaults first).
void mvtLitPrm();

// True when the clock is consistent; otherwise errCourante holds 61441.
bool mvtVerifHorloge();

// Appends the trimmed name unless an entry equals it exactly (case counts).
void ajouteUnique(std::string_view nom, std::vector<std::string>& liste);

// The trimmed name equals a movementable table without regard to case.
bool estTblMouvementable(std::string_view nom);

// Inserts the MVTS_OVAN row of a movement. A row that is already there
// (duplicate key 3022) counts as written; any other failure is raised.
void mvtInsere(std::string_view nom, double identifiant, std::string_view operation);

// Inserts the MVTS_OVAN rows of movements of one table in one transaction,
// committed before it returns: a chunk of rows per statement where the base
// takes it, else one statement per row. Rows already there count as written,
// as with mvtInsere; any other failure rolls the whole transaction back and is
// raised with the message mvtInsere would give for that row.
void mvtInsereLot(std::string_view nom, std::span<const double> identifiants,
                  std::string_view operation);

// The movement-file record of the current row of `rs` (enregistrementMvt).
// Each value it carries changed gets a journal line "Valeur changée" naming
// the table, the column, the identifier, what was read and what is written,
// and is counted.
std::string mvtEnregistrement(std::string_view nom, const db::Recordset& rs);

// The changed values kept since the last call, which it forgets.
std::vector<ChangeeMvt> prendChangees();

// The identifier of the current row of `rs` (its column 0) as movements
// carry it (identifiantMvt).
double mvtIdentifiant(std::string_view nom, const db::Recordset& rs);

// Appends the movement-file record of the current row of `rs`, whole or not
// at all.
void mvtEcritFichier(std::string_view nom, const db::Recordset& rs);

// Appends `nb` whole records, already joined, with one write under one lock
// of the file: all of them or none.
void mvtEcritEnregistrements(std::string_view enregistrements, std::int64_t nb);

// The movement file (parameter folder + file name), open at its end and
// locked; see ouvreFichierMvt.
files::LockedFile mvtOuvreFichier();
std::string cheminFichierMvt();

}  // namespace regen
