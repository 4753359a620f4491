#include "mvt/enregistrement_mvt.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <variant>

#include "db/provider.h"
#include "main/run_error.h"
#include "mvt/format_mvt.h"
#include "platform/texte.h"

namespace regen {

namespace {

namespace ado = db::ado;

constexpr std::int32_t kDepassement = 6;
constexpr std::int32_t kNullIncorrect = 94;
constexpr std::int32_t kNumeriqueVariable = 139;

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

// Where a value that the format cannot carry was met, for the error text.
std::string place(std::string_view table, std::size_t position) {
  return "colonne " + std::to_string(position) + " de la table " + text::trim(table);
}

[[noreturn]] void depassement(std::string_view table, std::size_t position) {
  raiseError(kDepassement, "Dépassement de capacité (" + place(table, position) + ")");
}

std::int64_t entierBorne(const db::Valeur& v, std::int64_t min, std::int64_t max,
                         std::string_view table, std::size_t position) {
  const std::int64_t n = v.enEntier();
  if (n < min || n > max) depassement(table, position);
  return n;
}

bool estDate(std::int32_t type) { return type == ado::adDate || type == ado::adDBTimeStamp; }

bool estTexte(std::int32_t type) {
  return type == ado::adChar || type == ado::adWChar || type == ado::adVarChar ||
         type == ado::adLongVarChar || type == ado::adVarWChar || type == ado::adLongVarWChar;
}

// Amount times 10,000 in 64 bits, as the currency type holds it.
std::int64_t monnaie(const db::Valeur& v, std::string_view table, std::size_t position) {
  constexpr std::int64_t kEchelle = 10000;
  constexpr std::int64_t kMaxUnites = INT64_MAX / kEchelle;
  std::int64_t resultat = 0;
  if (v.estEntier()) {
    const std::int64_t n = v.enEntier();
    if (n > kMaxUnites || n < -kMaxUnites) depassement(table, position);
    resultat = n * kEchelle;
  } else {
    const double d = std::nearbyint(v.enDouble() * static_cast<double>(kEchelle));
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
      depassement(table, position);
    }
    resultat = static_cast<std::int64_t>(d);
  }
  return resultat;
}

void ajouteTexte(std::string& out, const db::Valeur& v, std::string_view table,
                 std::size_t position) {
  const std::string octets = text::toCp1252(text::trimRight(v.enTexte()));
  if (octets.size() > formatmvt::kLongueurTexteMax) {
    raiseError(errnum::kMessage, "Texte de " + std::to_string(octets.size()) +
                                     " caractères trop long pour le fichier des mouvements (" +
                                     std::to_string(formatmvt::kLongueurTexteMax) +
                                     " au plus) : " + place(table, position));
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

void ajouteItem(std::string& out, const ColonneMvt& c, std::string_view table,
                std::size_t position) {
  const db::Valeur& v = *c.valeur;
  ajouteLe(out, static_cast<std::uint8_t>(c.type & 0xFF));
  ajouteLe(out, static_cast<std::int16_t>(position));
  switch (c.type) {
    case ado::adSmallInt:
      ajouteLe(out,
               static_cast<std::int16_t>(entierBorne(v, INT16_MIN, INT16_MAX, table, position)));
      break;
    case ado::adInteger:
    case ado::adNumeric:
      ajouteLe(out,
               static_cast<std::int32_t>(entierBorne(v, INT32_MIN, INT32_MAX, table, position)));
      break;
    case ado::adSingle: {
      const double d = v.enDouble();
      if (std::isfinite(d) &&
          std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        depassement(table, position);
      }
      ajouteLe(out, std::bit_cast<std::uint32_t>(static_cast<float>(d)));
      break;
    }
    case ado::adDouble:
    case ado::adDate:
    case ado::adDBTimeStamp:
    case kNumeriqueVariable:
      ajouteDouble(out, estDate(c.type) && v.estTexte() ? v.enDate().jours : v.enDouble());
      break;
    case ado::adCurrency:
      ajouteLe(out, monnaie(v, table, position));
      break;
    case ado::adBoolean:
      ajouteLe(out, static_cast<std::uint8_t>(v.enDouble() != 0 ? 1 : 0));
      break;
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
      ajouteLe(out,
               static_cast<std::uint8_t>(std::llabs(entierBorne(v, -255, 255, table, position))));
      break;
    case ado::adBinary:
    case ado::adLongVarBinary:
      ajouteBinaire(out, v);
      break;
    default:
      if (estTexte(c.type)) ajouteTexte(out, v, table, position);
      break;
  }
}

}  // namespace

std::string nomMvt(std::string_view table) {
  std::string nom = text::left(text::upper(table), formatmvt::kTailleNom);
  nom += std::string(formatmvt::kTailleNom - text::length(nom), ' ');
  return nom;
}

std::string enregistrementMvt(std::string_view table, std::span<const ColonneMvt> colonnes) {
  if (colonnes.empty() || colonnes[0].valeur == nullptr || colonnes[0].valeur->estNull()) {
    raiseError(kNullIncorrect, "Utilisation incorrecte de Null : identifiant absent (table " +
                                   text::trim(table) + ")");
  }
  const std::string nom = nomMvt(table);
  std::string out;
  out.reserve(formatmvt::kTailleMinimale);
  out.push_back(formatmvt::kGenre);
  ajouteLe(out, formatmvt::kVersion);
  out += text::toCp1252(nom);
  ajouteDouble(out, colonnes[0].valeur->enDouble());
  for (std::size_t i = 1; i < colonnes.size(); ++i) {
    if (colonnes[i].valeur != nullptr && !colonnes[i].valeur->estNull()) {
      ajouteItem(out, colonnes[i], nom, i);
    }
  }
  ajouteLe(out, formatmvt::kTerminateur);
  return out;
}

}  // namespace regen
