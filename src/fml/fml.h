// The formula language (module Fml): a formula text is cut into elements
// (fmlDecoupe), checked against a function table (fmlStructure), then either
// evaluated to a value (fmlCalcule, CalculeFnc) or translated into SQL text
// for a base's dialect (fmlPourSQL, fmlTraduitFnc). Failures of the analysis
// leave their message in the formula error record errFml; evaluation
// failures give error values that spread through operators and functions.
// A formula is outside input: its texts become SQL literals with their
// quotes doubled, and its length and nesting are bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fml/cfml.h"
#include "fml/cfml_clc.h"
#include "fml/cfml_elt.h"
#include "fml/contexte_fml.h"
#include "support/erreurs.h"

namespace regen::db {
class SsqlDialecte;
}

namespace regen {

namespace errfml {
inline constexpr std::int32_t kAnalyse = errnum::kMessage;  // a formula that cannot be analysed
inline constexpr std::int32_t kSansNumero =
    errnum::kFmlSansNumero;                                  // an error value without a number
inline constexpr std::int32_t kCalcul = errnum::kFmlCalcul;  // an operand of the wrong kind
}  // namespace errfml

// Bits of the error options of fmlAnalyse.
namespace optfml {
inline constexpr std::int32_t kLeve = 1;     // raise the error
inline constexpr std::int32_t kAffiche = 2;  // show it; also: no "Formule <...>" heading
inline constexpr std::int32_t kSaisie = 8;   // the message adds "Saisie incorrecte."
inline constexpr std::int32_t kIgnore = 16;  // the message adds "Elle sera ignorée."
}  // namespace optfml

// Bounds on what a formula may be.
inline constexpr std::size_t kLongueurMaxFml = 32767;  // characters
inline constexpr int kProfondeurMaxFml = 64;           // nested groups and calls
inline constexpr std::size_t kTexteMaxFml = 1 << 20;   // bytes of a computed text

// The formula error record.
ErrRec& errFml();

// Cuts, checks and structures a formula (and, in translation mode,
// translates its calls beforehand). Nothing when the formula is incorrect;
// the message is then in errFml and in errCourante, and the options say
// whether it is also raised or shown.
std::optional<cFml> fmlAnalyse(const cFmlClc& clc, std::string_view formule, std::int32_t options);

// Lexical cutting into `fml`. False, with the message in errFml, for an
// unterminated delimited text or a formula too long. Besides the double
// quote, `delimiteur` also opens a delimited text.
bool fmlDecoupe(std::string_view formule, cFml& fml, char delimiteur = '"');

// Checks the expression that starts at `position` and runs to one of the
// elements of `finAttendue` (")" and/or ","; "" for the end of the text);
// `position` then points at that element (NbElt + 1 at the end). False, with
// the message in errFml, for an incorrect expression.
bool fmlStructure(const cFmlClc& clc, int profondeur, int& position, std::string_view finAttendue,
                  cFml& fml);

// Evaluates a structured formula over the row (nullptr: no row).
cFmlElt fmlCalcule(const cFml& fml, const LigneFml* ligne = nullptr);
// Evaluates the expression that starts at `position` and runs to one of the
// elements of `finAttendue`; `position` then points at that element.
cFmlElt fmlCalcule(const cFml& fml, int& position, std::string_view finAttendue,
                   const LigneFml* ligne, int profondeur);

// Evaluates one call of a function with its evaluated parameters.
cFmlElt CalculeFnc(std::string_view nom, const std::vector<cFmlElt>& prms,
                   const LigneFml* ligne = nullptr);

// The SQL text of a structured formula for the base's dialect. Raises 61441
// with "Fonction <nom> non traduisible", or "Le champ doit etre dans les
// mesures pour etre utilisé dans les calculs" for a field that `colonnes`
// does not hold.
std::string fmlPourSQL(const cFml& fml, const db::SsqlDialecte& base,
                       const ColonnesFml* colonnes = nullptr);
// The SQL text of one call, given the SQL text of its parameters; the
// elements of the call are read for the literal parameters.
std::string fmlTraduitFnc(const cFml& fml, int position, const std::vector<std::string>& prmsSQL,
                          const db::SsqlDialecte& base, const ColonnesFml* colonnes);

// The remainder modulo 97 of a bank account text written with its key (0
// when the text is valid); -1 when the text is empty or holds a character
// other than a letter or a digit.
int fmlRib(std::string_view compte);

}  // namespace regen
