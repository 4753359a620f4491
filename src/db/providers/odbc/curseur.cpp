#include "db/providers/odbc/curseur.h"

#include <sqlext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/texte.h"

namespace regen::db::odbc {

namespace {

constexpr std::size_t kTailleMorceau = 8192;

std::int32_t tailleBornee(SQLULEN taille) {
  return static_cast<std::int32_t>(
      std::min<SQLULEN>(taille, static_cast<SQLULEN>(std::numeric_limits<std::int32_t>::max())));
}

bool estTexte(std::int32_t type) {
  return type == ado::adChar || type == ado::adVarChar || type == ado::adLongVarChar ||
         type == ado::adWChar || type == ado::adVarWChar || type == ado::adLongVarWChar;
}

bool estBinaire(std::int32_t type) {
  return type == ado::adBinary || type == ado::adVarBinary || type == ado::adLongVarBinary;
}

std::int32_t typeAdo(const TypeSql& t) {
  std::int32_t type = ado::adVarWChar;
  switch (t.type) {
    case SQL_CHAR:
      type = ado::adChar;
      break;
    case SQL_VARCHAR:
      type = ado::adVarChar;
      break;
    case SQL_LONGVARCHAR:
      type = ado::adLongVarChar;
      break;
    case SQL_WCHAR:
      type = ado::adWChar;
      break;
    case SQL_WVARCHAR:
      type = ado::adVarWChar;
      break;
    case SQL_WLONGVARCHAR:
      type = ado::adLongVarWChar;
      break;
    case SQL_DECIMAL:
    case SQL_NUMERIC: {
      const std::string nom = text::lower(t.nomType);
      type = nom == "money" || nom == "smallmoney" ? ado::adCurrency : ado::adNumeric;
      break;
    }
    // Unsigned integers take the next wider signed type, whose values they fit.
    case SQL_TINYINT:
      type = t.nonSigne ? ado::adUnsignedTinyInt : ado::adTinyInt;
      break;
    case SQL_SMALLINT:
      type = t.nonSigne ? ado::adInteger : ado::adSmallInt;
      break;
    case SQL_INTEGER:
      type = t.nonSigne ? ado::adBigInt : ado::adInteger;
      break;
    case SQL_BIGINT:
      type = t.nonSigne ? ado::adNumeric : ado::adBigInt;
      break;
    case SQL_REAL:
      type = ado::adSingle;
      break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      type = ado::adDouble;
      break;
    case SQL_BIT:
      type = ado::adBoolean;
      break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      type = ado::adDBDate;
      break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      type = ado::adDBTime;
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      type = ado::adDBTimeStamp;
      break;
    case SQL_BINARY:
      type = ado::adBinary;
      break;
    case SQL_VARBINARY:
      type = ado::adVarBinary;
      break;
    case SQL_LONGVARBINARY:
      type = ado::adLongVarBinary;
      break;
    case SQL_GUID:
      type = ado::adGUID;
      break;
    default:
      break;
  }
  return type;
}

// How a value of the SQL type is taken from the driver.
CurseurOdbc::Lecture lectureDe(const TypeSql& t) {
  using Lecture = CurseurOdbc::Lecture;
  Lecture lecture = Lecture::Texte;
  switch (t.type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
      lecture = Lecture::Entier;
      break;
    case SQL_BIGINT:
      lecture = t.nonSigne ? Lecture::NonSigne : Lecture::Entier;
      break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      lecture = Lecture::Reel;
      break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      lecture = Lecture::Decimal;
      break;
    case SQL_BIT:
      lecture = Lecture::Booleen;
      break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      lecture = Lecture::Date;
      break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      lecture = Lecture::Heure;
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      lecture = Lecture::Horodatage;
      break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      lecture = Lecture::Binaire;
      break;
    default:
      break;
  }
  return lecture;
}

std::string texteSql(const std::vector<SQLCHAR>& octets) {
  return std::string(reinterpret_cast<const char*>(octets.data()));
}

}  // namespace

InfoChamp champSql(std::string nom, const TypeSql& type) {
  InfoChamp champ;
  champ.nom = std::move(nom);
  champ.type = typeAdo(type);
  if (estTexte(champ.type) || estBinaire(champ.type)) {
    champ.taille = tailleBornee(type.taille);
  } else if (champ.type == ado::adNumeric || champ.type == ado::adCurrency) {
    champ.precision = tailleBornee(type.taille);
    champ.echelle = type.decimales;
  }
  champ.autoIncrement = text::findNoCase(type.nomType, "identity") != std::string::npos;
  return champ;
}

CurseurOdbc::CurseurOdbc(std::shared_ptr<Lien> lien, Instruction instruction)
    : lien_(std::move(lien)), instruction_(std::move(instruction)), tampon_(kTailleMorceau) {
  SQLHSTMT stmt = instruction_.get();
  Diagnostic& d = lien_->diagnostic();
  SQLSMALLINT n = 0;
  verifie(SQLNumResultCols(stmt, &n), SQL_HANDLE_STMT, stmt, d);
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(std::max<SQLSMALLINT>(n, 0)); ++i) {
    std::vector<SQLCHAR> nom(256);
    SQLSMALLINT longueurNom = 0;
    TypeSql type;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    verifie(SQLDescribeCol(stmt, i, nom.data(), static_cast<SQLSMALLINT>(nom.size()), &longueurNom,
                           &type.type, &type.taille, &type.decimales, &nullable),
            SQL_HANDLE_STMT, stmt, d);
    if (static_cast<std::size_t>(longueurNom) >= nom.size()) {
      nom.assign(static_cast<std::size_t>(longueurNom) + 1, 0);
      verifie(SQLDescribeCol(stmt, i, nom.data(), static_cast<SQLSMALLINT>(nom.size()),
                             &longueurNom, &type.type, &type.taille, &type.decimales, &nullable),
              SQL_HANDLE_STMT, stmt, d);
    }
    SQLLEN nonSigne = SQL_FALSE;
    verifie(SQLColAttribute(stmt, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &nonSigne),
            SQL_HANDLE_STMT, stmt, d);
    SQLLEN autoIncrement = SQL_FALSE;
    verifie(
        SQLColAttribute(stmt, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoIncrement),
        SQL_HANDLE_STMT, stmt, d);
    std::vector<SQLCHAR> nomType(128);
    SQLSMALLINT longueurType = 0;
    verifie(SQLColAttribute(stmt, i, SQL_DESC_TYPE_NAME, nomType.data(),
                            static_cast<SQLSMALLINT>(nomType.size()), &longueurType, nullptr),
            SQL_HANDLE_STMT, stmt, d);
    type.nonSigne = nonSigne == SQL_TRUE;
    type.nomType = texteSql(nomType);

    champs_.push_back(champSql(texteSql(nom), type));
    champs_.back().nullable = nullable != SQL_NO_NULLS;
    champs_.back().autoIncrement = champs_.back().autoIncrement || autoIncrement == SQL_TRUE;

    lectures_.push_back(lectureDe(type));
  }
  // A statement without result (an UPDATE read as a query) ends at once.
  ouvert_ = !champs_.empty();
  if (ouvert_) {
    ++lien_->lecturesActives;
  } else {
    verifie(SQLFreeStmt(stmt, SQL_CLOSE), SQL_HANDLE_STMT, stmt, d);
  }
}

