// The checkpoint of a run, so that a run killed or abandoned can be resumed
// (`reprise`) without writing again what is already written: one file per
// volume in the program's folder, holding the run's parameters, the tables
// completed and, for the table in hand, the last row whose movements are
// committed. doc/reprise.md describes the file. Every run but a trial keeps
// one; the driver removes it when the run ends TERMINE OK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regen {

inline constexpr int kVersionReprise = 2;
// The most rows handled between two writings of the checkpoint of a table.
inline constexpr std::int64_t kLignesEntreReprises = 1000;

// The parameters that choose the rows: a resumed run must have the same.
struct ParametresReprise {
  std::string volume;
  std::vector<std::string> tables;  // the names of `tbls`, trimmed, empty ones left out
  std::string sel;
  std::int16_t modul = 0;
  double idServeurMax = 0;
  bool sansMoi = false;
  std::string utl;  // kept for whoever reads the file; not compared
};

// Where the reading of a table stands on a row: its identifier, its rank
// among the rows of that identifier (from 1, in reading order) and the rows
// of the table read up to it (from 1).
struct PositionLigne {
  double identifiant = 0;
  std::int64_t rang = 0;
  std::int64_t lignes = 0;
};

// Gives each row of a table, in reading order, its position.
class SuiviPosition {
 public:
  PositionLigne suivante(double identifiant);

 private:
  PositionLigne derniere_;
};

// What a checkpoint file holds.
struct PointReprise {
  ParametresReprise parametres;
  std::vector<std::string> tablesFaites;
  std::string tableEnCours;               // empty between two tables
  std::optional<PositionLigne> position;  // the last committed row of tableEnCours
};

// The checkpoint of `volume` in `dossier`: "Regenerator.<volume>.reprise",
// the volume's name upper-cased and escaped so that any name gives one plain
// file name.
std::string cheminReprise(std::string_view dossier, std::string_view volume);

// The checkpoint at `chemin`, or nothing when there is no such file. A file
// that cannot be read, is damaged, edited since it was written (its digest),
// inconsistent (tables done that are not the first of tbls, a table in hand
// that is not the next one, a member twice) or of another version raises
// 61441 naming the file and saying what to do.
std::optional<PointReprise> litReprise(const std::string& chemin);

// Replaces the file at `chemin` whole or not at all (a temporary file beside
// it, synced, then renamed). Raises 61441 naming the file on failure.
void ecritReprise(const std::string& chemin, const PointReprise& point);

// The name of the first parameter (volume, tbls, sel, modul, idserveurmax,
// sansmoi) whose values differ, or empty when they choose the same rows.
std::string parametreDifferent(const ParametresReprise& a, const ParametresReprise& b);

// The checkpoint kept by one run.
class Reprise {
 public:
  // A run of `parametres` keeping its checkpoint at `chemin`; `depart` is
  // the checkpoint it resumes, of the same parameters, or nothing.
  Reprise(std::string chemin, ParametresReprise parametres, std::optional<PointReprise> depart);

  // The resumed run completed `table`.
  bool tableFaite(std::string_view table) const;
  // Starts `table`. The position after which it resumes when it is the table
  // the resumed run was in, or nothing.
  std::optional<PositionLigne> commenceTable(std::string_view table);
  // Whether the row at `p` was handled by the resumed run: the rows read up
  // to its position are, none after. Raises 61441 when the row read at the
  // position is not the one the checkpoint names.
  bool dejaTraitee(const PositionLigne& p);
  // The movements of the rows of the table in hand up to `p` are committed.
  // The file is written once kLignesEntreReprises rows passed since it was
  // last written. Called after each row, or after each chunk committed.
  void valide(const PositionLigne& p);
  // The table in hand is completed: written at once. Raises 61441 when it
  // ended before the position it resumed.
  void termineTable();
  // Writes the file now: a run that ends on an error or an abandon keeps
  // every row committed.
  void ecrit();
  // The run ended TERMINE OK: the file goes.
  void supprime();

  const std::string& chemin() const { return chemin_; }

 private:
  std::string chemin_;
  PointReprise point_;
  std::optional<PointReprise> depart_;
  std::optional<PositionLigne> saut_;  // the resumed table's position, while rows are skipped
  std::int64_t lignesEcrites_ = 0;     // rows of the table in hand when last written
};

}  // namespace regen
