#include "db/providers/odbc/curseur.h"

#include <sqlext.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "db/types_moteurs.h"
#include "platform/texte.h"
#include "support/run_error.h"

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

// Every decimal of at most this many digits and no scale fits the 32-bit
// item of a numeric.
constexpr SQLULEN kChiffresEntier32 = 9;
// The sizes that the SQLite driver gives a column declared without one.
constexpr std::array<SQLULEN, 2> kTaillesSqliteParDefaut{255, 65536};

// The type of a column of an engine without native provider here, by its SQL
// type: the code whose movement item carries every value of the column.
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
      // The numeric item holds a 32-bit integer: other decimals travel as
      // doubles, exact or refused.
      const std::string nom = text::lower(t.nomType);
      if (nom == "money" || nom == "smallmoney") {
        type = ado::adCurrency;
      } else if (t.decimales == 0 && t.taille > 0 && t.taille <= kChiffresEntier32) {
        type = ado::adNumeric;
      } else {
        type = ado::adDouble;
      }
      break;
    }
    // A tiny integer item holds one unsigned byte; the unsigned integers
    // take the next wider type, whose values they fit.
    case SQL_TINYINT:
      type = t.nonSigne ? ado::adUnsignedTinyInt : ado::adSmallInt;
      break;
    case SQL_SMALLINT:
      type = t.nonSigne ? ado::adInteger : ado::adSmallInt;
      break;
    case SQL_INTEGER:
      type = t.nonSigne ? ado::adDouble : ado::adInteger;
      break;
    // As the product's identifiers: a double, exact up to 2^53.
    case SQL_BIGINT:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      type = ado::adDouble;
      break;
    case SQL_REAL:
      type = ado::adSingle;
      break;
    case SQL_BIT:
      type = ado::adBoolean;
      break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIME:
      type = ado::adDate;
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      type = ado::adDBTimeStamp;
      break;
    case SQL_BINARY:
    case SQL_VARBINARY:
      type = ado::adBinary;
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

// The declared type of an SQLite column as the SQLite provider reads it: the
// driver gives its words without the size, and the size apart, the driver's
// own when none was declared.
std::string declarationSqlite(const TypeSql& t) {
  std::string declaration = t.nomType;
  const bool parDefaut = std::find(kTaillesSqliteParDefaut.begin(), kTaillesSqliteParDefaut.end(),
                                   t.taille) != kTaillesSqliteParDefaut.end();
  if (declaration.find('(') == std::string::npos && t.taille > 0 && !parDefaut)
    declaration += "(" + std::to_string(t.taille) + ")";
  return declaration;
}

bool estSqlEntier(SQLSMALLINT type) {
  return type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIGINT;
}

// How a value of the column is taken from the driver.
CurseurOdbc::Lecture lectureDe(const TypeSql& t, std::int32_t type, Moteur moteur) {
  using Lecture = CurseurOdbc::Lecture;
  Lecture lecture = Lecture::Texte;
  if (estBinaire(type)) {
    lecture = Lecture::Binaire;
  } else if (moteur == Moteur::sqlite) {
    lecture = Lecture::TexteSqlite;
  } else if (estSqlEntier(t.type)) {
    lecture = t.nonSigne && t.type == SQL_BIGINT ? Lecture::NonSigne : Lecture::Entier;
  } else {
    switch (t.type) {
      case SQL_REAL:
        lecture = Lecture::Reel32;
        break;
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
      case SQL_TYPE_TIMESTAMP:
      case SQL_TIMESTAMP:
        lecture = Lecture::Horodatage;
        break;
      case SQL_TYPE_TIME:
      case SQL_TIME:
        lecture = Lecture::Heure;
        break;
      default:
        break;
    }
  }
  return lecture;
}

// A whole text in the number form of a driver: an integer, else a double.
std::optional<Valeur> nombreDe(std::string_view texte) {
  const char* fin = texte.data() + texte.size();
  std::int64_t n = 0;
  if (const auto lu = std::from_chars(texte.data(), fin, n); lu.ec == std::errc() && lu.ptr == fin)
    return Valeur(n);
  double d = 0;
  if (const auto lu = std::from_chars(texte.data(), fin, d); lu.ec == std::errc() && lu.ptr == fin)
    return Valeur(d);
  return std::nullopt;
}