CurseurOdbc::~CurseurOdbc() { abandonneResultat(); }

// Called where nothing can be reported (destructor, a failure already being
// raised): the close is not checked.
void CurseurOdbc::abandonneResultat() noexcept {
  if (ouvert_) {
    ouvert_ = false;
    --lien_->lecturesActives;
    SQLFreeStmt(instruction_.get(), SQL_CLOSE);
  }
}

void CurseurOdbc::fermeResultat() {
  if (ouvert_) {
    ouvert_ = false;
    --lien_->lecturesActives;
    verifie(SQLFreeStmt(instruction_.get(), SQL_CLOSE), SQL_HANDLE_STMT, instruction_.get(),
            lien_->diagnostic());
  }
}

bool CurseurOdbc::suivant() {
  ligne_.clear();
  if (ouvert_) {
    SQLRETURN rc = SQL_NO_DATA;
    try {
      rc = verifie(SQLFetch(instruction_.get()), SQL_HANDLE_STMT, instruction_.get(),
                   lien_->diagnostic());
      if (rc != SQL_NO_DATA) litLigne();
    } catch (...) {
      // A failed read ends the result: the connection is not held by a
      // cursor that can no longer move.
      abandonneResultat();
      ligne_.clear();
      throw;
    }
    if (rc == SQL_NO_DATA) fermeResultat();
  }
  return ouvert_;
}

void CurseurOdbc::litLigne() {
  ligne_.reserve(champs_.size());
  for (std::size_t i = 0; i < champs_.size(); ++i) {
    ligne_.push_back(litValeur(static_cast<SQLUSMALLINT>(i + 1), lectures_[i]));
  }
}

bool CurseurOdbc::litMorceaux(SQLUSMALLINT colonne, SQLSMALLINT typeC, std::string& resultat) {
  SQLHSTMT stmt = instruction_.get();
  // A character piece ends with its terminating zero, a binary piece does not.
  const std::size_t utile = typeC == SQL_C_CHAR ? tampon_.size() - 1 : tampon_.size();
  bool nul = false;
  bool encore = true;
  while (encore) {
    SQLLEN indicateur = 0;
    const SQLRETURN rc = verifie(SQLGetData(stmt, colonne, typeC, tampon_.data(),
                                            static_cast<SQLLEN>(tampon_.size()), &indicateur),
                                 SQL_HANDLE_STMT, stmt, lien_->diagnostic());
    encore = false;
    if (rc == SQL_NO_DATA) {
      // Every piece has been read.
    } else if (indicateur == SQL_NULL_DATA) {
      nul = true;
    } else if (indicateur == SQL_NO_TOTAL || static_cast<std::size_t>(indicateur) > utile) {
      const std::size_t n = typeC == SQL_C_CHAR ? strnlen(tampon_.data(), utile) : utile;
      resultat.append(tampon_.data(), n);
      encore = true;
    } else {
      resultat.append(tampon_.data(), static_cast<std::size_t>(indicateur));
    }
  }
  return !nul;
}

