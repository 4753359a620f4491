#include "mvt/enregistrement_mvt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>

#include "db/provider.h"
#include "db/type_valeur.h"
#include "mvt/format_mvt.h"
#include "platform/texte.h"
#include "support/date.h"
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

// The server's zero date ("0000-00-00", with a time of 0 or not): no date,
// which the record can only carry as no value.
bool estDateZero(const db::Valeur& v) {
  if (!v.estTexte()) return false;
  const std::string t = text::trim(std::get<std::string>(v.brut()));
  if (!t.starts_with("0000-00-00")) return false;
  const std::string_view reste = std::string_view(t).substr(10);
  if (reste.empty()) return true;
  if (!reste.starts_with(" 00:00:00")) return false;
  const std::string_view fraction = reste.substr(9);
  return fraction.empty() ||
         (fraction[0] == '.' && fraction.find_first_not_of('0', 1) == std::string_view::npos);
}

// The days of a date item: a date, a text the product reads as one, or a
// number of days; within the product's dates.
double joursDate(const db::Valeur& v) {
  double jours = 0;
  if (v.estTexte()) {
    const std::optional<Date> d = dateIso(std::get<std::string>(v.brut()));
    if (!d) {
      raiseError(errnum::kTypeIncompatible,
                 "Type incompatible : " + valeurLisible(v) + " n'est pas une date");
    }
    jours = d->jours;
  } else {
    jours = v.estDate() ? v.enDate().jours : doubleExact(v);
  }
  if (!dateDansPlage(jours)) {
    raiseError(errnum::kDepassement, "Dépassement de capacité : " + valeurLisible(v) +
                                         " hors des dates du 0100-01-01 au 9999-12-31");
  }
  return jours;
}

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

// A number held in a text item keeps every digit of its double.
std::string texteDe(const db::Valeur& v) {
  return v.estReel() ? text::shortestNumber(std::get<double>(v.brut())) : v.enTexte();
}

void ajouteTexte(std::string& out, const db::Valeur& v, std::optional<std::string>& ecrit) {
  // A text value is read in place, not copied.
  const std::string converti = v.estTexte() ? std::string() : texteDe(v);
  std::string_view texte = v.estTexte() ? std::get<std::string>(v.brut()) : converti;
  // Trailing blanks go; a text of blanks only becomes empty (npos + 1 is 0).
  texte = texte.substr(0, texte.find_last_not_of(' ') + 1);
  bool exact = true;
  const std::string octets = text::toCp1252(texte, exact);
  if (!exact) ecrit = "« " + text::fromCp1252(octets) + " »";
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

// The float of a single item. It is the value read when the float's
// shortest form reads back as that double (1.1 from a FLOAT column);
// otherwise `ecrit` gets the number it stands for.
float reelSimple(const db::Valeur& v, std::optional<std::string>& ecrit) {
  const double d = v.enDouble();
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    depassement();
  const auto f = static_cast<float>(d);
  if (std::isfinite(d) && static_cast<double>(f) != d) {
    std::array<char, 32> texte{};
    const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), f);
    std::string court(texte.data(), fin.ptr);
    if (text::parseNumber(court) != d) ecrit = std::move(court);
  }
  return f;
}

