// Reading of a statement's rows by the ODBC provider: SQLFetch row by row,
// each value taken with SQLGetData (long values in pieces), typed from the
// column's SQL type, or as the native provider of the engine types it. Also
// the ADO type of an SQL type, shared with the catalog.
#pragma once

#include <sql.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"
#include "db/providers/odbc/lien.h"

namespace regen::db::odbc {

struct TypeSql {
  SQLSMALLINT type = SQL_VARCHAR;  // SQL data type (SQL_INTEGER, SQL_TYPE_TIMESTAMP...)
  SQLULEN taille = 0;              // column size: characters, bytes or digits
  SQLSMALLINT decimales = 0;
  bool nonSigne = false;
  std::string nomType;  // the server's own name ("money", "int identity"...)
};

// The field of a column of that SQL type on that engine, with its ADO type
// code: on SQLite and MariaDB the code that their own providers give the
// same column, elsewhere the code whose movement item carries its values.
InfoChamp champSql(std::string nom, const TypeSql& type, Moteur moteur);

class CurseurOdbc final : public Curseur {
 public:
  // REQUIRES: the statement has been executed; the cursor counts itself among
  // the link's active reads while its result is open.
  CurseurOdbc(std::shared_ptr<Lien> lien, Instruction instruction);
  ~CurseurOdbc() override;
  CurseurOdbc(const CurseurOdbc&) = delete;
  CurseurOdbc& operator=(const CurseurOdbc&) = delete;

  const std::vector<InfoChamp>& champs() const override { return champs_; }
  bool suivant() override;
  const Valeur& valeur(std::size_t colonne) const override;

  // How a column's values are taken from the driver.
  enum class Lecture {
    Entier,
    NonSigne,
    Reel32,
    Reel,
    Decimal,
    Booleen,
    Heure,
    Horodatage,
    Texte,
    Binaire,
    // The SQLite driver hands every value over as a text: it is read back
    // as the SQLite provider reads the column.
    TexteSqlite
  };

 private:
  void litLigne();
  Valeur litValeur(SQLUSMALLINT colonne, Lecture lecture, std::int32_t type);
  // The whole value of a character or binary column, piece after piece;
  // false when it is null.
  bool litMorceaux(SQLUSMALLINT colonne, SQLSMALLINT typeC, std::string& resultat);
  // Ends the result so that the connection may run other statements.
  void fermeResultat();
  void abandonneResultat() noexcept;

  std::shared_ptr<Lien> lien_;
  Instruction instruction_;
  std::vector<InfoChamp> champs_;
  std::vector<Lecture> lectures_;
  std::vector<Valeur> ligne_;
  std::vector<char> tampon_;
  bool ouvert_ = false;
};

}  // namespace regen::db::odbc