Valeur CurseurOdbc::litValeur(SQLUSMALLINT colonne, Lecture lecture) {
  SQLHSTMT stmt = instruction_.get();
  Diagnostic& d = lien_->diagnostic();
  SQLLEN indicateur = 0;
  Valeur v;
  switch (lecture) {
    case Lecture::Entier: {
      SQLBIGINT n = 0;
      verifie(SQLGetData(stmt, colonne, SQL_C_SBIGINT, &n, 0, &indicateur), SQL_HANDLE_STMT, stmt,
              d);
      if (indicateur != SQL_NULL_DATA) v = Valeur(static_cast<std::int64_t>(n));
      break;
    }
    case Lecture::NonSigne: {
      SQLUBIGINT n = 0;
      verifie(SQLGetData(stmt, colonne, SQL_C_UBIGINT, &n, 0, &indicateur), SQL_HANDLE_STMT, stmt,
              d);
      if (indicateur != SQL_NULL_DATA) {
        const bool court = n <= static_cast<SQLUBIGINT>(std::numeric_limits<std::int64_t>::max());
        v = court ? Valeur(static_cast<std::int64_t>(n)) : Valeur(static_cast<double>(n));
      }
      break;
    }
    case Lecture::Reel: {
      SQLDOUBLE x = 0;
      verifie(SQLGetData(stmt, colonne, SQL_C_DOUBLE, &x, 0, &indicateur), SQL_HANDLE_STMT, stmt,
              d);
      if (indicateur != SQL_NULL_DATA) v = Valeur(static_cast<double>(x));
      break;
    }
    case Lecture::Decimal: {
      // Read as text, so that no driver rounds it through a binary type first.
      std::string texte;
      if (litMorceaux(colonne, SQL_C_CHAR, texte)) {
        const auto nombre = text::parseNumber(texte);
        v = nombre ? Valeur(*nombre) : Valeur(std::move(texte));
      }
      break;
    }
    case Lecture::Booleen: {
      // Read as a number: a driver's own bit conversion may take the Access
      // engine's true, -1, for false (the SQLite driver does). True reads -1.
      SQLBIGINT n = 0;
      verifie(SQLGetData(stmt, colonne, SQL_C_SBIGINT, &n, 0, &indicateur), SQL_HANDLE_STMT, stmt,
              d);
      if (indicateur != SQL_NULL_DATA) v = Valeur(n != 0 ? -1 : 0);
      break;
    }
    case Lecture::Date: {
      SQL_DATE_STRUCT j{};
      verifie(SQLGetData(stmt, colonne, SQL_C_TYPE_DATE, &j, sizeof j, &indicateur),
              SQL_HANDLE_STMT, stmt, d);
      if (indicateur != SQL_NULL_DATA) v = Valeur(dateDe(j.year, j.month, j.day));
      break;
    }
    case Lecture::Heure: {
      // A time alone is a time of the day 0, as the Access engine holds it.
      SQL_TIME_STRUCT h{};
      verifie(SQLGetData(stmt, colonne, SQL_C_TYPE_TIME, &h, sizeof h, &indicateur),
              SQL_HANDLE_STMT, stmt, d);
      if (indicateur != SQL_NULL_DATA) v = Valeur(dateDe(1899, 12, 30, h.hour, h.minute, h.second));
      break;
    }
    case Lecture::Horodatage: {
      // The product's dates stop at the second.
      SQL_TIMESTAMP_STRUCT t{};
      verifie(SQLGetData(stmt, colonne, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicateur),
              SQL_HANDLE_STMT, stmt, d);
      if (indicateur != SQL_NULL_DATA)
        v = Valeur(dateDe(t.year, t.month, t.day, t.hour, t.minute, t.second));
      break;
    }
    case Lecture::Texte: {
      std::string texte;
      if (litMorceaux(colonne, SQL_C_CHAR, texte)) v = Valeur(std::move(texte));
      break;
    }
    case Lecture::Binaire: {
      std::string octets;
      if (litMorceaux(colonne, SQL_C_BINARY, octets)) v = Valeur(Binaire{std::move(octets)});
      break;
    }
  }
  return v;
}

const Valeur& CurseurOdbc::valeur(std::size_t colonne) const {
  static const Valeur kNull;
  if (colonne >= champs_.size())
    leve(lien_->diagnostic(), errodbc::kElementIntrouvable,
         "Élément introuvable dans cette collection : colonne " + std::to_string(colonne));
  return colonne < ligne_.size() ? ligne_[colonne] : kNull;
}

}  // namespace regen::db::odbc
