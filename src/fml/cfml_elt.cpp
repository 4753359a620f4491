/*
 * Builds, classifies and converts formula elements. brut makes an unresolved element that
 * resolveTypeEtSansGuillemet later classifies from its written text. valeur and vVal make literals
 * whose text is derived from their value, and erreur makes error values that estErr puts back into
 * errFml. pourSQL renders an element as SQL, while dVal and dateVal read its value by the
 * workstation's conventions and raise when it does not read.
 */
#include "fml/cfml_elt.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "fml/conversions.h"
#include "fml/fml.h"
#include "platform/texte.h"

namespace regen {

namespace {

// Compared after upper-casing, so "not", "Not" and "NOT" all match. Parentheses and the comma are
// handled separately.
constexpr std::array<std::string_view, 13> kOperateurs{"*",  "/", "+", "-",  "&",  "|",  "=",
                                                       "<>", "<", ">", "<=", ">=", "NOT"};

bool estDelimite(std::string_view t) {
  // Either quote may open the text, but the same quote must close it. At least two characters are
  // needed, so a lone quote is not delimited, while '' is.
  return t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front();
}

}  // namespace

cFmlElt cFmlElt::brut(std::string texte) {
  cFmlElt e;
  e.type_ = TypeElt::kIdentifiant;
  // The copy into valeur_ is taken before `texte` is moved from.
  e.valeur_ = texte;
  e.texte_ = std::move(texte);
  return e;
}

cFmlElt cFmlElt::valeur(db::Valeur v) {
  cFmlElt e;
  e.valeur_ = std::move(v);
  e.texte_ = fml::texteDe(e.valeur_);
  return e;
}

cFmlElt cFmlElt::erreur(std::int32_t numero, std::string description) {
  cFmlElt e;
  e.type_ = TypeElt::kErreur;
  e.valeur_ = db::Valeur();
  e.texte_ = "<erreur>";
  e.numErr_ = numero;
  e.descErr_ = std::move(description);
  return e;
}

bool cFmlElt::estErr() const {
  const bool err = type_ == TypeElt::kErreur;
  if (err) {
    ErrRec& rec = errFml();
    // Without a number of its own, the record gets the unnumbered error and resource text 101. A
    // record that already holds this number keeps its own description.
    if (numErr_ == 0) {
      rec = ErrRec{errfml::kSansNumero, "Fml", resTexte(101), ""};
    } else if (rec.numero != numErr_) {
      rec = ErrRec{numErr_, "Fml", "Restauration ERREUR", ""};
    }
  }
  return err;
}

std::string cFmlElt::SVal() const {
  std::string t;
  if (type_ == TypeElt::kErreur) {
    t = "<erreur>";
  } else if (type_ == TypeElt::kLitteral) {
    // A literal's text comes from its value, not from how it was written, so a delimited literal
    // shows without its quotes.
    t = fml::texteDe(valeur_);
  } else {
    t = texte_;
  }
  return t;
}

void cFmlElt::SVal(std::string_view texte) { vVal(db::Valeur(std::string(texte))); }

void cFmlElt::vVal(db::Valeur v) {
  type_ = TypeElt::kLitteral;
  guillemet_ = false;
  numErr_ = 0;
  descErr_.clear();
  valeur_ = std::move(v);
  texte_ = fml::texteDe(valeur_);
}

std::string cFmlElt::pourSQL() const {
  std::string sql;
  if (type_ == TypeElt::kOperateur) {
    if (texte_ == "/") {
      // A formula divides as reals; several bases divide two integers as
      // integers, so the running product is made real first.
      sql = " * 1.0 / ";
    } else if (texte_ == "*" || texte_ == "+" || texte_ == "-") {
      sql = " " + texte_ + " ";
    } else if (texte_ == "&") {
      sql = " AND ";
    } else if (texte_ == "|") {
      sql = " OR ";
    } else if (texte_ == "NOT") {
      sql = "Not ";
    } else {
      // Comparisons, parentheses and "," go out as written.
      sql = texte_;
    }
  } else if (type_ == TypeElt::kLitteral) {
    if (valeur_.estNull()) {
      sql = "NULL";
    } else if (valeur_.estNombre()) {
      sql = text::formatNumber(valeur_.enDouble());
    } else {
      // A text such as O'Neil becomes 'O''Neil'.
      sql = "'" + text::replaceAll(fml::texteDe(valeur_), "'", "''") + "'";
    }
  } else {
    sql = texte_;
  }
  return sql;
}

std::string cFmlElt::sansGuillemet() const {
  return estDelimite(texte_) ? texte_.substr(1, texte_.size() - 2) : texte_;
}

double cFmlElt::dVal() const {
  // Null is tested first, so it raises the null error rather than the type error.
  if (valeur_.estNull()) fml::erreurNull();
  const auto n = fml::nombreDe(valeur_);
  if (!n) fml::erreurType();
  return *n;
}

db::Date cFmlElt::dateVal() const {
  if (valeur_.estNull()) fml::erreurNull();
  const auto d = fml::dateDe(valeur_);
  if (!d) fml::erreurType();
  return *d;
}

void cFmlElt::resolveTypeEtSansGuillemet() {
  const std::string majuscules = text::upper(texte_);
  guillemet_ = false;
  // A delimited text is tested first, so '12' stays text and never becomes a number.
  if (estDelimite(texte_)) {
    type_ = TypeElt::kLitteral;
    guillemet_ = true;
    valeur_ = sansGuillemet();
  } else if (texte_ == "(" || texte_ == ")" || texte_ == ",") {
    type_ = TypeElt::kOperateur;
  } else if (std::find(kOperateurs.begin(), kOperateurs.end(), majuscules) != kOperateurs.end()) {
    type_ = TypeElt::kOperateur;
    // Operators keep their upper-case canonical form, which estOperateur and the evaluator compare
    // against.
    texte_ = majuscules;
  } else if (const auto n = text::parseNumber(texte_); n && std::isfinite(*n)) {
    type_ = TypeElt::kLitteral;
    valeur_ = *n;
  } else if (majuscules == "TRUE" || majuscules == "FALSE") {
    type_ = TypeElt::kLitteral;
    valeur_ = fml::logique(majuscules == "TRUE");
  } else if (majuscules == "NULL") {
    type_ = TypeElt::kLitteral;
    valeur_ = db::Valeur();
  } else {
    type_ = TypeElt::kIdentifiant;
    valeur_ = texte_;
  }
}

bool estOperateur(const cFmlElt& e, std::string_view op) {
  return e.type() == TypeElt::kOperateur && e.texte() == op;
}

}  // namespace regen
