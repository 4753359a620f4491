/*
 * Builds the formula language's function tables. Three constant lists give each function's name,
 * maximum and minimum number of parameters, and ajoute loads them into a cFmlClc through addFnc.
 * The table grows 32 entries at a time, while nb_ counts the entries in use. Lookups match names
 * without regard to case, verifPrms checks a call's parameter count, and tradOp2Var maps operator
 * words. fmlTableCalcul and fmlTableSQL set the mode, the string delimiter and the decimal
 * separator before loading their lists.
 */
#include "fml/cfml_clc.h"

#include <utility>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {

namespace {

struct Fnc {
  // A count of -1 in `prms` accepts any number of parameters.
  const char* nom;
  int prms;
  int minPrms;  // -2: the same as prms
};

// Functions of formulas evaluated in the program.
constexpr Fnc kFonctionsCalcul[] = {
    {"IF", 3, -2},         {"IIF", 3, -2},       {"CONCAT", -1, -2},   {"TRIM", 1, -2},
    {"RTRIM", 1, -2},      {"LTRIM", 1, -2},     {"INTRIM", -1, -2},   {"UCASE", 1, -2},
    {"LCASE", 1, -2},      {"SPACE", 1, -2},     {"STRING", 2, -2},    {"LEN", 1, -2},
    {"MID", -1, -2},       {"INSTR", 3, -2},     {"Format", 2, -2},    {"strGarde", 2, -2},
    {"Val", 1, -2},        {"CInt", 1, -2},      {"CLng", 1, -2},      {"CSng", 1, -2},
    {"CDbl", 1, -2},       {"CStr", 1, -2},      {"Str", 1, -2},       {"CDate", 1, -2},
    {"CvDate", 1, -2},     {"CBool", 1, -2},     {"CCur", 1, -2},      {"DateAdd", 3, -2},
    {"DateDiff", 3, -2},   {"Day", 1, -2},       {"Month", 1, -2},     {"Year", 1, -2},
    {"WeekDay", 1, -2},    {"NoSemaine", 1, -2}, {"AnSemaine", 1, -2}, {"Now", 0, -2},
    {"Hour", -1, -2},      {"IsDate", 1, -2},    {"IsNumeric", 1, -2}, {"ISNULL", 1, -2},
    {"IsEmpty", 1, -2},    {"Blank", 1, -2},     {"FIX", 1, -2},       {"INT", 1, -2},
    {"ABS", 1, -2},        {"Utl", 0, -2},       {"UtlId", 0, -2},     {"UtlNiv", 0, -2},
    {"UtlPwd", 0, -2},     {"Pfl", 0, -2},       {"Vlm", 0, -2},       {"IdVlm", 0, -2},
    {"RIB", 1, -2},        {"REPEtFIC", 2, -2},  {"NOMBDD", 1, -2},    {"frmEtat", 1, -2},
    {"RUB", 3, -2},        {"RUBO", 3, -2},      {"RUBFORID", 5, -2},  {"RUBFORIDO", 5, -2},
    {"DateSerial", 3, -2}, {"jrnindent", 0, -2},
};

// Functions the evaluator knows beyond its table.
constexpr Fnc kFonctionsLigne[] = {
    {"FLD", 1, -2}, {"FLDN", 1, -2}, {"FLDT", 1, -2}, {"SAFEVALOFPREV", 1, -2}, {"CHR", 1, -2},
};

// Functions of formulas translated to SQL.
constexpr Fnc kFonctionsSQL[] = {
    {"FLD", 1, -2},  {"safeValOfPrev", 1, -2}, {"CONCAT", -1, -2},    {"IF", 3, -2},
    {"ABS", 1, -2},  {"ROUND", 2, -2},         {"YEAR", 1, -2},       {"NOW", 0, -2},
    {"DAY", 1, -2},  {"CDATE", -1, -2},        {"FORMATDATE", 2, -2}, {"FLDN", 1, -2},
    {"FLDT", 1, -2}, {"ISNULL", 1, -2},
};

template <std::size_t N>
void ajoute(cFmlClc& clc, const Fnc (&fonctions)[N]) {
  for (const Fnc& f : fonctions) clc.addFnc(f.nom, f.prms, f.minPrms);
}

}  // namespace

