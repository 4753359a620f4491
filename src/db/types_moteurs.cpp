/*
 * Turns column declarations into InfoChamp descriptions. champDeclareSqlite parses a SQLite
 * declared type: it upper-cases the text, reads the integer arguments in parentheses, strips
 * leading qualifiers and looks the name up in kTypesConnus, falling back to SQLite's affinity
 * rules; the arguments then give size, precision and scale. champCatalogueMariadb maps a catalog
 * type name through kNomsTypes to a family and a binary flag, adds the unsigned flag and the
 * width, and hands the resulting ColonneMariadb to champMariadb, which picks the ADO code and size
 * for each family. The only state is the two constant tables.
 */
#include "db/types_moteurs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <vector>

#include "platform/texte.h"

namespace regen::db {

namespace {

// Lookup is by exact equality, so each name is written in capitals with no spaces; the search
// returns the first match.
struct TypeConnu {
  std::string_view nom;
  std::int32_t type;
};

// Declared type names of the Access engine and of the usual SQL dialects.
constexpr std::array kTypesConnus{
    TypeConnu{"INTEGER", ado::adInteger},
    TypeConnu{"INT", ado::adInteger},
    TypeConnu{"LONG", ado::adInteger},
    TypeConnu{"INT4", ado::adInteger},
    TypeConnu{"MEDIUMINT", ado::adInteger},
    TypeConnu{"SMALLINT", ado::adSmallInt},
    TypeConnu{"SHORT", ado::adSmallInt},
    TypeConnu{"INT2", ado::adSmallInt},
    TypeConnu{"BYTE", ado::adUnsignedTinyInt},
    TypeConnu{"TINYINT", ado::adUnsignedTinyInt},
    // Access has no 64-bit integer: a double holds these values up to 2^53,
    // as the product's identifiers.
    TypeConnu{"BIGINT", ado::adDouble},
    TypeConnu{"INT8", ado::adDouble},
    TypeConnu{"COUNTER", ado::adInteger},
    TypeConnu{"AUTOINCREMENT", ado::adInteger},
    TypeConnu{"REAL", ado::adDouble},
    TypeConnu{"DOUBLE", ado::adDouble},
    TypeConnu{"FLOAT", ado::adDouble},
    TypeConnu{"FLOAT8", ado::adDouble},
    TypeConnu{"SINGLE", ado::adSingle},
    TypeConnu{"FLOAT4", ado::adSingle},
    TypeConnu{"CURRENCY", ado::adCurrency},
    TypeConnu{"MONEY", ado::adCurrency},
    // The movement record carries a numeric column as an integer: SQLite
    // keeps these values as integers or doubles, which a double carries whole.
    TypeConnu{"DECIMAL", ado::adDouble},
    TypeConnu{"NUMERIC", ado::adDouble},
    TypeConnu{"TEXT", ado::adVarWChar},
    TypeConnu{"VARCHAR", ado::adVarWChar},
    TypeConnu{"CHAR", ado::adVarWChar},
    TypeConnu{"NVARCHAR", ado::adVarWChar},
    TypeConnu{"NCHAR", ado::adVarWChar},
    TypeConnu{"CHARACTER", ado::adVarWChar},
    TypeConnu{"VARCHAR2", ado::adVarWChar},
    TypeConnu{"NVARCHAR2", ado::adVarWChar},
    TypeConnu{"MEMO", ado::adLongVarWChar},
    TypeConnu{"LONGTEXT", ado::adLongVarWChar},
    TypeConnu{"LONGCHAR", ado::adLongVarWChar},
    TypeConnu{"NOTE", ado::adLongVarWChar},
    TypeConnu{"CLOB", ado::adLongVarWChar},
    TypeConnu{"NTEXT", ado::adLongVarWChar},
    TypeConnu{"MEDIUMTEXT", ado::adLongVarWChar},
    TypeConnu{"DATE", ado::adDate},
    TypeConnu{"DATETIME", ado::adDate},
    TypeConnu{"TIMESTAMP", ado::adDate},
    TypeConnu{"TIME", ado::adDate},
    TypeConnu{"SMALLDATETIME", ado::adDate},
    TypeConnu{"BIT", ado::adBoolean},
    TypeConnu{"BOOLEAN", ado::adBoolean},
    TypeConnu{"BOOL", ado::adBoolean},
    TypeConnu{"YESNO", ado::adBoolean},
    TypeConnu{"LOGICAL", ado::adBoolean},
    TypeConnu{"BLOB", ado::adLongVarBinary},
    TypeConnu{"LONGBINARY", ado::adLongVarBinary},
    TypeConnu{"IMAGE", ado::adLongVarBinary},
    TypeConnu{"GENERAL", ado::adLongVarBinary},
    TypeConnu{"OLEOBJECT", ado::adLongVarBinary},
    TypeConnu{"BINARY", ado::adBinary},
    TypeConnu{"VARBINARY", ado::adBinary},
    TypeConnu{"GUID", ado::adGUID},
    TypeConnu{"UNIQUEIDENTIFIER", ado::adGUID},
};

// Matches anywhere in the name, so "BIGINTEGER" contains "INT" as well.
bool contient(std::string_view texte, std::string_view quoi) {
  return texte.find(quoi) != std::string_view::npos;
}

// The type of a name the list does not know, by SQLite's own affinity rules.
std::int32_t typeParAffinite(std::string_view nom) {
  // Names that pass none of the tests keep the numeric affinity, read as a double; an empty
  // declaration (no type at all) is a variant. The tests run in SQLite's order, so "FLOATING
  // POINT" contains "INT" and is read as an integer.
  std::int32_t type = ado::adDouble;
  if (nom.empty()) {
    type = ado::adVariant;
  } else if (contient(nom, "INT")) {
    type = ado::adInteger;
  } else if (contient(nom, "CHAR") || contient(nom, "CLOB") || contient(nom, "TEXT")) {
    type = ado::adLongVarWChar;
  } else if (contient(nom, "BLOB")) {
    type = ado::adLongVarBinary;
  } else if (contient(nom, "REAL") || contient(nom, "FLOA") || contient(nom, "DOUB")) {
    type = ado::adDouble;
  }
  return type;
}

// Gives 0 unless the whole trimmed text is a 32-bit integer: "10" gives 10, while "10a", "" and
// "99999999999" give 0. An unreadable argument therefore reads as "no size".
std::int32_t entierDe(std::string_view texte) {
  const std::string t = text::trim(texte);
  std::int32_t valeur = 0;
  const auto lu = std::from_chars(t.data(), t.data() + t.size(), valeur);
  return lu.ec == std::errc() && lu.ptr == t.data() + t.size() ? valeur : 0;
}

// Every decimal of at most this many digits and no scale fits 32 bits.
constexpr std::int32_t kChiffresEntier32 = 9;

// Keeps a catalog length inside the 32-bit size field: a LONGTEXT length of 4294967295 becomes
// 2147483647, and a negative length becomes 0.
std::int32_t tailleBornee(std::int64_t longueur) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(longueur, 0, std::numeric_limits<std::int32_t>::max()));
}

