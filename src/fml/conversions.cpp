/*
 * Applies the workstation's conventions from the settings to the Basic runtime's readings of
 * numbers, booleans, dates, texts and integers. Each call reads the settings afresh, and an empty
 * decimal separator setting falls back to ".".
 */
#include "fml/conversions.h"

#include <cmath>

#include "platform/texte.h"
#include "support/reglages.h"

namespace regen::fml {

db::ConventionsFormat conventionsPoste() {
  db::ConventionsFormat c;
  c.sepDecimal = reglages().sepDecimal.empty() ? "." : reglages().sepDecimal;
  c.dateCourte = reglages().dateCourte;
  return c;
}

std::optional<double> nombreDe(const db::Valeur& v) {
  return db::basic::nombreDe(v, conventionsPoste());
}

std::optional<bool> booleenDe(const db::Valeur& v) {
  return db::basic::booleenDe(v, conventionsPoste());
}

std::optional<db::Date> dateDe(const db::Valeur& v) {
  return db::basic::dateDe(v, conventionsPoste());
}

std::optional<db::Date> dateDeTexte(std::string_view texte) {
  return db::basic::lisDate(texte, db::basic::ordreDe(reglages().dateCourte));
}

std::string texteDe(const db::Valeur& v) { return db::basic::texteDe(v, conventionsPoste()); }

std::int64_t entierDe(const db::Valeur& v, std::int64_t min, std::int64_t max) {
  return db::basic::entierDe(v, conventionsPoste(), min, max);
}

db::Valeur nombreGeneral(double v) {
  if (!std::isfinite(v)) erreurDepassement();
  // Passing the number through its general text form makes the held number equal to what that text
  // shows; the raw value is kept if the text does not read back.
  const auto relu = text::parseNumber(text::formatNumber(v));
  return db::Valeur(relu ? *relu : v);
}

// True is -1 and false is 0, the Basic runtime's logical values.
db::Valeur logique(bool v) { return db::Valeur(v ? -1.0 : 0.0); }

}  // namespace regen::fml
