#include "mvt/enregistrement_mvt.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "db/provider.h"
#include "db/type_valeur.h"
#include "mvt/format_mvt.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {

namespace {

namespace ado = db::ado;

template <typename T>
void ajouteLe(std::string& out, T valeur) {
  using U = std::make_unsigned_t<T>;
  auto u = static_cast<U>(valeur);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<char>(u & 0xFFu));
    u = static_cast<U>(u >> 8);
  }
}

void ajouteDouble(std::string& out, double d) { ajouteLe(out, std::bit_cast<std::uint64_t>(d)); }

[[noreturn]] void depassement() { raiseError(errnum::kDepassement, "Dépassement de capacité"); }
[[noreturn]] void typeIncompatible() { raiseError(errnum::kTypeIncompatible, "Type incompatible"); }

// An integer or a decimal text that a double would change is refused rather
// than written rounded; other values are read as the double they stand for.
double doubleExact(const db::Valeur& v) {
  double d = 0;
  if (v.estEntier()) {
    const std::int64_t n = v.enEntier();
    d = static_cast<double>(n);
    if (d >= 9223372036854775808.0 || static_cast<std::int64_t>(d) != n) depassement();
  } else if (v.estTexte()) {
    d = v.enDouble();
    if (!db::doubleExactDe(std::get<std::string>(v.brut()))) depassement();
  } else {
    d = v.enDouble();
  }
  return d;
}

// The value of an integer item, within [min, max]. A value with a fractional
// part is refused (it is no value of an integer column) unless `arrondi`,
// where the item rounds it half to even.
std::int64_t entierBorne(const db::Valeur& v, std::int64_t min, std::int64_t max, bool arrondi) {
  const std::int64_t n = v.enEntier();
  if (!arrondi && !v.estEntier() && v.enDouble() != static_cast<double>(n)) typeIncompatible();
  if (n < min || n > max) depassement();
  return n;
}

bool estDate(std::int32_t type) { return type == ado::adDate || type == ado::adDBTimeStamp; }

bool estTexte(std::int32_t type) {
  return type == ado::adChar || type == ado::adWChar || type == ado::adVarChar ||
         type == ado::adLongVarChar || type == ado::adVarWChar || type == ado::adLongVarWChar;
}

// The codes whose item carries a value, and the replication identifier,
// which keeps its code and carries none.
bool codeGarde(std::int32_t type) {
  switch (type) {
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adNumeric:
    case ado::adSingle:
    case ado::adDouble:
    case ado::adDate:
    case ado::adDBTimeStamp:
    case ado::adVarNumeric:
    case ado::adCurrency:
    case ado::adBoolean:
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
    case ado::adBinary:
    case ado::adLongVarBinary:
    case ado::adGUID:
      return true;
    default:
      return estTexte(type);
  }
}

void ajouteTexte(std::string& out, const db::Valeur& v) {
  // A text value is read in place, not copied.
  const std::string converti = v.estTexte() ? std::string() : v.enTexte();
  std::string_view texte = v.estTexte() ? std::get<std::string>(v.brut()) : converti;
  // Trailing blanks go; a text of blanks only becomes empty (npos + 1 is 0).
  texte = texte.substr(0, texte.find_last_not_of(' ') + 1);
  const std::string octets = text::toCp1252(texte);
  if (octets.size() > formatmvt::kLongueurTexteMax) {
    raiseError(errnum::kMessage, "Texte de " + std::to_string(octets.size()) +
                                     " caractères trop long pour le fichier des mouvements (" +
                                     std::to_string(formatmvt::kLongueurTexteMax) + " au plus)");
  }
  ajouteLe(out, static_cast<std::int16_t>(octets.size()));
  out += octets;
}

void ajouteBinaire(std::string& out, const db::Valeur& v) {
  const std::string octets = v.estBinaire() ? std::get<db::Binaire>(v.brut()).octets
                             : v.estTexte() ? std::get<std::string>(v.brut())
                                            : v.enTexte();
  std::size_t debut = 0;
  bool suite = true;
  while (suite) {
    const std::size_t n = std::min(formatmvt::kTailleMorceau, octets.size() - debut);
    if (n > 0) {
      ajouteLe(out, static_cast<std::int16_t>(n));
      out.append(octets, debut, n);
      debut += n;
    }
    suite = n == formatmvt::kTailleMorceau;
  }
  ajouteLe(out, std::int16_t{0});
}