// An amount exactly; a text that is no amount (or too large for one) stays,
// for the movement writer to refuse it with its place, and one of more than
// four decimals is the double it stands for, as the SQLite provider reads a
// REAL, for the writer to tell it rounded.
Valeur montantDe(std::string texte) {
  std::optional<Monnaie> m;
  try {
    if (monnaieExacte(Valeur(texte))) m = monnaieDe(texte);
  } catch (const RunError&) {
  }
  if (m) return Valeur(*m);
  const std::optional<double> d = doubleExactDe(texte);
  return d ? Valeur(*d) : Valeur(std::move(texte));
}

// The value of a decimal column, from the driver's exact digits: an amount,
// or a double where the double holds the number, else the digits, which the
// movement writer refuses rather than round.
Valeur valeurDecimale(std::string texte, std::int32_t type) {
  if (type == ado::adCurrency) return montantDe(std::move(texte));
  std::optional<double> d = doubleExactDe(texte);
  // The numeric item rounds its value to an integer anyway.
  if (!d && type == ado::adNumeric) d = text::parseNumber(texte);
  return d ? Valeur(*d) : Valeur(std::move(texte));
}

// A time of day or a duration ("838:59:59.5") as a date from 1899-12-30, as
// the MariaDB provider gives it; a negative one, which no date stands for,
// and a text of another form stay texts.
Valeur dureeDe(const std::string& texte) {
  Valeur v(texte);
  std::string_view reste(texte);
  const bool negatif = reste.starts_with('-');
  if (negatif) reste.remove_prefix(1);
  std::array<std::int64_t, 3> parties{};
  bool lue = true;
  for (std::size_t i = 0; i < parties.size() && lue; ++i) {
    const auto r = std::from_chars(reste.data(), reste.data() + reste.size(), parties[i]);
    lue = r.ec == std::errc() && r.ptr != reste.data();
    reste.remove_prefix(static_cast<std::size_t>(r.ptr - reste.data()));
    if (i + 1 < parties.size()) lue = lue && reste.starts_with(':');
    if (i + 1 < parties.size() && lue) reste.remove_prefix(1);
  }
  double fraction = 0;
  if (lue && reste.starts_with('.')) {
    const std::string decimales = "0" + std::string(reste);
    const auto r = std::from_chars(decimales.data(), decimales.data() + decimales.size(), fraction);
    lue = r.ec == std::errc() && r.ptr == decimales.data() + decimales.size();
    reste = {};
  }
  if (lue && reste.empty() && !negatif) {
    const double secondes =
        static_cast<double>((parties[0] * 60 + parties[1]) * 60 + parties[2]) + fraction;
    v = Valeur(Date{secondes / 86400});
  }
  return v;
}

bool estTypeReel(std::int32_t type) {
  return type == ado::adSingle || type == ado::adDouble || type == ado::adCurrency ||
         type == ado::adNumeric || type == ado::adDecimal;
}

// A value of the SQLite driver, which gives the text of every value, as the
// SQLite provider reads the value of a column of that type.
Valeur valeurSqlite(std::string texte, std::int32_t type) {
  if (estTexte(type) || type == ado::adGUID || type == ado::adBSTR) return Valeur(std::move(texte));
  const std::optional<Valeur> nombre = nombreDe(texte);
  Valeur v = nombre ? *nombre : Valeur(texte);
  if (type == ado::adCurrency) {
    v = nombre ? montantDe(std::move(texte)) : v;
  } else if (type == ado::adDate) {
    const auto date = nombre ? std::optional<Date>(Date{nombre->enDouble()}) : dateIso(texte);
    if (date) v = Valeur(*date);
  } else if (type == ado::adBoolean && nombre) {
    // The Access engine's true is -1.
    v = Valeur(static_cast<std::int64_t>(nombre->enDouble() != 0 ? -1 : 0));
  } else if (estTypeReel(type) && nombre && nombre->estEntier()) {
    // A double unless the double would change the integer.
    constexpr std::int64_t kEntierExactMax = std::int64_t{1} << 53;
    const std::int64_t n = nombre->enEntier();
    if (n >= -kEntierExactMax && n <= kEntierExactMax) v = Valeur(static_cast<double>(n));
  }
  return v;
}

std::string texteSql(const std::vector<SQLCHAR>& octets) {
  return std::string(reinterpret_cast<const char*>(octets.data()));
}

}  // namespace

