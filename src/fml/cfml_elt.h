// cFmlElt: one element of a formula as the cutting gives it (a function name
// or identifier, a literal, an operator or separator) or one value computed
// by the evaluator, which may be an error value. Owned by the formula
// language; the elements of a formula live in its cFml.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/valeur.h"

namespace regen {

// Type codes of an element.
enum class TypeElt : std::int16_t {
  kIdentifiant = 1,  // a function name or a bare word
  kLitteral = 2,     // a number, a delimited text or a computed value
  kOperateur = 3,    // an operator, a parenthesis or ","
  kErreur = 4,       // an error value
};

class cFmlElt {
 public:
  // An empty text literal.
  cFmlElt() = default;
  // An element of the cutting, its type still to be decided
  // (resolveTypeEtSansGuillemet).
  static cFmlElt brut(std::string texte);
  static cFmlElt valeur(db::Valeur v);
  // An error value; a number of 0 stands for "no number of its own".
  static cFmlElt erreur(std::int32_t numero, std::string description);

  TypeElt type() const { return type_; }

  // True for an error value, whose error is then put back into the formula
  // error record (errFml): 62720 "erreur critique" when the value carries no
  // number, "Restauration ERREUR" when the record holds another number.
  bool estErr() const;

  // The text form: the general numeric form for numbers, the short date
  // (and the time) for dates, "<erreur>" for an error value, "" for null.
  std::string SVal() const;
  // The element becomes the given text, as a literal.
  void SVal(std::string_view texte);
  const db::Valeur& vVal() const { return valeur_; }
  void vVal(db::Valeur v);

  bool bAvecGuillemet() const { return guillemet_; }
  // The element as SQL text: numbers in the general numeric form, texts
  // between "'" with their quotes doubled, operators in their SQL words.
  std::string pourSQL() const;
  // The written text without its delimiters.
  std::string sansGuillemet() const;
  // The value as a number or a date; raise 13 (94 for null) when it does
  // not read as one.
  double dVal() const;
  db::Date dateVal() const;
  // Decides the type from the written text: a delimited text, a number,
  // True/False/Null, an operator, otherwise an identifier.
  void resolveTypeEtSansGuillemet();

  // The text as written in the formula (delimiters included); the operator's
  // canonical form for operators.
  const std::string& texte() const { return texte_; }
  std::int32_t numeroErreur() const { return numErr_; }
  const std::string& descriptionErreur() const { return descErr_; }

  // Set by the structure on a function name: its entry in the function
  // table, its number of parameters and the position (1-based) of its
  // closing parenthesis.
  int entreeFnc = 0;
  int nbPrms = 0;
  int finAppel = 0;

 private:
  TypeElt type_ = TypeElt::kLitteral;
  std::string texte_;
  db::Valeur valeur_ = std::string();
  bool guillemet_ = false;
  std::int32_t numErr_ = 0;
  std::string descErr_;
};

// Whether the element is the operator or separator `op`.
bool estOperateur(const cFmlElt& e, std::string_view op);

}  // namespace regen