// Writes the item of `v`; `ecrit` gets the value written when it is not the
// value read.
void ajouteItem(std::string& out, std::int32_t type, const db::Valeur& v, std::size_t position,
                std::optional<std::string>& ecrit) {
  ajouteLe(out, static_cast<std::uint8_t>(type & 0xFF));
  ajouteLe(out, static_cast<std::int16_t>(position));
  switch (type) {
    case ado::adSmallInt:
      ajouteLe(out, static_cast<std::int16_t>(entierBorne(v, INT16_MIN, INT16_MAX, false)));
      break;
    case ado::adInteger:
      ajouteLe(out, static_cast<std::int32_t>(entierBorne(v, INT32_MIN, INT32_MAX, false)));
      break;
    case ado::adNumeric: {
      // The item holds the integer nearest the value.
      const std::int64_t n = entierBorne(v, INT32_MIN, INT32_MAX, true);
      if (!v.estEntier() && v.enDouble() != static_cast<double>(n)) ecrit = std::to_string(n);
      ajouteLe(out, static_cast<std::int32_t>(n));
      break;
    }
    case ado::adSingle:
      ajouteLe(out, std::bit_cast<std::uint32_t>(reelSimple(v, ecrit)));
      break;
    case ado::adDouble:
    case ado::adVarNumeric:
      ajouteDouble(out, doubleExact(v));
      break;
    case ado::adDate:
    case ado::adDBTimeStamp:
      ajouteDouble(out, joursDate(v));
      break;
    case ado::adCurrency: {
      const db::Monnaie m = v.enMonnaie();
      if (!db::monnaieExacte(v)) ecrit = db::Valeur(m).enTexte();
      ajouteLe(out, m.dixMilliemes);
      break;
    }
    case ado::adBoolean: {
      // The absolute value as one byte: true read as -1 is 1.
      const std::int64_t n = entierBorne(v, -255, 255, false);
      ajouteLe(out, static_cast<std::uint8_t>(n < 0 ? -n : n));
      break;
    }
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
      if (estTexte(type)) ajouteTexte(out, v, ecrit);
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

double identifiantMvt(std::string_view table, std::string_view colonne, const db::Valeur& valeur) {
  const ColonneMvt c{0, &valeur, colonne};
  if (valeur.estNull()) {
    raiseError(errnum::kNullIncorrect,
               "Utilisation incorrecte de Null (" + place(table, c, 0, valeur) + ")");
  }
  double d = 0;
  auLieu(table, c, 0, valeur, [&] { d = doubleExact(valeur); });
  return d;
}

std::string valeurLisible(const db::Valeur& valeur) {
  if (valeur.estTexte())
    return "« " + text::visibleCp1252(std::get<std::string>(valeur.brut())) + " »";
  if (valeur.estReel()) return text::shortestNumber(std::get<double>(valeur.brut()));
  if (valeur.estBinaire()) return "binaire";
  return valeur.enTexte();
}

std::string enregistrementMvt(std::string_view table, std::span<const ColonneMvt> colonnes,
                              std::vector<ValeurChangee>& changees) {
  const std::string nom = nomMvt(table);
  const db::Valeur kNull;
  const ColonneMvt premiere = colonnes.empty() ? ColonneMvt{} : colonnes[0];
  const db::Valeur& identifiant = premiere.valeur == nullptr ? kNull : *premiere.valeur;
  const double id =
      identifiantMvt(nom, premiere.nom.empty() ? std::string_view("0") : premiere.nom, identifiant);
  std::string out;
  out.reserve(formatmvt::kTailleMinimale);
  out.push_back(formatmvt::kGenre);
  ajouteLe(out, formatmvt::kVersion);
  out += text::toCp1252(nom);
  ajouteDouble(out, id);
  for (std::size_t i = 1; i < colonnes.size(); ++i) {
    const ColonneMvt& c = colonnes[i];
    if (c.valeur == nullptr || c.valeur->estNull()) continue;
    const std::int32_t type = typeItemMvt(c.type, *c.valeur);
    std::optional<std::string> ecrit;
    if (estDate(type) && estDateZero(*c.valeur)) {
      // Its item would say a date: the column goes as a null one does.
      ecrit = "aucune valeur";
    } else {
      auLieu(nom, c, i, identifiant, [&] { ajouteItem(out, type, *c.valeur, i, ecrit); });
    }
    if (ecrit) {
      changees.push_back({c.nom.empty() ? std::to_string(i) : std::string(c.nom),
                          valeurLisible(*c.valeur), *ecrit});
    }
  }
  ajouteLe(out, formatmvt::kTerminateur);
  return out;
}

}  // namespace regen