InfoChamp champSql(std::string nom, const TypeSql& type, Moteur moteur) {
  InfoChamp champ;
  if (moteur == Moteur::sqlite) {
    champ = champDeclareSqlite(std::move(nom), declarationSqlite(type));
  } else if (moteur == Moteur::mariadb) {
    // A BIT column's size is its width in bits, which the catalog gives as
    // its precision.
    champ = champCatalogueMariadb(std::move(nom), type.nomType, type.nonSigne ? "unsigned" : "",
                                  static_cast<std::int64_t>(tailleBornee(type.taille)),
                                  tailleBornee(type.taille), type.decimales);
  } else {
    champ.nom = std::move(nom);
    champ.type = typeAdo(type);
    if (estTexte(champ.type) || estBinaire(champ.type)) {
      champ.taille = tailleBornee(type.taille);
    } else if (type.type == SQL_DECIMAL || type.type == SQL_NUMERIC) {
      champ.precision = tailleBornee(type.taille);
      champ.echelle = type.decimales;
    }
  }
  champ.autoIncrement =
      champ.autoIncrement || text::findNoCase(type.nomType, "identity") != std::string::npos;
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

    champs_.push_back(champSql(texteSql(nom), type, lien_->moteur()));
    champs_.back().nullable = nullable != SQL_NO_NULLS;
    champs_.back().autoIncrement = champs_.back().autoIncrement || autoIncrement == SQL_TRUE;

    lectures_.push_back(lectureDe(type, champs_.back().type, lien_->moteur()));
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
    ligne_.push_back(litValeur(static_cast<SQLUSMALLINT>(i + 1), lectures_[i], champs_[i].type));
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

Valeur CurseurOdbc::litValeur(SQLUSMALLINT colonne, Lecture lecture, std::int32_t type) {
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
        // Beyond the signed range: the exact digits, which no double holds,
        // so that writing them as a double is refused.
        const bool court = n <= static_cast<SQLUBIGINT>(std::numeric_limits<std::int64_t>::max());
        v = court ? Valeur(static_cast<std::int64_t>(n)) : Valeur(std::to_string(n));
      }
      break;
    }
    case Lecture::Reel32: {
      SQLREAL x = 0;
      verifie(SQLGetData(stmt, colonne, SQL_C_FLOAT, &x, 0, &indicateur), SQL_HANDLE_STMT, stmt, d);
      if (indicateur != SQL_NULL_DATA) {
        // The float's shortest decimal form: 1.1 reads 1.1, not 1.100000023841858.
        std::array<char, 32> texte{};
        const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), x);
        double reel = 0;
        std::from_chars(texte.data(), fin.ptr, reel);
        v = Valeur(reel);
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
      if (litMorceaux(colonne, SQL_C_CHAR, texte)) v = valeurDecimale(std::move(texte), type);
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
    case Lecture::Heure: {
      // As text: a duration may be negative or longer than a day.
      std::string texte;
      if (litMorceaux(colonne, SQL_C_CHAR, texte)) v = dureeDe(texte);
      break;
    }
    case Lecture::Horodatage: {
      SQL_TIMESTAMP_STRUCT t{};
      verifie(SQLGetData(stmt, colonne, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicateur),
              SQL_HANDLE_STMT, stmt, d);
      if (indicateur != SQL_NULL_DATA) {
        // A date the product has not (a zero month or day, a year before
        // 100) stays text, as the MariaDB provider leaves it.
        const std::chrono::year_month_day ymd{std::chrono::year{static_cast<int>(t.year)},
                                              std::chrono::month{t.month}, std::chrono::day{t.day}};
        if (ymd.ok() && t.year >= 100) {
          v = Valeur(dateDe(t.year, t.month, t.day, t.hour, t.minute, t.second,
                            static_cast<int>(t.fraction / 1000)));
        } else {
          std::array<char, 64> texte{};
          const int n =
              std::snprintf(texte.data(), texte.size(), "%04d-%02u-%02u %02u:%02u:%02u",
                            static_cast<int>(t.year), static_cast<unsigned>(t.month),
                            static_cast<unsigned>(t.day), static_cast<unsigned>(t.hour),
                            static_cast<unsigned>(t.minute), static_cast<unsigned>(t.second));
          v = Valeur(std::string(texte.data(), static_cast<std::size_t>(std::max(n, 0))));
        }
      }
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
    case Lecture::TexteSqlite: {
      std::string texte;
      if (litMorceaux(colonne, SQL_C_CHAR, texte)) v = valeurSqlite(std::move(texte), type);
      break;
    }
  }
  return v;
}

const Valeur& CurseurOdbc::valeur(std::size_t colonne) const {
  static const Valeur kNull;
  if (colonne >= champs_.size())
    leve(lien_->diagnostic(), errnum::kElementIntrouvable,
         "Élément introuvable dans cette collection : colonne " + std::to_string(colonne));
  return colonne < ligne_.size() ? ligne_[colonne] : kNull;
}

}  // namespace regen::db::odbc