// A catalog DATA_TYPE in lower case, its family, and whether its values are bytes rather than
// characters.
struct NomType {
  std::string_view nom;
  FamilleMariadb famille;
  bool binaire;
};

// Searched by exact equality after lower-casing and trimming; an unknown name leaves
// ColonneMariadb's own default family and binary flag.
constexpr std::array kNomsTypes{
    NomType{"tinyint", FamilleMariadb::entier8, false},
    NomType{"smallint", FamilleMariadb::entier16, false},
    NomType{"mediumint", FamilleMariadb::entier24, false},
    NomType{"int", FamilleMariadb::entier32, false},
    NomType{"integer", FamilleMariadb::entier32, false},
    NomType{"bigint", FamilleMariadb::entier64, false},
    NomType{"float", FamilleMariadb::reel32, false},
    NomType{"double", FamilleMariadb::reel64, false},
    NomType{"real", FamilleMariadb::reel64, false},
    NomType{"decimal", FamilleMariadb::decimal, false},
    NomType{"numeric", FamilleMariadb::decimal, false},
    NomType{"date", FamilleMariadb::date, false},
    NomType{"datetime", FamilleMariadb::horodatage, false},
    NomType{"timestamp", FamilleMariadb::horodatage, false},
    NomType{"time", FamilleMariadb::heure, false},
    NomType{"year", FamilleMariadb::annee, false},
    NomType{"bit", FamilleMariadb::bit, false},
    NomType{"char", FamilleMariadb::texteFixe, false},
    NomType{"varchar", FamilleMariadb::texteVariable, false},
    NomType{"binary", FamilleMariadb::texteFixe, true},
    NomType{"varbinary", FamilleMariadb::texteVariable, true},
    NomType{"tinytext", FamilleMariadb::texteLong, false},
    NomType{"text", FamilleMariadb::texteLong, false},
    NomType{"mediumtext", FamilleMariadb::texteLong, false},
    NomType{"longtext", FamilleMariadb::texteLong, false},
    NomType{"tinyblob", FamilleMariadb::texteLong, true},
    NomType{"blob", FamilleMariadb::texteLong, true},
    NomType{"mediumblob", FamilleMariadb::texteLong, true},
    NomType{"longblob", FamilleMariadb::texteLong, true},
    NomType{"enum", FamilleMariadb::texteVariable, false},
    NomType{"set", FamilleMariadb::texteVariable, false},
    NomType{"json", FamilleMariadb::json, false},
    NomType{"geometry", FamilleMariadb::geometrie, true},
    NomType{"point", FamilleMariadb::geometrie, true},
    NomType{"linestring", FamilleMariadb::geometrie, true},
    NomType{"polygon", FamilleMariadb::geometrie, true},
    NomType{"multipoint", FamilleMariadb::geometrie, true},
    NomType{"multilinestring", FamilleMariadb::geometrie, true},
    NomType{"multipolygon", FamilleMariadb::geometrie, true},
    NomType{"geometrycollection", FamilleMariadb::geometrie, true},
};

}  // namespace

