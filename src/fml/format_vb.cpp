#include "fml/format_vb.h"

#include "db/format_basic.h"
#include "fml/conversions.h"
#include "main/reglages.h"
#include "platform/texte.h"

namespace regen::fml {

namespace {

db::ConventionsFormat conventions() {
  return db::ConventionsFormat{reglages().sepDecimal.empty() ? "." : reglages().sepDecimal,
                               reglages().dateCourte};
}

std::string nombreGeneralPoste(double n) {
  return text::replaceAll(text::formatNumber(n), ".", conventions().sepDecimal);
}

}  // namespace

std::string formatVb(const db::Valeur& valeur, std::string_view format) {
  const std::string nom = text::lower(text::trim(format));
  const db::ConventionsFormat c = conventions();
  std::string sortie;
  if (valeur.estNull()) {
    sortie.clear();
  } else if (nom.empty()) {
    sortie = texteDe(valeur);
  } else if (nom == "yes/no" || nom == "true/false" || nom == "on/off") {
    const auto b = booleenDe(valeur);
    if (b) {
      sortie = nom == "yes/no"       ? (*b ? "Oui" : "Non")
               : nom == "true/false" ? (*b ? "Vrai" : "Faux")
                                     : (*b ? "Actif" : "Inactif");
    } else {
      sortie = texteDe(valeur);
    }
  } else if (nom == "general number") {
    const auto n = nombreDe(valeur);
    sortie = n ? nombreGeneralPoste(*n) : texteDe(valeur);
  } else if (nom == "general date") {
    const auto d = dateDe(valeur);
    sortie = d ? texteDe(db::Valeur(*d)) : texteDe(valeur);
  } else {
    const std::string modele = db::modeleNomme(nom, c).value_or(std::string(format));
    if (db::estFormatDate(modele)) {
      const auto d = dateDe(valeur);
      sortie = d ? db::formateDate(*d, modele) : texteDe(valeur);
    } else {
      const auto n = nombreDe(valeur);
      sortie = n ? db::formateNombre(*n, modele, c) : texteDe(valeur);
    }
  }
  return sortie;
}

}  // namespace regen::fml
