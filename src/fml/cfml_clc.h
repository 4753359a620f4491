// cFmlClc: the function table of the formula language and its mode of use:
// evaluation in the program (mode bit 1) or translation to SQL for a base's
// dialect, with the string delimiter and the decimal separator of the mode.
// Built by the callers of fmlAnalyse, usually from fmlTableCalcul or
// fmlTableSQL; read-only while a formula is analysed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace regen::db {
class SsqlDialecte;
}

namespace regen {

class ColonnesFml;

struct EntreeFnc {
  std::string nom;
  int maxPrms = 0;  // -1: any number
  int minPrms = 0;
  int numero = 0;
};

class cFmlClc {
 public:
  static constexpr std::int32_t kModeCalcul = 1;

  std::int32_t mode = kModeCalcul;
  char delimiteur = '"';
  char sepDecimal = '.';
  // Translation mode: the base whose dialect the SQL is written for, and the
  // columns of the query that FLD, FLDN and FLDT may name. Not owned.
  const db::SsqlDialecte* base = nullptr;
  const ColonnesFml* colonnes = nullptr;

  bool enCalcul() const { return (mode & kModeCalcul) != 0; }

  // Adds a function; without a minimum the minimum is the maximum, and a
  // number below 1 gives the entry's position.
  void addFnc(std::string_view nom, int maxPrms, int minPrms = -2, int numero = 0);
  // Finds a function by name without regard to case; `entree` receives its
  // position (from 1).
  bool existeFnc(std::string_view nom, int& entree) const;
  // The evaluator's operator for an operator word of a value list: "Et" and
  // "And" give "&", "Ou" and "Or" give "|", "Non" and "Not" give "NOT";
  // anything else is returned as given.
  std::string tradOp2Var(std::string_view op) const;
  // Whether the entry accepts that number of parameters.
  bool verifPrms(int entree, int nbPrms) const;

  int nbFnc() const { return nb_; }
  // The entry at a position from 1; error 9 outside.
  const EntreeFnc& fnc(int entree) const;

 private:
  void agrandit();
  std::vector<EntreeFnc> table_;
  int nb_ = 0;
};

// The table of the functions that formulas evaluated in the program may
// call.
cFmlClc fmlTableCalcul();
// The functions the evaluator knows beyond that table (FLD, FLDN, FLDT,
// SAFEVALOFPREV, CHR), for callers that evaluate formulas over rows.
void ajouteFonctionsLigne(cFmlClc& clc);
// The table of the functions that formulas translated to SQL may call, for
// the dialect of `base`.
cFmlClc fmlTableSQL(const db::SsqlDialecte& base, const ColonnesFml* colonnes = nullptr);

}  // namespace regen