// The name is looked up first and affinity is the fallback; the size rules below then use the
// first argument, and 0 when there is none.
InfoChamp champDeclareSqlite(std::string nom, std::string_view typeDeclare) {
  InfoChamp champ;
  champ.nom = std::move(nom);
  // The base name is the text before the first "(", so "VARCHAR(20)" has the base "VARCHAR".
  const std::string decl = text::upper(text::trim(typeDeclare));
  const std::size_t parenthese = decl.find('(');
  const std::string base = text::trim(decl.substr(0, parenthese));
  std::vector<std::int32_t> arguments;
  if (parenthese != std::string::npos) {
    // Without a ")", the arguments run to the end of the declaration.
    const std::size_t fin = decl.find(')', parenthese);
    std::string_view dedans(decl);
    dedans = dedans.substr(
        parenthese + 1, fin == std::string::npos ? std::string_view::npos : fin - parenthese - 1);
    std::size_t debut = 0;
    // The "<=" yields one argument even for empty parentheses: "VARCHAR()" gives {0}, "DECIMAL(10,
    // 2)" gives {10, 2}, and a trailing comma adds a 0.
    while (debut <= dedans.size()) {
      const std::size_t virgule = std::min(dedans.find(',', debut), dedans.size());
      arguments.push_back(entierDe(dedans.substr(debut, virgule - debut)));
      debut = virgule + 1;
    }
  }
  // "UNSIGNED BIG INT" reads as BIGINT, "DOUBLE PRECISION" as DOUBLE: the
  // words after a qualifier joined, else the first word.
  std::string reste = base;
  // Each qualifier is removed only as a prefix and only once, in this order: "UNSIGNED BIG INT"
  // becomes "BIG INT".
  for (const std::string_view qualifiant : {"UNSIGNED ", "VARYING ", "NATIVE "}) {
    if (reste.starts_with(qualifiant)) reste = text::trim(reste.substr(qualifiant.size()));
  }
  const auto cherche = [](std::string_view mot) {
    return std::find_if(kTypesConnus.begin(), kTypesConnus.end(),
                        [&](const TypeConnu& t) { return t.nom == mot; });
  };
  // The name is tried first with its spaces removed ("BIG INT" gives BIGINT). "DOUBLEPRECISION" is
  // not in the table, so the first word ("DOUBLE") is tried next.
  auto connu = cherche(text::replaceAll(reste, " ", ""));
  if (connu == kTypesConnus.end()) connu = cherche(reste.substr(0, reste.find(' ')));
  const std::string_view mot = connu != kTypesConnus.end() ? connu->nom : std::string_view();
  // Affinity reads the base with its qualifiers, so "UNSIGNED WHATEVER" falls through to double.
  champ.type = connu != kTypesConnus.end() ? connu->type : typeParAffinite(base);
  // Only these two declared names mark a counter; an integer key alone does not.
  champ.autoIncrement = mot == "COUNTER" || mot == "AUTOINCREMENT";
  const std::int32_t taille = arguments.empty() ? 0 : arguments[0];
  // "VARCHAR" without a size gets 255; "TEXT" without one becomes long text of size 0; "TEXT(50)"
  // stays a 50-character varchar.
  if (champ.type == ado::adVarWChar) {
    const bool sansTaille = taille <= 0;
    if (sansTaille && mot == "TEXT") champ.type = ado::adLongVarWChar;
    champ.taille = sansTaille ? (mot == "TEXT" ? 0 : 255) : taille;
  } else if (champ.type == ado::adLongVarWChar && taille > 0) {
    champ.type = ado::adVarWChar;
    champ.taille = taille;
  } else if (champ.type == ado::adBinary) {
    if (taille <= 0) champ.type = ado::adLongVarBinary;
    champ.taille = std::max(taille, 0);
  } else if (mot == "DECIMAL" || mot == "NUMERIC") {
    champ.precision = taille;
    champ.echelle = arguments.size() > 1 ? arguments[1] : 0;
  }
  return champ;
}

