// The ADO type of a column from the type its engine gives it: SQLite by the
// type declared in the table, MariaDB by its server type. The database layer
// owns these mappings so that a column reads alike through the engine's own
// provider and through its ODBC driver; the providers translate their client
// library's descriptions into the plain terms below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/provider.h"

namespace regen::db {

// The field of an SQLite column named `nom` declared with the type
// `typeDeclare` ("TEXT(50)", "COUNTER", "DECIMAL(10,2)"...): the code of the
// Access type that holds its values, so that every value reaches the movement
// record (doc/fichier-mouvements.md). A column without declared type reads as
// adVariant; the movement record takes each of its values by its kind.
InfoChamp champDeclareSqlite(std::string nom, std::string_view typeDeclare);

// The server types of MariaDB, grouped as they are typed.
enum class FamilleMariadb {
  entier8,     // TINYINT
  entier16,    // SMALLINT
  entier24,    // MEDIUMINT
  entier32,    // INT
  entier64,    // BIGINT
  annee,       // YEAR
  reel32,      // FLOAT
  reel64,      // DOUBLE
  decimal,     // DECIMAL, NUMERIC
  date,        // DATE
  horodatage,  // DATETIME, TIMESTAMP
  heure,       // TIME
  bit,         // BIT(n)
  texteFixe,   // CHAR, BINARY
  texteLong,   // TEXT and BLOB of every size
  json,
  geometrie,
  nul,            // the type of a bare NULL in a result
  texteVariable,  // VARCHAR, VARBINARY, ENUM, SET and the types of later servers
};

struct ColonneMariadb {
  FamilleMariadb famille = FamilleMariadb::texteVariable;
  bool nonSigne = false;
  bool binaire = false;       // bytes rather than characters
  std::int64_t longueur = 0;  // characters of a text, bytes of a binary, bits of a BIT
  std::int32_t precision = 0;
  std::int32_t echelle = 0;
};

InfoChamp champMariadb(std::string nom, const ColonneMariadb& colonne);

// The field of a MariaDB column as information_schema.COLUMNS describes it:
// DATA_TYPE ("varchar"), COLUMN_TYPE ("int(10) unsigned"), the length in
// characters of texts (bytes of binaries), and the numeric precision and
// scale (a BIT column's width in bits).
InfoChamp champCatalogueMariadb(std::string nom, std::string_view typeDonnee,
                                std::string_view typeColonne, std::int64_t longueur,
                                std::int32_t precision, std::int32_t echelle);

}  // namespace regen::db
