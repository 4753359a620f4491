/*
 * Reads a non-null value as a number, a date, a truth and a text, then passes the four readings
 * and the workstation's conventions to db::formate.
 */
#include "fml/format_vb.h"

#include "db/format_basic.h"
#include "fml/conversions.h"

namespace regen::fml {

std::string formatVb(const db::Valeur& valeur, std::string_view format) {
  std::string sortie;
  if (!valeur.estNull()) {
    const db::LecturesFormat v{nombreDe(valeur), dateDe(valeur), booleenDe(valeur),
                               texteDe(valeur)};
    sortie = db::formate(v, format, conventionsPoste());
  }
  return sortie;
}

}  // namespace regen::fml