// Only the types of some families get a size; the other families keep InfoChamp's default size.
InfoChamp champMariadb(std::string nom, const ColonneMariadb& t) {
  InfoChamp c;
  c.nom = std::move(nom);
  switch (t.famille) {
    case FamilleMariadb::entier8:
      // The movement record carries a tiny integer as one unsigned byte.
      c.type = t.nonSigne ? ado::adUnsignedTinyInt : ado::adSmallInt;
      break;
    case FamilleMariadb::entier16:
      // Unsigned 16-bit values reach 65535, beyond a small integer, so they widen to a 32-bit
      // integer.
      c.type = t.nonSigne ? ado::adInteger : ado::adSmallInt;
      break;
    case FamilleMariadb::entier24:
      c.type = ado::adInteger;
      break;
    case FamilleMariadb::entier32:
      // Unsigned 32-bit values may exceed the signed 32-bit range, so they travel as doubles.
      c.type = t.nonSigne ? ado::adDouble : ado::adInteger;
      break;
    case FamilleMariadb::entier64:
      // As the product's identifiers: a double, exact up to 2^53.
      c.type = ado::adDouble;
      break;
    case FamilleMariadb::annee:
      c.type = ado::adSmallInt;
      break;
    case FamilleMariadb::reel32:
      c.type = ado::adSingle;
      break;
    case FamilleMariadb::reel64:
      c.type = ado::adDouble;
      break;
    case FamilleMariadb::decimal:
      // The movement record carries a numeric column as a 32-bit integer:
      // other decimals (the identifier form DECIMAL(15,0) among them) travel
      // as doubles.
      c.type = t.echelle == 0 && t.precision > 0 && t.precision <= kChiffresEntier32
                   ? ado::adNumeric
                   : ado::adDouble;
      c.precision = t.precision;
      c.echelle = t.echelle;
      // A double of length 15 is what the MySQL DDL writes as DECIMAL(15,0).
      if (c.type == ado::adDouble && t.echelle == 0) c.taille = t.precision;
      break;
    case FamilleMariadb::date:
    case FamilleMariadb::heure:
      c.type = ado::adDate;
      break;
    case FamilleMariadb::horodatage:
      c.type = ado::adDBTimeStamp;
      break;
    case FamilleMariadb::bit:
      // BIT(1) is a Boolean; a wider BIT(12) is binary of (12+7)/8 = 2 bytes.
      c.type = t.longueur == 1 ? ado::adBoolean : ado::adBinary;
      c.taille = c.type == ado::adBoolean ? 0 : tailleBornee((t.longueur + 7) / 8);
      break;
    case FamilleMariadb::texteFixe:
      // A fixed character or binary column keeps its catalog length as its size.
      c.type = t.binaire ? ado::adBinary : ado::adWChar;
      c.taille = tailleBornee(t.longueur);
      break;
    case FamilleMariadb::texteLong:
      c.type = t.binaire ? ado::adLongVarBinary : ado::adLongVarWChar;
      break;
    case FamilleMariadb::json:
      c.type = ado::adLongVarWChar;
      break;
    case FamilleMariadb::geometrie:
      c.type = ado::adLongVarBinary;
      break;
    case FamilleMariadb::nul:
      c.type = ado::adVariant;
      break;
    case FamilleMariadb::texteVariable:
      // ENUM and SET land here as varchars sized by their catalog length.
      c.type = t.binaire ? ado::adBinary : ado::adVarWChar;
      c.taille = tailleBornee(t.longueur);
      break;
  }
  return c;
}

InfoChamp champCatalogueMariadb(std::string nom, std::string_view typeDonnee,
                                std::string_view typeColonne, std::int64_t longueur,
                                std::int32_t precision, std::int32_t echelle) {
  const std::string type = text::lower(text::trim(typeDonnee));
  ColonneMariadb t;
  const auto connu = std::find_if(kNomsTypes.begin(), kNomsTypes.end(),
                                  [&](const NomType& n) { return n.nom == type; });
  if (connu != kNomsTypes.end()) {
    t.famille = connu->famille;
    t.binaire = connu->binaire;
  }
  // Read from the full column type, for example "int(10) unsigned", since DATA_TYPE carries no
  // sign.
  t.nonSigne = text::findNoCase(typeColonne, "unsigned") != std::string::npos;
  // A BIT column gives its width in bits as its precision.
  t.longueur = t.famille == FamilleMariadb::bit ? precision : longueur;
  t.precision = precision;
  t.echelle = echelle;
  return champMariadb(std::move(nom), t);
}

}  // namespace regen::db