// Grows only when every slot is used, so table_ may hold unused default entries past nb_. fnc
// never reads those, because it bounds positions by nb_.
void cFmlClc::agrandit() {
  if (static_cast<std::size_t>(nb_) == table_.size()) table_.resize(table_.size() + 32);
}

void cFmlClc::addFnc(std::string_view nom, int maxPrms, int minPrms, int numero) {
  agrandit();
  // Taken after agrandit, which guarantees a slot exists at index nb_.
  EntreeFnc& e = table_[static_cast<std::size_t>(nb_)];
  ++nb_;
  e.nom = std::string(nom);
  e.maxPrms = maxPrms;
  e.minPrms = minPrms == -2 ? maxPrms : minPrms;
  // Uses nb_ after the increment, so by default the third function added gets number 3.
  e.numero = numero < 1 ? nb_ : numero;
}

// The scan stops at the first match, so with names that differ only by case the earlier entry
// wins. `entree` stays 0 when no entry matches.
bool cFmlClc::existeFnc(std::string_view nom, int& entree) const {
  entree = 0;
  for (int i = 0; i < nb_ && entree == 0; ++i) {
    if (text::equalsNoCase(table_[static_cast<std::size_t>(i)].nom, nom)) entree = i + 1;
  }
  return entree != 0;
}

std::string cFmlClc::tradOp2Var(std::string_view op) const {
  const std::string t = text::trim(op);
  // The comparisons use the trimmed text, but an unrecognised word is returned with its original
  // spacing.
  std::string resultat(op);
  if (t == "&" || text::equalsNoCase(t, "Et") || text::equalsNoCase(t, "And")) {
    resultat = "&";
  } else if (t == "|" || text::equalsNoCase(t, "Ou") || text::equalsNoCase(t, "Or")) {
    resultat = "|";
  } else if (text::equalsNoCase(t, "Non") || text::equalsNoCase(t, "Not")) {
    resultat = "NOT";
  }
  return resultat;
}

bool cFmlClc::verifPrms(int entree, int nbPrms) const {
  const EntreeFnc& e = fnc(entree);
  // An unbounded entry ignores its minimum; otherwise both bounds apply, so INSTR, with 3 and 3,
  // accepts exactly 3.
  return e.maxPrms == -1 ? nbPrms >= 0 : nbPrms >= e.minPrms && nbPrms <= e.maxPrms;
}

const EntreeFnc& cFmlClc::fnc(int entree) const {
  if (entree < 1 || entree > nb_) {
    raiseError(errnum::kIndice, "L'indice n'appartient pas à la sélection", "cFmlClc");
  }
  return table_[static_cast<std::size_t>(entree - 1)];
}

cFmlClc fmlTableCalcul() {
  cFmlClc clc;
  // Evaluation mode sets bit 1, and its delimited texts use the double quote.
  clc.mode = cFmlClc::kModeCalcul;
  clc.delimiteur = '"';
  clc.sepDecimal = '.';
  ajoute(clc, kFonctionsCalcul);
  return clc;
}

// Appended after the existing entries, so these entries take the numbers that follow the table's
// current count.
void ajouteFonctionsLigne(cFmlClc& clc) { ajoute(clc, kFonctionsLigne); }

cFmlClc fmlTableSQL(const db::SsqlDialecte& base, const ColonnesFml* colonnes) {
  cFmlClc clc;
  // Mode 0 selects translation to SQL; the single quote matches SQL string literals.
  clc.mode = 0;
  clc.delimiteur = '\'';
  clc.sepDecimal = '.';
  clc.base = &base;
  clc.colonnes = colonnes;
  ajoute(clc, kFonctionsSQL);
  return clc;
}

}  // namespace regen