void ajouteItem(std::string& out, std::int32_t type, const db::Valeur& v, std::size_t position) {
  ajouteLe(out, static_cast<std::uint8_t>(type & 0xFF));
  ajouteLe(out, static_cast<std::int16_t>(position));
  switch (type) {
    case ado::adSmallInt:
      ajouteLe(out, static_cast<std::int16_t>(entierBorne(v, INT16_MIN, INT16_MAX, false)));
      break;
    case ado::adInteger:
    case ado::adNumeric:
      ajouteLe(out, static_cast<std::int32_t>(
                        entierBorne(v, INT32_MIN, INT32_MAX, type == ado::adNumeric)));
      break;
    case ado::adSingle: {
      const double d = v.enDouble();
      if (std::isfinite(d) &&
          std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        depassement();
      }
      ajouteLe(out, std::bit_cast<std::uint32_t>(static_cast<float>(d)));
      break;
    }
    case ado::adDouble:
    case ado::adDate:
    case ado::adDBTimeStamp:
    case ado::adVarNumeric:
      ajouteDouble(out, estDate(type) && v.estTexte() ? v.enDate().jours : doubleExact(v));
      break;
    case ado::adCurrency:
      ajouteLe(out, v.enMonnaie().dixMilliemes);
      break;
    case ado::adBoolean:
      ajouteLe(out, static_cast<std::uint8_t>(v.enDouble() != 0 ? 1 : 0));
      break;
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
      // The item holds one unsigned byte: a negative value would come back
      // as another number.
      ajouteLe(out, static_cast<std::uint8_t>(entierBorne(v, 0, 255, false)));
      break;
    case ado::adBinary:
    case ado::adLongVarBinary:
      ajouteBinaire(out, v);
      break;
    default:
      if (estTexte(type)) ajouteTexte(out, v);
      break;
  }
}

std::string identifiantLisible(const db::Valeur& v) {
  return v.estNull() ? "absent" : v.estBinaire() ? "binaire" : v.enTexte();
}

// Where a value that the format cannot carry was met, for the error text.
std::string place(std::string_view table, const ColonneMvt& c, std::size_t position,
                  const db::Valeur& identifiant) {
  return "colonne " + (c.nom.empty() ? std::to_string(position) : std::string(c.nom)) +
         " de la table " + text::trim(table) + ", identifiant " + identifiantLisible(identifiant);
}

// Runs `ecrit`; an error it raises gets the place of the value.
template <typename F>
void auLieu(std::string_view table, const ColonneMvt& c, std::size_t position,
            const db::Valeur& identifiant, F ecrit) {
  try {
    ecrit();
  } catch (const RunError& e) {
    throw RunError(e.numero(), e.source(),
                   e.description() + " (" + place(table, c, position, identifiant) + ")");
  }
}

}  // namespace

std::string nomMvt(std::string_view table) {
  std::string nom = text::left(text::upper(table), formatmvt::kTailleNom);
  nom += std::string(formatmvt::kTailleNom - text::length(nom), ' ');
  return nom;
}

std::int32_t typeItemMvt(std::int32_t type, const db::Valeur& valeur) {
  return codeGarde(type) ? type : db::typeDeValeur(valeur, type);
}

std::string enregistrementMvt(std::string_view table, std::span<const ColonneMvt> colonnes) {
  const std::string nom = nomMvt(table);
  const db::Valeur kNull;
  const db::Valeur& identifiant =
      colonnes.empty() || colonnes[0].valeur == nullptr ? kNull : *colonnes[0].valeur;
  if (identifiant.estNull()) {
    const ColonneMvt premiere = colonnes.empty() ? ColonneMvt{} : colonnes[0];
    raiseError(errnum::kNullIncorrect,
               "Utilisation incorrecte de Null (" + place(nom, premiere, 0, identifiant) + ")");
  }
  std::string out;
  out.reserve(formatmvt::kTailleMinimale);
  out.push_back(formatmvt::kGenre);
  ajouteLe(out, formatmvt::kVersion);
  out += text::toCp1252(nom);
  auLieu(nom, colonnes[0], 0, identifiant, [&] { ajouteDouble(out, doubleExact(identifiant)); });
  for (std::size_t i = 1; i < colonnes.size(); ++i) {
    const ColonneMvt& c = colonnes[i];
    if (c.valeur != nullptr && !c.valeur->estNull()) {
      auLieu(nom, c, i, identifiant,
             [&] { ajouteItem(out, typeItemMvt(c.type, *c.valeur), *c.valeur, i); });
    }
  }
  ajouteLe(out, formatmvt::kTerminateur);
  return out;
}

}  // namespace regen
