#include "db/ssql_outils.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "db/types_ado.h"
#include "platform/texte.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen::db::outils_ssql {

bool estTypeNumerique(std::int32_t t) {
  switch (t) {
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
    case ado::adDecimal:
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
    case ado::adUnsignedSmallInt:
    case ado::adUnsignedInt:
    case ado::adBigInt:
    case ado::adUnsignedBigInt:
    case ado::adNumeric:
    case ado::adVarNumeric:
      return true;
    default:
      return false;
  }
}

bool estCarIdentifiant(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || u >= 0x80;
}

// A name that needs no quotes anywhere: a letter, then letters, digits, "_".
bool estIdentifiantSimple(std::string_view s) {
  bool ok = !s.empty() && !(s[0] >= '0' && s[0] <= '9') && s[0] != '$' && s[0] != '#';
  for (const char c : s) {
    ok = ok && estCarIdentifiant(c);
  }
  return ok;
}

// An Oracle owner, quoted only when it needs it (unquoted owners are read
// in capitals, as the catalog gives them).
std::string nomProprietaire(std::string_view proprietaire) {
  return estIdentifiantSimple(proprietaire)
             ? std::string(proprietaire)
             : "\"" + text::replaceAll(proprietaire, "\"", "\"\"") + "\"";
}

std::string litteral(std::string_view texte) {
  return "'" + text::replaceAll(texte, "'", "''") + "'";
}

std::string nombre(double v) {
  if (!std::isfinite(v)) {
    raiseError(errnum::kTypeIncompatible, "Nombre non représentable en SQL", "DataBase::SSQLVal");
  }
  return text::formatNumber(v);
}

std::string deuxChiffres(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string quatreChiffres(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", v);
  return buf;
}

std::string heureTexte(const PartiesDate& p) {
  return deuxChiffres(p.heure) + ":" + deuxChiffres(p.minute) + ":" + deuxChiffres(p.seconde);
}

// The day as every server reads it whatever its settings: "YYYY-MM-DD".
std::string jourIso(const PartiesDate& p) {
  return quatreChiffres(p.annee) + "-" + deuxChiffres(p.mois) + "-" + deuxChiffres(p.jour);
}

// The number a value stands for; texts are read with "." or the system's
// decimal separator.
double nombreDeValeur(const Valeur& v) {
  std::optional<double> d;
  if (v.estNombre()) {
    d = v.enDouble();
  } else if (v.estDate()) {
    d = std::get<Date>(v.brut()).jours;
  } else if (v.estTexte()) {
    const std::string& sep = reglages().sepDecimal;
    d = text::parseNumber(std::get<std::string>(v.brut()), sep.empty() ? '.' : sep[0]);
  }
  if (!d || !std::isfinite(*d)) {
    const std::string montre = v.estTexte() ? " : " + std::get<std::string>(v.brut()) : "";
    raiseError(errnum::kTypeIncompatible, "Valeur non numérique" + montre, "DataBase::SSQLVal");
  }
  return *d;
}

// Whether a Boolean value is true: "Vrai"/"True", "Faux"/"False", or a
// number other than 0.
bool vraiDeValeur(const Valeur& v) {
  const std::string t = v.estTexte() ? text::trim(std::get<std::string>(v.brut())) : "";
  bool vrai = false;
  if (text::equalsNoCase(t, "Vrai") || text::equalsNoCase(t, "True")) {
    vrai = true;
  } else if (!(text::equalsNoCase(t, "Faux") || text::equalsNoCase(t, "False"))) {
    vrai = nombreDeValeur(v) != 0;
  }
  return vrai;
}

bool aUneHeure(const PartiesDate& p) { return p.heure != 0 || p.minute != 0 || p.seconde != 0; }

}  // namespace regen::db::outils_ssql
