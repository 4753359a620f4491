// Saved selections: the selection record SelDef (condition rows SelCond and
// questions SelQst) loaded from a ".Sel" file of an application module's
// selection folder, and the list of a module's selections. The caller owns the
// SelDef; chargeSelection fills it. The file format is read by
// selection_fichier.h; the folder comes from the volume registry through
// fixeRepSelModule.
//
// The arrays of the record are indexed from 0; the numbers that point into
// them (SelQst::noCond, SelQst::noValeur) count from 1.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sel/sous_menus.h"

namespace regen {

// Extension of a selection file.
inline constexpr std::string_view kExtensionSel = ".Sel";
// The name of the selection being edited in memory.
inline constexpr std::string_view kSelectionEnEdition = "********";
// The highest file version that the loader reads.
inline constexpr std::int32_t kVersionSelMax = 5;

// Options of chargeSelection: the errPropage bits (1 raise, 2 show) plus these.
namespace optsel {
inline constexpr std::int32_t kSauteChampInconnu = 0x200;  // skip a row whose field is unknown
inline constexpr std::int32_t kFichierRequis = 0x1000;     // a missing file is an error
}  // namespace optsel

// Condition flags.
namespace flagscond {
// A row whose flags hold a bit outside this mask is asked to the user.
inline constexpr std::int32_t kMasqueFixe = 0x1C60000;
// The bits of a condition that its question takes.
inline constexpr std::int32_t kMasqueQuestion = 0x4000C06;
inline constexpr std::int32_t kQuestionTexte = 0x402;  // versions 0 and 1: a question text is set
inline constexpr std::int32_t kModifie = 1;            // bit 0: changed by the user
inline constexpr std::int32_t kDemande = 0x400;        // on every question built from a condition
inline constexpr std::int32_t kListe = 0x4000000;      // a list of values is accepted
}  // namespace flagscond

// Every member has an initialiser, so that rows can be written with designated
// initialisers.
struct SelCond {
  // Parentheses that the row closes and opens ("(", "((", ")"), right-trimmed.
  std::string liaison{};
  // "Et" or "Ou" to the previous row; blank on the first row.
  std::string connecteur{};
  // Field of the query builder dictionary; -N: computed field N; 0: a row
  // that carries only parentheses.
  std::int16_t champ = 0;
  // A prepared condition text used in place of the field comparison.
  std::string texteSQL{};
  // Code of the operator table (tblOperateurs); -1 in a new empty row.
  std::int32_t operateur = -1;
  std::int32_t flags = 0;
  std::string valeur1{};
  std::string valeur2{};  // upper bound of "compris entre" / "non compris entre"

  // A row whose flags hold a bit outside kMasqueFixe has questions.
  bool estDemandee() const { return (flags & ~flagscond::kMasqueFixe) != 0; }
};

// As SelCond, every member has an initialiser.
struct SelQst {
  std::int32_t no = 0;
  std::int32_t flags = 0;
  std::string libelle{};  // text of the question: the label of the field
  std::int16_t noCol = 0;
  std::string texteQst{};
  std::int16_t noCond = 0;  // the row (from 1) that the question feeds
  std::string prompt{};
  std::string alias{};
  std::string champ{};        // lower-cased; only with an alias
  std::int16_t noValeur = 0;  // position (from 1) of the value in SelDef::valeurs
};

struct SelDef {
  std::string libelle;
  std::string info;
  std::int32_t options = 2;
  std::vector<SelCond> conditions;
  std::vector<SelQst> questions;
  std::int32_t flagsCumul = 0;
  // The distinct first values of the asked conditions.
  std::vector<std::string> valeurs;

  std::int16_t nbConditions() const { return static_cast<std::int16_t>(conditions.size()); }
  std::int16_t nbQuestions() const { return static_cast<std::int16_t>(questions.size()); }
  std::int16_t nbValeurs() const { return static_cast<std::int16_t>(valeurs.size()); }

  // Back to an empty selection: no rows, no questions, empty texts, options 2.
  void vide();
};

// The source of the selection folder of a module: the volume registry's
// repSelModule, which it installs here (and removes, with an empty function,
// when the volume is closed). It raises for a module that has no folder.
using SourceRepSel = std::function<std::string(std::int32_t module)>;
void fixeRepSelModule(SourceRepSel source);

// The selection folder of the module through the installed source; error 1
// "Module <n> n'est pas chargé" when there is no source or no folder.
std::string dossierSelections(std::int32_t module);

// Loads the selection `nom` of the module into `sel`. A blank name, the name
// "********", and a missing file without optsel::kFichierRequis give an empty
// selection and true. On a failure the record is emptied, the error is left in
// errCourante and reported by the option bits 1 and 2 (errPropage), and the
// result is false.
bool chargeSelection(std::int32_t module, std::string_view nom, SelDef& sel, std::int32_t options);

// Reads and checks the header line of an open selection file into `sel`
// (libelle, info, options) and `version`. False, with the header fields back
// to their defaults, for a missing, blank or malformed header.
bool lisEnteteSel(std::istream& fichier, SelDef& sel, std::int32_t& version);

// One item per selection file of the module's folder (code: the file name
// without extension, upper-cased; label: the header's title; data: the
// module). Files without a valid header are left out. Creates the list when
// `liste` is empty.
std::shared_ptr<cSousMenus> listeSelections(std::int32_t module,
                                            std::shared_ptr<cSousMenus> liste = nullptr);

// After loading: flagsCumul, and one question per asked condition (two for
// "compris entre" and "non compris entre"), with the value table.
void normaliseSelection(SelDef& sel);

// Replaces `cible` by copies of the first `nb` rows of `source` (error 9 when
// `nb` is outside 0..source.size()).
void copieConditions(const std::vector<SelCond>& source, int nb, std::vector<SelCond>& cible);

}  // namespace regen
