// What the SSQL generators and FormateSSQL share: the classes of field types,
// the quoting of names and literals, the date parts of literals. Internal to
// the ssql files of the database layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/valeur.h"

namespace regen::db::outils_ssql {

// Every numeric code a base may give, the wider integers and decimals too.
bool estTypeNumerique(std::int32_t t);
// A character of an unquoted name.
bool estCarIdentifiant(char c);
// A name that needs no quotes anywhere: a letter, then letters, digits, "_".
bool estIdentifiantSimple(std::string_view s);
// An Oracle owner, quoted only when it needs it (unquoted owners are read
// in capitals, as the catalog gives them).
std::string nomProprietaire(std::string_view proprietaire);
// A text literal, its quotes doubled.
std::string litteral(std::string_view texte);
// A number in the general numeric form; error 13 when it is not finite.
std::string nombre(double v);
std::string deuxChiffres(int v);
std::string quatreChiffres(int v);
// "hh:mm:ss".
std::string heureTexte(const PartiesDate& p);
// The day as every server reads it whatever its settings: "YYYY-MM-DD".
std::string jourIso(const PartiesDate& p);
bool aUneHeure(const PartiesDate& p);
// The number a value stands for; texts are read with "." or the system's
// decimal separator. Error 13 otherwise.
double nombreDeValeur(const Valeur& v);
// Whether a Boolean value is true: "Vrai"/"True", "Faux"/"False", or a
// number other than 0.
bool vraiDeValeur(const Valeur& v);

}  // namespace regen::db::outils_ssql
